#include <QApplication>

#include "listings/MainModule.h"
#include "gui/main/GoogleMainFrm.h"
#include "gui/platform/QtMessagePresenter.h"
#include "util/Pub.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Larkspire"));

    // The module's table and lock, then the shared TPub, then the window;
    // torn down in the opposite order.
    TMainModule module;
    TPub &pub = Pub();
    TQtMessagePresenter presenter;
    TMessagePresenter *previous = pub.SetPresenter(&presenter);
    int rc = 0;
    {
        TGoogleMainFrm window(&module);
        window.show();
        rc = app.exec();
    }
    pub.SetPresenter(previous);
    return rc;
}
