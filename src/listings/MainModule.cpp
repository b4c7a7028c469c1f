#include "listings/MainModule.h"

#include "listings/ListingIntake.h"
#include "listings/Settings.h"
#include "store/MemoryDataSet.h"

const QString TMainModule::ListingFields =
    QStringLiteral("NO,NAME,PHONE,ADDRESS,URL,EMAIL,CLASS,KEYWORD,TIME,SOURCE");

TMainModule::TMainModule()
    : ListingTable(new TQavMemoryDataSet), Locale(QLocale::system()),
      SettingsFolder(TSettingsFile::DefaultFolder())
{
    ListingTable->SetFieldList(ListingFields);
    FIntake = std::make_unique<TListingIntake>(*this);
}

TMainModule::~TMainModule()
{
    FIntake.reset();
    delete ListingTable;
}
