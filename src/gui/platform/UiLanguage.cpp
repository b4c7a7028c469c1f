/*
 * Keeps the interface language in one process-wide state: the normalized choice, the resolved
 * language shown, and the two translators installed for it. Apply replaces the translators and the
 * default locale; Choice, SetChoice and Current only read or set that state, and AcceptLanguage
 * follows Current.
 */
#include "gui/platform/UiLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace {
const QString Chinese = QStringLiteral("zh");
const QString English = QStringLiteral("en");

struct TState
{
    QString Choice;
    QString Current = Chinese; // the source texts, before anything is applied
    // The translators are owned here and stay installed as long as they live; a null pointer means
    // that file did not load.
    std::unique_ptr<QTranslator> Program;
    std::unique_ptr<QTranslator> Qt;
};

TState &State()
{
    static TState state;
    return state;
}

std::unique_ptr<QTranslator> Install(const QString &file, const QString &folder)
{
    auto translator = std::make_unique<QTranslator>();
    // A translation that fails to load is not installed, yet the language still switches, leaving
    // those texts in their source language.
    if (!translator->load(file, folder))
        return nullptr;
    QCoreApplication::installTranslator(translator.get());
    return translator;
}
} // namespace

namespace UiLanguage {

QString Normalized(const QString &choice) { return choice == Chinese || choice == English ? choice : QString(); }

QString Resolve(const QString &choice, const QLocale &system)
{
    QString chosen = Normalized(choice);
    if (!chosen.isEmpty())
        return chosen;
    return system.language() == QLocale::Chinese ? Chinese : English;
}

void Apply(const QString &choice)
{
    TState &state = State();
    state.Program.reset(); // a translator removes itself as it goes
    state.Qt.reset();
    state.Choice = Normalized(choice);
    // Resolve goes by the choice as given, with the system locale, so an empty or unknown choice
    // on a Chinese system gives "zh".
    state.Current = Resolve(choice);
    // The default locale also picks the browser engine's own page language.
    QLocale::setDefault(state.Current == English ? QLocale(QLocale::English, QLocale::UnitedStates)
                                                 : QLocale(QLocale::Chinese, QLocale::China));
    const QString qtFolder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (state.Current == English) {
        state.Program = Install(QStringLiteral("larkspire_en"), QStringLiteral(":/i18n"));
        state.Qt = Install(QStringLiteral("qtbase_en"), qtFolder);
    } else {
        // Only the texts first written in English (the browser's questions) need it.
        state.Program = Install(QStringLiteral("larkspire_zh"), QStringLiteral(":/i18n"));
        state.Qt = Install(QStringLiteral("qtbase_zh_CN"), qtFolder);
    }
}

QString Choice() { return State().Choice; }

void SetChoice(const QString &choice) { State().Choice = Normalized(choice); }

QString Current() { return State().Current; }

QString AcceptLanguage() { return Current() == Chinese ? QStringLiteral("zh-CN,zh,en") : QStringLiteral("en-US,en"); }

} // namespace UiLanguage
