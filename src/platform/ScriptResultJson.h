#pragma once
// The JSON text in which the browser hands a script's value back to the map
// window: strings with every "<" as \u003C and every double quote as \".
#include <QString>
#include <QStringView>
#include <QVariant>

// The result text of a script whose value is `value`.
QString EncodeScriptResult(const QString &value);
// The result text of a script that yields no value.
QString ScriptResultNull();
// The result text of any script value: null or invalid gives "null", strings
// as above, numbers, booleans, lists and maps as JSON.
QString EncodeScriptValue(const QVariant &value);

// A plain JSON string literal (quotes included), for writing JSON output.
QString JsonStringLiteral(QStringView value);
