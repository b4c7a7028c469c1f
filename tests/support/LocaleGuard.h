#pragma once
// Makes a locale the default (what QLocale() gives) for the scope, so that a
// failing check cannot leave it set for the tests after it.
#include <QLocale>

class LocaleGuard
{
public:
    explicit LocaleGuard(const QLocale &locale) { QLocale::setDefault(locale); }
    ~LocaleGuard() { QLocale::setDefault(FSaved); }
    LocaleGuard(const LocaleGuard &) = delete;
    LocaleGuard &operator=(const LocaleGuard &) = delete;

private:
    QLocale FSaved;
};
