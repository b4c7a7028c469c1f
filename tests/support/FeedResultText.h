#pragma once
// Script results for the feed tests: a saved file's text, and the text the browser
// hands over for a search and its list markup.
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

#include "platform/ScriptResultJson.h"

inline QString ReadText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot open " << path.toStdString();
        return {};
    }
    return QString::fromUtf8(f.readAll());
}

// Result text of a search for `keyword` whose list holds `markup`.
inline QString Result(const QString &keyword, const QString &markup)
{
    return EncodeScriptResult(keyword + QStringLiteral("@") + markup);
}
