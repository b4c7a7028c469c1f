// Writers on a full filesystem: every writer that replaces a file in one step must keep
// the old file whole and report the failure. A small tmpfs is mounted for the test, which
// needs root; elsewhere the tests are skipped.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/mount.h>
#include <unistd.h>

#include "SmallTmpfs.h"
#include "export/Exporters.h"
#include "listings/Settings.h"
#include "store/MemoryDataSet.h"
#include "util/Pub.h"
#include "util/PubSys.h"
#include "util/StringList.h"

namespace {

// Fixture over a small tmpfs: Fill() takes every free page with numbered filler files and counts
// them in FFillers, and Free() deletes them from the highest number down, so a test can leave
// exactly a few pages of room.
class FullDisk : public TSmallTmpfsTest
{
protected:
    // The tmpfs size option; 64 KiB fills after a few dozen filler pages.
    FullDisk()
        : TSmallTmpfsTest("size=64k")
    { }

    QString Path(const QString &name) const { return Folder() + name; }
    // The files on the small filesystem, fillers left out, sorted.
    QStringList Files() const
    {
        QStringList out;
        // Hidden is needed so a dot-named file written aside and left behind is still listed;
        // Subdirectories brings in the settings folder and the export folders.
        QDirIterator it(Folder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // Fillers are matched by file name, not path, so one in any subfolder would be skipped
            // too.
            if (!it.fileName().startsWith(QLatin1String(".filler-")))
                out << path;
        }
        // Sorted so the comparison with the sorted expected list does not depend on directory
        // order.
        out.sort();
        return out;
    }

    // Takes every free byte with filler files of one page each.
    void Fill()
    {
        static const QByteArray page(4096, 'f');
        // Loops until a write comes up short; only a full filesystem is expected to end it.
        for (int i = 0;; ++i) {
            const QByteArray name = QFile::encodeName(Path(QStringLiteral(".filler-%1").arg(i)));
            const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ASSERT_GE(fd, 0) << std::strerror(errno);
            const ssize_t n = ::write(fd, page.constData(), size_t(page.size()));
            // errno is kept before close(), which may change it.
            const int err = errno;
            ::close(fd);
            if (n < page.size()) {
                ASSERT_EQ(err, ENOSPC);
                // A partly written last filler holds data and is counted; one with nothing written
                // is removed. Example: fillers 0 to 9 full and filler 10 takes 1000 bytes gives
                // 11; if filler 10 takes none, 10.
                FFillers = i + (n > 0 ? 1 : 0);
                if (n <= 0)
                    ::unlink(name.constData());
                return;
            }
        }
    }
    // Gives back the given number of filler pages.
    void Free(int pages)
    {
        // Deletes from the highest index down and stops at zero, so Free(1000) gives back every
        // filler.
        for (int i = 0; i < pages && FFillers > 0; ++i)
            QFile::remove(Path(QStringLiteral(".filler-%1").arg(--FFillers)));
    }

private:
    int FFillers = 0;
};

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as "(missing)", so a vanished file never equals stored
    // content, even empty content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

// Runs a writer that reports failure by throwing or by returning false.
bool succeeds(const std::function<bool()> &write)
{
    try {
        return write();
    } catch (const ELarkspireError &) {
        return false;
    }
}

// Version v gives 3*v rows, so version 2 is larger than version 1 and needs room the full disk
// does not have.
void fillTable(TQavMemoryDataSet &t, int version)
{
    t.Clear();
    t.SetFieldList(QStringLiteral("NAME,NOTE"));
    for (int r = 0; r < 3 * version; ++r) {
        t.Append();
        t.S(u"NAME", QStringLiteral("row %1 of version %2").arg(r).arg(version));
    }
}

} // namespace

TEST_F(FullDisk, ReplacingWritersKeepTheOldFile)
{
    TQavMemoryDataSet blobTable;
    blobTable.Fields()->Add(QStringLiteral("PIC"), ftBlob);
    blobTable.Append();
    TMField *pic = blobTable.FieldByName(QStringLiteral("PIC"));

    const QString settingsFolder = Path(QStringLiteral("setting/"));
    const struct
    {
        const char *what;
        QString file;
        std::function<bool(int)> write; // version 1 is the old file, 2 the replacement
    } cases[] = {
        {"settings file", TSettingsFile::FileName(settingsFolder),
         [&](int v) {
             // The three flags flip between versions, so the old and new files differ.
             return TSettingsFile::Save(settingsFolder, TListingOptions {v == 2, v == 2, v != 2});
         }},
        {"string list", Path(QStringLiteral("list.txt")),
         [&](int v) {
             TStringList sl;
             sl.Add(QStringLiteral("line of version %1").arg(v));
             Pub().StrSafeSaveStrings(sl, Path(QStringLiteral("list.txt")));
             return true;
         }},
        {"Base64 to file", Path(QStringLiteral("decoded.bin")),
         [&](int v) {
             PubSys::Base64ToFile(PubSys::Base64Encode(QStringLiteral("bytes of version %1").arg(v), true),
                                  Path(QStringLiteral("decoded.bin")));
             return true;
         }},
        {"blob file", Path(QStringLiteral("blob.bin")),
         [&](int v) {
             pic->SetAsString(PubSys::Base64Encode(QStringLiteral("blob of version %1").arg(v), true));
             // This writer reports failure through its return value rather than by throwing.
             return pic->BlobSaveToFile(Path(QStringLiteral("blob.bin")));
         }},
        {"table, plain layout", Path(QStringLiteral("plain.txt")),
         [&](int v) {
             TQavMemoryDataSet t;
             // The only step that differs from the packaged case below.
             t.SetNeedProcessBlob(false);
             fillTable(t, v);
             t.SaveToFile(Path(QStringLiteral("plain.txt")));
             return true;
         }},
        {"table, packaged layout", Path(QStringLiteral("packaged.bin")),
         [&](int v) {
             TQavMemoryDataSet t;
             fillTable(t, v);
             t.SaveToFile(Path(QStringLiteral("packaged.bin")));
             return true;
         }},
    };
    QList<QByteArray> old;
    for (const auto &c : cases) {
        // Every version 1 file is written while the disk still has room, and each must hold
        // something to compare against later.
        ASSERT_TRUE(succeeds([&] { return c.write(1); })) << c.what;
        old << readBytes(c.file);
        EXPECT_FALSE(old.back().isEmpty()) << c.what;
    }
    // From here no page is free, so every version 2 write must fail.
    Fill();
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_FALSE(succeeds([&] { return cases[i].write(2); })) << cases[i].what << ": no failure reported";
        // The file must still hold version 1 byte for byte.
        EXPECT_EQ(readBytes(cases[i].file), old[qsizetype(i)]) << cases[i].what;
    }
    // Nothing written aside is left behind.
    QStringList expected;
    for (const auto &c : cases)
        expected << c.file;
    expected.sort();
    // A temporary file left by any failed write would appear here as an extra entry.
    EXPECT_EQ(Files(), expected);
}

// An export that runs out of room says why and which complete files it has already
// written; those stay, and nothing half-written is left.
TEST_F(FullDisk, ExportNamesTheReasonAndThePartsWritten)
{
    TListingSnapshot rows;
    for (int i = 0; i < 40; ++i) {
        TListingRow r;
        r.NO = QString::number(i + 1);
        // 150 repeats of a two-character name make each row large, so a part of four rows takes
        // several KiB.
        r.NAME = QStringLiteral("Listing %1 ").arg(i + 1) + QString(QStringLiteral("名称")).repeated(150);
        r.PHONE = QStringLiteral("+49 30 %1").arg(100000 + i);
        r.EMAIL = QStringLiteral("info%1@shop.test").arg(i);
        r.KEYWORD = QStringLiteral("full");
        rows.push_back(r);
    }
    for (TExportFormat format : {TExportFormat::Csv, TExportFormat::Excel}) {
        const QString folder = Path(format == TExportFormat::Csv ? QStringLiteral("csv") : QStringLiteral("xlsx"));
        ASSERT_TRUE(QDir().mkpath(folder));
        Fill();
        // Three pages of room: enough for some of the ten parts (40 rows, 4 per file), not all of
        // them.
        Free(3);
        TExportOptions options;
        options.Format = format;
        options.PerFile = 4;
        options.Folder = folder;
        QString message;
        try {
            Exporters::Export(rows, options);
            ADD_FAILURE() << "no error";
        } catch (const EExportError &e) {
            message = e.message();
        }
        const QStringList written = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        EXPECT_FALSE(written.isEmpty()) << "some parts fit";
        EXPECT_LT(written.size(), 10) << "not all parts fit";
        EXPECT_TRUE(message.contains(QStringLiteral("磁盘空间不足"))) << qPrintable(message);
        for (const QString &name : written) {
            // A ".part" name would be a half-written file left behind.
            EXPECT_FALSE(name.endsWith(QLatin1String(".part"))) << qPrintable(name);
            EXPECT_TRUE(message.contains(name)) << qPrintable(message) << " lacks " << qPrintable(name);
        }
        // Gives back all fillers before the next format. The files this format wrote stay, and the
        // next Fill() takes the space around them.
        Free(1000);
    }
}
