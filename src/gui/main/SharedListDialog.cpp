/*
 * Builds the form from the current settings and password, enables the fields only while sharing is
 * ticked, and keeps OK enabled only while the choice can be used. After exec, Settings and
 * Password read the widgets back; with sharing unticked they return default settings and an empty
 * password, meaning the local store.
 */
#include "gui/main/SharedListDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "listings/SharedList.h"

TSharedListDialog::TSharedListDialog(const TSharedListSettings &Settings, const QString &Password, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("SharedListDialog"));
    setWindowTitle(tr("共享列表设置"));
    auto *column = new QVBoxLayout(this);
    ckShared = new QCheckBox(tr("与团队共用一个列表（PostgreSQL 服务器）"));
    ckShared->setObjectName(QStringLiteral("ckShared"));
    ckShared->setChecked(Settings.IsSet());
    column->addWidget(ckShared);

    FFields = new QWidget;
    auto *form = new QFormLayout(FFields);
    const auto edit = [](const char *name, const QString &text) {
        auto *e = new QLineEdit(text);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    edtHost = edit("edtHost", Settings.Host);
    edtPort = new QSpinBox;
    edtPort->setObjectName(QStringLiteral("edtPort"));
    // A stored port outside 1 to 65535 is clamped into that range by the spin box.
    edtPort->setRange(1, 65535);
    edtPort->setValue(Settings.Port);
    edtDatabase = edit("edtDatabase", Settings.Database);
    edtUser = edit("edtUser", Settings.User);
    edtList = edit("edtList", Settings.ListName);
    // Prefilled with the password already in use this run, so OK without retyping keeps it.
    edtPassword = edit("edtPassword", Password);
    edtPassword->setEchoMode(QLineEdit::Password);
    edtPassword->setPlaceholderText(tr("留空则使用 ~/.pgpass"));
    form->addRow(tr("服务器"), edtHost);
    form->addRow(tr("端口"), edtPort);
    form->addRow(tr("数据库"), edtDatabase);
    form->addRow(tr("用户"), edtUser);
    form->addRow(tr("列表名称"), edtList);
    // Said before the name is used: the server's keys hold a name only so long.
    lblListProblem = new QLabel;
    lblListProblem->setObjectName(QStringLiteral("lblListProblem"));
    lblListProblem->setStyleSheet(QStringLiteral("color: #DC143C;"));
    lblListProblem->setWordWrap(true);
    lblListProblem->setVisible(false);
    form->addRow(lblListProblem);
    form->addRow(tr("密码"), edtPassword);
    auto *note = new QLabel(tr("密码只在本次运行中使用，不会写入设置文件。"));
    note->setWordWrap(true);
    form->addRow(note);
    column->addWidget(FFields);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("取消"));
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(ckShared, &QCheckBox::toggled, this, &TSharedListDialog::UpdateEnabled);
    const auto filled = [this] { return !edtHost->text().trimmed().isEmpty() && !edtList->text().trimmed().isEmpty(); };
    const auto check = [this, buttons, filled] {
        const QString problem = TSharedList::ListNameProblem(edtList->text().trimmed());
        lblListProblem->setText(problem);
        lblListProblem->setVisible(!problem.isEmpty());
        // OK is enabled for the local store, or when host and list name are not blank and the name
        // has no problem; host filled and list name blank, for example, disables it.
        buttons->button(QDialogButtonBox::Ok)->setEnabled(!ckShared->isChecked() || (filled() && problem.isEmpty()));
    };
    // Toggling also runs UpdateEnabled, connected earlier; the calls below set the first state
    // from the given settings.
    connect(ckShared, &QCheckBox::toggled, this, check);
    connect(edtHost, &QLineEdit::textChanged, this, check);
    connect(edtList, &QLineEdit::textChanged, this, check);
    UpdateEnabled();
    check();
}

void TSharedListDialog::UpdateEnabled() { FFields->setEnabled(ckShared->isChecked()); }

TSharedListSettings TSharedListDialog::Settings() const
{
    TSharedListSettings s;
    if (!ckShared->isChecked())
        return s;
    // Text fields are trimmed; the password is returned as typed, so its spaces count.
    s.Host = edtHost->text().trimmed();
    s.Port = edtPort->value();
    s.Database = edtDatabase->text().trimmed();
    s.User = edtUser->text().trimmed();
    s.ListName = edtList->text().trimmed();
    return s;
}

QString TSharedListDialog::Password() const { return ckShared->isChecked() ? edtPassword->text() : QString(); }
