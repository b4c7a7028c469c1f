// Blob cells (Base64 text or handles of held buffers) and the MIME lookup for blob files.
#include "store/MemoryDataSet.h"

#include "util/PubSys.h"
#include "util/SaveFile.h"

#include <QBuffer>
#include <QFile>
#include <QFileDevice>
#include <QHash>
#include <QMimeDatabase>
#include <QSaveFile>

#include <mutex>

namespace {

QByteArray readWholeFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EStoreFileError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EStoreFileError(QStringLiteral("Cannot read file \"%1\". %2").arg(fileName, file.errorString()));
    return bytes;
}

void writeWholeFile(const QString &fileName, const QByteArray &bytes)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EStoreFileError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
    if (file.write(bytes) != bytes.size() || !SaveFile::Commit(file))
        throw EStoreFileError(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, file.errorString()));
}

} // namespace

// Calls requireBlob and checkedCurrentRaw before the file is read; checkedCurrentRaw's result is
// discarded. In Base64 mode the cell gets the file's Base64 text. Otherwise the bytes become a
// held buffer and the cell stores that handle's decimal text. Read failures from readWholeFile
// propagate; if it returns, the result is true.
bool TMField::BlobLoadFromFile(const QString &FileName)
{
    requireBlob();
    checkedCurrentRaw();
    if (blobToBase64()) {
        writeCurrent(PubSys::FileToBase64(FileName));
    } else {
        const qint64 handle = HoldBlobBuffer(readWholeFile(FileName));
        writeCurrent(QString::number(handle));
    }
    return true;
}

// The field and cursor checks run outside the try, so their errors propagate. A null Stream
// returns true and leaves the cell as it was. Any std::exception while reading or storing is
// swallowed, and the call still returns true.
bool TMField::BlobLoadFromStream(QIODevice *Stream)
{
    requireBlob();
    checkedCurrentRaw();
    try {
        if (!Stream)
            return true;
        if (blobToBase64()) {
            writeCurrent(PubSys::StreamToBase64(*Stream));
        } else {
            // A random-access device is rewound so the whole content is held, whatever its current
            // position. Sequential devices are read from where they are.
            if (!Stream->isSequential())
                Stream->seek(0);
            const qint64 handle = HoldBlobBuffer(Stream->readAll());
            writeCurrent(QString::number(handle));
        }
    } catch (const std::exception &) {
        // the cell keeps what it held
    }
    return true;
}

// The cell is read through AsString, so it is trimmed and unquoted before use. In Base64 mode an
// empty cell writes no file. In handle mode HeldBlobBuffer throws when the cell is not a number or
// names no held buffer.
bool TMField::BlobSaveToFile(const QString &FileName)
{
    requireBlob();
    checkedCurrentRaw();
    const QString cell = AsString();
    if (blobToBase64()) {
        if (!cell.isEmpty())
            PubSys::Base64ToFile(cell, FileName);
    } else {
        writeWholeFile(FileName, HeldBlobBuffer(cell));
    }
    return true;
}

// A null Stream throws EStoreArgumentError. A short write throws EStoreFileError. In handle mode
// the held bytes are written at the device's current position, and the device is not rewound.
bool TMField::BlobSaveToStream(QIODevice *Stream)
{
    requireBlob();
    checkedCurrentRaw();
    if (!Stream)
        throw EStoreArgumentError(QStringLiteral("Stream is nil"));
    const QString cell = AsString();
    if (!blobToBase64()) {
        const QByteArray &bytes = HeldBlobBuffer(cell);
        if (Stream->write(bytes) != bytes.size())
            throw EStoreFileError(QStringLiteral("Stream write error: ") + Stream->errorString());
        return true;
    }
    // A QBuffer target is handled entirely by PubSys::Base64ToStream.
    if (auto *buffer = qobject_cast<QBuffer *>(Stream)) {
        PubSys::Base64ToStream(cell, *buffer);
        return true;
    }
    // Any other device: emptied where it can be, then filled and rewound.
    if (auto *file = qobject_cast<QFileDevice *>(Stream)) {
        // A file device is truncated and written from the start. Any other device receives the
        // bytes at its current position.
        file->resize(0);
        file->seek(0);
    }
    const QByteArray bytes = PubSys::DecodeBase64(cell.toUtf8());
    if (Stream->write(bytes) != bytes.size())
        throw EStoreFileError(QStringLiteral("Stream write error: ") + Stream->errorString());
    if (!Stream->isSequential())
        Stream->seek(0);
    return true;
}

// ---------------------------------------------------------------- MIME types

namespace {

// Caches the MIME type for each lower-cased extension, dot included. The mutex guards both the
// hash and the QMimeDatabase for concurrent callers.
struct MimeTable
{
    std::mutex lock;
    QHash<QString, QString> byExtension;
    QMimeDatabase database;

    MimeTable()
    {
        // common types first, so they do not depend on what the system registered
        static const char *const builtIn[][2]
            = {{".txt", "text/plain"},
               {".htm", "text/html"},
               {".html", "text/html"},
               {".css", "text/css"},
               {".js", "text/javascript"},
               {".csv", "text/csv"},
               {".xml", "application/xml"},
               {".json", "application/json"},
               {".jpg", "image/jpeg"},
               {".jpeg", "image/jpeg"},
               {".png", "image/png"},
               {".gif", "image/gif"},
               {".bmp", "image/bmp"},
               {".ico", "image/x-icon"},
               {".svg", "image/svg+xml"},
               {".webp", "image/webp"},
               {".tif", "image/tiff"},
               {".tiff", "image/tiff"},
               {".pdf", "application/pdf"},
               {".zip", "application/zip"},
               {".rar", "application/vnd.rar"},
               {".7z", "application/x-7z-compressed"},
               {".gz", "application/gzip"},
               {".doc", "application/msword"},
               {".docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
               {".xls", "application/vnd.ms-excel"},
               {".xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
               {".ppt", "application/vnd.ms-powerpoint"},
               {".pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
               {".mp3", "audio/mpeg"},
               {".wav", "audio/wav"},
               {".mp4", "video/mp4"},
               {".avi", "video/x-msvideo"},
               {".exe", "application/octet-stream"}};
        for (const auto &entry : builtIn)
            byExtension.insert(QLatin1String(entry[0]), QLatin1String(entry[1]));
    }

    // A miss is answered once and then cached, including the application/octet-stream fallback, so
    // each extension reaches the database at most once. A bare "." (size 1) skips the database.
    // For other extensions, "x" + extension forms a dummy file name for an extension-only match. A
    // result that is the database default is ignored.
    QString lookUp(const QString &extension)
    {
        std::lock_guard<std::mutex> guard(lock);
        const auto it = byExtension.constFind(extension);
        if (it != byExtension.constEnd())
            return it.value();
        QString type = QStringLiteral("application/octet-stream");
        if (extension.size() > 1) {
            const QMimeType found
                = database.mimeTypeForFile(QStringLiteral("x") + extension, QMimeDatabase::MatchExtension);
            if (found.isValid() && !found.isDefault())
                type = found.name();
        }
        byExtension.insert(extension, type);
        return type;
    }
};

// A function-local static, built on first use; the language makes that first construction
// thread-safe.
MimeTable &mimeTable()
{
    static MimeTable table;
    return table;
}

} // namespace

// Only '/' counts as a path separator. For example, "dir.v2/readme" has its last dot before the
// slash, so it gives application/octet-stream. "photo.JPG" looks up ".jpg" and gives image/jpeg,
// and "a.tar.gz" looks up ".gz".
QString TQavMemoryDataSet::GetFileMIMEType(const QString &FileName)
{
    // The extension belongs to the last path element only.
    const qsizetype slash = FileName.lastIndexOf(u'/');
    const qsizetype dot = FileName.lastIndexOf(u'.');
    if (dot < 0 || dot < slash)
        return QStringLiteral("application/octet-stream");
    return mimeTable().lookUp(FileName.mid(dot).toLower());
}

// For example, "a.png" gives "image/png;base64,".
QString TQavMemoryDataSet::GetFileMIMEType_Base64Head(const QString &FileName)
{
    return GetFileMIMEType(FileName) + QStringLiteral(";base64,");
}
