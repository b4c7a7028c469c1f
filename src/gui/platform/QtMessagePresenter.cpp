/*
 * Shows TPub's messages and questions as modal QMessageBox dialogs titled with the application's
 * display name, and each exec blocks until the user answers. Every question sets its own default
 * and escape buttons and maps the pressed button to mrYes, mrNo or mrCancel.
 */
#include "gui/platform/QtMessagePresenter.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

// FParent is a QPointer, so a parent widget destroyed meanwhile reads as null and the box falls
// back to the active window; with no active window either, the box has no parent.
QWidget *TQtMessagePresenter::boxParent() const { return FParent ? FParent.data() : QApplication::activeWindow(); }

void TQtMessagePresenter::ShowMessage(const QString &msg)
{
    QMessageBox box(QMessageBox::Information, QApplication::applicationDisplayName(), msg, QMessageBox::Ok,
                    boxParent());
    box.exec();
}

int TQtMessagePresenter::AskYesNoCancel(const QString &msg)
{
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), msg,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, boxParent());
    // Enter must never consent: the questions asked are about deleting or overwriting.
    box.setDefaultButton(QMessageBox::No);
    // Escape and the title bar's close button answer Cancel.
    box.setEscapeButton(QMessageBox::Cancel);
    // Any result other than Yes or No, including the Cancel that Escape or closing gives, is read
    // as mrCancel.
    switch (box.exec()) {
    case QMessageBox::Yes: return mrYes;
    case QMessageBox::No: return mrNo;
    default: return mrCancel;
    }
}

int TQtMessagePresenter::AskYesNoDefaultNo(const QString &msg)
{
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), msg,
                    QMessageBox::Yes | QMessageBox::No, boxParent());
    box.setObjectName(QStringLiteral("YesNoDefaultNoBox"));
    // Enter and Escape both keep the work.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes ? mrYes : mrNo;
}

int TQtMessagePresenter::AskYesNoCancelDefaultYes(const QString &msg, const QString &YesText, const QString &NoText)
{
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), msg,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, boxParent());
    box.setObjectName(QStringLiteral("YesNoCancelDefaultYesBox"));
    // Only the labels change; the buttons keep their Yes and No roles, so the switch below still
    // maps them.
    box.button(QMessageBox::Yes)->setText(YesText);
    box.button(QMessageBox::No)->setText(NoText);
    // Enter takes the choice that keeps the work; Escape and closing change nothing.
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Yes: return mrYes;
    case QMessageBox::No: return mrNo;
    default: return mrCancel;
    }
}
