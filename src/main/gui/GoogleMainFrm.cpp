#include "main/gui/GoogleMainFrm.h"

TGoogleMainFrm::TGoogleMainFrm(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Larkspire"));
    resize(1200, 760);
}
