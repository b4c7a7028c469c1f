#include <QApplication>

#include "gui/main/LarkspireApp.h"
#include "gui/platform/QtMessagePresenter.h"
#include "util/AppFolders.h"
#include "util/Pub.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Larkspire"));

    // The shared TPub's presenter, then the run (module, table, window);
    // torn down in the opposite order.
    TPub &pub = Pub();
    TQtMessagePresenter presenter;
    TMessagePresenter *previous = pub.SetPresenter(&presenter);
    int rc = 0;
    {
        TLarkspireApp run(TAppFolders::Current());
        switch (run.Start()) {
        case TSingleInstance::First:
            rc = app.exec();
            break;
        case TSingleInstance::Second:
            break;
        case TSingleInstance::Unanswered:
            pub.MsgBox(QStringLiteral("Larkspire 已在运行，但没有响应。请稍后再试，或先结束正在运行的 Larkspire。"));
            rc = 1;
            break;
        }
    }
    pub.SetPresenter(previous);
    return rc;
}
