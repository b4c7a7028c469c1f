/*
 * Starts the export dialog and the e-mail supplement run for the window's listing table, and puts
 * the outcome of each site lookup into the tooltips of the grid's e-mail cells. The first press
 * creates the lookup object and its progress dialog as direct children of the window. Later
 * presses find them again by object name, so the lookup's results carry over from one run to the
 * next. Each finished site goes to a write-back object that is given the table and the listing
 * lock. When a run finishes, the write-back is flushed before the tooltips are refreshed and the
 * summary is shown. The tooltips come from EmailStatusText, matched on each row's number and web
 * address.
 */
#include "gui/main/GoogleMainFrm.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <QTableWidget>
#include <QPushButton>

#include "email/EmailLookup.h"
#include "email/EmailSites.h"
#include "email/EmailWriteBack.h"
#include "listings/ListingModule.h"
#include "listings/ListingTable.h"
#include "gui/export/ExportFrm.h"
#include "store/MemoryDataSet.h"
#include "util/Pub.h"

namespace {
// Object names by which findChild finds the lookup and its progress dialog again. findChild
// returns the first match, so each name must stay unique among the window's direct children.
const char *const kSupplementName = "EmailSupplement";
const char *const kSupplementProgressName = "EmailSupplementProgress";

// Label of the progress dialog. For example, done 3, total 10 and found 2 fill the three
// placeholders in that order.
QString SupplementText(int done, int total, int found)
{
    return TGoogleMainFrm::tr("正在补采邮件地址：已完成%1/%2个网站，找到%3个邮件地址").arg(done).arg(total).arg(found);
}
} // namespace

// Opens a new export dialog on each press. The dialog reads the table through callbacks that hold
// a QPointer to the window, so a call made after the window is gone returns null or an empty
// snapshot instead of touching a deleted object.
void TGoogleMainFrm::btnExportClick()
{
    QPointer<TGoogleMainFrm> self(this);
    QPointer<TExportFrm> dlg = new TExportFrm(this);
    ExportFrm = dlg;
    // Cleared as the dialog closes, so that GetMds never reaches a closed dialog.
    connect(dlg, &TExportFrm::Closed, this, [this, d = dlg.data()]() {
        // Only the dialog that is still the current one clears the member. If an older dialog
        // closes after a newer one has opened, the newer pointer stays in place.
        if (ExportFrm == d)
            ExportFrm = nullptr;
    });
    // Mds points straight at the table's records. GetShownRows returns only the rows the grid's
    // view shows, in the view's order.
    dlg->Mds = &FModule->ListingTable->Records();
    dlg->GetMds = [self]() -> TQavMemoryDataSet * { return self ? self->GetMds() : nullptr; };
    dlg->GetShownRows = [self]() { return self ? self->ShownRows() : TListingSnapshot(); };
    // The events processed here can close the dialog or the window, so both pointers are checked
    // before the dialog is touched again.
    QCoreApplication::processEvents();
    if (!self || !dlg)
        return;
    dlg->StringGrid1 = StringGrid1;
    // Each of these three rounds can again destroy the window or the dialog, hence the second
    // check before show.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    if (self && dlg)
        dlg->show();
}

// While a lookup is running, a press only brings its progress dialog forward. Otherwise the press
// starts a run over the sites not yet looked up or, when there are none, over the unreachable
// ones.
void TGoogleMainFrm::Button14Click()
{
    auto *sup = findChild<TEmailLookup *>(QLatin1String(kSupplementName), Qt::FindDirectChildrenOnly);
    auto *box = findChild<QProgressDialog *>(QLatin1String(kSupplementProgressName), Qt::FindDirectChildrenOnly);
    if (sup && sup->IsRunning()) {
        if (box) {
            box->show();
            box->raise();
        }
        return;
    }
    // Sites not looked up yet come first; once there are none, a press retries the
    // sites that could not be reached, and only those.
    const TEmailResults noResults;
    // Before the first run there is no lookup object, so the site lists are built against an empty
    // result set.
    const TEmailResults &results = sup ? sup->Results() : noResults;
    QList<TEmailSite> sites = EmailSitesOf(&FModule->ListingTable->Records(), results, false);
    const bool retry = sites.isEmpty();
    if (retry)
        sites = EmailSitesOf(&FModule->ListingTable->Records(), results, true);
    if (sites.isEmpty()) {
        Pub().MsgBox(tr("没有需要补采的数据：每条数据都已有邮件地址、没有网址或已查过网站。"));
        return;
    }
    // The lookup and its connections are made only once. Later runs reuse them, so no connection
    // is doubled and Results keeps the answers of earlier runs.
    if (!sup) {
        sup = new TEmailLookup(this);
        sup->setObjectName(QLatin1String(kSupplementName));
        sup->SetOptions(FOptions.Email);

        // Found addresses go into the table in batches (the store and the view follow the
        // table); the page shown follows each batch.
        auto *writeBack = new TEmailWriteBack(FModule->ListingTable, FModule->ListingLock, sup);
        connect(sup, &TEmailLookup::SiteDone, writeBack, &TEmailWriteBack::Add);
        connect(writeBack, &TEmailWriteBack::Stored, this, [this]() {
            // CurrentPage 0 means no page is shown, so there is nothing to redraw. Passing true
            // makes ShowPage take the listing lock itself.
            if (FModule->CurrentPage > 0)
                ShowPage(FModule->CurrentPage, true);
        });
        connect(sup, &TEmailLookup::Progress, this, [this](int done, int total, int found) {
            // The dialog is looked up by name because on the first press this lambda is made
            // before the dialog exists.
            if (auto *b
                = findChild<QProgressDialog *>(QLatin1String(kSupplementProgressName), Qt::FindDirectChildrenOnly)) {
                // With a total of 0 the maximum would be 0, which turns the bar into a busy
                // indicator; a maximum of at least 1 avoids that.
                b->setMaximum(std::max(total, 1));
                b->setValue(done);
                b->setLabelText(SupplementText(done, total, found));
            }
        });
        connect(sup, &TEmailLookup::Finished, this, [this, sup, writeBack](bool stopped) {
            if (auto *b
                = findChild<QProgressDialog *>(QLatin1String(kSupplementProgressName), Qt::FindDirectChildrenOnly))
                b->hide();
            // The last answers go in before the summary; sites without an address show theirs too.
            writeBack->Flush();
            ShowEmailStatus();
            QString summary
                = tr("%1：已完成%2/"
                     "%3个网站：找到邮件地址的%4个，网站上没有邮件地址的%5个，无法访问的%6个；共找到%7个邮件地址。")
                      .arg(stopped ? tr("已停止补采") : tr("补采完成"))
                      .arg(sup->SitesDone())
                      .arg(sup->SitesTotal())
                      .arg(sup->SitesFound())
                      .arg(sup->SitesWithoutAddress())
                      .arg(sup->SitesUnreachable())
                      .arg(sup->AddressesFound());
            // The retry hint appears only when no new sites remain but some unreachable ones do.
            // That is exactly the case in which the next press retries.
            const bool allLookedUp = EmailSitesOf(&FModule->ListingTable->Records(), sup->Results(), false).isEmpty();
            if (allLookedUp && !EmailSitesOf(&FModule->ListingTable->Records(), sup->Results(), true).isEmpty())
                summary += u'\n' + tr("再按“补采邮件地址”只重试无法访问的网站。");
            Pub().MsgBox(summary);
        });
    }
    // The progress dialog is also made only once. Its Stop button is wired to the lookup's Stop.
    if (!box) {
        box = new QProgressDialog(this);
        box->setObjectName(QLatin1String(kSupplementProgressName));
        box->setCancelButtonText(tr("停止"));
        box->setWindowModality(Qt::NonModal);
        // With AutoClose and AutoReset off, the dialog keeps showing done/total when the value
        // reaches the maximum, instead of hiding or resetting.
        box->setAutoClose(false);
        box->setAutoReset(false);
        box->setMinimumDuration(0);
        box->setMinimumWidth(420);
        connect(box, &QProgressDialog::canceled, sup, &TEmailLookup::Stop);
    }
    // The title and range are set on every run, since the number of sites and the kind of run
    // change.
    box->setWindowTitle(retry ? tr("重试无法访问的网站") : tr("补采邮件地址"));
    box->setRange(0, int(sites.size()));
    box->setValue(0);
    box->setLabelText(SupplementText(0, int(sites.size()), 0));
    box->show();
    // The lookup starts only after the dialog is shown, so its first Progress signal finds the
    // dialog.
    sup->Start(sites);
}

// Found and NoAddress return at once; only Unreachable falls through to name its reason. For
// example, reason HttpStatus with a status of 404 puts 404 into the error text. Network and None
// share the general network-error text.
QString TGoogleMainFrm::EmailStatusText(const TEmailSiteResult &Result)
{
    switch (Result.Outcome) {
    case TEmailOutcome::Found: return tr("找到邮件地址");
    case TEmailOutcome::NoAddress: return tr("网站上没有邮件地址");
    case TEmailOutcome::Unreachable: break;
    }
    QString reason;
    switch (Result.Reason) {
    case TUnreachableReason::NameNotFound: reason = tr("域名不存在"); break;
    case TUnreachableReason::Refused: reason = tr("拒绝连接"); break;
    case TUnreachableReason::Timeout: reason = tr("超时"); break;
    case TUnreachableReason::Certificate: reason = tr("证书无效"); break;
    case TUnreachableReason::TooLarge: reason = tr("网页太大"); break;
    case TUnreachableReason::NotHtml: reason = tr("不是网页"); break;
    case TUnreachableReason::HttpStatus: reason = tr("网站返回错误%1").arg(Result.HttpStatus); break;
    case TUnreachableReason::PrivateAddress: reason = tr("指向内部网络地址"); break;
    case TUnreachableReason::BadAddress: reason = tr("网址无效"); break;
    case TUnreachableReason::TooManyRedirects: reason = tr("跳转太多"); break;
    case TUnreachableReason::Network:
    case TUnreachableReason::None: reason = tr("网络错误"); break;
    }
    return tr("网站无法访问：%1").arg(reason);
}

// Sets each e-mail cell's tooltip from the lookup results, matched on the row's number (column 0)
// and web address (column 4). A row with no match, and every row before any lookup exists, gets an
// empty tooltip, which clears an old one. Lines without an e-mail item are skipped.
void TGoogleMainFrm::ShowEmailStatus()
{
    const auto *sup = findChild<TEmailLookup *>(QLatin1String(kSupplementName), Qt::FindDirectChildrenOnly);
    for (int r = 0; r < StringGrid1->rowCount(); ++r) {
        QTableWidgetItem *email = StringGrid1->item(r, 5);
        if (!email)
            continue;
        const QTableWidgetItem *no = StringGrid1->item(r, 0);
        const QTableWidgetItem *url = StringGrid1->item(r, 4);
        QString tip;
        if (sup && no && url) {
            const auto it = sup->Results().constFind(EmailResultKey(no->text(), url->text()));
            if (it != sup->Results().cend())
                tip = EmailStatusText(*it);
        }
        email->setToolTip(tip);
    }
}
