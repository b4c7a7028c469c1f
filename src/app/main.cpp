#include <QApplication>
#include "main/gui/GoogleMainFrm.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Larkspire"));
    TGoogleMainFrm window;
    window.show();
    return app.exec();
}
