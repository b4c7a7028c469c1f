/*
 * Defines a label that emits clicked on a left-button release inside it, and the main window. The
 * window uses the TMainModule it is given, or creates and owns one of its own, and GetMds hands
 * out that module's ListingTable.
 */
#include "main/gui/GoogleMainFrm.h"

#include <QMouseEvent>

#include "main/MainModule.h"

TClickLabel::TClickLabel(const QString &text, QWidget *parent) : QLabel(text, parent) {}

void TClickLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    // Checking rect() at release means a press dragged off the label and released outside emits
    // nothing, as with a push button.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

TGoogleMainFrm::TGoogleMainFrm(TMainModule *module, QWidget *parent) : QMainWindow(parent)
{
    // With no module given, the window makes one and keeps it in FOwnModule. FModule is then never
    // null, and the owned module lives exactly as long as the window.
    if (!module) {
        FOwnModule = std::make_unique<TMainModule>();
        module = FOwnModule.get();
    }
    FModule = module;
    setWindowTitle(QStringLiteral("Larkspire"));
    resize(1114, 695);
}

TGoogleMainFrm::~TGoogleMainFrm() = default;

void TGoogleMainFrm::AddOneToMds(const QString &, const QString &, const QString &, const QString &,
                                 const QString &, const QString &, const QString &)
{
}
void TGoogleMainFrm::LoadData() {}
void TGoogleMainFrm::SaveData() {}
// Relies on FModule being set in the constructor; the data set belongs to the module, not to the
// window.
TQavMemoryDataSet *TGoogleMainFrm::GetMds() { return FModule->ListingTable; }
int TGoogleMainFrm::PageCount() const { return 0; }
void TGoogleMainFrm::ClearGridCells() {}
void TGoogleMainFrm::ShowPage(int, bool) {}
void TGoogleMainFrm::UpdateCounters() {}
void TGoogleMainFrm::RefreshAfterIntake() {}
void TGoogleMainFrm::OpenDrawer() {}
void TGoogleMainFrm::CloseDrawer() {}
int TGoogleMainFrm::DrawerClosedY() const { return 0; }
int TGoogleMainFrm::DrawerOpenY() const { return 0; }
void TGoogleMainFrm::btn_AllMenuClick() {}
void TGoogleMainFrm::HelpClick() {}
void TGoogleMainFrm::ClearListClick() {}
void TGoogleMainFrm::ClearEmailClick() {}
void TGoogleMainFrm::ContactClick() {}
void TGoogleMainFrm::ExitClick() {}
void TGoogleMainFrm::showEvent(QShowEvent *event) { QMainWindow::showEvent(event); }
void TGoogleMainFrm::closeEvent(QCloseEvent *event) { QMainWindow::closeEvent(event); }
bool TGoogleMainFrm::eventFilter(QObject *watched, QEvent *event) { return QMainWindow::eventFilter(watched, event); }
