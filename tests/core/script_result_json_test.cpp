// The browser's JSON text of a script value over every UTF-16 code unit, every
// surrogate pair, and texts long enough to outgrow the first buffer; read back
// with Qt's JSON reader.
#include "platform/ScriptResultJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QVariantMap>
#include <gtest/gtest.h>

namespace {

std::string Str(const QString &s) { return s.toStdString(); }

// The text a real JSON reader takes out of one JSON string literal; null when it refuses.
QString ReadBack(const QString &json)
{
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson((u'[' + json + u']').toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return QString();
    return doc.array().at(0).toString();
}

// Units the browser's form writes as escapes: controls, the quote, the backslash,
// "<" and the two line separators. Plain literals leave "<" and the separators alone.
bool Escaped(char16_t u, bool browserForm)
{
    if (u < 0x20 || u == u'"' || u == u'\\')
        return true;
    return browserForm && (u == u'<' || u == 0x2028 || u == 0x2029);
}

} // namespace

TEST(ScriptResultJson, EveryCodeUnitReadsBackAndOnlyTheEscapeSetIsEscaped)
{
    for (const bool browserForm : {true, false}) {
        for (int code = 0; code <= 0xFFFF; ++code) {
            const char16_t u = char16_t(code);
            const QString value = QStringLiteral("a") + QChar(u) + QStringLiteral("b");
            const QString json = browserForm ? EncodeScriptResult(value) : JsonStringLiteral(value);
            if (QChar::isSurrogate(u)) {
                // A lone half has no UTF-8 form: the replacement character stands in.
                ASSERT_EQ(Str(json),
                          "\"a\xEF\xBF\xBD"
                          "b\"")
                    << code;
                continue;
            }
            ASSERT_EQ(Str(ReadBack(json)), Str(value)) << code << " " << Str(json);
            ASSERT_EQ(json == u'"' + value + u'"', !Escaped(u, browserForm)) << code << " " << Str(json);
            if (Escaped(u, browserForm)) {
                ASSERT_LE(json.size(), 2 + 2 + 6) << code; // a short escape or \uXXXX
            }
        }
    }
}

TEST(ScriptResultJson, SurrogatePairsStayAndLoneHalvesAreReplaced)
{
    QString pairs;
    pairs.reserve(2 * 1024 * 1024);
    for (char16_t high = 0xD800; high <= 0xDBFF; ++high) {
        for (char16_t low = 0xDC00; low <= 0xDFFF; ++low) {
            pairs += QChar(high);
            pairs += QChar(low);
        }
    }
    const QString json = EncodeScriptResult(pairs);
    EXPECT_TRUE(json == u'"' + pairs + u'"');
    EXPECT_TRUE(ReadBack(json) == pairs);

    const QChar hi(0xD83D), lo(0xDE00), rep(QChar::ReplacementCharacter);
    const struct
    {
        QString value, text;
    } cases[] = {
        {QString(hi), QString(rep)},                                               // high at the end
        {QString(lo) + u'x', QString(rep) + u'x'},                                 // low first
        {QString(hi) + hi + lo, QString(rep) + hi + lo},                           // high before a pair
        {QString(lo) + hi, QString(rep) + rep},                                    // reversed
        {QString(hi) + u'<' + lo, QString(rep) + QStringLiteral("\\u003C") + rep}, // split by an escape
    };
    for (const auto &c : cases)
        EXPECT_EQ(Str(EncodeScriptResult(c.value)), Str(u'"' + c.text + u'"')) << Str(c.text);
}

TEST(ScriptResultJson, TextsThatOutgrowTheFirstGuess)
{
    // Every unit escaped, escapes only at the end, and escapes spread through plain text.
    QString allEscaped, lateEscapes, mixed;
    for (int i = 0; i < 100000; ++i) {
        allEscaped += QChar(i % 2 ? u'<' : u'\x01');
        lateEscapes += u'p';
        mixed += QStringLiteral("<a href=\"x\">\\");
    }
    lateEscapes += QString(50000, QChar(0x2028));
    for (const QString &value : {allEscaped, lateEscapes, mixed}) {
        const QString json = EncodeScriptResult(value);
        EXPECT_TRUE(ReadBack(json) == value) << value.size();
        EXPECT_TRUE(EncodeScriptValue(value) == json);
    }
    EXPECT_EQ(EncodeScriptResult(allEscaped).size(), 2 + 6 * allEscaped.size());
}

TEST(ScriptResultJson, ListsAndMapsHoldEscapedTexts)
{
    const QVariantMap map {{QStringLiteral("k<"), QVariantList {QStringLiteral("x\"\n"), 1.5, true, QVariant()}},
                           {QStringLiteral("e"), QVariantMap {}}};
    EXPECT_EQ(Str(EncodeScriptValue(map)), "{\"e\":{},\"k\\u003C\":[\"x\\\"\\n\",1.5,true,null]}");
    EXPECT_EQ(Str(EncodeScriptValue(QVariantList {})), "[]");
}
