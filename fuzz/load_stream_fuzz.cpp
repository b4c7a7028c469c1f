// LoadFromStream on arbitrary bytes, in both layouts and from seekable and
// sequential devices: it either loads or fails with the project's error, never
// crashes or reads past the data; a failed load leaves the table as it was; the
// cells a load makes are bounded by the data; blob records only ever fill blob
// fields; what loads can be written again and reads back to the same table.
#include "store/MemoryDataSet.h"

#include "SequentialDevice.h"

#include <QBuffer>
#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

QString columns(TQavMemoryDataSet &t)
{
    QString out;
    for (int i = 0; i < t.Fields()->Count(); ++i) {
        TMField *f = t.Fields()->Items(i);
        if (f->DataType() == ftBlob)
            continue; // handles are renumbered by every load
        out += f->FieldName() + u'\x01' + FieldTypeName(f->DataType()) + u'\x01';
        for (int r = 0; r < f->CellCount(); ++r)
            out += f->AsStringEx(r) + u'\x01';
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    TQavMemoryDataSet table;
    table.SetFieldList(QStringLiteral("KEEP,ME"));
    table.Append();
    table.S(u"KEEP", QStringLiteral("kept"));
    table.SetNeedProcessBlob(mode & 1);
    table.SetBlobToBase64(mode & 4);
    const QString before = columns(table);
    try {
        if (mode & 2) {
            SequentialDevice device(bytes);
            table.LoadFromStream(&device);
        } else {
            QBuffer device;
            device.setData(bytes);
            device.open(QIODevice::ReadOnly);
            table.LoadFromStream(&device);
        }
    } catch (const ELarkspireError &) {
        check(columns(table) == before);
        check(table.TableName().isEmpty() && !table.HasScriptList());
        return 0;
    }

    // At most a million cells plus 16 for every byte of input (a byte is at most one
    // code unit of text).
    const qint64 cells = qint64(table.Fields()->Count()) * std::max(table.RecordCount(), 0);
    check(cells <= (qint64(1) << 20) + 16 * qint64(size) + 2);
    for (int i = 0; i < table.Fields()->Count(); ++i)
        if (table.Fields()->Items(i)->DataType() != ftBlob)
            check(table.Fields()->Items(i)->HeldBlobCount() == 0);

    // Every field must line up after a load that started from a header.
    QByteArray saved;
    try {
        saved = table.Data().toByteArray();
    } catch (const ELarkspireError &) {
        return 0; // e.g. a handle cell naming no held buffer
    }
    // A header that starts with U+FEFF, written without a byte-order mark, reads
    // back as one: the format cannot tell them apart.
    if (table.Fields()->Count() > 0 && table.Fields()->Items(0)->FieldName().startsWith(QChar(0xFEFF)))
        return 0;
    TQavMemoryDataSet again;
    again.SetNeedProcessBlob(table.NeedProcessBlob());
    again.SetData(saved);
    check(columns(again) == columns(table));
    return 0;
}
