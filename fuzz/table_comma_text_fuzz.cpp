// The table's comma-text setters on arbitrary text: they either fill the table
// or fail with the project's error, and the row reader splits items exactly as
// the string list does.
#include "store/MemoryDataSet.h"
#include "util/StringList.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0] % 4;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    TQavMemoryDataSet table;
    try {
        switch (mode) {
        case 0:
            table.SetCommaText(text);
            check(table.CommaText().startsWith(QStringLiteral("NeedSingleQuotes@")));
            break;
        case 1:
            table.AssignCommaTextEx(text);
            table.CommaTextEx();
            table.CommaText();
            break;
        case 2: table.SetCommaTextEx(text); break;
        default: {
            // One row holding the text: its cells are the string list's items.
            // (A code unit 0 would end the outer text early.)
            QString row = text;
            row.remove(QChar(0));
            const QStringList items = TStringList::ParseCommaText(row);
            table.SetCommaTextEx(TStringList::CommaTextOf({row}));
            check(table.Fields()->Count() == items.size());
            for (int j = 0; j < items.size(); ++j)
                check(table.Fields()->Items(j)->RawCell(0) == items.at(j));
            break;
        }
        }
    } catch (const ELarkspireError &) {
        check(mode != 3);
    }
    return 0;
}
