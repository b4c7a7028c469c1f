// LoadFromStream on arbitrary bytes, in both layouts and from seekable and
// sequential devices: it either loads or fails with the project's error, never
// crashes or reads past the data; what loads can be written again and reads
// back to the same table.
#include "store/MemoryDataSet.h"

#include <QBuffer>
#include <QByteArray>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

// A device that reports no size, like a pipe.
class SequentialDevice : public QIODevice
{
public:
    explicit SequentialDevice(QByteArray data) : m_data(std::move(data)) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *out, qint64 max) override
    {
        const qint64 n = std::min<qint64>(max, m_data.size() - m_pos);
        if (n > 0)
            std::memcpy(out, m_data.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_pos = 0;
};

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
    table.SetNeedProcessBlob(mode & 1);
    table.SetBlobToBase64(mode & 4);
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
        return 0;
    }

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
