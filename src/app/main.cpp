/*
 * Parses the command line, applies the saved UI language, installs a Qt message presenter on the
 * shared TPub, then starts the run and branches on its single-instance answer. Only the first
 * instance enters the event loop; a second one writes a notice and exits with 0, and an unanswered
 * one shows a message and returns 1.
 */
#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>
#include <cstdio>

#include "gui/main/GoogleMainFrm.h"
#include "gui/main/LarkspireApp.h"
#include "gui/platform/QtMessagePresenter.h"
#include "gui/platform/UiLanguage.h"
#include "listings/Settings.h"
#include "util/AppFolders.h"
#include "util/Pub.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Larkspire"));
    QCommandLineParser options;
    options.addHelpOption();
    const QCommandLineOption collect(QStringLiteral("collect"),
                                     QStringLiteral("Open the map window at start, on ADDRESS (a saved result page)."),
                                     QStringLiteral("ADDRESS"));
    options.addOption(collect);
    // Handles --help itself and ends the process on it or on an unknown option.
    options.process(app);

    // The shared TPub's presenter, then the run (module, table, window);
    // torn down in the opposite order.
    const TAppFolders folders = TAppFolders::Current();
    // The language is chosen before the first window is built.
    TListingOptions chosen;
    TSettingsFile::Load(folders.Settings, chosen);
    UiLanguage::Apply(chosen.Language);
    TPub &pub = Pub();
    TQtMessagePresenter presenter;
    TMessagePresenter *previous = pub.SetPresenter(&presenter);
    int rc = 0;
    {
        TMainWindowOptions windowOptions;
        if (options.isSet(collect))
            windowOptions.Map.StartPage = options.value(collect);
        TLarkspireApp run(folders, windowOptions);
        switch (run.Start()) {
        case TSingleInstance::First:
            if (options.isSet(collect))
                QTimer::singleShot(0, run.MainWindow(), &TGoogleMainFrm::btnStartClick);
            rc = app.exec();
            break;
        case TSingleInstance::Second:
            std::fputs("Larkspire is already running over these folders; it was asked to come to the front.\n", stderr);
            break;
        case TSingleInstance::Unanswered:
            pub.MsgBox(QCoreApplication::translate(
                "main", "Larkspire 已在运行，但没有响应。请稍后再试，或先结束正在运行的 Larkspire。"));
            rc = 1;
            break;
        }
    }
    // Runs after the block, so the run is destroyed while the Qt presenter is still installed.
    pub.SetPresenter(previous);
    return rc;
}
