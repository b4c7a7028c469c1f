#pragma once
// "批量搜索": the dialog that makes a search list (keywords with places, or the
// current search over N x N tiles of the map's view), sets how the run moves on,
// and shows how far the run has got, each search with the listings it added.
#include <QDialog>
#include <QList>
#include <QSize>
#include <QUrl>

#include "searches/SearchRunner.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;

class TSearchListDlg : public QDialog
{
    Q_OBJECT
public:
    TSearchListDlg(QWidget *parent, TSearchRunner *runner);

    // The page the map shows and the size of its view, for tiles and the first keyword.
    void Prepare(const QUrl &page, QSize viewPx);
    // Shows the run as it stands.
    void Refresh();
    // The searches the dialog's fields make; empty when they make none.
    QList<TSearchItem> Searches() const;
    TRunSettings Settings() const;

    void btnStartClick();

Q_SIGNALS:
    void StartRequested(const QList<TSearchItem> &items, const TRunSettings &settings);

private:
    TSearchRunner *FRunner;
    QUrl FPage;
    QSize FViewPx;

    QPlainTextEdit *edtKeywords = nullptr;
    QPlainTextEdit *edtPlaces = nullptr;
    QRadioButton *radioPlaces = nullptr;
    QRadioButton *radioTiles = nullptr;
    QSpinBox *spinTiles = nullptr;
    QSpinBox *spinStall = nullptr;
    QSpinBox *spinPauseMin = nullptr;
    QSpinBox *spinPauseMax = nullptr;
    QLabel *lblRun = nullptr;
    QTableWidget *gridSearches = nullptr;
    QPushButton *btnStart = nullptr;
    QPushButton *btnPause = nullptr;
    QPushButton *btnStop = nullptr;
};
