#pragma once
// Where the listings are kept: the local store only, or a list on a PostgreSQL server
// that a team shares. The password is asked here and kept in memory for the run only.
#include <QDialog>

#include "listings/ListingOptions.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;

class TSharedListDialog : public QDialog
{
    Q_OBJECT
public:
    TSharedListDialog(const TSharedListSettings &Settings, const QString &Password, QWidget *parent = nullptr);

    // Host and list name empty when the local store is chosen.
    TSharedListSettings Settings() const;
    QString Password() const;

private:
    void UpdateEnabled();

    QCheckBox *ckShared = nullptr;
    QLineEdit *edtHost = nullptr;
    QSpinBox *edtPort = nullptr;
    QLineEdit *edtDatabase = nullptr;
    QLineEdit *edtUser = nullptr;
    QLineEdit *edtList = nullptr;
    QLabel *lblListProblem = nullptr; // why the list's name cannot be used
    QLineEdit *edtPassword = nullptr;
    QWidget *FFields = nullptr;
};
