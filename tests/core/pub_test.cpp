/*
 * Tests the shared TPub helper object: its message and question boxes, which go through whichever
 * presenter a TPresenterScope has installed, its error texts and exceptions, path and text
 * splitting, folder and file transfers, and time, address and proxy checks. TScriptedPresenter
 * answers questions from a queue and records every message and question, so a test can compare
 * exactly what was asked. The file tests run inside their own temporary folder through the
 * PubFiles fixture. treeOf turns a folder into a sorted list of relative names, so a whole tree
 * can be checked in one expectation.
 */
#include "util/Pub.h"

#include "ScriptedPresenter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

// Readable failure output: the text as UTF-8.
void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Missing parent folders are made first, so callers can name deep paths such as
// victim/sub/deep/b.txt directly. The ASSERT ends only this helper, not the calling test.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// A file that cannot be opened reads as the text <missing>, so a comparison against expected
// content fails with a visible value rather than an empty one.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Relative paths of every entry under root, folders marked with a trailing '/'.
QStringList treeOf(const QString &root)
{
    QStringList out;
    const QDir base(root);
    // The std::function lets the lambda call itself. Entries come sorted by name and include
    // hidden ones, and a folder is listed before its contents. A symbolic link to a folder is
    // listed as a plain entry and never entered, so a link target's files never appear in the
    // tree.
    std::function<void(const QString &)> walk = [&](const QString &dir) {
        for (const QFileInfo &e :
             QDir(dir).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
            const QString rel = base.relativeFilePath(e.filePath());
            if (e.isDir() && !e.isSymLink()) {
                out.append(rel + u'/');
                walk(e.filePath());
            } else {
                out.append(rel);
            }
        }
    };
    walk(root);
    return out;
}

// Each test gets its own QTemporaryDir, removed along with the fixture, and SetUp stops the test
// if the folder could not be made.
class PubFiles : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(tmp.isValid()); }
    // path("") yields the fixture folder with a trailing slash.
    QString path(const QString &rel) const { return tmp.path() + u'/' + rel; }

    QTemporaryDir tmp;
};

} // namespace

// Pub() hands back the same object on every call.
TEST(Pub, SharedInstanceIsOne) { EXPECT_EQ(&Pub(), &Pub()); }

TEST(Pub, MessagesGoThroughTheInstalledPresenter)
{
    // Answers are used in order, one per question. The plain message box takes none, so q1 gets
    // the first mrYes.
    TScriptedPresenter presenter({mrYes, mrNo, mrCancel, mrYes, mrNo, mrCancel});
    TPresenterScope scope(&presenter);

    Pub().MsgBox(QStringLiteral("hello"));
    EXPECT_TRUE(Pub().MsgYesNoBox(QStringLiteral("q1")));
    EXPECT_FALSE(Pub().MsgYesNoBox(QStringLiteral("q2")));
    EXPECT_FALSE(Pub().MsgYesNoBox(QStringLiteral("q3")));
    // The three-way box returns the scripted answer unchanged, so 6, 7 and 2 are the values queued
    // as mrYes, mrNo and mrCancel.
    EXPECT_EQ(Pub().MsgYesNoCancelBox(QStringLiteral("q4")), 6);
    EXPECT_EQ(Pub().MsgYesNoCancelBox(QStringLiteral("q5")), 7);
    EXPECT_EQ(Pub().MsgYesNoCancelBox(QStringLiteral("q6")), 2);
    // An empty queue answers with the default, Cancel.
    EXPECT_FALSE(Pub().MsgYesNoBox(QStringLiteral("q7")));

    // Messages and questions are recorded apart, while Shown keeps both in order: one message plus
    // seven questions makes eight, with the message first.
    EXPECT_EQ(presenter.Messages(), QStringList({"hello"}));
    EXPECT_EQ(presenter.Questions(), QStringList({"q1", "q2", "q3", "q4", "q5", "q6", "q7"}));
    ASSERT_EQ(presenter.Shown().size(), 8);
    EXPECT_EQ(presenter.Shown().first().kind, TScriptedPresenter::Kind::Message);
}

TEST(Pub, PresenterScopeRestoresAndBuiltInNeverConsents)
{
    TScriptedPresenter outer;
    {
        // Scopes nest, and each one puts back the presenter that was installed before it when it
        // ends.
        TPresenterScope a(&outer);
        {
            TScriptedPresenter inner({mrYes});
            TPresenterScope b(&inner);
            EXPECT_EQ(Pub().Presenter(), &inner);
        }
        EXPECT_EQ(Pub().Presenter(), &outer);
    }
    // With no scope left, a built-in presenter is still installed. It never consents, so the
    // yes/no box reads false and the three-way box gives mrCancel.
    EXPECT_NE(Pub().Presenter(), &outer);
    ASSERT_NE(Pub().Presenter(), nullptr);
    EXPECT_FALSE(Pub().MsgYesNoBox(QStringLiteral("built-in question")));
    EXPECT_EQ(Pub().MsgYesNoCancelBox(QStringLiteral("built-in question")), mrCancel);
}

TEST(Pub, UnknownAnswerCountsAsCancel)
{
    // Neither 1 nor 42 is mrYes, mrNo or mrCancel, and such answers count as Cancel in both kinds
    // of box.
    TScriptedPresenter presenter({1, 42});
    TPresenterScope scope(&presenter);
    EXPECT_FALSE(Pub().MsgYesNoBox(QStringLiteral("q")));
    EXPECT_EQ(Pub().MsgYesNoCancelBox(QStringLiteral("q")), mrCancel);
}

TEST(Pub, LastErrorTexts)
{
    // The expected detail is the system's own text for ENOENT, so the comparison holds whatever
    // language that text is in.
    const QString detail = qt_error_string(ENOENT);
    ASSERT_FALSE(detail.isEmpty());

    TScriptedPresenter presenter;
    TPresenterScope scope(&presenter);
    // errno is set right before each call, because other calls can overwrite it. The shown text is
    // the message, then ": ", then the detail.
    errno = ENOENT;
    Pub().ShowLastError(QStringLiteral("打开失败"));
    EXPECT_EQ(presenter.Messages(), QStringList({QStringLiteral("打开失败: ") + detail}));

    const struct
    {
        QString msg, expected;
    } cases[] = {
        {"open", "open: " + detail},
        {"", detail},
        {" \t", detail},
    };
    // An empty or whitespace-only message drops the prefix and separator, leaving only the detail.
    // The thrown EOSError carries the same text and the errno value as its code.
    for (const auto &c : cases) {
        errno = ENOENT;
        try {
            Pub().RaiseLastError(c.msg);
            ADD_FAILURE() << "no error raised";
        } catch (const EOSError &e) {
            EXPECT_EQ(e.message(), c.expected);
            EXPECT_EQ(e.ErrorCode(), ENOENT);
        }
    }
}

TEST(Pub, PathOperations)
{
    const TPub &p = Pub();
    const struct
    {
        QString in, with, without;
    } slash[] = {
        {"", "", ""}, {"a", "a/", "a"}, {"a/", "a/", "a"}, {"C://", "C://", "C:/"}, {"/", "/", ""},
    };
    for (const auto &c : slash) {
        EXPECT_EQ(p.PathWithSlash(c.in), c.with) << c.in.toStdString();
        EXPECT_EQ(p.PathWithoutSlash(c.in), c.without) << c.in.toStdString();
    }

    const struct
    {
        QString base, file, out;
    } relative[] = {
        {"C:/A", "c:/a/b/x.txt", "b/x.txt"},
        {"C:/A", "C:/AB/x.txt", "C:/AB/x.txt"},
        {"C:/A/", "C:/A/x", "x"},
        {"/srv", "/srv", "/srv"},
        {"", "x/y", "x/y"},
    };
    // The base must match whole folders, ignoring letter case. C:/A begins the text of C:/AB but
    // is not its folder, so that path comes back unchanged, as does a path equal to the base
    // itself.
    for (const auto &c : relative)
        EXPECT_EQ(p.PathRelativePath(c.base, c.file), c.out) << c.base.toStdString() << " " << c.file.toStdString();

    const struct
    {
        QString a, b;
        bool same;
    } compare[] = {
        {"C:/A/", "c:/a", true}, {"/x/y", "/X/Y/", true}, {"/x//", "/x", false}, {"/x", "/y", false}, {"", "/", true},
    };
    // One trailing slash and letter case are ignored. /x// still ends in a slash after one is
    // removed, so it differs from /x, while an empty path equals /.
    for (const auto &c : compare)
        EXPECT_EQ(p.PathComparePath(c.a, c.b), c.same) << c.a.toStdString() << " " << c.b.toStdString();

    const struct
    {
        QString in, noExt, ext;
    } ext[] = {
        {"C:/a/b.txt", "C:/a/b", ".txt"}, {"C:/a.b/c", "C:/a.b/c", ""}, {"x.tar.gz", "x.tar", ".gz"},
        {"/a/.hidden", "/a/", ".hidden"}, {"noext", "noext", ""},       {"dot.", "dot", "."},
    };
    // Only the last dot of the last name counts. So x.tar.gz splits into x.tar and .gz, a dot in a
    // folder name is no extension, and a name that starts with a dot is all extension.
    for (const auto &c : ext) {
        EXPECT_EQ(p.PathExtractFileNameNoExt(c.in), c.noExt) << c.in.toStdString();
        EXPECT_EQ(p.PathExtractExt(c.in), c.ext) << c.in.toStdString();
    }

    const struct
    {
        QString in, result, rest;
    } root[] = {
        {"C:/a/b", "C:", "a/b"}, {"x", "x", ""}, {"/usr/lib", "", "usr/lib"}, {"", "", ""}, {"a/", "a", ""},
    };
    // The first segment is returned and removed from the argument together with its slash. A
    // leading slash gives an empty root, and a lone name leaves nothing behind.
    for (const auto &c : root) {
        QString s = c.in;
        EXPECT_EQ(p.PathGetRootDir(s), c.result) << c.in.toStdString();
        EXPECT_EQ(s, c.rest) << c.in.toStdString();
    }

    const struct
    {
        QString in, result, rest;
    } leaf[] = {
        {"C:/a/b/", "b", "C:/a/"}, {"C:/a/b", "b", "C:/a/"}, {"x", "x", ""}, {"/x", "x", "/"}, {"a//", "", "a/"},
    };
    // The last segment is returned after one trailing slash is dropped, and the argument keeps
    // everything up to the slash before it. a// gives an empty leaf and leaves a/.
    for (const auto &c : leaf) {
        QString s = c.in;
        EXPECT_EQ(p.PathGetLeafDir(s), c.result) << c.in.toStdString();
        EXPECT_EQ(s, c.rest) << c.in.toStdString();
    }

    // File names are joined onto the running executable's folder.
    EXPECT_EQ(p.PathExeDir(QStringLiteral("x.ini")), QCoreApplication::applicationDirPath() + QStringLiteral("/x.ini"));
}

TEST_F(PubFiles, DeleteDirectoryRemovesTreeButNotLinkTargets)
{
    writeFile(path("victim/a.txt"), "a");
    writeFile(path("victim/.hidden"), "h");
    writeFile(path("victim/sub/deep/b.txt"), "b");
    QDir().mkpath(path("victim/empty"));
    writeFile(path("outside/keep.txt"), "keep");
    // The link inside the tree to be deleted points at a folder outside it. Deleting must remove
    // the link without emptying its target.
    ASSERT_TRUE(QFile::link(path("outside"), path("victim/sub/link")));

    Pub().FileDeleteDirectory(path("victim"));
    EXPECT_FALSE(QFileInfo::exists(path("victim")));
    EXPECT_EQ(readFile(path("outside/keep.txt")), QByteArray("keep"));

    // A folder that does not exist raises EInOutError, unlike with FileDeleteDirectoryEx.
    EXPECT_THROW(Pub().FileDeleteDirectory(path("never-there")), EInOutError);
}

TEST_F(PubFiles, DeleteDirectoryExKeepsFolders)
{
    writeFile(path("d/a.txt"), "a");
    writeFile(path("d/s/b.txt"), "b");
    writeFile(path("d/s/t/.c"), "c");
    // Every file goes, hidden ones too, but the folders, the root included, stay. A missing folder
    // is no error.
    Pub().FileDeleteDirectoryEx(path("d"));
    EXPECT_EQ(treeOf(path("d")), QStringList({"s/", "s/t/"}));
    Pub().FileDeleteDirectoryEx(path("missing")); // quietly nothing
}

TEST_F(PubFiles, InteractiveTransfers)
{
    struct Case
    {
        const char *name;
        bool move;
        bool targetExists;
        QList<int> answers;
        QStringList expectedQuestions;
        QStringList sourceAfter, targetAfter;
    };
    const QString src = path("src");
    const QString dst = path("deep/dst");
    // The question texts are compared word for word, and the create question quotes the target
    // path.
    const QString createQ = QStringLiteral("不存在目标路径“") + dst + QStringLiteral("”，要创建吗？");
    const QString overwriteQ = QStringLiteral("已存在该文件夹确信要覆盖吗？");
    const QStringList content = {"f.txt", "s/", "s/g.txt"};
    const QStringList old = {"old.txt"};
    const Case cases[] = {
        {"move into new folder", true, false, {mrYes}, {createQ}, {}, content},
        {"copy into new folder", false, false, {mrYes}, {createQ}, content, content},
        {"no to create", true, false, {mrNo}, {createQ}, content, {"<none>"}},
        {"cancel to create", false, false, {mrCancel}, {createQ}, content, {"<none>"}},
        {"overwrite yes", true, true, {mrYes}, {overwriteQ}, {}, content},
        {"overwrite no", true, true, {mrNo}, {overwriteQ}, content, old},
        {"copy overwrite yes", false, true, {mrYes}, {overwriteQ}, content, content},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share the fixture folder, so it is wiped and made again for each one.
        QDir(path("")).removeRecursively();
        QDir().mkpath(tmp.path());
        writeFile(src + "/f.txt", "f");
        writeFile(src + "/s/g.txt", "g");
        if (c.targetExists)
            writeFile(dst + "/old.txt", "o");

        TScriptedPresenter presenter(c.answers);
        TPresenterScope scope(&presenter);
        if (c.move)
            Pub().FileMoveDirectory(src, dst, nullptr);
        else
            Pub().FileCopyDirectory(src, dst, nullptr);

        EXPECT_EQ(presenter.Questions(), c.expectedQuestions);
        EXPECT_TRUE(presenter.Messages().isEmpty());
        EXPECT_EQ(treeOf(src), c.sourceAfter);
        EXPECT_EQ(QFileInfo::exists(dst) ? treeOf(dst) : QStringList({"<none>"}), c.targetAfter);
        // A file two levels down is read back to check its content, not just its name.
        if (c.targetAfter == content) {
            EXPECT_EQ(readFile(dst + "/s/g.txt"), QByteArray("g"));
        }
    }
}

TEST_F(PubFiles, TransferRefusals)
{
    TScriptedPresenter presenter;
    // Any question would be answered Yes, so an empty question list shows these refusals come
    // before any asking.
    presenter.SetDefaultAnswer(mrYes);
    TPresenterScope scope(&presenter);

    const QString missing = path("missing");
    Pub().FileMoveDirectory(missing, path("t"), nullptr);
    Pub().FileCopyDirectory(missing, path("t"), nullptr);
    EXPECT_EQ(presenter.Messages(),
              QStringList({QStringLiteral("不存在源路径“") + missing + QStringLiteral("”，移动数据失败！"),
                           QStringLiteral("不存在源路径“") + missing + QStringLiteral("”，复制失败！")}));
    EXPECT_TRUE(presenter.Questions().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path("t")));

    // A target that is the source or lies inside it would destroy the source.
    writeFile(path("s/keep.txt"), "k");
    presenter.ClearShown();
    // Moving a folder onto itself, copying it into its own child, and s/. against s/ all count as
    // the same or nested paths. Each gives one message, and the source stays as it was.
    Pub().FileMoveDirectory(path("s"), path("s"), nullptr);
    Pub().FileCopyDirectory(path("s"), path("s/inner"), nullptr);
    Pub().FileMoveDirectory(path("s/."), path("s/"), nullptr);
    EXPECT_EQ(presenter.Messages().size(), 3);
    EXPECT_TRUE(presenter.Questions().isEmpty());
    EXPECT_EQ(treeOf(path("s")), QStringList({"keep.txt"}));
}

TEST_F(PubFiles, PlainCopies)
{
    writeFile(path("a/1.txt"), "1");
    writeFile(path("a/sub/2.txt"), "2");
    writeFile(path("a/sub/deeper/3.txt"), "3");

    // Without the flag only top-level files are copied. With it, files from every depth land flat
    // in the target root, since the expected tree has no subfolders.
    Pub().FileCopyDirectory(path("a"), path("flat"), false);
    EXPECT_EQ(treeOf(path("flat")), QStringList({"1.txt"}));
    Pub().FileCopyDirectory(path("a"), path("all"), true);
    EXPECT_EQ(treeOf(path("all")), QStringList({"1.txt", "2.txt", "3.txt"}));

    writeFile(path("dst.txt"), "old");
    // An existing target file is overwritten, and a missing source gives false.
    EXPECT_TRUE(Pub().FileCopyFile(path("a/1.txt"), path("dst.txt")));
    EXPECT_EQ(readFile(path("dst.txt")), QByteArray("1"));
    EXPECT_FALSE(Pub().FileCopyFile(path("nothing"), path("dst.txt")));
}

TEST_F(PubFiles, UniqueFileName)
{
    // a.txt and a1.txt are both taken, so counting goes on to a2. The number goes before the last
    // extension, and a folder counts as a taken name too.
    for (const char *f : {"a.txt", "a1.txt", "b", "c.tar.gz", "c.tar1.gz"})
        writeFile(path(f), "x");
    QDir().mkpath(path("folder.d"));

    const struct
    {
        QString name, expected;
    } cases[] = {
        {"a.txt", "a2.txt"},       {"new.txt", "new.txt"},    {"b", "b1"},
        {"c.tar.gz", "c.tar2.gz"}, {"folder.d", "folder1.d"}, {"A.txt", "A.txt"},
    };
    // A trailing slash on the folder makes no difference. A.txt, which differs from a.txt only in
    // letter case, counts as free here.
    for (const auto &c : cases) {
        EXPECT_EQ(Pub().FileGetUniqueFileName(tmp.path(), c.name), path(c.expected)) << c.name.toStdString();
        EXPECT_EQ(Pub().FileGetUniqueFileName(tmp.path() + u'/', c.name), path(c.expected));
    }
}

TEST_F(PubFiles, TemporaryFileName)
{
    const QByteArray saved = qgetenv("TMPDIR");
    // The temporary folder comes from TMPDIR. The old value is saved so it can be put back, and
    // isNull tells an unset variable from an empty one.
    qputenv("TMPDIR", tmp.path().toLocal8Bit());
    const QString first = Pub().FileGetTemporaryFileName();
    const QString second = Pub().FileGetTemporaryFileName();
    EXPECT_NE(first, second);
    // Each call creates an empty file named with a tmp prefix, which is why the second call gets a
    // different name.
    for (const QString &f : {first, second}) {
        const QFileInfo info(f);
        EXPECT_TRUE(info.isFile()) << f.toStdString();
        EXPECT_EQ(info.size(), 0);
        EXPECT_TRUE(info.fileName().startsWith(QLatin1String("tmp")));
        EXPECT_EQ(info.absolutePath(), QFileInfo(tmp.path()).absoluteFilePath());
    }

    // Neither a missing folder nor a file can hold the temporary file.
    writeFile(path("plain-file"), "x");
    for (const QString &bad : {path("no/such/folder"), path("plain-file")}) {
        qputenv("TMPDIR", bad.toLocal8Bit());
        EXPECT_THROW(Pub().FileGetTemporaryFileName(), EInOutError) << bad.toStdString();
    }
    // EXPECT_THROW does not abort the test, so this restore runs even when one of those checks
    // fails.
    if (saved.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", saved);
}

TEST_F(PubFiles, SafeLoadAndSaveStrings)
{
    // CRLF, LF and a final lone CR each end a line, and the trailing break adds no empty line.
    const QString text = QStringLiteral("甲\r\nb\nc\r");
    const QStringList lines = {"甲", "b", "c"};
    const struct
    {
        const char *name;
        QByteArray bytes;
    } files[] = {
        {"utf8.txt", text.toUtf8()},
        {"utf8bom.txt", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
        {"utf16le.txt",
         QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2)},
    };
    // The same three lines must come back from UTF-8 with and without a byte order mark, and from
    // UTF-16 little-endian with one.
    for (const auto &f : files) {
        writeFile(path(f.name), f.bytes);
        TStringList sl;
        EXPECT_TRUE(Pub().StrSafeLoadStrings(sl, path(f.name))) << f.name;
        EXPECT_EQ(sl.toQStringList(), lines) << f.name;
    }

    TStringList kept;
    kept.Add("kept");
    // A failed load returns false and leaves the list as it was.
    EXPECT_FALSE(Pub().StrSafeLoadStrings(kept, path("missing.txt")));
    EXPECT_EQ(kept.toQStringList(), QStringList({"kept"}));

    TStringList out;
    out.Add("中文");
    out.Add("");
    out.Add("x");
    const QString target = path("new/parents/list.txt");
    // Saving makes missing parent folders and writes UTF-8 with CRLF after every line, the last
    // one included. Empty lines are kept, so reloading gives the same list back.
    Pub().StrSafeSaveStrings(out, target);
    EXPECT_EQ(readFile(target), QStringLiteral("中文\r\n\r\nx\r\n").toUtf8());
    TStringList back;
    EXPECT_TRUE(Pub().StrSafeLoadStrings(back, target));
    EXPECT_EQ(back.toQStringList(), out.toQStringList());
}

TEST(Pub, FreeStringsObjectsDeletesAndClears)
{
    int destroyed = 0;
    TStringList sl;
    for (int i = 0; i < 3; ++i) {
        auto *o = new QObject;
        QObject::connect(o, &QObject::destroyed, [&destroyed] { ++destroyed; });
        sl.AddObject(QString::number(i), o);
        if (i == 1)
            sl.Add("plain");
    }
    // Each attached object is deleted, counted through its destroyed signal. The strings stay in
    // order, and every object slot reads null afterwards, including the one that never had an
    // object.
    Pub().FreeStringsObjects(sl);
    EXPECT_EQ(destroyed, 3);
    ASSERT_EQ(sl.Count(), 4);
    for (int i = 0; i < sl.Count(); ++i)
        EXPECT_EQ(sl.Objects(i), nullptr);
    EXPECT_EQ(sl.toQStringList(), QStringList({"0", "1", "plain", "2"}));
}

TEST(Pub, TimeConversions)
{
    const struct
    {
        qint32 t;
        QDate date;
        QTime time;
    } stamps[] = {
        {28800, {1970, 1, 1}, {0, 0}},
        {28800 + 86400, {1970, 1, 2}, {0, 0}},
        {28800 + 86400 + 3661, {1970, 1, 2}, {1, 1, 1}},
        {1709647629, {2024, 3, 5}, {6, 7, 9}},
        {0, {1969, 12, 31}, {16, 0}},
        {INT32_MAX, {2038, 1, 18}, {19, 14, 7}},
    };
    // The expected dates sit eight hours behind UTC. 28800 seconds reads as midnight on 1 January
    // 1970, 0 as 16:00 the day before, and INT32_MAX as 19:14:07 on 18 January 2038.
    for (const auto &c : stamps) {
        const QDateTime dt = Pub().TimeT_To_DateTime(c.t);
        EXPECT_EQ(dt.date(), c.date) << c.t;
        EXPECT_EQ(dt.time(), c.time) << c.t;
    }

    // Hours, minutes and seconds become seconds: 1×3600 + 2×60 + 5 = 3725.
    EXPECT_EQ(Pub().TimeToSecond(1, 2, 5), 3725);
    EXPECT_EQ(Pub().TimeToSecond(0, 0, 0), 0);

    const struct
    {
        int secs;
        quint16 h, m, s;
        QString text;
    } splits[] = {
        {0, 0, 0, 0, ""},
        {3725, 1, 2, 5, "01 小时 02 分钟 05 秒 "},
        {60, 0, 1, 0, "01 分钟 "},
        {3600, 1, 0, 0, "01 小时 "},
        {36005, 10, 0, 5, "10 小时 05 秒 "},
        {59, 0, 0, 59, "59 秒 "},
        {360000, 100, 0, 0, "100 小时 "},
    };
    for (const auto &c : splits) {
        // The outputs start at 99, so a part left unset would show. 3725 splits back into 1, 2 and
        // 5.
        quint16 h = 99, m = 99, s = 99;
        Pub().TimeSecondToTime(c.secs, h, m, s);
        EXPECT_EQ(h, c.h) << c.secs;
        EXPECT_EQ(m, c.m) << c.secs;
        EXPECT_EQ(s, c.s) << c.secs;
        // The text gives each part in two digits followed by a space and leaves out zero parts,
        // and zero seconds gives empty text. 360000 seconds gives 100 hours, so hours are not
        // capped.
        EXPECT_EQ(Pub().TimeSecondToTimeStr(c.secs), c.text) << c.secs;
    }
}

TEST(Pub, CheckMailAddress)
{
    // 38 letters plus the 12 characters of @example.com make 50, the longest address accepted.
    const QString fifty = QString(38, u'a') + QStringLiteral("@example.com"); // 50 characters
    const struct
    {
        QString text;
        bool ok;
    } cases[] = {
        {"user@example.com", true},
        {"abc@d.e", true},
        {fifty, true},
        {QStringLiteral("a") + fifty, false},                         // 51 characters
        {QStringLiteral("   ") + fifty + QStringLiteral("  "), true}, // length is tested trimmed
        {"ab@cd.ef", true},
        {"ab.c@d.ef", false},        // user part with a dot
        {"abcd.e@x.com", false},     // the same, dot at position 5
        {"a.bc@example.com", false}, // first '.' before position 4
        {"useratexample", false},    // no '.'
        {"ab@cd.htm", false},
        {"info@site.HTML", false},
        {"host@site.asp", false},
        {"name@host.jsp.com", false},
        {"usér@example.com", false},                     // above 128
        {QStringLiteral("us\u0080r@example.com"), true}, // 128 itself is allowed
        {"abcd.ef", false},                              // no '@'
        {"@bcd.example", false},                         // '@' at position 1
        {"abcd.example@", false},                        // '.' before '@'
        {"abcdef.gh@", false},
        {"abc@", false},
        {"  a@b.c", true}, // leading blanks count in positions
        {"", false},
    };
    // Length is measured after trimming, but positions are counted in the untrimmed text, so
    // leading blanks shift where the dot and @ fall. Characters above code 128 are refused, as are
    // the .htm, .HTML, .asp and .jsp endings.
    for (const auto &c : cases)
        EXPECT_EQ(Pub().CheckMailAddress(c.text), c.ok) << c.text.toStdString();
}

TEST(Pub, SocksVersion)
{
    const struct
    {
        QString text;
        TSocksVersion v;
    } cases[] = {
        {" socks5 ", svSocks5}, {"SOCKS5", svSocks5}, {"Socks4", svSocks4},       {"socks4a", svSocks4A},
        {"", svSocks4A},        {"http", svSocks4A},  {"\tsocks4\r\n", svSocks4},
    };
    // Matching trims whitespace and ignores letter case. Any other text, empty included, gives
    // svSocks4A.
    for (const auto &c : cases)
        EXPECT_EQ(Pub().GetSocksVersion(c.text), c.v) << c.text.toStdString();
}

TEST(Pub, TextTwins)
{
    const TPub &p = Pub();
    // GetDeliPri returns the text before the first delimiter and GetDeliBack the text after it.
    // GetDeliPri gives the whole text when the delimiter is absent, and GetDeliBack when the
    // delimiter is empty.
    EXPECT_EQ(p.GetDeliPri(QStringLiteral("abc"), QStringLiteral("=")), QStringLiteral("abc"));
    EXPECT_EQ(p.GetDeliPri(QStringLiteral("a=b"), QStringLiteral("=")), QStringLiteral("a"));
    EXPECT_EQ(p.GetDeliBack(QStringLiteral("abc"), QStringLiteral("")), QStringLiteral("abc"));
    EXPECT_EQ(p.GetDeliBack(QStringLiteral("a=b=c"), QStringLiteral("=")), QStringLiteral("b=c"));
    EXPECT_EQ(p.FillCharEx(QStringLiteral("7"), QStringLiteral("ab"), 3), QStringLiteral("abab7"));
    // Line-break characters are removed wherever they stand, while spaces stay.
    EXPECT_EQ(p.StrTruncateCRLF(QStringLiteral("  a\r\nb \r\n")), QStringLiteral("  ab "));

    const TSysCharSet set {u',', u' '};
    EXPECT_EQ(p.StrGetToken(QStringLiteral("a,,b c"), 2, true, set), QStringLiteral("b c"));
    EXPECT_EQ(p.StrCountWords(QStringLiteral("a,,b c"), set), 3);
    QString s = QStringLiteral("aXbxc");
    // With false, letter case is ignored, so both X and x are replaced. The return value reports
    // that a replacement happened.
    EXPECT_TRUE(p.StrReplaceString(s, QStringLiteral("x"), QStringLiteral("-"), false));
    EXPECT_EQ(s, QStringLiteral("a-b-c"));
    s = QStringLiteral("abcdef");
    // Replaces 3 characters starting at position 2, counted from 1, so bcd becomes XY.
    p.StrSimple_ReplaceString(s, QStringLiteral("XY"), 2, 3);
    EXPECT_EQ(s, QStringLiteral("aXYef"));
    EXPECT_TRUE(p.StrIsContainingCRLF(QStringLiteral("ab\r\n")));
    TStringList sl;
    sl.Add("a");
    sl.Add("b");
    // The separator goes only between items, with none after the last.
    EXPECT_EQ(p.StrCompositeStrings(sl, QStringLiteral("; ")), QStringLiteral("a; b"));
}
