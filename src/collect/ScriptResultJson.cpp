/*
 * Writes strings and variant values as JSON text to hand back as a script's result.
 * AppendJsonString does all string escaping, either in a browser form that also escapes "<" and
 * the two line separators, or in the plain form JsonStringLiteral uses. AppendValue walks lists
 * and maps recursively and sends any other value through QJsonValue.
 */
#include "collect/ScriptResultJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QMetaType>
#include <QVariantList>
#include <QVariantMap>

namespace {

void AppendHex4(QString &out, char16_t u)
{
    static const char kHex[] = "0123456789ABCDEF";
    out += u"\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += QLatin1Char(kHex[(u >> shift) & 0xF]);
}

// The browser escapes "<" (so the text can't end a script block) and the two
// line separators; everything else outside control characters stays as it is.
void AppendJsonString(QString &out, QStringView value, bool browserForm)
{
    out += u'"';
    const qsizetype n = value.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = value[i].unicode();
        switch (u) {
        case u'"': out += u"\\\""; continue;
        case u'\\': out += u"\\\\"; continue;
        case u'\b': out += u"\\b"; continue;
        case u'\f': out += u"\\f"; continue;
        case u'\n': out += u"\\n"; continue;
        case u'\r': out += u"\\r"; continue;
        case u'\t': out += u"\\t"; continue;
        default: break;
        }
        if (u < 0x20 || (browserForm && (u == u'<' || u == 0x2028 || u == 0x2029))) {
            AppendHex4(out, u);
            continue;
        }
        // A valid surrogate pair is copied whole, and the low half is skipped on the next step.
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(value[i + 1].unicode())) {
            out += value[i];
            out += value[i + 1];
            ++i;
            continue;
        }
        if (QChar::isSurrogate(u)) {
            out += QChar(QChar::ReplacementCharacter); // a lone half has no UTF-8 form
            continue;
        }
        out += QChar(u);
    }
    out += u'"';
}

void AppendValue(QString &out, const QVariant &value)
{
    if (!value.isValid() || value.isNull()) {
        out += u"null";
        return;
    }
    switch (value.typeId()) {
    case QMetaType::QString:
        AppendJsonString(out, value.toString(), true);
        return;
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        out += u'[';
        bool first = true;
        for (const QVariant &v : value.toList()) {
            if (!first)
                out += u',';
            first = false;
            AppendValue(out, v);
        }
        out += u']';
        return;
    }
    case QMetaType::QVariantMap: {
        out += u'{';
        bool first = true;
        const QVariantMap map = value.toMap();
        // Keys come out in the map's own order, each escaped like any other string.
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (!first)
                out += u',';
            first = false;
            AppendJsonString(out, it.key(), true);
            out += u':';
            AppendValue(out, it.value());
        }
        out += u'}';
        return;
    }
    default: {
        // Numbers are formatted by QJsonDocument: the value is wrapped in a one-element array,
        // compacted to, say, "[1.5]", and the brackets are cut off. Anything QJsonValue does not
        // hold as a bool, number or string becomes null.
        const QJsonValue json = QJsonValue::fromVariant(value);
        if (json.isBool())
            out += json.toBool() ? u"true" : u"false";
        else if (json.isDouble())
            out += QString::fromUtf8(QJsonDocument(QJsonArray{json}).toJson(QJsonDocument::Compact).mid(1).chopped(1));
        else if (json.isString())
            AppendJsonString(out, json.toString(), true);
        else
            out += u"null";
        return;
    }
    }
}

} // namespace

QString EncodeScriptResult(const QString &value)
{
    QString out;
    // Room for the two quotes and about one escape in eight units, so most strings need no
    // regrowth.
    out.reserve(value.size() + value.size() / 8 + 2);
    AppendJsonString(out, value, true);
    return out;
}

QString ScriptResultNull() { return QStringLiteral("null"); }

QString EncodeScriptValue(const QVariant &value)
{
    QString out;
    AppendValue(out, value);
    return out;
}

// The plain form: "<", U+2028 and U+2029 stay unescaped.
QString JsonStringLiteral(QStringView value)
{
    QString out;
    out.reserve(value.size() + 2);
    AppendJsonString(out, value, false);
    return out;
}
