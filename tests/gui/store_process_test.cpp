// The program's run in a child process over a folder of its own: killed with SIGKILL at
// random moments while listings come in, it comes back at the next start with every
// listing it had shown, in order and with the same numbers. A second start over the
// same folder hands over to the first; a lock left by a killed run is taken over.
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "TestPaths.h"

namespace {
class Child
{
public:
    explicit Child(const QStringList &args)
    {
        p.setProgram(TestPaths::program(QStringLiteral("larkspire-test-child")));
        p.setArguments(args);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&p, &QProcess::readyReadStandardOutput, [this] {
            while (p.canReadLine())
                take(QString::fromUtf8(p.readLine()).trimmed());
        });
        p.start();
    }
    ~Child()
    {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(5000);
        }
    }
    // The first line starting with Prefix, waiting up to Ms for it; null if none came.
    QString waitFor(const QString &Prefix, int Ms = 30000)
    {
        QString found;
        QTest::qWaitFor(
            [&] {
                for (const QString &l : std::as_const(lines))
                    if (l.startsWith(Prefix)) {
                        found = l;
                        return true;
                    }
                return false;
            },
            Ms);
        return found;
    }
    void kill()
    {
        p.kill(); // SIGKILL
        p.waitForFinished(5000);
        while (p.canReadLine())
            take(QString::fromUtf8(p.readLine()).trimmed());
    }

    QProcess p;
    QStringList lines;
    int shown = -1; // the most listings a paint of the count label showed

private:
    void take(const QString &line)
    {
        lines << line;
        if (line.startsWith(QLatin1String("shown ")))
            shown = std::max(shown, line.mid(6).toInt());
    }
};

// "restored N ok" → N; -1 when the line says a row came back wrong.
int restoredCount(const QString &line)
{
    const QStringList parts = line.split(u' ');
    if (parts.size() != 3 || parts[2] != QLatin1String("ok"))
        return -1;
    return parts[1].toInt();
}
} // namespace

class StoreProcessTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void killedRunsLoseNothingShown()
    {
        QTemporaryDir dir;
        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator random(seed);
        qInfo("seed %u", seed);
        int mustHave = 0;
        for (int round = 0; round < 6; ++round) {
            Child child({dir.path(), QStringLiteral("feed"), QStringLiteral("37"), QStringLiteral("15")});
            const QString restored = child.waitFor(QStringLiteral("restored"));
            QVERIFY2(!restored.isEmpty(), qPrintable(child.lines.join(u'|')));
            const int n = restoredCount(restored);
            QVERIFY2(
                n >= mustHave,
                qPrintable(QStringLiteral("round %1: %2, shown before %3").arg(round).arg(restored).arg(mustHave)));
            // Somewhere inside a poll, between polls, or while the page repaints.
            QTest::qWait(int(random.bounded(100, 1500)));
            child.kill();
            QVERIFY2(child.shown > n, qPrintable(QStringLiteral("round %1 showed nothing new").arg(round)));
            qInfo("round %d: restored %d, shown %d when killed", round, n, child.shown);
            mustHave = child.shown;
        }
        Child last({dir.path(), QStringLiteral("idle")});
        const QString restored = last.waitFor(QStringLiteral("restored"));
        QVERIFY2(restoredCount(restored) >= mustHave, qPrintable(restored));
    }

    void secondStartHandsOverToTheFirst()
    {
        QTemporaryDir dir;
        Child first({dir.path(), QStringLiteral("feed"), QStringLiteral("5"), QStringLiteral("20")});
        QVERIFY(!first.waitFor(QStringLiteral("restored")).isEmpty());
        first.waitFor(QStringLiteral("shown 10"));

        Child second({dir.path(), QStringLiteral("idle")});
        QVERIFY(second.p.waitForFinished(30000));
        QCOMPARE(second.p.exitCode(), 3);
        QCOMPARE(second.waitFor(QStringLiteral("second"), 1000), QStringLiteral("second"));
        QCOMPARE(first.waitFor(QStringLiteral("activated")), QStringLiteral("activated"));

        // Killed, the first leaves its lock and socket behind; the next start takes both over.
        first.kill();
        const int shown = first.shown;
        Child third({dir.path(), QStringLiteral("idle")});
        const QString restored = third.waitFor(QStringLiteral("restored"));
        QVERIFY2(restoredCount(restored) >= shown, qPrintable(restored + third.lines.join(u'|')));
        Child fourth({dir.path(), QStringLiteral("idle")});
        QVERIFY(fourth.p.waitForFinished(30000));
        QCOMPARE(fourth.p.exitCode(), 3);
        QCOMPARE(third.waitFor(QStringLiteral("activated")), QStringLiteral("activated"));

        // Another folder is another program: both run.
        QTemporaryDir other;
        Child elsewhere({other.path(), QStringLiteral("idle")});
        QCOMPARE(restoredCount(elsewhere.waitFor(QStringLiteral("restored"))), 0);
    }
};

QTEST_MAIN(StoreProcessTest)
#include "store_process_test.moc"
