// Reads arbitrary UTF-16 text as comma text and checks that writing the items
// and reading them back gives the same items.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "util/StringList.h"

namespace {

QString utf16FromBytes(const uint8_t *data, size_t size)
{
    QString text(qsizetype(size / 2), Qt::Uninitialized);
    for (size_t i = 0; i + 1 < size; i += 2)
        text[qsizetype(i / 2)] = QChar(char16_t(data[i] | (data[i + 1] << 8)));
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = utf16FromBytes(data, size);
    const QStringList items = TStringList::ParseCommaText(text);

    // A code unit 0 ends the text, so no item can hold one.
    for (const QString &item : items)
        if (item.contains(QChar(0)))
            std::abort();

    const QString written = TStringList::CommaTextOf(items);
    if (TStringList::ParseCommaText(written) != items)
        std::abort();

    TStringList list;
    list.SetCommaText(text);
    if (list.toQStringList() != items || list.CommaText() != written)
        std::abort();

    // The line form: every item without line breaks comes back as written.
    TStringList lines;
    lines.SetText(text);
    const QString lineText = lines.Text();
    if (TStringList::ParseLines(lineText) != lines.toQStringList())
        std::abort();
    return 0;
}
