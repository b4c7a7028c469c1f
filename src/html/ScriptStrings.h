#pragma once
// The texts of a page's inline script: its string literals, and the strings it
// puts together and writes into the page. Site builders hide addresses this way
// ("var a = 'in' + 'fo' + '&#64;'; a = a + 'shop.com'; document.write(a)"),
// and script-built pages keep their whole content in JSON strings.
#include <QList>
#include <QString>
#include <QStringView>

struct TScriptText
{
    QString Text;   // the value, the script's escapes read ("\u0040" is "@")
    bool Assembled; // joined from several pieces: strings, variables, character codes
};

// Each string literal's value in order, and each value joined with "+" (of
// literals, variables assigned before, String.fromCharCode(...)), "+=" included.
// A light reading, not a run: no function is called and no branch taken. The
// joined values are bounded in length and in total by the script's size, so a
// script that doubles a string in a loop of statements stays linear.
QList<TScriptText> ScriptTexts(QStringView Script);

// Whether a script's type attribute names a script or JSON data, whose strings
// ScriptTexts reads (no type, JavaScript, modules, JSON); templates and other
// data are not.
bool IsScriptOrJsonType(QStringView Type);
