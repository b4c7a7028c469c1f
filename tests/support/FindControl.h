#pragma once
// Controls are found the way a user names them: by their object name. A missing one
// ends the test program, since every check after it would only reach through null.
#include <QObject>
#include <QString>
#include <QtGlobal>

template<typename T>
T *Control(const QObject *Window, const char *Name)
{
    T *control = Window->findChild<T *>(QLatin1String(Name));
    if (!control)
        qFatal("%s has no control %s of the expected type", qPrintable(Window->objectName()), Name);
    return control;
}
