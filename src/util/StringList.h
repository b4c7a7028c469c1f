#pragma once
// An ordered list of texts, each able to carry one object reference, with the
// line-text and comma-text forms the rest of the program reads and writes.
#include <QList>
#include <QObject>
#include <QString>
#include <QStringView>

class TStringList
{
public:
    TStringList() = default;
    // Items are copied; carried object references are copied as plain references.
    TStringList(const TStringList &) = default;
    TStringList &operator=(const TStringList &) = default;

    int Count() const { return int(FItems.size()); }
    bool IsEmpty() const { return FItems.isEmpty(); }

    const QString &Strings(int index) const { return FItems.at(index).text; }
    const QString &operator[](int index) const { return FItems.at(index).text; }
    void SetString(int index, const QString &text) { FItems[index].text = text; }
    QObject *Objects(int index) const { return FItems.at(index).object; }
    void SetObject(int index, QObject *object) { FItems[index].object = object; }

    int Add(const QString &text) { return AddObject(text, nullptr); }
    int AddObject(const QString &text, QObject *object);
    void Insert(int index, const QString &text, QObject *object = nullptr);
    void Delete(int index);
    void Clear() { FItems.clear(); }
    // Exact, case-sensitive match; -1 when the list does not hold the text.
    int IndexOf(const QString &text) const;

    // Line-text form: CR LF after every item; reading splits at CR LF, CR or LF.
    QString Text() const;
    void SetText(QStringView text);

    // Comma-text form (quoting rules of the program's text forms).
    QString CommaText() const;
    void SetCommaText(QStringView text);

    static QString CommaTextOf(const QStringList &items);
    // Whether an item of a comma text is written in double quotes: it holds a
    // blank or control character, a quote or a comma.
    static bool CommaItemNeedsQuotes(QStringView item);
    static QStringList ParseCommaText(QStringView text);
    static QStringList ParseLines(QStringView text);

    QStringList toQStringList() const;

private:
    struct Item
    {
        QString text;
        QObject *object = nullptr;
    };
    QList<Item> FItems;
};
