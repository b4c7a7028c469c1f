/*
 * Reads inline script text without running it, to recover its string literals and the strings it
 * puts together. TScriptLexer turns the script into tokens (strings with escapes read,
 * identifiers, numbers, a few operators), passing over comments and regular expressions, and
 * TJoiner pulls them one at a time with one token of lookahead. The joiner reports each literal as
 * it comes and gathers operands linked by "+" into a pending value. On anything else it flushes
 * that value: it stores it under the assigned variable and reports it as assembled when more than
 * one piece went in. ScriptTexts wires the two together under a budget tied to the script's size,
 * and IsScriptOrJsonType decides which script types get this reading.
 */
#include "html/ScriptStrings.h"

#include "util/TextUnits.h"

#include <QHash>

#include <algorithm>

namespace {

// A joined value longer than this is cut: an address sits in far less.
constexpr qsizetype kMaxValue = 8192;
// Variables remembered per script.
constexpr qsizetype kMaxVariables = 4096;

// "." counts as part of a name, so a member chain such as String.fromCharCode reads as one
// identifier the joiner can match whole; every unit from 0x80 up counts too, so non-ASCII names
// are not split. Numbers are read with the same set, so "0x41" or "3.14" comes out as one token.
bool IsIdentifierUnit(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'$'
        || c == u'.' || c >= 0x80;
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

enum class TTokenKind
{
    End,
    String,
    Identifier,
    Number,
    Plus,       // "+"
    Assign,     // "="
    PlusAssign, // "+="
    OpenParen,
    CloseParen,
    Comma,
    StatementEnd, // ";", "{", "}"
    Other,        // any other operator
};

struct TToken
{
    TTokenKind Kind = TTokenKind::End;
    QString Text; // a string's value, an identifier's name, a number as written
};

// Gives one token per Next() call from a view of the script, which must outlive the lexer;
// FAfterValue carries over from token to token to tell whether a "/" divides or opens a regular
// expression.
class TScriptLexer
{
public:
    explicit TScriptLexer(QStringView script)
        : FScript(script)
    { }

    TToken Next()
    {
        const qsizetype n = FScript.size();
        const char16_t *s = FScript.utf16();
        for (;;) {
            // Besides TextUnits' blanks, no-break spaces and byte order marks are passed over as
            // white space.
            while (FPos < n && (TextUnits::IsBlank(s[FPos]) || s[FPos] == 0xA0 || s[FPos] == 0xFEFF))
                ++FPos;
            if (FPos >= n)
                return {};
            const char16_t c = s[FPos];
            if (c == u'/' && FPos + 1 < n && s[FPos + 1] == u'/') {
                while (FPos < n && s[FPos] != u'\n' && s[FPos] != u'\r')
                    ++FPos;
                continue;
            }
            if (c == u'/' && FPos + 1 < n && s[FPos + 1] == u'*') {
                // An unclosed block comment runs to the script's end.
                const qsizetype end = FScript.indexOf(u"*/", FPos + 2);
                FPos = end < 0 ? n : end + 2;
                continue;
            }
            // A "/" with no value before it (at the start, after an operator or "(") opens a
            // regular expression, returned as one Other token so that quotes and slashes in its
            // body are not read as strings or comments.
            if (c == u'/' && !FAfterValue) {
                SkipRegularExpression();
                FAfterValue = true;
                return Punctuation(TTokenKind::Other);
            }
            break;
        }
        const char16_t c = s[FPos];
        if (c == u'"' || c == u'\'' || c == u'`') {
            TToken t {TTokenKind::String, ReadString(c)};
            FAfterValue = true;
            return t;
        }
        // A sign ends a number, so "1e+3" gives "1e", a Plus and "3".
        if (IsDigit(c)) {
            const qsizetype from = FPos;
            while (FPos < n && (IsIdentifierUnit(s[FPos])))
                ++FPos;
            FAfterValue = true;
            return {TTokenKind::Number, FScript.mid(from, FPos - from).toString()};
        }
        if (IsIdentifierUnit(c)) {
            const qsizetype from = FPos;
            while (FPos < n && IsIdentifierUnit(s[FPos]))
                ++FPos;
            TToken t {TTokenKind::Identifier, FScript.mid(from, FPos - from).toString()};
            // After these a "/" starts a regular expression, as after an operator.
            FAfterValue = !(t.Text == u"return" || t.Text == u"typeof" || t.Text == u"case" || t.Text == u"in");
            return t;
        }
        // Any other unit is one punctuation token; only ")" and "]" leave a value behind, so after
        // "}" or any operator a "/" starts a regular expression.
        ++FPos;
        const char16_t next = FPos < n ? s[FPos] : u'\0';
        FAfterValue = c == u')' || c == u']';
        switch (c) {
        case u'+':
            if (next == u'=') {
                ++FPos;
                return Punctuation(TTokenKind::PlusAssign);
            }
            if (next == u'+') {
                ++FPos;
                return Punctuation(TTokenKind::Other);
            }
            return Punctuation(TTokenKind::Plus);
        case u'=':
            // Runs of "=" and ">" such as "==", "===" and "=>" become one Other token, so they are
            // not taken for an assignment.
            if (next == u'=' || next == u'>') {
                while (FPos < n && (s[FPos] == u'=' || s[FPos] == u'>'))
                    ++FPos;
                return Punctuation(TTokenKind::Other);
            }
            return Punctuation(TTokenKind::Assign);
        case u'(': return Punctuation(TTokenKind::OpenParen);
        case u')': return Punctuation(TTokenKind::CloseParen);
        case u',': return Punctuation(TTokenKind::Comma);
        case u';':
        case u'{':
        case u'}': return Punctuation(TTokenKind::StatementEnd);
        default: return Punctuation(TTokenKind::Other);
        }
    }

private:
    static TToken Punctuation(TTokenKind kind) { return {kind, QString()}; }

    // "/.../flags": to the next "/" outside a class, on the same line.
    void SkipRegularExpression()
    {
        const qsizetype n = FScript.size();
        const char16_t *s = FScript.utf16();
        // The body runs to an unescaped "/" outside [...], so "/[/]x/" is read whole; a line break
        // stops it when no such "/" comes first.
        ++FPos;
        bool inClass = false;
        while (FPos < n && s[FPos] != u'\n' && s[FPos] != u'\r') {
            const char16_t c = s[FPos++];
            if (c == u'\\') {
                if (FPos < n && s[FPos] != u'\n')
                    ++FPos;
            } else if (c == u'[') {
                inClass = true;
            } else if (c == u']') {
                inClass = false;
            } else if (c == u'/' && !inClass) {
                break;
            }
        }
        // Flags follow as identifier units; "." is left, so "/x/g.test" goes on with ".test" as a
        // name.
        while (FPos < n && IsIdentifierUnit(s[FPos]) && s[FPos] != u'.')
            ++FPos;
    }

    // A string from its quote to the closing one (or the line's end: a string
    // never holds a line break as written, a template does), escapes read.
    QString ReadString(char16_t quote)
    {
        const qsizetype n = FScript.size();
        const char16_t *s = FScript.utf16();
        ++FPos;
        QString out;
        while (FPos < n) {
            const char16_t c = s[FPos];
            if (c == quote) {
                ++FPos;
                break;
            }
            // The line break is not consumed: an unterminated quote ends at its line, and the next
            // line is read as code.
            if ((c == u'\n' || c == u'\r') && quote != u'`')
                break;
            ++FPos;
            if (c != u'\\') {
                out += QChar(c);
                continue;
            }
            if (FPos >= n)
                break;
            const char16_t e = s[FPos++];
            switch (e) {
            case u'n': out += u'\n'; break;
            case u't': out += u'\t'; break;
            case u'r': out += u'\r'; break;
            case u'b': out += u'\b'; break;
            case u'f': out += u'\f'; break;
            case u'v': out += u'\v'; break;
            case u'0': out += QChar(u'\0'); break;
            // A backslash before a line break continues the string and adds nothing; "\r\n" counts
            // as one break.
            case u'\r':
                if (FPos < n && s[FPos] == u'\n')
                    ++FPos;
                break; // a line continued
            case u'\n': break;
            case u'x': AppendHex(out, 2); break;
            case u'u':
                if (FPos < n && s[FPos] == u'{') {
                    const qsizetype close = FScript.indexOf(u'}', FPos);
                    char32_t value = 0;
                    bool ok = close > FPos + 1 && close - FPos <= 7;
                    for (qsizetype i = FPos + 1; ok && i < close; ++i) {
                        const int d = TextUnits::HexDigitValue(s[i]);
                        ok = d >= 0;
                        value = value * 16 + char32_t(std::max(d, 0));
                    }
                    if (ok && value <= 0x10FFFF) {
                        out += QString::fromUcs4(&value, 1);
                        FPos = close + 1;
                    } else {
                        out += u'u';
                    }
                } else {
                    AppendHex(out, 4);
                }
                break;
            default: out += QChar(e); break;
            }
        }
        return out;
    }

    // "\xHH" and "\uHHHH": the unit, or the letter itself when the digits are not there.
    void AppendHex(QString &out, int digits)
    {
        const char16_t *s = FScript.utf16();
        // FPos stays on the digits when they are too few or not hex, so "\x4g" gives "x4g".
        if (FPos + digits > FScript.size()) {
            out += digits == 2 ? u'x' : u'u';
            return;
        }
        int value = 0;
        for (int i = 0; i < digits; ++i) {
            const int d = TextUnits::HexDigitValue(s[FPos + i]);
            if (d < 0) {
                out += digits == 2 ? u'x' : u'u';
                return;
            }
            value = value * 16 + d;
        }
        FPos += digits;
        out += QChar(char16_t(value));
    }

    QStringView FScript;
    qsizetype FPos = 0;
    bool FAfterValue = false; // a "/" now divides; else it starts a regular expression
};

// Joins the values of one expression: its strings, variables and character codes.
class TJoiner
{
public:
    // Every literal and assembled value goes to out; budget is the total number of units the
    // joined values may take.
    TJoiner(qsizetype budget, QList<TScriptText> &out)
        : FBudget(budget)
        , FOut(out)
    { }

    // Each token is handled with the following one already read, so an identifier knows whether
    // "=" or "+=" comes next; branches that read more tokens put the token after them into next.
    void Run(TScriptLexer &lexer)
    {
        TToken t = lexer.Next();
        while (t.Kind != TTokenKind::End) {
            TToken next = lexer.Next();
            switch (t.Kind) {
            case TTokenKind::String:
                // Every literal is reported as it stands, and is then also taken as an operand of
                // the value being joined.
                FOut.push_back({t.Text, false});
                Operand(t.Text, false);
                break;
            case TTokenKind::Number:
                // A number joins only right after "+" on a pending value ("'a' + 1" gives "a1"); a
                // number with nothing pending is arithmetic and ends the join.
                if (FPieces > 0 && FAfterPlus)
                    Operand(t.Text, true);
                else
                    Flush();
                break;
            case TTokenKind::Identifier:
                if (next.Kind == TTokenKind::Assign || next.Kind == TTokenKind::PlusAssign) {
                    Flush();
                    FTarget = t.Text;
                    FAppendToTarget = next.Kind == TTokenKind::PlusAssign;
                    // The "=" or "+=" is skipped; in the default case its Flush would clear
                    // FAppendToTarget and store the target before its value is read.
                    next = lexer.Next();
                } else if (t.Text == u"String.fromCharCode" && next.Kind == TTokenKind::OpenParen) {
                    next = CharacterCodes(lexer);
                } else if (t.Text == u"var" || t.Text == u"let" || t.Text == u"const") {
                    // A declaration starts afresh, and "var a = ..." then reads a, with "=" next,
                    // as an assignment.
                    Flush();
                    FTarget.clear();
                } else if (const auto it = FVariables.constFind(t.Text); it != FVariables.cend()) {
                    // A known variable counts as two pieces, so even a lone "document.write(a)"
                    // reports a's value as assembled when ")" flushes it.
                    Operand(*it, true);
                } else {
                    Flush(); // a value this reading does not know ends the join
                }
                break;
            // A "+" with nothing pending is unary and joins nothing.
            case TTokenKind::Plus: FAfterPlus = FPieces > 0; break;
            case TTokenKind::OpenParen:
                if (FPieces > 0)
                    Flush(); // a call on the value; with nothing pending, a group or a call's start
                break;
            case TTokenKind::StatementEnd:
                Flush();
                // Dropping the target keeps the next statement's values from being stored under
                // it.
                FTarget.clear();
                break;
            // Commas, ")", other operators and an "=" that follows no name each end the value
            // being joined.
            default: Flush(); break;
            }
            t = std::move(next);
        }
        Flush();
    }

private:
    void Operand(const QString &value, bool joined)
    {
        // Two operands with no "+" between them belong to separate expressions, so the pending one
        // is flushed first.
        if (FPieces > 0 && !FAfterPlus)
            Flush();
        FAfterPlus = false;
        // Once the budget is spent, the pending value is dropped and Flush does nothing more, so
        // no further variables or joined values come out; literals are still reported.
        if (FBudget <= 0) {
            FPieces = 0;
            FValue.clear();
            return;
        }
        // Each value is cut at kMaxValue units and only the units kept are charged: with 8,000
        // pending, a 500-unit operand keeps 192.
        const qsizetype take = std::min(value.size(), kMaxValue - FValue.size());
        if (take > 0) {
            FValue += QStringView(value).left(take);
            FBudget -= take;
        }
        FPieces += joined ? 2 : 1;
    }

    // "String.fromCharCode(105, 110, ...)": the text of the codes, as one piece.
    TToken CharacterCodes(TScriptLexer &lexer)
    {
        // Called with "(" already read; gathers the codes and commas up to the closing ")".
        QString text;
        TToken t = lexer.Next();
        while (t.Kind == TTokenKind::Number || t.Kind == TTokenKind::Comma) {
            if (t.Kind == TTokenKind::Number) {
                bool ok = false;
                // Codes may be decimal or 0x-prefixed hex; one that does not parse or is above
                // 0xFFFF is skipped. For example "(105, 110, 0x66, 111)" gives "info".
                const uint code = t.Text.startsWith(u"0x", Qt::CaseInsensitive) ? t.Text.mid(2).toUInt(&ok, 16)
                                                                                : t.Text.toUInt(&ok, 10);
                if (ok && code <= 0xFFFF && text.size() < kMaxValue)
                    text += QChar(char16_t(code));
            }
            t = lexer.Next();
        }
        // Anything but ")" (a variable, an expression) leaves the text unknown: the codes are
        // dropped, and that token goes back to Run as its next.
        if (t.Kind != TTokenKind::CloseParen) {
            Flush();
            return t;
        }
        // Counted as joined, so the decoded text is reported even when it stands alone.
        Operand(text, true);
        return lexer.Next();
    }

    void Flush()
    {
        // A "+=" with nothing gathered still passes, so the variable's old value is stored back
        // and reported.
        if (FBudget > 0 && (FPieces > 0 || (FAppendToTarget && !FTarget.isEmpty()))) {
            QString value = FValue;
            bool joined = FPieces > 1;
            if (FAppendToTarget && !FTarget.isEmpty()) {
                const QString before = FVariables.value(FTarget);
                // The appended part is cut so the result stays within kMaxValue (8,000 units
                // before and 500 appended keep 8,192); the earlier value's length is charged to
                // the budget, so a script that keeps re-appending a long variable soon uses it up.
                value = before + value.left(std::max<qsizetype>(0, kMaxValue - before.size()));
                joined = joined || !before.isEmpty();
                FBudget -= before.size();
            }
            // The table stops growing at kMaxVariables names, though names already in it are still
            // updated.
            if (!FTarget.isEmpty() && (FVariables.size() < kMaxVariables || FVariables.contains(FTarget)))
                FVariables.insert(FTarget, value);
            // A lone literal is not reported again, having been reported as it was read.
            if (joined && !value.isEmpty())
                FOut.push_back({value, true});
        }
        // FTarget is kept, so a later flush in the same statement overwrites the variable; only a
        // statement end, a declaration or a new assignment changes it.
        FAppendToTarget = false;
        FValue.clear();
        FPieces = 0;
        FAfterPlus = false;
    }

    qsizetype FBudget;
    QList<TScriptText> &FOut;
    QHash<QString, QString> FVariables;
    QString FTarget;
    bool FAppendToTarget = false;
    QString FValue;
    int FPieces = 0; // a variable or character codes count as two: the value was joined
    // Whether a "+" followed the pending value, so the next operand extends it rather than
    // starting anew.
    bool FAfterPlus = false;
};

} // namespace

QList<TScriptText> ScriptTexts(QStringView Script)
{
    QList<TScriptText> out;
    TScriptLexer lexer(Script);
    // The budget grows with the script: a 1,000-unit script may give 73,536 units of joined text
    // in all.
    TJoiner joiner(8 * Script.size() + 65536, out);
    joiner.Run(lexer);
    return out;
}

bool IsScriptOrJsonType(QStringView Type)
{
    const QStringView type = TextUnits::Trim(Type);
    // No type attribute means JavaScript.
    if (type.isEmpty())
        return true;
    // Checked before the list and the "+json" rule, either of which would otherwise take linked
    // data.
    if (type.startsWith(u"application/ld+json", Qt::CaseInsensitive))
        return false; // linked data, read as such
    // Matched as prefixes, so a type followed by parameters such as "; charset=utf-8" still
    // matches.
    for (QStringView t : {u"text/javascript", u"application/javascript", u"module", u"application/json", u"text/json",
                          u"application/x-javascript", u"text/ecmascript", u"application/ecmascript"})
        if (type.startsWith(t, Qt::CaseInsensitive))
            return true;
    // Any other type ending in "+json" is read as JSON too.
    return type.endsWith(u"+json", Qt::CaseInsensitive);
}
