#pragma once
// Runs a script in the map browser's page and waits for its value (10 s at most),
// for the map window's tests to look at the page as the engine sees it.
#include <QEventLoop>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "FindControl.h"
#include "gui/platform/EdgeBrowser.h"

inline TEdgeBrowser *BrowserOf(const QWidget *map) { return Control<TEdgeBrowser>(map, "EdgeBrowser"); }

inline QVariant RunJs(TEdgeBrowser *browser, const QString &script)
{
    QVariant result;
    bool done = false;
    QEventLoop loop;
    browser->View()->page()->runJavaScript(script, 0, [&](const QVariant &value) {
        result = value;
        done = true;
        loop.quit();
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    if (!done)
        loop.exec();
    return result;
}
