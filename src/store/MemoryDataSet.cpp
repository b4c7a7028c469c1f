/*
 * Keeps an in-memory table column by column. Each TMField holds one text cell per record and its
 * own cursor, FCurPos. TQavMemoryDataSet moves all the fields' cursors together and takes the
 * first field's cursor and cell count as the record position and count. Short cell texts share
 * chunk buffers and long ones get their own blocks; each Cell stores an offset and a length, and
 * freed chunk space is counted as garbage until compact rebuilds the storage. Typed accessors
 * convert to and from these texts with locale formats, and field lookup compares trimmed, ASCII
 * upper-cased names.
 */
#include "store/MemoryDataSet.h"

#include "util/DateText.h"
#include "util/StringList.h"
#include "util/TextUnits.h"

#include <QLocale>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Indexed by TFieldType value, so FieldTypeName and FieldTypeFromName rely on this order matching
// the enum.
const char *const kTypeNames[FieldTypeCount]
    = {"ftUnknown",    "ftString",          "ftSmallint",      "ftInteger",     "ftWord",         "ftBoolean",
       "ftFloat",      "ftCurrency",        "ftBCD",           "ftDate",        "ftTime",         "ftDateTime",
       "ftBytes",      "ftVarBytes",        "ftAutoInc",       "ftBlob",        "ftMemo",         "ftGraphic",
       "ftFmtMemo",    "ftParadoxOle",      "ftDBaseOle",      "ftTypedBinary", "ftCursor",       "ftFixedChar",
       "ftWideString", "ftLargeint",        "ftADT",           "ftArray",       "ftReference",    "ftDataSet",
       "ftOraBlob",    "ftOraClob",         "ftVariant",       "ftInterface",   "ftIDispatch",    "ftGuid",
       "ftTimeStamp",  "ftFMTBcd",          "ftFixedWideChar", "ftWideMemo",    "ftOraTimeStamp", "ftOraInterval",
       "ftLongWord",   "ftShortint",        "ftByte",          "ftExtended",    "ftConnection",   "ftParams",
       "ftStream",     "ftTimeStampOffset", "ftObject",        "ftSingle"};

// Only a-z change; every other character is kept.
char16_t asciiUpper(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }

// Builds a field's stored lookup key: trimmed, with a-z upper-cased, so 'Name' gives 'NAME'. The
// copy is case-mapped only when it holds a lower-case letter.
QString lookupKey(QStringView name)
{
    name = TextUnits::Trim(name);
    bool lower = false;
    for (const QChar c : name)
        if (c.unicode() >= 'a' && c.unicode() <= 'z') {
            lower = true;
            break;
        }
    QString key = name.toString();
    if (lower)
        for (QChar &c : key)
            c = QChar(asciiUpper(c.unicode()));
    return key;
}

// Compares a lookup key with a name that may still need trimming and upper-casing,
// without building a new text.
bool matchesKey(const QString &key, QStringView name)
{
    // Only the name side is mapped, so the key must already be in lookupKey form; a key holding a
    // lower-case letter never matches.
    name = TextUnits::Trim(name);
    if (name.size() != key.size())
        return false;
    const char16_t *k = reinterpret_cast<const char16_t *>(key.constData());
    const char16_t *n = name.utf16();
    for (qsizetype i = 0; i < name.size(); ++i)
        if (k[i] != asciiUpper(n[i]))
            return false;
    return true;
}

// Numbers are written as plain decimal texts (ASCII digits, '-', 'e') whose only
// locale part is the decimal separator, so every locale reads back what it wrote.
QString decimalSeparator()
{
    const QString point = QLocale().decimalPoint();
    return point.isEmpty() ? QStringLiteral(".") : point;
}

// Writes up to 15 significant digits, then swaps '.' for the locale's separator. For example,
// 1234.5 becomes '1234,5' where ',' is the separator.
QString formatFloat(double value)
{
    QString text = QString::number(value, 'g', 15);
    const QString point = decimalSeparator();
    if (point != u".")
        text.replace(u'.', point);
    return text;
}

// Reverses formatFloat. Under a separator other than '.', any text containing '.' is refused, so
// '1.5' fails where ',' is the separator. The separator is then turned back into '.' and parsed in
// the C locale. Any non-ASCII character fails.
bool parseFloat(const QString &text, double &value)
{
    QString plain = text;
    const QString point = decimalSeparator();
    if (point != u".") {
        if (plain.contains(u'.'))
            return false;
        plain.replace(point, QStringLiteral("."));
    }
    for (const QChar c : plain)
        if (c.unicode() > 127)
            return false;
    bool ok = false;
    value = QLocale::c().toDouble(plain, &ok);
    return ok;
}

// Never returns, so typed getters can end on it without a return value.
[[noreturn]] void convertError(const QString &text, const char *what)
{
    throw EStoreConvertError(QStringLiteral("'%1' is not a valid %2").arg(text, QLatin1String(what)));
}

// Shared by every field of every table, so each handle is unique, starting at 1.
std::atomic<qint64> g_nextBlobHandle {1};

} // namespace

namespace StoreText {

// Strips one level of single quotes and reads a doubled quote as one, so 'it''s' gives it's. Text
// that does not start with a quote is returned unchanged. Text that starts with a quote but does
// not end with one is also returned unchanged when nothing was unquoted or no closing quote was
// found. Characters after a closing quote are dropped, so 'ab'cd gives ab.
QString Unquote(QStringView t)
{
    const qsizetype n = t.size();
    if (n == 0 || t[0] != u'\'')
        return t.toString();
    QString r;
    bool closed = false;
    qsizetype closeAt = -1;
    qsizetype i = 1;
    while (i < n) {
        if (t[i] == u'\'') {
            if (i + 1 < n && t[i + 1] == u'\'') {
                r += u'\'';
                i += 2;
                continue;
            }
            closed = true;
            closeAt = i;
            break;
        }
        r += t[i];
        ++i;
    }
    const bool bothEnds = n >= 1 && t[0] == u'\'' && t[n - 1] == u'\'';
    if ((r.isEmpty() || !closed || closeAt == n - 1) && !bothEnds)
        return t.toString();
    return r;
}

} // namespace StoreText

QString FieldTypeName(TFieldType Type)
{
    const int i = int(Type);
    // Values outside the table give an empty name.
    if (i < 0 || i >= FieldTypeCount)
        return QString();
    return QLatin1String(kTypeNames[i]);
}

std::optional<TFieldType> FieldTypeFromName(QStringView Name)
{
    // Case-insensitive; the first matching name wins, and unknown names give nullopt.
    for (int i = 0; i < FieldTypeCount; ++i)
        if (Name.compare(QLatin1String(kTypeNames[i]), Qt::CaseInsensitive) == 0)
            return TFieldType(i);
    return std::nullopt;
}

// ---------------------------------------------------------------- TMField

TMField::TMField() = default;
TMField::~TMField() = default;

void TMField::SetFieldName(const QString &Name)
{
    FFieldName = Name;
    // FindField compares against FLookupName, so the key must change with every name change.
    FLookupName = lookupKey(Name);
}

// -1 for a field that belongs to no list.
int TMField::FieldNo() const { return FParent ? FParent->IndexOf(this) : -1; }

bool TMField::needSingleQuotes() const
{
    return FParent && FParent->ParentMds() && FParent->ParentMds()->NeedSingleQuotes;
}

bool TMField::blobToBase64() const
{
    // A field outside any dataset treats blobs as base64.
    return !(FParent && FParent->ParentMds()) || FParent->ParentMds()->BlobToBase64();
}

// Empty text takes no storage. Texts of kLongText units or more get their own block: the length
// carries the kOwnBlock bit and the offset is the block index, so lengths must stay below
// kOwnBlock. Shorter texts go into the current chunk. When the chunk lacks room, a new one is
// started: 64 units first, then double the last, capped at kChunkSize, and never smaller than the
// text.
TMField::Cell TMField::storeChars(QStringView value)
{
    const size_t len = size_t(value.size());
    if (len == 0)
        return Cell {};
    if (len >= kLongText) {
        if (len >= kOwnBlock)
            throw EStoreArgumentError(QStringLiteral("字段内容过大"));
        auto block = std::make_unique_for_overwrite<char16_t[]>(len);
        std::memcpy(block.get(), value.utf16(), len * sizeof(char16_t));
        FBlocks.push_back(std::move(block));
        return Cell {quint32(FBlocks.size() - 1), quint32(len) | kOwnBlock};
    }
    if (FChunks.empty() || FChunkUsed + len > FChunkCapacity) {
        // offsets are 32-bit: chunk index and position share them
        if (FChunks.size() >= (size_t(1) << (32 - kChunkBits)))
            throw EStoreArgumentError(QStringLiteral("字段内容过大"));
        // small tables stay small; big ones settle on full-size chunks
        const quint32 grown = FChunks.empty() ? 64 : std::min(kChunkSize, FChunkCapacity * 2);
        const quint32 capacity = std::max(grown, quint32(len));
        FChunks.push_back(std::make_unique_for_overwrite<char16_t[]>(capacity));
        FChunkCapacity = capacity;
        FChunkChars += capacity;
        FChunkUsed = 0;
    }
    // The chunk index goes above kChunkBits and the position within the chunk below; chunk 2 at
    // position 100 gives (2 << kChunkBits) | 100.
    const quint32 offset = quint32((FChunks.size() - 1) << kChunkBits) | FChunkUsed;
    std::memcpy(FChunks.back().get() + FChunkUsed, value.utf16(), len * sizeof(char16_t));
    FChunkUsed += quint32(len);
    return Cell {offset, quint32(len)};
}

// An own block is freed at once, but its slot stays, so other cells' block indexes stay right.
// Chunk text is only counted as garbage until compact.
void TMField::releaseChars(const Cell &cell)
{
    if (cell.length & kOwnBlock)
        FBlocks[cell.offset].reset();
    else
        FGarbage += cell.length;
}

// A value that fits in the cell's chunk space overwrites it there and counts the leftover as
// garbage: a 10-unit cell set to 4 units adds 6 to FGarbage. A longer value, or any value for an
// own-block cell, is stored anew and the old space released.
void TMField::setCell(int row, QStringView value)
{
    Cell &c = FCells[size_t(row)];
    const size_t len = size_t(value.size());
    if (!(c.length & kOwnBlock) && len <= c.length) {
        // shorter or equal: overwrite in place (memmove: the value may be this cell)
        if (len)
            std::memmove(const_cast<char16_t *>(cellView(row).utf16()), value.utf16(), len * sizeof(char16_t));
        FGarbage += c.length - len;
        c.length = quint32(len);
        if (len == 0)
            c.offset = 0;
    } else {
        // chunks never move, so a value taken from another cell stays valid here
        const Cell stored = storeChars(value);
        Cell &cell = FCells[size_t(row)];
        releaseChars(cell);
        cell = stored;
    }
    // Compaction needs more than 4096 units of garbage that also make up more than half of all
    // chunk capacity, so small tables do not compact.
    if (FGarbage > 4096 && FGarbage > FChunkChars / 2)
        compact();
}

void TMField::appendCell(QStringView value) { FCells.push_back(storeChars(value)); }

// Takes no storage; the row reads empty until set.
void TMField::insertEmptyCell(int row) { FCells.insert(FCells.begin() + row, Cell {}); }

// Removing the last cell frees all storage at once instead of compacting.
void TMField::removeCell(int row)
{
    releaseChars(FCells[size_t(row)]);
    FCells.erase(FCells.begin() + row);
    if (FCells.empty())
        resetStore();
    else if (FGarbage > 4096 && FGarbage > FChunkChars / 2)
        compact();
}

void TMField::resetStore()
{
    // Swapping with empty containers releases their memory instead of only emptying them.
    std::deque<Cell>().swap(FCells);
    std::vector<std::unique_ptr<char16_t[]>>().swap(FChunks);
    std::vector<std::unique_ptr<char16_t[]>>().swap(FBlocks);
    FChunkCapacity = 0;
    FChunkUsed = 0;
    FChunkChars = 0;
    FGarbage = 0;
}

void TMField::clearCells()
{
    // Unlike resetStore, this also drops held blob buffers, so their handles stop resolving.
    resetStore();
    FBlobs.clear();
}

// Copies every live chunk text into fresh chunks in row order and renumbers own blocks densely,
// which drops freed slots and garbage. The old buffers live in the local vectors until the end, so
// the texts being copied stay valid.
void TMField::compact()
{
    std::vector<std::unique_ptr<char16_t[]>> oldChunks;
    std::vector<std::unique_ptr<char16_t[]>> oldBlocks;
    oldChunks.swap(FChunks);
    oldBlocks.swap(FBlocks);
    FChunkCapacity = 0;
    FChunkUsed = 0;
    FChunkChars = 0;
    FGarbage = 0;
    for (Cell &c : FCells) {
        if (c.length & kOwnBlock) {
            FBlocks.push_back(std::move(oldBlocks[c.offset]));
            c.offset = quint32(FBlocks.size() - 1);
        } else if (c.length) {
            const QStringView text(oldChunks[c.offset >> kChunkBits].get() + (c.offset & (kChunkSize - 1)),
                                   qsizetype(c.length));
            c = storeChars(text);
        }
    }
}

// Reads a cell trimmed; for quoting datasets it is also unquoted and trimmed again. Row 0 of an
// empty field reads as empty text instead of failing. Any other row outside the cells, including a
// cursor of -1, throws EIndexOutBands.
QString TMField::commonRead(int row) const
{
    const int n = int(FCells.size());
    if (n == 0 && row == 0)
        return QString();
    if (row < 0 || row >= n)
        throw EIndexOutBands();
    const QStringView t = TextUnits::Trim(cellView(row));
    if (!needSingleQuotes())
        return t.toString();
    const QString r = StoreText::Unquote(t);
    return TextUnits::Trim(r).toString();
}

// Without quoting, returns a view into the cell and avoids a copy. With quoting, the text lives in
// Scratch, which must outlive the view. A later write to the field may invalidate a view into the
// cell.
QStringView TMField::commonReadView(int row, QString &Scratch) const
{
    if (needSingleQuotes()) {
        Scratch = commonRead(row);
        return Scratch;
    }
    const int n = int(FCells.size());
    if (n == 0 && row == 0)
        return QStringView();
    if (row < 0 || row >= n)
        throw EIndexOutBands();
    return TextUnits::Trim(cellView(row));
}

// Gives the current cell untrimmed and unquoted; AsDate, AsTime and IsNull see the stored text
// exactly.
QStringView TMField::checkedCurrentRaw() const
{
    if (FCurPos < 0 || FCurPos >= int(FCells.size()))
        throw EIndexOutBands();
    return cellView(FCurPos);
}

QString TMField::RawCell(int Row) const
{
    // Unlike commonRead, row 0 of an empty field throws here too.
    if (Row < 0 || Row >= int(FCells.size()))
        throw EIndexOutBands();
    return cellView(Row).toString();
}

void TMField::writeCurrent(QStringView value)
{
    // Writes only to the current row; a cursor of -1, as left by ClearData, or a cursor beyond the
    // cells throws.
    if (FCurPos < 0 || FCurPos >= int(FCells.size()))
        throw EIndexOutBands();
    setCell(FCurPos, value);
}

void TMField::refuseBlob() const
{
    // The typed setters call this, so a blob field takes text only through SetAsString or
    // SetAsVariant.
    if (FDataType == ftBlob)
        throw EBlobError();
}

void TMField::requireBlob() const
{
    if (FDataType != ftBlob)
        throw ENotBlobError();
}

QString TMField::AsString() const { return commonRead(FCurPos); }

void TMField::SetAsString(const QString &Value) { writeCurrent(Value); }

QString TMField::AsStringEx(int Row) const { return commonRead(Row); }

int TMField::AsInteger() const
{
    const QString s = commonRead(FCurPos);
    bool ok = false;
    // Accepts decimal only: '1.0' or empty text throws EStoreConvertError.
    const int v = s.toInt(&ok, 10);
    if (!ok)
        convertError(s, "integer value");
    return v;
}

void TMField::SetAsInteger(int Value)
{
    refuseBlob();
    writeCurrent(QString::number(Value));
}

double TMField::AsFloat() const
{
    const QString s = commonRead(FCurPos);
    double v = 0;
    if (!parseFloat(s, v))
        convertError(s, "floating point value");
    return v;
}

void TMField::SetAsFloat(double Value)
{
    refuseBlob();
    writeCurrent(formatFloat(Value));
}

qint64 TMField::AsCurrency() const
{
    // Currency is a count of ten-thousandths, so 12.34567 becomes 123457 after rounding with the
    // current rounding mode, normally to nearest.
    const double scaled = AsFloat() * 10000.0;
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9223372036854775808.0)
        convertError(commonRead(FCurPos), "currency value");
    return qint64(std::nearbyint(scaled));
}

void TMField::SetAsCurrency(qint64 Amount)
{
    refuseBlob();
    // 123457 is written back as 12.3457.
    writeCurrent(formatFloat(double(Amount) / 10000.0));
}

QDateTime TMField::AsDateTime() const
{
    const QString s = commonRead(FCurPos);
    const DateText::TDateTimeForm form {QLocale()};
    // The date and time patterns, joined by a space, are tried first; then the date pattern alone,
    // giving midnight. The result is rebuilt from its date and time as local time.
    const QDateTime full = form.Locale().toDateTime(s, form.DatePattern() + u' ' + form.TimePattern());
    if (full.isValid())
        return QDateTime(full.date(), full.time());
    const QDate date = form.Locale().toDate(s, form.DatePattern());
    if (date.isValid())
        return QDateTime(date, QTime(0, 0));
    convertError(s, "date and time");
}

void TMField::SetAsDateTime(const QDateTime &Value)
{
    refuseBlob();
    writeCurrent(DateText::TDateTimeForm {QLocale()}.Format(Value));
}

QDate TMField::AsDate() const
{
    // No trimming or unquoting, unlike AsDateTime: the raw text must match the short date format.
    const QString raw = checkedCurrentRaw().toString();
    const QLocale locale;
    const QDate date = locale.toDate(raw, DateText::ShortDateFormat(locale));
    if (!date.isValid())
        convertError(raw, "date");
    return date;
}

void TMField::SetAsDate(const QDate &Value)
{
    refuseBlob();
    const QLocale locale;
    writeCurrent(locale.toString(Value, DateText::ShortDateFormat(locale)));
}

QTime TMField::AsTime() const
{
    const QString raw = checkedCurrentRaw().toString();
    const QLocale locale;
    const QTime time = locale.toTime(raw, DateText::LongTimeFormat(locale));
    if (!time.isValid())
        convertError(raw, "time");
    return time;
}

void TMField::SetAsTime(const QTime &Value)
{
    refuseBlob();
    const QLocale locale;
    writeCurrent(locale.toString(Value, DateText::LongTimeFormat(locale)));
}

// Only the text '1' is true; anything else, including 'true' or empty text, is false rather than
// an error.
bool TMField::AsBoolean() const { return commonRead(FCurPos) == u"1"; }

void TMField::SetAsBoolean(bool Value)
{
    refuseBlob();
    writeCurrent(Value ? u"1" : u"0");
}

// Always a string variant, whatever the field type.
QVariant TMField::AsVariant() const { return QVariant(commonRead(FCurPos)); }

void TMField::SetAsVariant(const QVariant &Value) { writeCurrent(Value.toString()); }

bool TMField::IsNull() const
{
    // String and unknown fields are never null, even when empty; other types are null when the raw
    // cell is empty.
    if (FDataType == ftUnknown || FDataType == ftString || FDataType == ftWideString)
        return false;
    return checkedCurrentRaw().isEmpty();
}

QString TMField::Text() const
{
    QString out;
    qsizetype total = 0;
    // Each cell is followed by CR LF, so the result ends with a line break; the total length is
    // reserved first.
    for (const Cell &c : FCells)
        total += qsizetype(c.length) + 2;
    out.reserve(total);
    for (int i = 0; i < int(FCells.size()); ++i) {
        out += cellView(i);
        out += QLatin1String("\r\n");
    }
    return out;
}

void TMField::SetText(const QString &Value)
{
    const QStringList lines = TStringList::ParseLines(Value);
    // Replaces every cell but keeps held blob buffers and leaves the cursor where it was.
    resetStore();
    for (const QString &line : lines)
        appendCell(line);
}

QString TMField::CommaText() const
{
    QStringList items;
    items.reserve(qsizetype(FCells.size()));
    for (int i = 0; i < int(FCells.size()); ++i) {
        const QStringView cell = cellView(i);
        // An empty cell is written as a quoted space, not as two quotes.
        if (cell.isEmpty()) {
            items.append(QStringLiteral("' '"));
            continue;
        }
        items.append(TextUnits::Quoted(cell, u'\''));
    }
    return TStringList::CommaTextOf(items);
}

void TMField::SetCommaText(const QString &Value)
{
    const QStringList items = TStringList::ParseCommaText(Value);
    resetStore();
    for (const QString &item : items)
        appendCell(item);
}

QString TMField::GetCommaTextEx() const
{
    QStringList items;
    items.reserve(qsizetype(FCells.size()));
    // Unlike CommaText, passes the raw cells to CommaTextOf without quoting them.
    for (int i = 0; i < int(FCells.size()); ++i)
        items.append(cellView(i).toString());
    return TStringList::CommaTextOf(items);
}

int TMField::IndexOf(const QString &Value) const
{
    // Compares raw, untrimmed cells case-insensitively.
    for (int i = 0; i < int(FCells.size()); ++i)
        if (cellView(i).compare(Value, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TMField::Clear() { clearCells(); }

qint64 TMField::HoldBlobBuffer(const QByteArray &Bytes)
{
    // The handle's decimal text is what a cell carries for HeldBlobBuffer to resolve.
    const qint64 handle = g_nextBlobHandle.fetch_add(1);
    FBlobs.emplace(handle, Bytes);
    return handle;
}

const QByteArray &TMField::HeldBlobBuffer(const QString &HandleText) const
{
    // Non-numeric text throws a convert error and an unknown handle an argument error. The
    // reference stays valid until the field's cells are cleared.
    const QStringView t = TextUnits::Trim(HandleText);
    bool ok = false;
    const qint64 handle = t.toLongLong(&ok, 10);
    if (!ok)
        convertError(HandleText, "integer value");
    const auto it = FBlobs.find(handle);
    if (it == FBlobs.end())
        throw EStoreArgumentError(QStringLiteral("无效的Blob缓冲区句柄[") + HandleText + u']');
    return it->second;
}

// ---------------------------------------------------------------- TMFields

TMFields::TMFields(TQavMemoryDataSet *ParentMds)
    : FParentMds(ParentMds)
{ }

TMFields::~TMFields() { Clear(); }

// Names are not checked for duplicates; FindField returns the first field whose key matches.
TMField *TMFields::Add(const QString &FieldName, TFieldType DataType)
{
    auto field = std::make_unique<TMField>();
    field->SetFieldName(FieldName);
    field->SetDataType(DataType);
    field->setParent(this);
    FFields.push_back(std::move(field));
    return FFields.back().get();
}

void TMFields::Clear()
{
    while (!FFields.empty())
        FFields.pop_back();
}

TMField *TMFields::FindField(QStringView FieldName) const
{
    // Most callers pass the name as declared; only build a key when they don't.
    for (const auto &f : FFields)
        if (matchesKey(f->FLookupName, FieldName))
            return f.get();
    return nullptr;
}

TMField *TMFields::FieldByName(const QString &FieldName) const
{
    TMField *f = FindField(FieldName);
    if (!f)
        throw ELarkspireError(QStringLiteral("不存在的字段名[") + FieldName + u']');
    return f;
}

TMField *TMFields::FieldByNumber(int FieldNo) const
{
    if (FieldNo < 0 || FieldNo >= Count())
        throw EStoreArgumentError(QStringLiteral("Argument out of range"));
    return FFields[size_t(FieldNo)].get();
}

// Out of range gives nullptr here, while FieldByNumber throws.
TMField *TMFields::Items(int Index) const
{
    if (Index < 0 || Index >= Count())
        return nullptr;
    return FFields[size_t(Index)].get();
}

// The list takes ownership of Field and destroys the field it replaces. A nullptr empties the
// slot, and Items then returns nullptr for that index.
void TMFields::SetField(int Index, TMField *Field)
{
    if (Index < 0 || Index >= Count())
        throw EStoreArgumentError(QStringLiteral("Argument out of range"));
    if (FFields[size_t(Index)].get() == Field)
        return;
    // held twice, it would be destroyed twice
    if (Field && IndexOf(Field) >= 0)
        throw EStoreArgumentError(QStringLiteral("Field is already in the list"));
    FFields[size_t(Index)].reset(Field);
    if (Field)
        Field->setParent(this);
}

int TMFields::IndexOf(const TMField *Field) const
{
    for (size_t i = 0; i < FFields.size(); ++i)
        if (FFields[i].get() == Field)
            return int(i);
    return -1;
}

void TMFields::Remove(TMField *Field)
{
    const int i = IndexOf(Field);
    if (i >= 0)
        FFields.erase(FFields.begin() + i);
}

void TMFields::Delete(const QString &FieldName) { Remove(FindField(FieldName)); }

QString TMFields::FieldList() const
{
    QStringList names;
    for (const auto &f : FFields)
        names.append(f->FieldName());
    return TStringList::CommaTextOf(names);
}

// An item containing '*' becomes an ftFloat field named by the text before the star; the others
// become ftString. Items 'Name' and 'Price*' give Name and Price.
void TMFields::SetFieldList(const QString &Value)
{
    Clear();
    for (const QString &item : TStringList::ParseCommaText(Value)) {
        const qsizetype star = item.indexOf(u'*');
        if (star >= 0)
            Add(item.left(star), ftFloat);
        else
            Add(item, ftString);
    }
}

// ---------------------------------------------------------------- TQavMemoryDataSet

TQavMemoryDataSet::TQavMemoryDataSet(QObject *AOwner)
    : QObject(AOwner)
    , FFields(std::make_unique<TMFields>(this))
{ }

TQavMemoryDataSet::~TQavMemoryDataSet() = default;

TMField *TQavMemoryDataSet::FieldByName(const QString &FieldName) const
{
    TMField *f = FFields->FindField(FieldName);
    if (!f)
        throw ELarkspireError(Name() + QStringLiteral("不存在的字段名[") + FieldName + u']');
    return f;
}

int TQavMemoryDataSet::RecordCount() const
{
    // -1 without fields, so a test for > 0 treats it as empty but a test for == 0 does not.
    if (FFields->Count() == 0)
        return -1;
    return FFields->Items(0)->CellCount();
}

int TQavMemoryDataSet::CurRecordPos() const
{
    if (FFields->Count() == 0)
        return -1;
    return FFields->Items(0)->CurPos();
}

void TQavMemoryDataSet::First()
{
    // An empty table sets both Bof and Eof and leaves the cursors alone.
    if (RecordCount() > 0) {
        for (int i = 0; i < FFields->Count(); ++i)
            FFields->Items(i)->FCurPos = 0;
        FBof = false;
        FEof = false;
    } else {
        FBof = true;
        FEof = true;
    }
}

void TQavMemoryDataSet::Next()
{
    if (RecordCount() <= 0) {
        FEof = true;
        return;
    }
    FBof = false;
    const TMField *first = FFields->Items(0);
    // A cursor beyond the last row counts as on it, so a scan always ends.
    if (first->FCurPos >= first->CellCount() - 1)
        FEof = true;
    for (int i = 0; i < FFields->Count(); ++i) {
        TMField *f = FFields->Items(i);
        if (f->FCurPos < f->CellCount() - 1)
            ++f->FCurPos;
    }
}

void TQavMemoryDataSet::Prior()
{
    if (RecordCount() < 1)
        return;
    FEof = false;
    // Bof is set only when the cursor was already on row 0.
    if (FFields->Items(0)->FCurPos <= 0)
        FBof = true;
    for (int i = 0; i < FFields->Count(); ++i) {
        TMField *f = FFields->Items(i);
        if (f->FCurPos > 0)
            --f->FCurPos;
    }
}

void TQavMemoryDataSet::Last()
{
    if (RecordCount() < 1)
        return;
    for (int i = 0; i < FFields->Count(); ++i) {
        TMField *f = FFields->Items(i);
        // Each field goes to its own last cell, so fields of different lengths end on different
        // rows.
        f->FCurPos = f->CellCount() - 1;
    }
    FBof = false;
    FEof = false;
}

// Nothing is range-checked and Bof and Eof are left unchanged; a bad position only fails on the
// next read or write.
void TQavMemoryDataSet::Go(int Pos)
{
    for (int i = 0; i < FFields->Count(); ++i)
        FFields->Items(i)->FCurPos = Pos;
}

void TQavMemoryDataSet::Append()
{
    for (int i = 0; i < FFields->Count(); ++i) {
        TMField *f = FFields->Items(i);
        f->appendCell(QStringView());
        f->FCurPos = f->CellCount() - 1;
    }
    FBof = false;
    FEof = false;
}

// Inserts an empty row before the current one in each field, leaving the cursor on the new row. A
// cursor equal to the cell count appends at the end, and a field without cells gets its first
// cell.
void TQavMemoryDataSet::Insert()
{
    for (int i = 0; i < FFields->Count(); ++i) {
        TMField *f = FFields->Items(i);
        const int n = f->CellCount();
        if (n > 0) {
            if (f->FCurPos < 0 || f->FCurPos > n)
                throw EStoreListError(QStringLiteral("List index out of bounds (%1)").arg(f->FCurPos));
            f->insertEmptyCell(f->FCurPos);
        } else {
            f->appendCell(QStringView());
            f->FCurPos = 0;
        }
    }
    FBof = false;
    FEof = false;
}

void TQavMemoryDataSet::Insert(int Pos)
{
    Go(Pos);
    Insert();
}

// The cursor keeps its index, which now holds the next row; it steps back when the last row was
// removed and becomes -1 when none remain. Deleting row 2 of 3 leaves the cursor on row 1 and sets
// Eof. Bof and Eof are only set here, never cleared.
void TQavMemoryDataSet::Delete()
{
    if (RecordCount() < 1)
        return;
    for (int i = 0; i < FFields->Count(); ++i) {
        TMField *f = FFields->Items(i);
        if (f->FCurPos < 0 || f->FCurPos >= f->CellCount())
            throw EStoreListError(QStringLiteral("List index out of bounds (%1)").arg(f->FCurPos));
        f->removeCell(f->FCurPos);
        if (f->FCurPos > f->CellCount() - 1)
            --f->FCurPos;
        if (f->CellCount() == 0)
            f->FCurPos = -1;
    }
    const int p = CurRecordPos();
    const int m = RecordCount();
    if (p < 1)
        FBof = true;
    if (p >= m - 1)
        FEof = true;
}

void TQavMemoryDataSet::Delete(int Pos)
{
    Go(Pos);
    Delete();
}

void TQavMemoryDataSet::S(QStringView FieldName, const QString &Value)
{
    // Unknown field names are ignored.
    if (TMField *f = FFields->FindField(FieldName))
        f->writeCurrent(Value);
}

QString TQavMemoryDataSet::V(QStringView FieldName) const
{
    // Empty text for an empty table or an unknown name; a table without fields also reads empty,
    // through the name lookup.
    if (RecordCount() == 0)
        return QString();
    if (const TMField *f = FFields->FindField(FieldName))
        return f->commonRead(f->FCurPos);
    return QString();
}

// Moves the cursor to Index and returns the field list, so the caller reads that record through
// it.
TMFields *TQavMemoryDataSet::Items(int Index)
{
    Go(Index);
    return FFields.get();
}

QVariant TQavMemoryDataSet::Records(int Index, const QString &FieldName) const
{
    // Reads the raw cell by row without moving the cursor; unknown names throw.
    const TMField *f = FieldByName(FieldName);
    return QVariant(f->RawCell(Index));
}

void TQavMemoryDataSet::Clear()
{
    // Drops the fields themselves; ClearData keeps them and empties their cells.
    FBof = true;
    FEof = true;
    FFields->Clear();
}

void TQavMemoryDataSet::ClearData()
{
    FBof = true;
    FEof = true;
    for (int i = 0; i < FFields->Count(); ++i) {
        TMField *f = FFields->Items(i);
        f->clearCells();
        f->FCurPos = -1;
    }
}

// Appends a row and fills it from the source's current record by field name; fields missing from
// the source stay empty.
void TQavMemoryDataSet::CopyOneRecord(TQavMemoryDataSet *SourMds)
{
    Append();
    for (int i = 0; i < FFields->Count(); ++i) {
        TMField *f = FFields->Items(i);
        if (const TMField *src = SourMds->FindField(f->FieldName()))
            f->writeCurrent(src->commonRead(src->FCurPos));
    }
}

void TQavMemoryDataSet::Notification(TDataSet *AComponent, TOperation Operation)
{
    // Forgets the attached dataset when it is being removed.
    if (Operation == opRemove && AComponent && AComponent == FDataSet)
        FDataSet = nullptr;
}

TStringList *TQavMemoryDataSet::ScriptList()
{
    // Created on first use and owned by the dataset.
    if (!FScriptList)
        FScriptList = std::make_unique<TStringList>();
    return FScriptList.get();
}
