#pragma once
// The export dialog: choose a file form, the listings per file and a name prefix, then
// write the listing table out on a worker thread.
#include <QPointer>
#include <QWidget>
#include <functional>

#include "listings/ListingSnapshot.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableWidget;
class TExportRunner;
class TQavMemoryDataSet;
enum class TExportFormat;

// Returns the listing table.
using TGetMds = std::function<TQavMemoryDataSet *()>;

class TExportFrm : public QWidget
{
    Q_OBJECT
    // The main window hands its grid over by this property name.
    Q_PROPERTY(QObject *StringGrid1 READ StringGrid1Object WRITE SetStringGrid1Object)
public:
    explicit TExportFrm(QWidget *parent = nullptr);
    ~TExportFrm() override;

    // The main window's results grid; not owned.
    QPointer<QTableWidget> StringGrid1;
    // The listing table; not owned.
    TQavMemoryDataSet *Mds = nullptr;
    TGetMds GetMds;
    // Picks the target folder, starting in the given one; empty when the user cancels.
    // Replaceable so that the dialog can be driven without a file dialog.
    std::function<QString(const QString &Start)> ChooseFolder;
    // Shows a folder in the file manager (after an export, when the user asks). Replaceable too.
    std::function<void(const QString &Folder)> OpenFolder;
    // The rows the main window's grid shows, in its order; set by the main window.
    std::function<TListingSnapshot()> GetShownRows;
    // Where the folder and the form of the last export are remembered.
    QString SettingsFolder;

    QObject *StringGrid1Object() const;
    void SetStringGrid1Object(QObject *Grid);

    bool IsExporting() const;
    // The form chosen with the option buttons.
    TExportFormat SelectedFormat() const;

Q_SIGNALS:
    // After a run: the files written, or the message shown.
    void ExportFinished(const QStringList &Files, const QString &Error);
    // The dialog is closing; it is destroyed right after.
    void Closed();

public Q_SLOTS:
    void btnStartClick();
    void Button1Click();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void ShowRemembered();
    void SetBusy(bool Busy);
    void OnProgress(int FilesWritten, qint64 RowsDone, qint64 RowsTotal);
    void OnFinished(const QStringList &Files, const QString &Error, bool Cancelled);

    // Controls; each carries its name as object name, so tests find it with findChild.
    QLabel *lblCaption = nullptr;
    QPushButton *btnStart = nullptr;
    QPushButton *Button1 = nullptr;
    QLabel *Label1 = nullptr;
    QRadioButton *RadioButton1 = nullptr;
    QRadioButton *RadioButton2 = nullptr;
    QRadioButton *RadioButton3 = nullptr;
    QRadioButton *RadioButton5 = nullptr;
    QRadioButton *RadioButton6 = nullptr;
    QRadioButton *RadioButton7 = nullptr; // CSV for Excel
    QLabel *Label2 = nullptr;
    QLineEdit *edtCount = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label3 = nullptr;
    QLineEdit *edtAddCon = nullptr;
    QCheckBox *ckShownOnly = nullptr;
    QProgressBar *AniIndicator1 = nullptr;
    QLabel *lblHint = nullptr;
    QProgressBar *ProgressBar1 = nullptr;

    TExportRunner *FRunner = nullptr;
    QString FFolder;
};
