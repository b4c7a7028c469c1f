/*
 * TStringList keeps a QList of Item pairs: a text and a QObject pointer that no code here deletes.
 * Static functions build and parse the line-text and comma-text forms, and the member forms
 * convert FItems to and from them. SetText and SetCommaText replace every item, and the new items
 * carry no object.
 */
#include "util/StringList.h"

#include "util/CommaReader.h"
#include "util/TextUnits.h"

int TStringList::AddObject(const QString &text, QObject *object)
{
    FItems.append(Item {text, object});
    // The new item's index, which is Count() - 1 after the append.
    return int(FItems.size()) - 1;
}

// The index goes straight to QList, so it must lie in 0..Count().
void TStringList::Insert(int index, const QString &text, QObject *object) { FItems.insert(index, Item {text, object}); }

void TStringList::Delete(int index) { FItems.removeAt(index); }

int TStringList::IndexOf(const QString &text) const
{
    for (int i = 0; i < FItems.size(); ++i)
        if (FItems.at(i).text == text)
            return i;
    return -1;
}

// ["a","b"] gives "a\r\nb\r\n"; an empty list gives empty text.
QString TStringList::Text() const
{
    QString out;
    for (const Item &item : FItems) {
        out += item.text;
        out += QLatin1String("\r\n");
    }
    return out;
}

// "a\r\n\nb" gives ["a","","b"]. A text ending in a break has no empty last item, and empty text
// gives no items.
QStringList TStringList::ParseLines(QStringView text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start).toString());
            // CR followed by LF is one break, not two.
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            ++i;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < n)
        lines.append(text.mid(start).toString());
    return lines;
}

void TStringList::SetText(QStringView text)
{
    FItems.clear();
    for (const QString &line : ParseLines(text))
        FItems.append(Item {line, nullptr});
}

bool TStringList::CommaItemNeedsQuotes(QStringView item)
{
    for (const QChar c : item) {
        // Code unit 0 is excluded from the blank test, so a NUL alone does not cause quoting.
        if ((c.unicode() != 0 && TextUnits::IsBlank(c)) || c == u'"' || c == u',')
            return true;
    }
    return false;
}

QString TStringList::CommaTextOf(const QStringList &items)
{
    // A lone empty item is written as two quotes so that the text differs from that of an empty
    // list.
    if (items.size() == 1 && items.first().isEmpty())
        return QStringLiteral("\"\"");
    QString out;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += u',';
        const QString &item = items.at(i);
        // "a b" is written as "\"a b\"", with any quote inside doubled.
        out += CommaItemNeedsQuotes(item) ? TextUnits::Quoted(item, u'"') : item;
    }
    return out;
}

QString TStringList::CommaText() const { return CommaTextOf(toQStringList()); }

QStringList TStringList::ParseCommaText(QStringView text)
{
    QStringList items;
    TCommaReader reader(text);
    QStringView item;
    while (reader.Next(item))
        items.append(item.toString());
    return items;
}

void TStringList::SetCommaText(QStringView text)
{
    FItems.clear();
    for (const QString &item : ParseCommaText(text))
        FItems.append(Item {item, nullptr});
}

QStringList TStringList::toQStringList() const
{
    QStringList out;
    out.reserve(FItems.size());
    for (const Item &item : FItems)
        out.append(item.text);
    return out;
}
