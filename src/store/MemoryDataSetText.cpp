// The table's comma texts, its line form, and the plain and packaged layouts of
// its files and streams.
#include "store/MemoryDataSet.h"

#include "util/CommaReader.h"
#include "util/PubSys.h"
#include "util/SaveFile.h"
#include "util/StringList.h"
#include "util/TextUnits.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QtEndian>

#include <array>
#include <limits>

namespace {

const QLatin1String kQuotesPrefix("NeedSingleQuotes@");
constexpr int kNameArea = 100;
constexpr int kScriptBlockSize = 1 + kNameArea + 4;
constexpr int kBlobHeaderSize = 1 + kNameArea + 4 + 4;
// Reads of unknown-length data grow by at most this much at a time, so a length
// field can never make us allocate more than the data that actually arrives.
constexpr qint64 kReadChunk = 1 << 20;

using Text16 = std::u16string;

void append(Text16 &out, QStringView text) { out.append(text.utf16(), size_t(text.size())); }

// Appends Text with every double quote written Times+1 times.
void appendWithQuotes(Text16 &out, QStringView text, int copies)
{
    qsizetype from = 0;
    while (true) {
        const qsizetype q = text.indexOf(u'"', from);
        if (q < 0) {
            append(out, text.mid(from));
            return;
        }
        append(out, text.mid(from, q - from));
        out.append(size_t(copies), u'"');
        from = q + 1;
    }
}

// One item of a comma text, quoted when it has to be.
void appendCommaItem(Text16 &out, QStringView item)
{
    if (!TStringList::CommaItemNeedsQuotes(item)) {
        append(out, item);
        return;
    }
    out += u'"';
    appendWithQuotes(out, item, 2);
    out += u'"';
}

bool hasLineBreak(QStringView text)
{
    for (const QChar c : text)
        if (c == u'\r' || c == u'\n')
            return true;
    return false;
}

// A cell as its field's item of a row line: the comma text of its lines.
void appendRowItem(Text16 &out, QStringView cell, bool onlyItem)
{
    if (cell.isEmpty()) {
        // a row of a single empty item is the comma text of one empty item
        if (onlyItem)
            out += u"\"\"";
        return;
    }
    if (!hasLineBreak(cell)) {
        if (!TStringList::CommaItemNeedsQuotes(cell)) {
            append(out, cell);
            return;
        }
        // the inner item is quoted, so the outer one is quoted again
        out += u"\"\"\"";
        appendWithQuotes(out, cell, 4);
        out += u"\"\"\"";
        return;
    }
    const QString inner = TStringList::CommaTextOf(TStringList::ParseLines(cell));
    if (onlyItem && inner.isEmpty())
        out += u"\"\"";
    else
        appendCommaItem(out, inner);
}

// Collects the line form in pieces and hands each piece on encoded, so that the
// whole text never sits in memory twice.
class TextBlockWriter
{
public:
    TextBlockWriter(QStringConverter::Encoding encoding, std::function<void(QByteArrayView)> sink)
        : FEncoder(encoding)
        , FSink(std::move(sink))
    {
        put(TextUnits::ByteOrderMark(encoding));
    }
    Text16 &text() { return FText; }
    // Pieces end at line ends, so no character is ever split between two.
    void lineDone()
    {
        FText += u"\r\n";
        if (FText.size() >= kPiece)
            flush();
    }
    qint64 finish()
    {
        flush();
        return FBytes;
    }

private:
    static constexpr size_t kPiece = 1 << 16;
    void flush()
    {
        if (FText.empty())
            return;
        const QStringView view(FText.data(), qsizetype(FText.size()));
        FOut.resize(FEncoder.requiredSpace(view.size()));
        char *end = FEncoder.appendToBuffer(FOut.data(), view);
        put(QByteArrayView(FOut.constData(), end - FOut.constData()));
        FText.clear();
    }
    void put(QByteArrayView bytes)
    {
        if (bytes.isEmpty())
            return;
        FSink(bytes);
        FBytes += bytes.size();
    }

    QStringEncoder FEncoder;
    std::function<void(QByteArrayView)> FSink;
    Text16 FText;
    QByteArray FOut;
    qint64 FBytes = 0;
};

// A row line's item back to a cell: its comma-text lines joined as a line list,
// trimmed. Scratch holds the text when it is not a slice of the item.
QStringView cellFromRowItem(QStringView item, QString &scratch)
{
    bool plain = true;
    for (const QChar c : item) {
        if (TextUnits::IsBlank(c) || c == u'"' || c == u',') {
            plain = false;
            break;
        }
    }
    if (plain)
        return item;
    // One quoted line without inner quotes: the line itself, trimmed.
    if (item.size() >= 2 && item.front() == u'"' && item.back() == u'"') {
        const QStringView inner = item.mid(1, item.size() - 2);
        if (!inner.contains(u'"') && !inner.contains(QChar(0)))
            return TextUnits::Trim(inner);
    }
    scratch.resize(0);
    TCommaReader reader(item);
    QStringView line;
    while (reader.Next(line)) {
        scratch += line;
        scratch += QLatin1String("\r\n");
    }
    return TextUnits::Trim(scratch);
}

QByteArray encodeText(QStringView text, QStringConverter::Encoding encoding)
{
    QStringEncoder encoder(encoding, QStringConverter::Flag::Stateless);
    QByteArray out = TextUnits::ByteOrderMark(encoding);
    out += encoder.encode(text);
    return out;
}

QString decodeText(QByteArrayView bytes, QStringConverter::Encoding encoding)
{
    QStringDecoder decoder(encoding, QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

// Decodes a text block: by the given encoding (skipping its mark), or by the mark
// it starts with, or in the system code page. Reports the encoding used.
QString decodeTextBlock(QByteArrayView bytes, std::optional<QStringConverter::Encoding> given,
                        QStringConverter::Encoding &used)
{
    if (given) {
        used = *given;
        const QByteArray mark = TextUnits::ByteOrderMark(*given);
        if (!mark.isEmpty() && bytes.startsWith(mark))
            bytes = bytes.sliced(mark.size());
        return decodeText(bytes, *given);
    }
    if (const auto mark = TextUnits::SniffByteOrderMark(bytes)) {
        used = mark->Encoding;
        return decodeText(bytes.sliced(mark->Size), used);
    }
    used = QStringConverter::System;
    return decodeText(bytes, used);
}

[[noreturn]] void readError(const char *what)
{
    throw EStoreReadError(QStringLiteral("Stream read error: ") + QLatin1String(what));
}

// The bytes of a text block, piece by piece; an empty piece ends them.
using ByteSource = std::function<QByteArrayView()>;

ByteSource memorySource(QByteArrayView bytes)
{
    return [bytes, at = qsizetype(0)]() mutable {
        const QByteArrayView piece = bytes.sliced(at, std::min<qsizetype>(kReadChunk, bytes.size() - at));
        at += piece.size();
        return piece;
    };
}

// Length -1 reads to the device's end; otherwise exactly Length bytes, which the
// caller has made sure are there.
ByteSource deviceSource(QIODevice *device, qint64 length)
{
    auto buffer = std::make_shared<QByteArray>();
    return [device, length, buffer, left = length]() mutable -> QByteArrayView {
        if (left == 0)
            return {};
        const qint64 want = left < 0 ? kReadChunk : std::min(left, kReadChunk);
        buffer->resize(want);
        const qint64 got = device->read(buffer->data(), want);
        if (got <= 0) {
            if (left > 0)
                readError("text block cut short");
            return {};
        }
        if (left > 0)
            left -= got;
        return QByteArrayView(buffer->constData(), got);
    };
}

// Where a piece can end without splitting a character of the encoding.
qsizetype safeCut(QByteArrayView bytes, QStringConverter::Encoding encoding)
{
    const qsizetype n = bytes.size();
    switch (encoding) {
    case QStringConverter::Utf8:
    case QStringConverter::System:
        for (qsizetype k = 1; k <= 3 && k <= n; ++k) {
            const uchar b = uchar(bytes[n - k]);
            if ((b & 0xC0) == 0x80)
                continue;
            const int need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
            return k < need ? n - k : n;
        }
        return n;
    case QStringConverter::Utf16:
    case QStringConverter::Utf16LE:
    case QStringConverter::Utf16BE: {
        qsizetype cut = n & ~qsizetype(1);
        if (cut >= 2) {
            const bool big = encoding == QStringConverter::Utf16BE
                || (encoding == QStringConverter::Utf16 && QSysInfo::ByteOrder == QSysInfo::BigEndian);
            const uchar hi = uchar(bytes[cut - (big ? 2 : 1)]);
            if (hi >= 0xD8 && hi <= 0xDB)
                cut -= 2;
        }
        return cut;
    }
    case QStringConverter::Utf32:
    case QStringConverter::Utf32LE:
    case QStringConverter::Utf32BE: return n & ~qsizetype(3);
    default: return n;
    }
}

// The lines of a text block, decoded a piece at a time: the whole text is never
// held at once. Encoding as for a text block: given, or by the byte-order mark.
class DecodedLines
{
public:
    DecodedLines(ByteSource source, std::optional<QStringConverter::Encoding> given)
        : FSource(std::move(source))
    {
        // enough bytes to see a byte-order mark
        while (FCarry.size() < 4) {
            const QByteArrayView piece = FSource();
            if (piece.isEmpty()) {
                FSourceDone = true;
                break;
            }
            FCarry.append(piece);
        }
        QByteArrayView head(FCarry);
        qsizetype mark = 0;
        if (given) {
            FEncoding = *given;
            const QByteArray bom = TextUnits::ByteOrderMark(*given);
            if (!bom.isEmpty() && head.startsWith(bom))
                mark = bom.size();
        } else if (const auto sniffed = TextUnits::SniffByteOrderMark(head)) {
            FEncoding = sniffed->Encoding;
            mark = sniffed->Size;
        } else {
            FEncoding = QStringConverter::System;
        }
        FCarry.remove(0, mark);
        FDecoder
            = QStringDecoder(FEncoding, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    }

    QStringConverter::Encoding encoding() const { return FEncoding; }

    // The view stays valid until the next call.
    bool next(QStringView &line)
    {
        while (true) {
            const size_t n = FText.size();
            size_t i = FScan;
            const char16_t *t = FText.data();
            while (i < n && t[i] != u'\r' && t[i] != u'\n')
                ++i;
            FScan = i;
            if (i < n) {
                // a CR at the end may be half of a CR LF still to come
                if (t[i] == u'\r' && i + 1 == n && !FDone) {
                    fill();
                    continue;
                }
                line = QStringView(t + FPos, qsizetype(i - FPos));
                FPos = i + 1 + ((t[i] == u'\r' && i + 1 < n && t[i + 1] == u'\n') ? 1 : 0);
                FScan = FPos;
                return true;
            }
            if (!FDone) {
                fill();
                continue;
            }
            if (FPos < n) {
                line = QStringView(t + FPos, qsizetype(n - FPos));
                FPos = FScan = n;
                return true;
            }
            return false;
        }
    }

private:
    void fill()
    {
        // drop what has been handed out; what is left is part of one line
        FText.erase(0, FPos);
        FScan -= FPos;
        FPos = 0;
        QByteArrayView piece;
        if (!FSourceDone) {
            piece = FSource();
            if (piece.isEmpty())
                FSourceDone = true;
        }
        QByteArrayView input = piece;
        if (!FCarry.isEmpty()) {
            FCarry.append(piece);
            input = FCarry;
        }
        qsizetype cut = input.size();
        if (!FSourceDone)
            cut = safeCut(input, FEncoding);
        else
            FDone = true;
        decode(input.first(cut));
        QByteArray rest = input.sliced(cut).toByteArray();
        FCarry = std::move(rest);
    }

    void decode(QByteArrayView bytes)
    {
        if (bytes.isEmpty())
            return;
        const size_t old = FText.size();
        FText.resize(old + size_t(FDecoder.requiredSpace(bytes.size())));
        QChar *begin = reinterpret_cast<QChar *>(FText.data());
        QChar *end = FDecoder.appendToBuffer(begin + old, bytes);
        FText.resize(size_t(end - begin));
    }

    ByteSource FSource;
    QStringConverter::Encoding FEncoding = QStringConverter::System;
    QStringDecoder FDecoder;
    QByteArray FCarry;
    std::u16string FText;
    size_t FPos = 0;  // start of the next line in FText
    size_t FScan = 0; // how far the search for a line end has got
    bool FSourceDone = false;
    bool FDone = false;
};

void writeAll(QIODevice *device, QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    if (device->write(bytes.data(), bytes.size()) != bytes.size())
        throw EStoreFileError(QStringLiteral("Stream write error: ") + device->errorString());
}

// Exactly n bytes or a read error; never allocates ahead of the data.
QByteArray readExact(QIODevice *device, qint64 n, const char *what)
{
    if (n < 0)
        readError(what);
    if (!device->isSequential() && n > device->size() - device->pos())
        readError(what);
    QByteArray out;
    if (!device->isSequential()) {
        out = device->read(n);
        if (out.size() != n)
            readError(what);
        return out;
    }
    while (out.size() < n) {
        const QByteArray chunk = device->read(std::min(n - qint64(out.size()), kReadChunk));
        if (chunk.isEmpty())
            readError(what);
        out += chunk;
    }
    return out;
}

qint32 int32At(const QByteArray &bytes, qsizetype at) { return qFromLittleEndian<qint32>(bytes.constData() + at); }

void appendInt32(QByteArray &out, qint32 value)
{
    char raw[4];
    qToLittleEndian<qint32>(value, raw);
    out.append(raw, 4);
}

// A length byte and a 100-byte area holding a name cut to 100 bytes.
void appendNameArea(QByteArray &out, const QString &name)
{
    const QByteArray bytes = name.toUtf8().left(kNameArea);
    out.append(char(quint8(bytes.size())));
    out.append(bytes);
    out.append(kNameArea - bytes.size(), '\0');
}

QString nameFromArea(const QByteArray &block, const char *what)
{
    const int length = quint8(block[0]);
    if (length > kNameArea)
        readError(what);
    return decodeText(QByteArrayView(block.constData() + 1, length), QStringConverter::System);
}

qint32 checkedLength(qsizetype size)
{
    if (size > std::numeric_limits<qint32>::max())
        throw EStoreFileError(QStringLiteral("Stream write error: block too large"));
    return qint32(size);
}

} // namespace

// ---------------------------------------------------------------- comma texts

QString TQavMemoryDataSet::CommaText() const
{
    QStringList items;
    for (int i = 0; i < FFields->Count(); ++i) {
        const TMField *f = FFields->Items(i);
        items.append(FieldTypeName(f->DataType()) + u'*' + f->FieldName());
        items.append(f->CommaText());
    }
    return kQuotesPrefix + TStringList::CommaTextOf(items);
}

void TQavMemoryDataSet::SetCommaText(const QString &Value)
{
    Clear();
    QStringView body(Value);
    if (body.startsWith(kQuotesPrefix)) {
        NeedSingleQuotes = true;
        body = body.mid(kQuotesPrefix.size());
    } else {
        NeedSingleQuotes = false;
    }
    const QStringList items = TStringList::ParseCommaText(body);
    for (qsizetype i = 0; i + 1 < items.size(); i += 2) {
        const QString &head = items.at(i);
        const qsizetype star = head.indexOf(u'*');
        const QStringView typeName = star >= 0 ? QStringView(head).left(star) : QStringView(head);
        const QString name
            = TextUnits::Trim(star >= 0 ? QStringView(head).mid(star + 1) : QStringView(head)).toString();
        FFields->Add(name, FieldTypeFromName(TextUnits::Trim(typeName)).value_or(ftString));
        FieldByName(name)->SetCommaText(items.at(i + 1));
    }
    First();
}

QString TQavMemoryDataSet::CommaTextEx() const
{
    QStringList items;
    for (int i = 0; i < FFields->Count(); ++i) {
        const TMField *f = FFields->Items(i);
        items.append(f->FieldName());
        items.append(f->GetCommaTextEx());
    }
    return TStringList::CommaTextOf(items);
}

void TQavMemoryDataSet::SetCommaTextEx(const QString &Value)
{
    FFields->Clear();
    const QStringList rows = TStringList::ParseCommaText(Value);
    if (rows.isEmpty())
        return;
    const qsizetype columns = TStringList::ParseCommaText(rows.first()).size();
    for (qsizetype j = 0; j < columns; ++j)
        FFields->Add(QString::number(j), ftString);
    for (const QString &row : rows) {
        Append();
        TCommaReader reader(row);
        QStringView item;
        for (int j = 0; reader.Next(item); ++j)
            FieldByName(QString::number(j))->writeCurrent(item);
    }
}

// ---------------------------------------------------------------- line form

void TQavMemoryDataSet::buildLineForm(std::u16string &out, const std::function<void()> &lineDone)
{
    const int fieldCount = FFields->Count();
    for (int i = 0; i < fieldCount; ++i) {
        const TMField *f = FFields->Items(i);
        if (i > 0)
            out += u'\x02';
        append(out, f->FieldName());
        out += u'\x02';
        append(out, FieldTypeName(f->DataType()));
    }
    lineDone();

    const int rows = RecordCount();
    QString scratch;
    for (int r = 0; r < rows; ++r) {
        Go(r);
        for (int i = 0; i < fieldCount; ++i) {
            if (i > 0)
                out += u',';
            appendRowItem(out, FFields->Items(i)->commonReadView(r, scratch), fieldCount == 1);
        }
        lineDone();
    }
}

qint64 TQavMemoryDataSet::writeTextBlock(QIODevice *device, QStringConverter::Encoding encoding)
{
    TextBlockWriter writer(encoding, [device](QByteArrayView bytes) { writeAll(device, bytes); });
    buildLineForm(writer.text(), [&writer] { writer.lineDone(); });
    return writer.finish();
}

struct TQavMemoryDataSet::TLoad
{
    explicit TLoad(TQavMemoryDataSet *table)
        : fields(std::make_unique<TMFields>(table))
    { }
    // The new fields with the new rows, or, when the text declares no fields, copies of
    // the table's fields holding only the rows to append.
    std::unique_ptr<TMFields> fields;
    bool replacesFields = false;
    bool readText = false;
    QStringConverter::Encoding textEncoding = QStringConverter::System;
    std::optional<QString> tableName;
    std::optional<std::pair<QString, QStringConverter::Encoding>> script;
    struct Blob
    {
        int field;
        int row;
        QByteArray bytes;
    };
    std::vector<Blob> blobs;
};

namespace {
// Rows that hold fewer items than fields leave blank cells, and blank cells still take
// room. Beyond this many cells a load may make at most kCellsPerUnit of them for every
// code unit of its text, so a small file cannot declare a huge blank table. Files this
// table writes have at least one comma per field and row.
constexpr qint64 kFreeCells = qint64(1) << 20;
constexpr qint64 kCellsPerUnit = 16;
} // namespace

void TQavMemoryDataSet::readLineForm(TLoad &load, const std::function<bool(QStringView &)> &nextLine)
{
    load.readText = true;
    QStringView headerLine;
    if (!nextLine(headerLine)) {
        load.readText = false; // an empty text changes no fields and no rows
        return;
    }
    TMFields &fields = *load.fields;
    const QStringView header = TextUnits::Trim(headerLine);
    if (!header.isEmpty()) {
        load.replacesFields = true;
        QString split = header.toString();
        split.replace(QChar(2), QChar(u'\n'));
        const QStringList parts = TStringList::ParseLines(split);
        QSet<QString> declared;
        for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
            if (declared.contains(parts.at(i)))
                continue;
            declared.insert(parts.at(i));
            fields.Add(parts.at(i), FieldTypeFromName(TextUnits::Trim(parts.at(i + 1))).value_or(ftString));
        }
    } else {
        for (int i = 0; i < FFields->Count(); ++i)
            fields.Add(FFields->Items(i)->FieldName(), FFields->Items(i)->DataType());
    }
    const int fieldCount = fields.Count();
    qint64 units = headerLine.size() + 1, cells = 0;
    QString scratch;
    TCommaReader items;
    QStringView line;
    while (nextLine(line)) {
        units += line.size() + 1;
        cells += fieldCount;
        if (cells > kFreeCells && cells > kCellsPerUnit * units)
            readError("more blank cells than the text can describe");
        items.Reset(line);
        QStringView item;
        int i = 0;
        for (; i < fieldCount && items.Next(item); ++i) {
            TMField *f = fields.Items(i);
            try {
                f->appendCell(cellFromRowItem(item, scratch));
            } catch (const ELarkspireError &) {
                // a cell that cannot be filled stays empty; the row goes on
                f->appendCell(QStringView());
            }
        }
        for (; i < fieldCount; ++i)
            fields.Items(i)->appendCell(QStringView());
    }
}

void TQavMemoryDataSet::readTextBlock(TLoad &load, const std::function<QByteArrayView()> &source,
                                      std::optional<QStringConverter::Encoding> encoding)
{
    DecodedLines lines(source, encoding);
    load.textEncoding = lines.encoding();
    readLineForm(load, [&lines](QStringView &line) { return lines.next(line); });
}

void TQavMemoryDataSet::commitLoad(TLoad &load)
{
    NeedSingleQuotes = false;
    FTextEncoding = load.textEncoding;
    if (load.readText) {
        if (load.replacesFields) {
            FFields.swap(load.fields);
        } else {
            for (int i = 0; i < FFields->Count(); ++i) {
                TMField *to = FFields->Items(i);
                const TMField *from = load.fields->Items(i);
                for (int r = 0; r < from->CellCount(); ++r)
                    to->appendCell(from->cellView(r));
            }
        }
    }
    if (load.tableName)
        FTableName = *load.tableName;
    if (load.script) {
        FScriptEncoding = load.script->second;
        ScriptList()->SetText(load.script->first);
    }
    for (TLoad::Blob &b : load.blobs) {
        TMField *f = FFields->Items(b.field);
        f->setCell(b.row, QString::number(f->HoldBlobBuffer(b.bytes)));
    }
}

// ---------------------------------------------------------------- files and streams

void TQavMemoryDataSet::writePackaged(QIODevice *device, QStringConverter::Encoding encoding)
{
    // The text length goes first: write a stand-in and come back for it where the
    // device allows, otherwise hold the block until its length is known.
    if (!device->isSequential() && !(device->openMode() & QIODevice::Append)) {
        const qint64 start = device->pos();
        writeAll(device, QByteArray(4, '\0'));
        const qint64 length = writeTextBlock(device, encoding);
        const qint64 end = device->pos();
        QByteArray head;
        appendInt32(head, checkedLength(length));
        if (!device->seek(start))
            throw EStoreFileError(QStringLiteral("Stream seek error: ") + device->errorString());
        writeAll(device, head);
        if (!device->seek(end))
            throw EStoreFileError(QStringLiteral("Stream seek error: ") + device->errorString());
    } else {
        QByteArray block;
        TextBlockWriter writer(encoding, [&block](QByteArrayView bytes) { block.append(bytes); });
        buildLineForm(writer.text(), [&writer] { writer.lineDone(); });
        writer.finish();
        QByteArray head;
        appendInt32(head, checkedLength(block.size()));
        writeAll(device, head);
        writeAll(device, block);
    }

    QByteArray script;
    QByteArray block;
    if (FNeedSQLScript && FScriptList) {
        script = encodeText(FScriptList->Text(), FScriptEncoding);
        appendNameArea(block, FTableName);
    } else {
        appendNameArea(block, QString());
    }
    appendInt32(block, checkedLength(script.size()));
    writeAll(device, block);
    writeAll(device, script);

    if (FBlobToBase64)
        return;
    for (int i = 0; i < FFields->Count(); ++i) {
        const TMField *f = FFields->Items(i);
        if (f->DataType() != ftBlob)
            continue;
        for (int r = 0; r < f->CellCount(); ++r) {
            const QString cell = f->commonRead(r);
            if (cell.isEmpty())
                continue;
            const QByteArray &bytes = f->HeldBlobBuffer(cell);
            QByteArray header;
            appendNameArea(header, f->FieldName());
            appendInt32(header, r);
            appendInt32(header, checkedLength(bytes.size()));
            writeAll(device, header);
            writeAll(device, bytes);
        }
    }
}

void TQavMemoryDataSet::readScriptBlock(TLoad &load, QIODevice *device)
{
    const QByteArray block = readExact(device, kScriptBlockSize, "script block cut short");
    const QString name = nameFromArea(block, "table name longer than 100 bytes");
    const qint32 scriptLength = int32At(block, 1 + kNameArea);
    QByteArray script;
    if (scriptLength > 0)
        script = readExact(device, scriptLength, "script cut short");
    load.tableName = name;
    if (scriptLength > 0) {
        QStringConverter::Encoding used;
        const QString text = decodeTextBlock(script, std::nullopt, used);
        load.script = std::make_pair(text, used);
    }
}

void TQavMemoryDataSet::readBlobRecords(TLoad &load, QIODevice *device)
{
    // The table the load will leave: its fields, and its rows after the new ones.
    const bool replaces = load.readText && load.replacesFields;
    const TMFields &fields = replaces ? *load.fields : *FFields;
    const int newRows = load.readText && load.fields->Count() > 0 ? load.fields->Items(0)->CellCount() : 0;
    const int rows = newRows + (replaces ? 0 : std::max(RecordCount(), 0));
    while (!device->atEnd()) {
        const QByteArray header = readExact(device, kBlobHeaderSize, "blob record header cut short");
        const QString name = nameFromArea(header, "field name longer than 100 bytes");
        const qint32 row = int32At(header, 1 + kNameArea);
        const qint32 length = int32At(header, 1 + kNameArea + 4);
        if (length <= 0)
            continue;
        const QByteArray bytes = readExact(device, length, "blob cut short");
        const TMField *f = fields.FieldByName(name);
        if (f->DataType() != ftBlob)
            throw ENotBlobError();
        if (row < 0 || row >= rows)
            throw EIndexOutBands();
        load.blobs.push_back({fields.IndexOf(f), row, bytes});
    }
}

void TQavMemoryDataSet::readPackaged(TLoad &load, QIODevice *device)
{
    const QByteArray lengthBytes = readExact(device, 4, "text length cut short");
    const qint32 length = int32At(lengthBytes, 0);
    if (length < 0)
        readError("negative text length");
    // The whole block must be there before anything changes: a device that can
    // tell its size is checked and then read piece by piece; any other is read
    // whole first.
    if (!device->isSequential()) {
        if (length > device->size() - device->pos())
            readError("text block cut short");
        readTextBlock(load, deviceSource(device, length), std::nullopt);
    } else {
        const QByteArray block = readExact(device, length, "text block cut short");
        readTextBlock(load, memorySource(block), std::nullopt);
    }
    readScriptBlock(load, device);
    readBlobRecords(load, device);
}

void TQavMemoryDataSet::SaveToFile(const QString &FileName, std::optional<QStringConverter::Encoding> Encoding)
{
    const QStringConverter::Encoding encoding = Encoding.value_or(QStringConverter::Utf8);
    // Written aside and put in place at the end: a failed save keeps the old file.
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EStoreFileError(QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, file.errorString()));
    if (FNeedProcessBlob)
        writePackaged(&file, encoding);
    else
        writeTextBlock(&file, encoding);
    if (!SaveFile::Commit(file))
        throw EStoreFileError(QStringLiteral("Cannot write file \"%1\". %2").arg(FileName, file.errorString()));
}

void TQavMemoryDataSet::LoadFromFile(const QString &FileName, std::optional<QStringConverter::Encoding> Encoding)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EStoreFileError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, file.errorString()));
    TLoad load(this);
    if (FNeedProcessBlob) {
        readPackaged(load, &file);
    } else {
        readTextBlock(load, deviceSource(&file, -1), Encoding.value_or(QStringConverter::Utf8));
        if (file.error() != QFileDevice::NoError)
            throw EStoreFileError(QStringLiteral("Cannot read file \"%1\". %2").arg(FileName, file.errorString()));
    }
    commitLoad(load);
    First();
}

void TQavMemoryDataSet::SaveToStream(QIODevice *Stream)
{
    if (FNeedProcessBlob)
        writePackaged(Stream, FTextEncoding);
    else
        writeTextBlock(Stream, FTextEncoding);
}

void TQavMemoryDataSet::LoadFromStream(QIODevice *Stream)
{
    TLoad load(this);
    if (FNeedProcessBlob)
        readPackaged(load, Stream);
    else
        readTextBlock(load, deviceSource(Stream, -1), std::nullopt);
    commitLoad(load);
    First();
}

QVariant TQavMemoryDataSet::Data()
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    SaveToStream(&buffer);
    return QVariant(buffer.data());
}

void TQavMemoryDataSet::SetData(const QVariant &Value)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    PubSys::VariantToStream(Value, buffer);
    buffer.seek(0);
    LoadFromStream(&buffer);
}
