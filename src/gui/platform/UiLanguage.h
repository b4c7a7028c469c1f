#pragma once
// The interface language: Chinese or English. The Chinese texts are the program's
// own; English comes from the translation built into the program. The user's
// choice ("zh", "en", or empty to follow the system) is kept in the settings file.
#include <QLocale>
#include <QString>

namespace UiLanguage {

// "zh" or "en" for a known choice; anything else reads as following the system (empty).
QString Normalized(const QString &choice);
// The language shown for a choice: "zh" when chosen or when following a Chinese
// system locale, "en" otherwise.
QString Resolve(const QString &choice, const QLocale &system = QLocale::system());
// Installs the program's and Qt's own translations for the choice, replacing
// those installed before; windows built afterwards show that language.
void Apply(const QString &choice);
// The choice kept (normalized) and the language the interface shows.
QString Choice();
// Keeps a new choice, for the settings file; the language shown changes with the next Apply.
void SetChoice(const QString &choice);
QString Current();
// The Accept-Language value for web pages in the current language.
QString AcceptLanguage();

} // namespace UiLanguage
