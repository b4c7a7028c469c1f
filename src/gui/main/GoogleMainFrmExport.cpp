#include "gui/main/GoogleMainFrm.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <QTableWidget>
#include <QPushButton>

#include "email/EmailSupplement.h"
#include "email/EmailWriteBack.h"
#include "listings/ListingStore.h"
#include "listings/MainModule.h"
#include "gui/export/ExportFrm.h"
#include "store/MemoryDataSet.h"
#include "util/Pub.h"

namespace {
const char *const kSupplementName = "EmailSupplement";
const char *const kSupplementProgressName = "EmailSupplementProgress";

QString SupplementText(int done, int total, int found)
{
    return QStringLiteral("正在补采邮件地址：已完成%1/%2个网站，找到%3个邮件地址").arg(done).arg(total).arg(found);
}
} // namespace

void TGoogleMainFrm::btnExportClick()
{
    QPointer<TGoogleMainFrm> self(this);
    QPointer<TExportFrm> dlg = new TExportFrm(this);
    ExportFrm = dlg;
    // Cleared as the dialog closes, so that GetMds never reaches a closed dialog.
    connect(dlg, &TExportFrm::Closed, this, [this, d = dlg.data()]() {
        if (ExportFrm == d)
            ExportFrm = nullptr;
    });
    dlg->Mds = FModule->ListingTable;
    dlg->GetMds = [self]() -> TQavMemoryDataSet * { return self ? self->GetMds() : nullptr; };
    QCoreApplication::processEvents();
    if (!self || !dlg)
        return;
    dlg->StringGrid1 = StringGrid1;
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    if (self && dlg)
        dlg->show();
}

void TGoogleMainFrm::Button14Click()
{
    auto *sup = findChild<TEmailSupplement *>(QLatin1String(kSupplementName), Qt::FindDirectChildrenOnly);
    auto *box = findChild<QProgressDialog *>(QLatin1String(kSupplementProgressName), Qt::FindDirectChildrenOnly);
    if (sup && sup->IsRunning()) {
        if (box) {
            box->show();
            box->raise();
        }
        return;
    }
    const QList<TEmailSite> sites = EmailSitesOf(FModule->ListingTable);
    if (sites.isEmpty()) {
        Pub().MsgBox(QStringLiteral("没有需要补采的数据：每条数据都已有邮件地址或没有网址。"));
        return;
    }
    if (!sup) {
        sup = new TEmailSupplement(this);
        sup->setObjectName(QLatin1String(kSupplementName));
        sup->SetOptions(FOptions.Email);

        // Found addresses go into the table in batches; the page shown and the store follow each batch.
        auto *writeBack = new TEmailWriteBack(FModule->ListingTable, FModule->ListingLock, sup);
        writeBack->RowStored = [this](int row) {
            if (TListingStore *store = FModule->Store())
                store->EmailChanged(row);
        };
        connect(sup, &TEmailSupplement::SiteDone, writeBack, &TEmailWriteBack::Add);
        connect(writeBack, &TEmailWriteBack::Stored, this, [this]() {
            if (FModule->CurrentPage > 0)
                ShowPage(FModule->CurrentPage, true);
        });
        connect(sup, &TEmailSupplement::Progress, this, [this](int done, int total, int found) {
            if (auto *b = findChild<QProgressDialog *>(QLatin1String(kSupplementProgressName), Qt::FindDirectChildrenOnly)) {
                b->setMaximum(std::max(total, 1));
                b->setValue(done);
                b->setLabelText(SupplementText(done, total, found));
            }
        });
        connect(sup, &TEmailSupplement::Finished, this, [this, sup, writeBack](bool stopped) {
            if (auto *b = findChild<QProgressDialog *>(QLatin1String(kSupplementProgressName), Qt::FindDirectChildrenOnly))
                b->hide();
            // The last answers go in before the summary.
            writeBack->Flush();
            const QString summary = QStringLiteral("%1：已完成%2/%3个网站，找到%4个邮件地址。")
                                        .arg(stopped ? QStringLiteral("已停止补采") : QStringLiteral("补采完成"))
                                        .arg(sup->SitesDone())
                                        .arg(sup->SitesTotal())
                                        .arg(sup->AddressesFound());
            Pub().MsgBox(summary);
        });
    }
    if (!box) {
        box = new QProgressDialog(this);
        box->setObjectName(QLatin1String(kSupplementProgressName));
        box->setWindowTitle(QStringLiteral("补采邮件地址"));
        box->setCancelButtonText(QStringLiteral("停止"));
        box->setWindowModality(Qt::NonModal);
        box->setAutoClose(false);
        box->setAutoReset(false);
        box->setMinimumDuration(0);
        box->setMinimumWidth(420);
        connect(box, &QProgressDialog::canceled, sup, &TEmailSupplement::Stop);
    }
    box->setRange(0, int(sites.size()));
    box->setValue(0);
    box->setLabelText(SupplementText(0, int(sites.size()), 0));
    box->show();
    sup->Start(sites);
}
