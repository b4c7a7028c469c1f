#include "platform/ScriptResultJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QMetaType>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>

namespace {

// JSON text written straight into a buffer sized ahead: a code unit that stays
// as it is costs one store, with no size check of its own.
class TJsonOut
{
public:
    explicit TJsonOut(qsizetype expected)
    {
        FText.resize(expected);
        FAt = Begin();
        FEnd = FAt + FText.size();
    }
    QString Take()
    {
        FText.truncate(FAt - Begin());
        return std::move(FText);
    }
    // Room for at least n more code units; returns where to write.
    char16_t *Room(qsizetype n)
    {
        if (FEnd - FAt < n) {
            const qsizetype used = FAt - Begin();
            FText.resize(std::max(2 * FText.size(), used + n + 64));
            FAt = Begin() + used;
            FEnd = Begin() + FText.size();
        }
        return FAt;
    }
    void Done(char16_t *at) { FAt = at; }
    void Append(QStringView text)
    {
        char16_t *p = Room(text.size());
        std::copy(text.utf16(), text.utf16() + text.size(), p);
        Done(p + text.size());
    }

private:
    char16_t *Begin() { return reinterpret_cast<char16_t *>(FText.data()); }
    QString FText;
    char16_t *FAt = nullptr, *FEnd = nullptr;
};

// What follows the backslash for each code unit below 0x80: 0 keeps the unit as
// it is, 'u' writes it as \u00XX. The browser also escapes "<" so the text
// cannot end a script block.
struct TEscapes
{
    char after[2][128] = {};
    constexpr TEscapes()
    {
        for (int form = 0; form < 2; ++form) {
            for (int u = 0; u < 0x20; ++u)
                after[form][u] = 'u';
            after[form][int('"')] = '"';
            after[form][int('\\')] = '\\';
            after[form][int('\b')] = 'b';
            after[form][int('\f')] = 'f';
            after[form][int('\n')] = 'n';
            after[form][int('\r')] = 'r';
            after[form][int('\t')] = 't';
        }
        after[1][int('<')] = 'u';
    }
};
constexpr TEscapes Escapes;

// The browser writes the two line separators as \u escapes too; everything else
// from 0x80 up stays as it is, save for surrogate halves without their partner.
void AppendJsonString(TJsonOut &out, QStringView value, bool browserForm)
{
    static const char kHex[] = "0123456789ABCDEF";
    const char *after = Escapes.after[browserForm ? 1 : 0];
    const char16_t *s = value.utf16();
    const char16_t *const end = s + value.size();
    // Each unit takes one place at least; the quotes two.
    char16_t *p = out.Room(value.size() + 2);
    *p++ = u'"';
    while (s < end) {
        const char16_t u = *s++;
        if (u < 0x80) {
            const char a = after[u];
            if (!a) {
                *p++ = u;
                continue;
            }
            out.Done(p);
            p = out.Room(6 + (end - s) + 1);
            *p++ = u'\\';
            *p++ = char16_t(a);
            if (a == 'u') {
                for (int shift = 12; shift >= 0; shift -= 4)
                    *p++ = char16_t(kHex[(u >> shift) & 0xF]);
            }
            continue;
        }
        if ((u & 0xF800) == 0xD800) {
            // A pair stays as it is; a lone half has no UTF-8 form.
            if (QChar::isHighSurrogate(u) && s < end && QChar::isLowSurrogate(*s)) {
                *p++ = u;
                *p++ = *s++;
            } else {
                *p++ = QChar::ReplacementCharacter;
            }
            continue;
        }
        if (browserForm && (u == 0x2028 || u == 0x2029)) {
            out.Done(p);
            p = out.Room(6 + (end - s) + 1);
            *p++ = u'\\';
            *p++ = u'u';
            *p++ = u'2';
            *p++ = u'0';
            *p++ = u'2';
            *p++ = u == 0x2028 ? u'8' : u'9';
            continue;
        }
        *p++ = u;
    }
    *p++ = u'"';
    out.Done(p);
}

void AppendValue(TJsonOut &out, const QVariant &value)
{
    if (!value.isValid() || value.isNull()) {
        out.Append(u"null");
        return;
    }
    switch (value.typeId()) {
    case QMetaType::QString: AppendJsonString(out, value.toString(), true); return;
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        out.Append(u"[");
        bool first = true;
        for (const QVariant &v : value.toList()) {
            if (!first)
                out.Append(u",");
            first = false;
            AppendValue(out, v);
        }
        out.Append(u"]");
        return;
    }
    case QMetaType::QVariantMap: {
        out.Append(u"{");
        bool first = true;
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (!first)
                out.Append(u",");
            first = false;
            AppendJsonString(out, it.key(), true);
            out.Append(u":");
            AppendValue(out, it.value());
        }
        out.Append(u"}");
        return;
    }
    default: {
        const QJsonValue json = QJsonValue::fromVariant(value);
        if (json.isBool())
            out.Append(json.toBool() ? u"true" : u"false");
        else if (json.isDouble())
            out.Append(
                QString::fromUtf8(QJsonDocument(QJsonArray {json}).toJson(QJsonDocument::Compact).mid(1).chopped(1)));
        else if (json.isString())
            AppendJsonString(out, json.toString(), true);
        else
            out.Append(u"null");
        return;
    }
    }
}

} // namespace

QString EncodeScriptResult(const QString &value)
{
    // Markup escapes about one unit in eight, mostly quotes.
    TJsonOut out(value.size() + value.size() / 4 + 16);
    AppendJsonString(out, value, true);
    return out.Take();
}

QString ScriptResultNull() { return QStringLiteral("null"); }

QString EncodeScriptValue(const QVariant &value)
{
    TJsonOut out(value.typeId() == QMetaType::QString ? value.toString().size() * 5 / 4 + 16 : 64);
    AppendValue(out, value);
    return out.Take();
}

QString JsonStringLiteral(QStringView value)
{
    TJsonOut out(value.size() + 2);
    AppendJsonString(out, value, false);
    return out.Take();
}
