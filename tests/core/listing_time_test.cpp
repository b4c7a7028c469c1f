// TIME is kept as an instant, one form whatever locale collected it, and read in the
// interface's locale; lists kept by earlier versions hold the locale's text, which is read
// back (the locale it was written in first, then any other) and kept as an instant once.
#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimeZone>

#include "EarlierStoreFile.h"
#include "listings/ListingIntake.h"
#include "listings/ListingModule.h"
#include "listings/ListingStore.h"
#include "listings/ListingTable.h"
#include "listings/ListingTime.h"
#include "listings/ShownText.h"

namespace {
const QLocale English(QLocale::English, QLocale::UnitedStates);
const QLocale Chinese(QLocale::Chinese, QLocale::China);
} // namespace

TEST(ListingTime, StampIsOneFormThatReadsBackAsTheSameInstant)
{
    const QDate day(2026, 12, 14);
    const struct
    {
        QDateTime moment;
        const char *kept;
    } cases[] = {
        {QDateTime(day, QTime(10, 46, 54), QTimeZone(3600)), "2026-12-14T10:46:54+01:00"},
        {QDateTime(day, QTime(10, 46, 54, 999), QTimeZone::utc()), "2026-12-14T10:46:54+00:00"},
        {QDateTime(day, QTime(0, 0), QTimeZone(-(5 * 3600 + 30 * 60))), "2026-12-14T00:00:00-05:30"},
    };
    for (const auto &c : cases) {
        const QString kept = ListingTime::Stamp(c.moment);
        EXPECT_EQ(kept, QString::fromLatin1(c.kept));
        EXPECT_TRUE(ListingTime::IsInstant(kept));
        EXPECT_EQ(ListingTime::Read(kept).toSecsSinceEpoch(), c.moment.toSecsSinceEpoch()) << c.kept;
    }
    // A local moment keeps the offset it was taken at.
    const QDateTime local(day, QTime(9, 0));
    EXPECT_EQ(ListingTime::Read(ListingTime::Stamp(local)), local);

    for (const char *other : {"12/14/2026 10:46:54 AM", "2026/12/14 11:03:02", "2026-12-14 10:46:54",
                              "2026-12-14T10:46:54", "2026-12-14T10:46:54+01", "x026-12-14T10:46:54+01:00", ""}) {
        EXPECT_FALSE(ListingTime::IsInstant(QString::fromLatin1(other))) << other;
        EXPECT_FALSE(ListingTime::Read(QString::fromLatin1(other)).isValid()) << other;
    }
}

TEST(ListingTime, ShownInTheLocaleAsAPersonReadsIt)
{
    const QDateTime local(QDate(2026, 12, 14), QTime(15, 4, 5));
    const QString kept = ListingTime::Stamp(local);
    EXPECT_EQ(ListingTime::Shown(kept, English), FormatListingTime(local, English));
    EXPECT_EQ(ListingTime::Shown(kept, English), QStringLiteral("12/14/2026 3:04:05 PM"));
    EXPECT_EQ(ListingTime::Shown(kept, Chinese), FormatListingTime(local, Chinese));
    // The same instant taken elsewhere is shown in this computer's time.
    const QDateTime elsewhere = local.toTimeZone(QTimeZone(9 * 3600));
    EXPECT_EQ(ListingTime::Shown(ListingTime::Stamp(elsewhere), English), QStringLiteral("12/14/2026 3:04:05 PM"));
    // Exact midnight is the date alone; text that is no instant is shown as it is.
    EXPECT_EQ(ListingTime::Shown(ListingTime::Stamp(QDateTime(local.date(), QTime(0, 0))), English),
              QStringLiteral("12/14/2026"));
    EXPECT_EQ(ListingTime::Shown(QStringLiteral("yesterday"), English), QStringLiteral("yesterday"));
    // The grid's words: the cell as the module keeps it.
    EXPECT_TRUE(ShownText::Rewrites(ListingSchema::Index(TListingField::TIME)));
}

// Texts of earlier versions, each written with its own locale, read by a reader that was
// told another one: the moment each stood for.
TEST(ListingTime, TextOfAnyLocaleIsReadBack)
{
    const QDateTime morning(QDate(2026, 12, 14), QTime(10, 46, 54));
    const QDateTime midnight(QDate(2026, 12, 14), QTime(0, 0));
    ListingTime::TLegacyReader reader(QLocale::c());
    for (const char *name : {"en_US", "zh_CN", "de_DE", "ja_JP", "ko_KR", "ru_RU", "fr_FR", "pt_BR"}) {
        const QLocale locale(QString::fromLatin1(name));
        for (const QDateTime &moment : {morning, midnight}) {
            const QString text = FormatListingTime(moment, locale);
            EXPECT_EQ(reader.Read(text), moment) << name << " " << text.toStdString();
            EXPECT_EQ(ListingTime::Read(reader.Normalized(text)), moment) << name;
        }
    }
    // The locale it was written in decides a text others read otherwise (month first).
    ListingTime::TLegacyReader british(QLocale(QLocale::English, QLocale::UnitedKingdom));
    EXPECT_EQ(british.Read(QStringLiteral("03/04/2026 10:00:00")).date(), QDate(2026, 4, 3));
    ListingTime::TLegacyReader american(English);
    EXPECT_EQ(american.Read(QStringLiteral("3/4/2026 10:00:00 AM")).date(), QDate(2026, 3, 4));
    // What no locale reads stays, and an instant is left as it is.
    EXPECT_EQ(reader.Normalized(QStringLiteral("soon")), QStringLiteral("soon"));
    const QString kept = ListingTime::Stamp(morning);
    EXPECT_EQ(reader.Normalized(kept), kept);
}

// A store kept by an earlier version, collected under an English and then a Chinese
// locale: every TIME comes back as the instant it stood for, and the file holds instants
// from then on (written once).
TEST(ListingTime, AnEarlierStoreIsReadAndRewrittenAsInstants)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/data/");
    QDir().mkpath(folder);
    const QString file = TListingStore::FileName(folder);
    const auto row = [](const char *no, const char *name, const QString &time) {
        QStringList r(EarlierStoreFile::Fields().size());
        r[0] = QString::fromLatin1(no);
        r[1] = QString::fromLatin1(name);
        r[8] = time;
        return r;
    };
    const QDateTime english(QDate(2026, 12, 14), QTime(10, 46, 54)), chinese(QDate(2026, 12, 14), QTime(11, 3, 2));
    ASSERT_EQ(EarlierStoreFile::Write(file,
                                      {row("1", "A", QStringLiteral("12/14/2026 10:46:54 AM")),
                                       row("2", "B", QStringLiteral("2026/12/14 11:03:02")), row("3", "C", {})},
                                      {row("1", "Z", QStringLiteral("12/13/2026 9:00:00 PM"))}),
              QString());
    // What another connection reads from the file.
    const auto timesOnDisk = [&file](const char *list) {
        QStringList times;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("time-reader"));
            db.setDatabaseName(file);
            QSqlQuery q(db);
            if (db.open() && q.exec(QStringLiteral("SELECT time FROM %1 ORDER BY pos").arg(QString::fromLatin1(list))))
                while (q.next())
                    times << q.value(0).toString();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("time-reader"));
        return times;
    };
    TListingModule module;
    module.DataFolder = folder;
    ASSERT_EQ(module.OpenStore().Status, TStoreOpenResult::Opened);
    const TListingTable &t = *module.ListingTable;
    EXPECT_EQ(ListingTime::Read(t.Cell(0, TListingField::TIME)), english);
    EXPECT_EQ(ListingTime::Read(t.Cell(1, TListingField::TIME)), chinese);
    EXPECT_EQ(t.Cell(2, TListingField::TIME), QString());
    EXPECT_EQ(ShownText::Of(ListingSchema::Index(TListingField::TIME), t.Cell(1, TListingField::TIME)),
              FormatListingTime(chinese, QLocale()));
    ASSERT_TRUE(module.Store()->Commit());
    EXPECT_EQ(timesOnDisk("current_list"),
              QStringList({ListingTime::Stamp(english), ListingTime::Stamp(chinese), QString()}));
    // The cleared list kept by the earlier version is read the same way when it comes back.
    EXPECT_EQ(module.RestoreClearedList(TListingOptions {}), 1);
    EXPECT_EQ(ListingTime::Read(t.Cell(0, TListingField::TIME)), QDateTime(QDate(2026, 12, 13), QTime(21, 0)));
}
