#include "html/LinkedData.h"

#include "util/TextUnits.h"

#include <QList>

namespace {

// Deeper than any real block; what lies deeper is not read.
constexpr int kMaxDepth = 64;

struct TFrame
{
    bool Object;
    QString Property; // the property the object or array is the value of
    QString Key;      // in an object, the key of the value being read
    bool ExpectKey;
};

// A JSON string from its opening quote at `pos`: escapes read, control characters as
// blanks (a line break written inside a string is a common slip). `pos` ends after it.
QString ReadString(QStringView json, qsizetype &pos)
{
    QString out;
    const qsizetype n = json.size();
    ++pos;
    while (pos < n) {
        const QChar c = json[pos++];
        if (c == u'"')
            return out;
        if (c != u'\\') {
            out += c.unicode() < 0x20 ? QChar(u' ') : c;
            continue;
        }
        if (pos >= n)
            break;
        const QChar e = json[pos++];
        switch (e.unicode()) {
        case u'b': out += u'\b'; break;
        case u'f': out += u'\f'; break;
        case u'n': out += u'\n'; break;
        case u'r': out += u'\r'; break;
        case u't': out += u'\t'; break;
        case u'u': {
            int value = 0;
            int digits = 0;
            for (; digits < 4 && pos < n; ++digits, ++pos) {
                const int d = TextUnits::HexDigitValue(json[pos]);
                if (d < 0)
                    break;
                value = value * 16 + d;
            }
            out += digits == 4 ? QChar(char16_t(value)) : QChar(u'u');
            break;
        }
        default: out += e; break;
        }
    }
    return out;
}

} // namespace

bool IsLinkedDataType(QStringView Type)
{
    const QStringView type = TextUnits::Trim(Type);
    return type.startsWith(u"application/ld+json", Qt::CaseInsensitive);
}

QList<TLinkedDataValue> LinkedDataValues(QStringView Json, bool *Ok)
{
    QList<TLinkedDataValue> out;
    // Some pages still wrap their blocks as old browsers needed.
    QStringView json = TextUnits::Trim(Json);
    if (json.startsWith(u"<!--"))
        json = TextUnits::Trim(json.mid(4));
    if (json.endsWith(u"-->"))
        json = TextUnits::Trim(json.chopped(3));
    bool ok = json.startsWith(u'{') || json.startsWith(u'[');
    QList<TFrame> stack;
    const qsizetype n = json.size();
    qsizetype pos = 0;
    // The property a value at the current place belongs to.
    const auto property = [&stack]() -> QString {
        if (stack.isEmpty())
            return QString();
        const TFrame &top = stack.back();
        return top.Object ? top.Key : top.Property;
    };
    const auto value = [&](const QString &text) {
        if (stack.size() <= kMaxDepth)
            out.push_back({property(), text});
    };
    while (ok && pos < n) {
        const QChar c = json[pos];
        if (TextUnits::IsBlank(c)) {
            ++pos;
            continue;
        }
        switch (c.unicode()) {
        case u'{':
        case u'[':
            stack.push_back({c == u'{', property(), QString(), c == u'{'});
            ++pos;
            break;
        case u'}':
        case u']':
            // A comma right before the end is a slip that is forgiven.
            ok = !stack.isEmpty() && stack.back().Object == (c == u'}');
            if (ok)
                stack.pop_back();
            ++pos;
            if (stack.isEmpty()) {
                while (pos < n && TextUnits::IsBlank(json[pos]))
                    ++pos;
                ok = ok && pos == n;
            }
            break;
        case u',':
            if (!stack.isEmpty() && stack.back().Object)
                stack.back().ExpectKey = true;
            ++pos;
            break;
        case u':':
            ok = !stack.isEmpty() && stack.back().Object && !stack.back().ExpectKey;
            ++pos;
            break;
        case u'"': {
            const QString text = ReadString(json, pos);
            if (!stack.isEmpty() && stack.back().Object && stack.back().ExpectKey) {
                stack.back().Key = text;
                stack.back().ExpectKey = false;
            } else {
                value(text);
            }
            break;
        }
        default: {
            // numbers and true, false, null
            const qsizetype from = pos;
            while (pos < n
                   && (json[pos].isLetterOrNumber() || json[pos] == u'.' || json[pos] == u'-' || json[pos] == u'+'))
                ++pos;
            const QStringView word = json.mid(from, pos - from);
            ok = !word.isEmpty() && !stack.isEmpty() && !(stack.back().Object && stack.back().ExpectKey);
            if (ok && (word.front().isDigit() || word.front() == u'-') && word != u"true")
                value(word.toString());
            break;
        }
        }
    }
    ok = ok && stack.isEmpty();
    if (Ok)
        *Ok = ok;
    if (!ok)
        out.clear();
    return out;
}
