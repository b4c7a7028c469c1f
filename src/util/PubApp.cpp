/*
 * Finds the program's folders next to the executable and loads text files into string lists.
 * ReadTextFile looks at a file's first three bytes for a byte-order mark and reports a
 * TTextFormat. LoadSL maps that format to a decoder, reads the whole file and passes the decoded
 * text to SL.SetText. Get_Home_Path builds on Get_Parent_Path.
 */
#include "util/PubApp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include "util/Pub.h"
#include "util/TextUnits.h"

QString PubApp::Get_Parent_Path(bool IsToPath)
{
    const QString sep(TPub::PathDelim());
    // The executable's folder, with native separators, gets a closing separator before the folder
    // name is appended.
    QString path = Pub().PathWithSlash(QDir::toNativeSeparators(QCoreApplication::applicationDirPath()));
    path += IsToPath ? QStringLiteral("data") : QStringLiteral("setting");
    path += sep;
    // Doubled forward or back slashes anywhere in the path are collapsed, e.g. "/opt//app/data/"
    // becomes "/opt/app/data/".
    path.replace(QStringLiteral("//"), QStringLiteral("/"));
    path.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    return path;
}

// No separator follows HomeFolderName, e.g. ".../setting/home".
QString PubApp::Get_Home_Path() { return Get_Parent_Path(false) + QLatin1String(HomeFolderName); }

TTextFormat PubApp::ReadTextFile(const QString &FileName)
{
    if (FileName.isEmpty())
        return tfUtf8;
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return tfUtf8;
    // Files shorter than ten bytes are never sniffed, even when they start with a mark.
    if (file.size() < 10)
        return tfUtf8;
    const QByteArray head = file.read(3);
    // Only the two UTF-16 marks choose a format here; any other sniffed mark falls through to the
    // UTF-8 prefix check.
    if (const auto mark = TextUnits::SniffByteOrderMark(head)) {
        if (mark->Encoding == QStringConverter::Utf16LE)
            return tfUnicode;
        if (mark->Encoding == QStringConverter::Utf16BE)
            return tfUnicodeBigEndian;
    }
    // Two bytes of the UTF-8 mark are enough; the third is not looked at.
    if (head.startsWith("\xEF\xBB"))
        return tfUtf8;
    // Anything without a recognised mark is reported as tfAnsi, including UTF-8 text that has no
    // mark.
    return tfAnsi;
}

namespace {

bool readAll(const QString &fileName, QByteArray &bytes)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    return file.error() == QFileDevice::NoError;
}

} // namespace

void PubApp::LoadSL(TStringList &SL, const QString &FileName)
{
    // The system's 8-bit code page is UTF-8 here.
    QStringConverter::Encoding encoding = QStringConverter::Utf8;
    switch (ReadTextFile(FileName)) {
    case tfUnicode: encoding = QStringConverter::Utf16LE; break;
    case tfUnicodeBigEndian: encoding = QStringConverter::Utf16BE; break;
    case tfAnsi:
    case tfUtf8: break;
    }

    QByteArray bytes;
    // A failed read is tried once more. If that second read works, the detected encoding is
    // dropped and UTF-8 is used. If both reads fail, SL is left as it was.
    if (!readAll(FileName, bytes)) {
        if (!readAll(FileName, bytes))
            return;
        encoding = QStringConverter::Utf8;
    }
    // The decoder skips a leading mark of its own encoding only.
    QStringDecoder decoder(encoding);
    const QString text = decoder.decode(bytes);
    SL.SetText(text);
}
