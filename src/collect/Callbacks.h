#pragma once
// Callbacks handed from the main window to the map browser window.
#include <QString>
#include <functional>

// Intake of one listing: NAME, PHONE, ADDRESS, URL, EMAIL, ACLASS, KEYWORD.
using TAddOneToMds = std::function<void(const QString &NAME, const QString &PHONE,
                                        const QString &ADDRESS, const QString &URL,
                                        const QString &EMAIL, const QString &ACLASS,
                                        const QString &KEYWORD)>;
// Writes the settings file.
using TSaveData = std::function<void()>;
