#pragma once
// Reading the comma-text form, one item at a time: the string list and the
// record table both read their comma texts with it.
#include <QString>
#include <QStringView>

class TCommaReader
{
public:
    TCommaReader() = default;
    explicit TCommaReader(QStringView text) { Reset(text); }
    // Starts on another text, reusing the scratch text. A code unit 0 ends the text.
    void Reset(QStringView text);

    // The next item, or false at the end. The view stays valid until the next
    // call (a quoted item with doubled quotes lives in the reader's scratch text).
    bool Next(QStringView &item);

private:
    void SkipBlanks();

    QStringView FText;
    qsizetype FP = 0;
    bool FPendingEmpty = false;
    QString FScratch;
};
