#pragma once
// The web engine as the GUI benchmarks run it: no display, no GPU, no sandbox (root in CI),
// and none of Chromium's background traffic to disturb the figures. Values already set win.
#include <cstdlib>

inline void UseHeadlessEngine()
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    setenv("QTWEBENGINE_CHROMIUM_FLAGS",
           "--disable-gpu --no-sandbox --disable-background-networking --disable-component-update --disable-sync", 0);
}
