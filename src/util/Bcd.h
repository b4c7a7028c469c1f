#pragma once
// An exact decimal number: sign, magnitude digits and scale (digits after the
// point). Sums keep every digit, so no rounding ever happens in addition.
#include <QByteArray>
#include <QChar>
#include <QString>

class TBcd
{
public:
    TBcd() = default; // zero

    // Reads an optional sign, digits and at most one decimal separator (at
    // least one digit in all); blanks around the number are allowed.
    // Returns false for anything else and leaves *out untouched.
    static bool TryParse(const QString &text, QChar decimalSeparator, TBcd *out);
    // As TryParse, throwing ELarkspireError on text that is not a number.
    static TBcd FromString(const QString &text, QChar decimalSeparator = QChar(u'.'));

    // Shortest exact text: no leading zeros, no trailing fraction zeros, "0" for zero.
    QString ToString(QChar decimalSeparator = QChar(u'.')) const;

    bool IsZero() const { return FDigits.isEmpty(); }
    bool IsNegative() const { return FNegative; }
    int Scale() const { return FScale; }

    friend TBcd operator+(const TBcd &a, const TBcd &b);
    friend bool operator==(const TBcd &a, const TBcd &b);

private:
    void Normalize();

    bool FNegative = false;
    QByteArray FDigits; // most significant first, values 0..9; empty means zero
    int FScale = 0;     // how many of FDigits lie after the decimal point
};
