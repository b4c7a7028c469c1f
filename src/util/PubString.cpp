/*
 * Provides a character set limited to the first 256 code points and the PubString text helpers:
 * delimiter splitting, word counting and token extraction, replacement, padding, hex conversion,
 * list joining and deduplication, and adding a CORP_ID condition to join clauses. Most helpers
 * share the anonymous-namespace routines findFirst, findLast, replaceAll and repeatPad, so empty
 * delimiters and tokens behave the same way in all of them. AddCorp_SubSQL_Ex passes a text
 * through a TStringList to AddCorp_SubSQL.
 */
#include "util/PubString.h"

#include "util/DateText.h"
#include "util/TextUnits.h"

#include <QSet>

TSysCharSet::TSysCharSet(std::initializer_list<char16_t> chars)
{
    for (char16_t c : chars)
        Include(QChar(c));
}

TSysCharSet TSysCharSet::Of(QStringView chars)
{
    TSysCharSet set;
    for (QChar c : chars)
        set.Include(c);
    return set;
}

void TSysCharSet::Include(QChar c)
{
    // Code points of 256 and above are ignored, so such a character is never put into the set.
    if (c.unicode() < 256)
        FBits.set(c.unicode());
}

void TSysCharSet::Exclude(QChar c)
{
    if (c.unicode() < 256)
        FBits.reset(c.unicode());
}

namespace {

// First occurrence, or -1; an empty needle or haystack never matches.
qsizetype findFirst(QStringView text, QStringView delim)
{
    if (delim.isEmpty() || text.isEmpty())
        return -1;
    return text.indexOf(delim, 0, Qt::CaseSensitive);
}

// Occurrence that starts furthest right (overlapping candidates included), or -1.
qsizetype findLast(QStringView text, QStringView delim)
{
    if (delim.isEmpty() || text.size() < delim.size())
        return -1;
    // The search starts where the last full-length match could begin, so overlapping matches
    // count: "aaa" with "aa" gives 1.
    return text.lastIndexOf(delim, text.size() - delim.size(), Qt::CaseSensitive);
}

// Left-to-right replacement without rescanning inserted text. When case is
// ignored, the search runs on upper-cased copies and positions apply to S.
bool replaceAll(QString &S, const QString &Token, const QString &NewToken, bool caseSensitive)
{
    if (Token.isEmpty() || S.isEmpty())
        return false;
    const QString searched = caseSensitive ? S : TextUnits::UpperSimple(S);
    const QString token = caseSensitive ? Token : TextUnits::UpperSimple(Token);
    QString out;
    bool replaced = false;
    qsizetype from = 0;
    for (;;) {
        const qsizetype p = searched.indexOf(token, from, Qt::CaseSensitive);
        if (p < 0)
            break;
        out += QStringView(S).mid(from, p - from);
        out += NewToken;
        // The scan resumes after the replaced token, so inserted text is never searched again: S
        // "aXa", Token "a", NewToken "aa" gives "aaXaa".
        from = p + Token.size();
        replaced = true;
    }
    // S is left untouched when nothing matched.
    if (!replaced)
        return false;
    out += QStringView(S).mid(from);
    S = out;
    return true;
}

QString repeatPad(const QString &Text, const QString &Sub, int Len, bool right)
{
    // Len is the total width, and Sub is repeated once per missing character, so a longer Sub
    // overshoots: Text "7", Sub "ab", Len 3 gives "abab7".
    const qsizetype count = qsizetype(Len) - Text.size();
    if (count <= 0)
        return Text;
    const QString pad = Sub.repeated(count);
    return right ? Text + pad : pad + Text;
}

const QLatin1String
    kCorpExcludedTables("PZ_APERIOD,PZ_AQPERIOD,PZ_AMPERIOD,SYS_TABLE,SYS_FIELD,SYS_TRAL,SYS_DFIELD,SYS_WINDOW,"
                        "SYS_INDU,SYS_INDUAS,SYS_INDUAB,SYS_WFACT,SYS_ITMPTS,SYS_QTMPTS,SYS_QDTMPTS,SYS_RPTMPTS,"
                        "SYS_PTMPTS,SYS_HELP,SYS_APPLBOOK,SYS_IT,");

} // namespace

QString PubString::Trim(QStringView s) { return TextUnits::Trim(s).toString(); }

QString PubString::GetDeliPri(const QString &Text, const QString &Delimite, bool All)
{
    const qsizetype p = findFirst(Text, Delimite);
    // With no match, or with an empty delimiter or text, All chooses between the whole Text and an
    // empty string.
    if (p < 0)
        return All ? Text : QString();
    return Text.left(p);
}

QString PubString::GetDeliBack(const QString &Text, const QString &Delimite, bool All)
{
    const qsizetype p = findFirst(Text, Delimite);
    if (p < 0)
        return All ? Text : QString();
    return Text.mid(p + Delimite.size());
}

QString PubString::GetDeliPriEx(const QString &Text, const QString &Delimite)
{
    const qsizetype p = findLast(Text, Delimite);
    // The Ex forms split at the last occurrence and return the whole Text when there is no match.
    // GetDeliBack2 returns empty in that case.
    return p < 0 ? Text : Text.left(p);
}

QString PubString::GetDeliBackEx(const QString &Text, const QString &Delimite)
{
    const qsizetype p = findLast(Text, Delimite);
    return p < 0 ? Text : Text.mid(p + Delimite.size());
}

QString PubString::GetDeliBack2(const QString &Text, const QString &Delimite)
{
    const qsizetype p = findLast(Text, Delimite);
    return p < 0 ? QString() : Text.mid(p + Delimite.size());
}

QString PubString::GetDeliPriEx2(const QString &Text, QChar Delimite, int Index)
{
    if (Index <= 0)
        return Text;
    // Occurrences are counted from 1: "a.b.c" with '.' and Index 2 gives "a.b". Text comes back
    // whole when it has fewer occurrences.
    int seen = 0;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        if (Text[i] == Delimite && ++seen == Index)
            return Text.left(i);
    }
    return Text;
}

QString PubString::GetOneItemValue(const QString &Name, const QString &S, QChar Deli)
{
    // Names are compared after UpperSimple on both sides, and the first matching word wins. Its
    // value is everything after its first '=': Name "port", S "HOST=x;Port=80", Deli ';' gives
    // "80".
    const QString upName = TextUnits::UpperSimple(Name);
    const QStringList words = S.split(Deli, Qt::SkipEmptyParts, Qt::CaseSensitive);
    for (const QString &word : words) {
        const qsizetype eq = word.indexOf(u'=');
        if (eq < 0)
            continue;
        if (TextUnits::UpperSimple(word.left(eq)) == upName)
            return word.mid(eq + 1);
    }
    return QString();
}

QChar PubString::GetOneChar(const QString &T, int i)
{
    // i is 1-based; any position outside 1..size gives QChar(0).
    if (i < 1 || i > T.size())
        return QChar(0);
    return T.at(i - 1);
}

// A word is a maximal run of non-delimiters: "  a,,b " with space and comma in the set counts 2.
int PubString::StrCountWords(const QString &S, const TSysCharSet &Delimiters)
{
    int count = 0;
    bool inWord = false;
    for (QChar c : S) {
        if (Delimiters.Contains(c)) {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++count;
        }
    }
    return count;
}

QString PubString::StrGetToken(const QString &S, int index, bool bTrail, const TSysCharSet &Delimiters)
{
    // An index of zero or less returns S unchanged. An index past the last word returns an empty
    // string.
    if (index <= 0)
        return S;
    int count = 0;
    bool inWord = false;
    qsizetype from = -1;
    for (qsizetype i = 0; i < S.size(); ++i) {
        if (Delimiters.Contains(S[i])) {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            if (++count == index) {
                from = i;
                break;
            }
        }
    }
    if (from < 0)
        return QString();
    // bTrail returns from the token's start to the end of S, delimiters included: "a b c", index 2
    // gives "b c", otherwise "b".
    if (bTrail)
        return S.mid(from);
    qsizetype end = from;
    while (end < S.size() && !Delimiters.Contains(S[end]))
        ++end;
    return S.mid(from, end - from);
}

bool PubString::StrReplaceString(QString &S, const QString &Token, const QString &NewToken, bool bCaseSensitive)
{
    return replaceAll(S, Token, NewToken, bCaseSensitive);
}

QString PubString::StrPlace(const QString &S, const QString &Old, const QString &New)
{
    QString out = S;
    // StrPlace always ignores case and returns a copy rather than changing S.
    replaceAll(out, Old, New, false);
    return out;
}

void PubString::StrSimple_ReplaceString(QString &S, const QString &Substr, int index, int Count)
{
    // index is 1-based. Count characters starting there are replaced by Substr: "abcdef", "X", 2,
    // 3 gives head "a", tail from 4 "ef", so "aXef". The sums use 64 bits so that index plus Count
    // cannot overflow int.
    const qint64 headLen = std::max<qint64>(0, qint64(index) - 1);
    qint64 tailFrom = std::max<qint64>(1, qint64(index) + qint64(Count)) - 1;
    QString out = S.left(qsizetype(std::min<qint64>(headLen, S.size())));
    out += Substr;
    if (tailFrom < S.size())
        out += QStringView(S).mid(qsizetype(tailFrom));
    S = out;
}

QString PubString::StrTruncateCRLF(const QString &S)
{
    // Trimming comes first, then every CR and LF left inside is deleted.
    QString out = Trim(S);
    out.remove(u'\r');
    out.remove(u'\n');
    return out;
}

QString PubString::StrTruncateCNChar(const QString &S)
{
    QString out;
    out.reserve(S.size());
    for (QChar c : S) {
        // Full-width comma and parentheses become their ASCII forms, and every '?' is dropped.
        switch (c.unicode()) {
        case 0xFF0C: out += u','; break;
        case 0xFF08: out += u'('; break;
        case 0xFF09: out += u')'; break;
        case u'?': break;
        default: out += c; break;
        }
    }
    return out;
}

// Only a CRLF at the very end counts; one in the middle gives false.
bool PubString::StrIsContainingCRLF(const QString &S) { return S.endsWith(QLatin1String("\r\n")); }

QString PubString::FillChar(const QString &Text, const QString &Sub, int Len)
{
    return repeatPad(Text, Sub, Len, false);
}

QString PubString::FillChar(int Text, const QString &Sub, int Len)
{
    return repeatPad(QString::number(Text), Sub, Len, false);
}

QString PubString::FillCharRight(const QString &Text, const QString &Sub, int Len)
{
    return repeatPad(Text, Sub, Len, true);
}

QString PubString::FormAM_ID(const QString &AM_ID)
{
    const QString dash = QStringLiteral("-");
    // "12-3" gives "12-03". Without a dash, both halves are the whole text, so "5" gives "5-05".
    return GetDeliPri(AM_ID, dash, true) + dash + FillChar(GetDeliBack(AM_ID, dash, true), QStringLiteral("0"), 2);
}

QString PubString::HexStrToStr(const QString &Text)
{
    // Each pair of hex digits becomes one UTF-16 unit, and a trailing odd character is ignored:
    // "414A" gives "AJ". The first pair that is not hex throws EConvertError.
    const qsizetype n = Text.size() / 2;
    QString out(n, Qt::Uninitialized);
    for (qsizetype k = 0; k < n; ++k) {
        const int hi = TextUnits::HexDigitValue(Text[2 * k]);
        const int lo = TextUnits::HexDigitValue(Text[2 * k + 1]);
        if (hi < 0 || lo < 0)
            throw EConvertError(QStringLiteral("'%1' is not a valid hexadecimal value").arg(Text.mid(2 * k, 2)));
        out[k] = QChar(char16_t(hi * 16 + lo));
    }
    return out;
}

QString PubString::StrToHexStr(const QString &Text)
{
    static const char digits[] = "0123456789ABCDEF";
    QString out(Text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < Text.size(); ++i) {
        // Only the low 8 bits of each unit are written, so units above 0xFF lose their high byte
        // and do not round-trip through HexStrToStr.
        const unsigned low = Text[i].unicode() & 0xFFu;
        out[2 * i] = QLatin1Char(digits[low >> 4]);
        out[2 * i + 1] = QLatin1Char(digits[low & 0xF]);
    }
    return out;
}

QString PubString::DateTimeToStamp(const QDateTime &Datetime) { return DateText::Stamp(Datetime); }

QString PubString::StrCompositeStrings(const TStringList &SL, const QString &Delimiter)
{
    QString out;
    for (int i = 0; i < SL.Count(); ++i) {
        // The delimiter goes only between items; an empty list gives an empty string.
        if (i > 0)
            out += Delimiter;
        out += SL[i];
    }
    return out;
}

TStringList PubString::CommandTextToSl(const QString &Text)
{
    TStringList sl;
    sl.SetCommaText(Text);
    return sl;
}

void PubString::AddComma(QString &AddToStr, const QString &OneItem, const QString &Deli)
{
    // An AddToStr that is only whitespace is replaced outright rather than extended.
    if (Trim(AddToStr).isEmpty())
        AddToStr = OneItem;
    else
        AddToStr = AddToStr + Deli + OneItem;
}

void PubString::FilterRep(TStringList &SL)
{
    // An item goes exactly when an earlier item trims to the same text, so one
    // forward pass with a set of seen values gives the same list as a backward
    // pass comparing every pair.
    QSet<QString> seen;
    TStringList kept;
    bool removed = false;
    for (int i = 0; i < SL.Count(); ++i) {
        const QString key = Trim(SL[i]);
        if (seen.contains(key)) {
            removed = true;
            continue;
        }
        seen.insert(key);
        // The first occurrence is kept with its untrimmed text and its carried object.
        kept.AddObject(SL[i], SL.Objects(i));
    }
    // SL is reassigned only when at least one item was dropped.
    if (removed)
        SL = kept;
}

void PubString::AddCorp_SubSQL(TStringList &SL)
{
    const QString on = QStringLiteral(" ON ");
    const QString blank = QStringLiteral(" ");
    for (int i = 0; i < SL.Count(); ++i) {
        const QString item = SL[i];
        // The loop stops at the first item without a case-sensitive " ON ", leaving every later
        // item untouched.
        if (findFirst(item, on) < 0)
            return;
        const QString condition = Trim(GetDeliBack(item, on, true));
        const QString head = Trim(GetDeliPri(item, on, true));
        // Dropping the last word (the alias) and then the "LEFT JOIN" prefix gives the table.
        // "LEFT JOIN T a ON a.X = b.X" yields table "T", alias "a" and then "LEFT JOIN T a ON
        // a.CORP_ID > '@' AND a.X = b.X".
        const QString beforeAlias = Trim(GetDeliPriEx(head, blank));
        const QString table = Trim(GetDeliBack(beforeAlias, QStringLiteral("LEFT JOIN"), true));
        // The lookup is a case-sensitive substring search for the table name followed by a comma
        // in the comma-terminated list.
        if (kCorpExcludedTables.contains(QString(table + u','), Qt::CaseSensitive))
            continue;
        const QString alias = Trim(GetDeliBackEx(head, blank));
        SL.SetString(i, head + on + alias + QStringLiteral(".CORP_ID > '@' AND ") + condition);
    }
}

QString PubString::AddCorp_SubSQL_Ex(const QString &JoinSQL)
{
    TStringList sl;
    // Each line of JoinSQL becomes one list item, so each join is handled on its own line.
    sl.SetText(JoinSQL);
    AddCorp_SubSQL(sl);
    return sl.Text();
}
