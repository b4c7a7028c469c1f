#pragma once
// TPub's message boxes and questions shown with QMessageBox.
// main() installs one: `TQtMessagePresenter presenter; Pub().SetPresenter(&presenter);`
#include <QPointer>
#include <QWidget>

#include "util/Pub.h"

class TQtMessagePresenter : public TMessagePresenter
{
public:
    // Boxes are centred on parent, or on the active window when there is none.
    explicit TQtMessagePresenter(QWidget *parent = nullptr)
        : FParent(parent)
    { }

    void ShowMessage(const QString &msg) override;
    int AskYesNoCancel(const QString &msg) override;
    int AskYesNoDefaultNo(const QString &msg) override;
    int AskYesNoCancelDefaultYes(const QString &msg, const QString &YesText, const QString &NoText) override;

private:
    QWidget *boxParent() const;

    QPointer<QWidget> FParent;
};
