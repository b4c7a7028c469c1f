#include "email/AddressText.h"

#include "email/AddressRules.h"
#include "util/TextUnits.h"

#include <QRegularExpression>
#include <QVarLengthArray>

#include <algorithm>

namespace EmailScan {

namespace {

constexpr qsizetype kMaxLocal = 64;
constexpr qsizetype kMaxLabel = 63;
constexpr qsizetype kMaxDomain = 253;
constexpr int kMaxBlanks = 3; // around a disguise's word: bounded, so blank runs stay linear

bool IsAsciiAlnum(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}
bool IsLocalUnit(char16_t c)
{
    return IsAsciiAlnum(c) || c == u'.' || c == u'_' || c == u'%' || c == u'+' || c == u'-';
}
bool IsLabelUnit(char16_t c) { return IsAsciiAlnum(c) || c == u'-'; }
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// A letter of an alphabetic script or a digit of any: an address does not start or end
// next to one ("müller@..." is no "ller@..."). Ideographs may touch an address.
bool IsWordUnit(QChar c)
{
    if (c.isNumber())
        return true;
    if (!c.isLetter())
        return false;
    const QChar::Script s = c.script();
    return s == QChar::Script_Latin || s == QChar::Script_Greek || s == QChar::Script_Cyrillic;
}

bool IsOpenBracket(char16_t c) { return c == u'[' || c == u'(' || c == u'{' || c == u'<'; }
bool IsCloseBracket(char16_t c) { return c == u']' || c == u')' || c == u'}' || c == u'>'; }

// The words a disguise writes for "@" and ".".
const QStringView kAtWords[] = {u"at", u"@", u"arroba", u"arobase", u"\u00e4t"};
const QStringView kDotWords[] = {u"dot", u"punkt", u"point", u"punto", u"ponto", u"."};
// Bare between blanks: "at" only with "dot", the Romance words with theirs.
const QStringView kBareAtWords[] = {u"at", u"arroba", u"arobase"};
const QStringView kBareDotWords[] = {u"dot", u"punto", u"point", u"ponto"};

enum class TAtForm
{
    Plain,   // "@"
    Marked,  // "＠", "[at]", a note's sign
    BareWord // " at "
};

class TScanner
{
public:
    TScanner(QStringView text, const QStringList &signs)
        : FText(text)
        , FSigns(signs)
        , FN(text.size())
        , FS(text.utf16())
    { }

    qsizetype Blanks(qsizetype p, int max) const
    {
        int k = 0;
        while (p < FN && k < max && IsBlank(FS[p])) {
            ++p;
            ++k;
        }
        return p;
    }

    // One of `words` (any letter case) at p; its end, or -1.
    template<size_t N>
    qsizetype WordAt(qsizetype p, const QStringView (&words)[N]) const
    {
        for (QStringView w : words)
            if (p + w.size() <= FN && FText.mid(p, w.size()).compare(w, Qt::CaseInsensitive) == 0)
                return p + w.size();
        return -1;
    }

    // "[ at ]" and the like from the bracket at p; the end after the closing one, or -1.
    template<size_t N>
    qsizetype BracketedWord(qsizetype p, const QStringView (&words)[N]) const
    {
        if (p >= FN || !IsOpenBracket(FS[p]))
            return -1;
        qsizetype q = Blanks(p + 1, kMaxBlanks);
        q = WordAt(q, words);
        if (q < 0)
            return -1;
        q = Blanks(q, kMaxBlanks);
        return q < FN && IsCloseBracket(FS[q]) ? q + 1 : -1;
    }

    // " at " from the blank at p: at least one blank each side. The end, or -1.
    template<size_t N>
    qsizetype BareWord(qsizetype p, const QStringView (&words)[N], QStringView *which = nullptr) const
    {
        const qsizetype q = Blanks(p, kMaxBlanks);
        if (q == p)
            return -1;
        for (QStringView w : words) {
            const qsizetype e = q + w.size();
            if (e <= FN && FText.mid(q, w.size()).compare(w, Qt::CaseInsensitive) == 0 && e < FN && IsBlank(FS[e])) {
                if (which)
                    *which = w;
                return Blanks(e, kMaxBlanks);
            }
        }
        return -1;
    }

    // The "." between two labels from p; its end (before the next label), or -1.
    qsizetype DotAt(qsizetype p, bool bareDots, bool romanceDots, bool &disguised) const
    {
        if (p >= FN)
            return -1;
        if (FS[p] == u'.' || FS[p] == 0xFF0E) {
            disguised = FS[p] != u'.';
            return p + 1;
        }
        const qsizetype open = Blanks(p, kMaxBlanks);
        const qsizetype bracketed = BracketedWord(open, kDotWords);
        if (bracketed >= 0) {
            disguised = true;
            return Blanks(bracketed, kMaxBlanks);
        }
        if (bareDots) {
            QStringView word;
            const qsizetype bare = BareWord(p, kBareDotWords, &word);
            if (bare >= 0 && (romanceDots || word == u"dot")) {
                disguised = true;
                return bare;
            }
        }
        return -1;
    }

    // An address whose "@" (or its disguise) runs [atFrom, atTo); its end, or -1.
    qsizetype TryAddress(qsizetype atFrom, qsizetype atTo, TAtForm form, bool romance, QList<TAddressInText> &out) const
    {
        // The local part ends right before the "@", or before the blanks of a disguise.
        qsizetype localEnd = atFrom;
        if (form != TAtForm::Plain)
            for (int k = 0; k < kMaxBlanks && localEnd > 0 && IsBlank(FS[localEnd - 1]); ++k)
                --localEnd;
        qsizetype localFrom = localEnd;
        while (localFrom > 0 && localEnd - localFrom <= kMaxLocal && IsLocalUnit(FS[localFrom - 1]))
            --localFrom;
        if (localFrom == localEnd || localEnd - localFrom > kMaxLocal || !IsAsciiAlnum(FS[localFrom]))
            return -1;
        if (localFrom > 0 && IsWordUnit(FText[localFrom - 1]))
            return -1;
        // "https://user@host": a link's user, not an address.
        if (localFrom >= 2 && FS[localFrom - 1] == u'/' && FS[localFrom - 2] == u'/')
            return -1;

        struct TLabel
        {
            qsizetype from, to;
        };
        QVarLengthArray<TLabel, 8> labels;
        bool disguised = form != TAtForm::Plain, wordDot = false;
        qsizetype p = atTo, length = 0;
        for (;;) {
            qsizetype e = p;
            while (e < FN && e - p <= kMaxLabel && IsLabelUnit(FS[e]))
                ++e;
            if (e == p)
                break;
            if (e - p > kMaxLabel)
                return -1;
            length += e - p + 1;
            if (length > kMaxDomain + 1)
                return -1;
            labels.append({p, e});
            bool dotDisguised = false;
            const qsizetype next = DotAt(e, true, romance, dotDisguised);
            if (next < 0 || next >= FN || !IsLabelUnit(FS[next]))
                break;
            if (dotDisguised) {
                disguised = true;
                wordDot = wordDot || (FS[e] != u'.' && FS[e] != 0xFF0E);
            }
            p = next;
        }
        if (labels.isEmpty())
            return -1;
        // A label runs on over letters and digits: one more right after it is a longer word.
        {
            const qsizetype end = labels.last().to;
            if (end < FN && (IsWordUnit(FText[end]) || FS[end] == u'_'))
                return -1;
        }
        // The last label must be a top-level domain; fewer labels when it is not ("x@shop.com.2").
        const auto isTopLevel = [this](const TLabel &l) {
            const QStringView t = FText.mid(l.from, l.to - l.from);
            if (t.startsWith(u"xn--", Qt::CaseInsensitive))
                return t.size() > 4;
            return t.size() >= 2 && t.size() <= 24
                && std::all_of(t.begin(), t.end(), [](QChar c) { return c.isLetter() && c.unicode() < 128; });
        };
        while (labels.size() >= 2 && !isTopLevel(labels.back()))
            labels.removeLast();
        if (labels.size() < 2 || !isTopLevel(labels.last()))
            return -1;
        if (form == TAtForm::BareWord) {
            // Bare words read as an address only with a word for the dot and a real ending.
            if (!wordDot)
                return -1;
            const TLabel &top = labels.last();
            if (!IsCommonTopLevelDomain(FText.mid(top.from, top.to - top.from).toString().toLower()))
                return -1;
        }
        TAddressInText a;
        a.Address = FText.mid(localFrom, localEnd - localFrom).toString() + u'@';
        for (qsizetype i = 0; i < labels.size(); ++i) {
            if (i)
                a.Address += u'.';
            a.Address += FText.mid(labels[i].from, labels[i].to - labels[i].from);
        }
        a.From = localFrom;
        a.To = labels.last().to;
        a.Deobfuscated = disguised;
        out.push_back(a);
        return a.To;
    }

    QList<TAddressInText> Run(const std::function<void()> &checkStop) const
    {
        QList<TAddressInText> out;
        qsizetype i = 0;
        unsigned steps = 0;
        while (i < FN) {
            if (checkStop && ++steps % 4096 == 0)
                checkStop();
            const char16_t c = FS[i];
            qsizetype end = -1;
            if (c == u'@') {
                end = TryAddress(i, i + 1, TAtForm::Plain, false, out);
            } else if (c == 0xFF20 || c == 0xFE6B) {
                end = TryAddress(i, i + 1, TAtForm::Marked, false, out);
            } else if (IsOpenBracket(c)) {
                const qsizetype close = BracketedWord(i, kAtWords);
                if (close >= 0)
                    end = TryAddress(i, Blanks(close, kMaxBlanks), TAtForm::Marked, true, out);
            } else if (IsBlank(c) && i > 0 && !IsBlank(FS[i - 1])) {
                QStringView word;
                const qsizetype after = BareWord(i, kBareAtWords, &word);
                if (after >= 0)
                    end = TryAddress(i, after, TAtForm::BareWord, word != u"at", out);
            }
            if (end < 0) {
                for (const QString &sign : FSigns) {
                    if (c == sign.front() && FText.mid(i, sign.size()) == sign) {
                        end = TryAddress(i, i + sign.size(), TAtForm::Marked, false, out);
                        break;
                    }
                }
            }
            i = end > i ? end : i + 1;
        }
        return out;
    }

private:
    QStringView FText;
    const QStringList &FSigns;
    qsizetype FN;
    const char16_t *FS;
};

} // namespace

QStringList ReplaceNoteSigns(QStringView Text)
{
    if (Text.indexOf(u'@') < 0 && Text.indexOf(QChar(0xFF20)) < 0)
        return {};
        // A sign is one to three symbols ("★", "#", "*") or a short word in brackets ("(at)");
        // a quote may stand around it and around the "@".
#define LK_Q "[\"'\\x{201C}\\x{201D}\\x{201E}\\x{00AB}\\x{00BB}\\x{300C}\\x{300D}\\x{300E}\\x{300F}]?"
#define LK_SIGN                                                                                                        \
    "([^\\s\\w\"'\\x{201C}\\x{201D}\\x{201E}\\x{00AB}\\x{00BB}\\x{300C}\\x{300D}\\x{300E}\\x{300F}"                    \
    "\\x{FF08}\\x{FF09}()\\[\\]{}<>@\\x{FF20}]{1,3}|[\\[({<\\x{FF08}][A-Za-z]{1,5}[\\])}>\\x{FF09}])"
#define LK_AT "[@\\x{FF20}]"
#define LK_S "\\s{1,3}"
#define LK_S0 "\\s{0,3}"
    // Each note's pattern is tried only around its word ("replace", "durch", "を", ...),
    // which a hostile page can repeat only so often: the search stays linear.
    struct TNote
    {
        QRegularExpression Pattern;
        std::initializer_list<QStringView> Words;
        qsizetype Before; // how far the note may begin before its word
    };
    const auto ci = QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;
    const auto cs = QRegularExpression::UseUnicodePropertiesOption;
    static const TNote notes[] = {
        {QRegularExpression(QStringLiteral("replace" LK_S "(?:the" LK_S ")?" LK_Q LK_SIGN LK_Q LK_S "(?:with|by)" LK_S
                                           "(?:an?" LK_S ")?" LK_Q LK_AT),
                            ci),
         {u"replace"},
         0},
        {QRegularExpression(QStringLiteral("ersetz\\S{0,6}" LK_S "(?:sie" LK_S ")?(?:das" LK_S "|die" LK_S "|den" LK_S
                                           ")?" LK_Q LK_SIGN LK_Q LK_S "durch" LK_S "(?:ein" LK_S "|das" LK_S
                                           ")?" LK_Q LK_AT),
                            ci),
         {u"ersetz"},
         0},
        {QRegularExpression(QStringLiteral(LK_Q LK_SIGN LK_Q LK_S "durch" LK_S "(?:ein" LK_S "|das" LK_S
                                                                  ")?" LK_Q LK_AT LK_Q LK_S "ersetz"),
                            ci),
         {u"durch"},
         16},
        {QRegularExpression(QStringLiteral("remplac\\S{0,4}" LK_S "(?:le" LK_S "|la" LK_S "|les" LK_S
                                           ")?" LK_Q LK_SIGN LK_Q LK_S "par" LK_S "(?:une?" LK_S ")?" LK_Q LK_AT),
                            ci),
         {u"remplac"},
         0},
        {QRegularExpression(QStringLiteral("(?:reempla|sustitu|substitu|sostitu|troque|troca)\\S{0,6}" LK_S "(?:el" LK_S
                                           "|la" LK_S "|o" LK_S "|a" LK_S "|il" LK_S "|lo" LK_S
                                           ")?" LK_Q LK_SIGN LK_Q LK_S "(?:por|con|pela|pelo|per|com)" LK_S
                                           "(?:una?" LK_S "|um" LK_S ")?" LK_Q LK_AT),
                            ci),
         {u"reempla", u"sustitu", u"substitu", u"sostitu", u"troque", u"troca"},
         0},
        {QRegularExpression(QStringLiteral("vervang\\S{0,3}" LK_S "(?:de" LK_S "|het" LK_S ")?" LK_Q LK_SIGN LK_Q LK_S
                                           "door" LK_S "(?:een" LK_S ")?" LK_Q LK_AT),
                            ci),
         {u"vervang"},
         0},
        // 将/把 ★ 替换成/为 @
        {QRegularExpression(
             QStringLiteral(
                 "(?:\\x{5C06}|\\x{628A})" LK_S0 LK_Q LK_SIGN LK_Q LK_S0
                 "(?:\\x{66FF}\\x{6362}|\\x{6362}|\\x{6539})(?:\\x{6210}|\\x{4E3A}|\\x{70BA})" LK_S0 LK_Q LK_AT),
             cs),
         {u"\u5C06", u"\u628A"},
         0},
        // ★を@に
        {QRegularExpression(QStringLiteral(LK_Q LK_SIGN LK_Q LK_S0 "\\x{3092}" LK_S0 LK_Q LK_AT LK_Q LK_S0 "\\x{306B}"),
                            cs),
         {u"\u3092"},
         12},
        // ★를 @로
        {QRegularExpression(QStringLiteral(LK_Q LK_SIGN LK_Q LK_S0 "(?:\\x{C744}|\\x{B97C})" LK_S0 LK_Q LK_AT LK_Q LK_S0
                                                                   "(?:\\x{C73C}\\x{B85C}|\\x{B85C})"),
                            cs),
         {u"\uC744", u"\uB97C"},
         12},
        {QRegularExpression(QStringLiteral("\\x{0437}\\x{0430}\\x{043C}\\x{0435}\\x{043D}\\x{0438}\\S{0,3}" LK_S LK_Q
                                               LK_SIGN LK_Q LK_S "\\x{043D}\\x{0430}" LK_S LK_Q LK_AT),
                            ci),
         {u"\u0437\u0430\u043C\u0435\u043D\u0438"}, // замени
         0},
        {QRegularExpression(QStringLiteral(LK_Q LK_SIGN LK_Q LK_S "yerine" LK_S LK_Q LK_AT), ci), {u"yerine"}, 16},
        {QRegularExpression(QStringLiteral("ganti" LK_S LK_Q LK_SIGN LK_Q LK_S "dengan" LK_S LK_Q LK_AT), ci),
         {u"ganti"},
         0},
    };
#undef LK_Q
#undef LK_SIGN
#undef LK_AT
#undef LK_S
#undef LK_S0
    constexpr qsizetype kNoteLength = 80; // from the note's word to its "@" and a little more
    constexpr int kMaxWords = 256;        // occurrences of a word looked at
    // Upper-cased unit by unit, so a word found in it stands at the same place in the text.
    const QString upper = TextUnits::UpperSimple(Text);
    QStringList signs;
    for (const TNote &note : notes) {
        for (QStringView anyCase : note.Words) {
            const QString word = TextUnits::UpperSimple(anyCase);
            int looked = 0;
            for (qsizetype at = upper.indexOf(word); at >= 0 && looked < kMaxWords;
                 at = upper.indexOf(word, at + word.size()), ++looked) {
                const qsizetype from = std::max<qsizetype>(0, at - note.Before);
                const qsizetype to = std::min(Text.size(), at + kNoteLength);
                for (auto it = note.Pattern.globalMatch(Text.mid(from, to - from)); it.hasNext() && signs.size() < 4;) {
                    const QString sign = it.next().captured(1);
                    // A word alone ("AT") is the bare disguise, read anyway; "@" needs no note.
                    const bool lettersOnly
                        = std::all_of(sign.begin(), sign.end(), [](QChar c) { return c.isLetterOrNumber(); });
                    if (!sign.isEmpty() && !lettersOnly && !sign.contains(u'@') && !signs.contains(sign))
                        signs << sign;
                }
            }
        }
    }
    return signs;
}

QList<TAddressInText> AddressesInText(QStringView Text, const QStringList &Signs,
                                      const std::function<void()> &CheckStop)
{
    return TScanner(Text, Signs).Run(CheckStop);
}

} // namespace EmailScan
