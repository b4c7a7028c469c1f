#include "util/PubApp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include "util/Pub.h"

QString PubApp::Get_Parent_Path(bool IsToPath)
{
    const QString sep(TPub::PathDelim());
    QString path = Pub().PathWithSlash(QDir::toNativeSeparators(QCoreApplication::applicationDirPath()));
    path += IsToPath ? QStringLiteral("data") : QStringLiteral("setting");
    path += sep;
    path.replace(QStringLiteral("//"), QStringLiteral("/"));
    path.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    return path;
}

QString PubApp::Get_Home_Path()
{
    return Get_Parent_Path(false) + QLatin1String(HomeFolderName);
}

TTextFormat PubApp::ReadTextFile(const QString &FileName)
{
    if (FileName.isEmpty())
        return tfUtf8;
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return tfUtf8;
    if (file.size() < 10)
        return tfUtf8;
    const QByteArray head = file.read(3);
    if (head.size() < 2)
        return tfUtf8;
    const auto b0 = uchar(head[0]);
    const auto b1 = uchar(head[1]);
    if (b0 == 0xFF && b1 == 0xFE)
        return tfUnicode;
    if (b0 == 0xFE && b1 == 0xFF)
        return tfUnicodeBigEndian;
    if (b0 == 0xEF && b1 == 0xBB)
        return tfUtf8;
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
    // The system's 8-bit code page is UTF-8 here; big-endian files are read as
    // UTF-8 as well, so their mark and text come out as replacement characters.
    QStringConverter::Encoding encoding = QStringConverter::Utf8;
    if (ReadTextFile(FileName) == tfUnicode)
        encoding = QStringConverter::Utf16LE;

    QByteArray bytes;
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
