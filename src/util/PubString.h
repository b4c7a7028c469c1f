#pragma once
// Text operations shared across the program: cutting at delimiters, words,
// replacing, padding, hexadecimal, time stamps, string-list and SQL join tools.
// Positions count UTF-16 code units; every function is stateless.
#include <QChar>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <bitset>
#include <initializer_list>

#include "util/Errors.h"
#include "util/StringList.h"

// A text that cannot be read as the value asked for (e.g. a bad hexadecimal pair).
class EConvertError : public ELarkspireError
{
public:
    using ELarkspireError::ELarkspireError;
};

// A set over the character codes 0..255; characters above 255 are never members.
class TSysCharSet
{
public:
    TSysCharSet() = default;
    TSysCharSet(std::initializer_list<char16_t> chars);
    static TSysCharSet Of(QStringView chars);

    void Include(QChar c);
    void Exclude(QChar c);
    bool Contains(QChar c) const { return c.unicode() < 256 && FBits.test(c.unicode()); }
    bool IsEmpty() const { return FBits.none(); }
    bool operator==(const TSysCharSet &other) const = default;

private:
    std::bitset<256> FBits;
};

class PubString
{
public:
    PubString() = delete;

    // Removes leading and trailing code units <= 32 (not Unicode white space).
    static QString Trim(QStringView s);

    static QString GetDeliPri(const QString &Text, const QString &Delimite, bool All);
    static QString GetDeliBack(const QString &Text, const QString &Delimite, bool All);
    static QString GetDeliPriEx(const QString &Text, const QString &Delimite);
    static QString GetDeliBackEx(const QString &Text, const QString &Delimite);
    static QString GetDeliBack2(const QString &Text, const QString &Delimite);
    static QString GetDeliPriEx2(const QString &Text, QChar Delimite, int Index);

    static QString GetOneItemValue(const QString &Name, const QString &S, QChar Deli);
    // The caller keeps i within 1..length; outside it gives QChar(0).
    static QChar GetOneChar(const QString &T, int i);

    static int StrCountWords(const QString &S, const TSysCharSet &Delimiters);
    static QString StrGetToken(const QString &S, int index, bool bTrail, const TSysCharSet &Delimiters);

    static bool StrReplaceString(QString &S, const QString &Token, const QString &NewToken, bool bCaseSensitive);
    static QString StrPlace(const QString &S, const QString &Old, const QString &New);
    static void StrSimple_ReplaceString(QString &S, const QString &Substr, int index, int Count);
    static QString StrTruncateCRLF(const QString &S);
    static QString StrTruncateCNChar(const QString &S);
    static bool StrIsContainingCRLF(const QString &S);

    static QString FillChar(const QString &Text, const QString &Sub, int Len);
    static QString FillChar(int Text, const QString &Sub, int Len);
    static QString FillCharRight(const QString &Text, const QString &Sub, int Len);
    static QString FormAM_ID(const QString &AM_ID);

    // Throws EConvertError on a pair that is not two hexadecimal digits.
    static QString HexStrToStr(const QString &Text);
    static QString StrToHexStr(const QString &Text);

    static QString DateTimeToStamp(const QDateTime &Datetime);

    static QString StrCompositeStrings(const TStringList &SL, const QString &Delimiter);
    static TStringList CommandTextToSl(const QString &Text);
    static void AddComma(QString &AddToStr, const QString &OneItem, const QString &Deli);
    static void FilterRep(TStringList &SL);
    static void AddCorp_SubSQL(TStringList &SL);
    static QString AddCorp_SubSQL_Ex(const QString &JoinSQL);
};
