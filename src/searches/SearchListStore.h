#pragma once
// Keeps the search list, its position and the run's settings in "searches.sqlite"
// in the data folder, beside the listing store and apart from it, so a restart of
// the program resumes the list where it stopped. Used on one thread, the one that
// made it (TSearchListWriter's, in the program).
#include <QString>

#include "searches/SearchRunner.h"
#include "store/SqlConnection.h"

class TSearchListStore
{
public:
    static QString FileName(const QString &DataFolder); // DataFolder + "searches.sqlite"

    explicit TSearchListStore(QString FileName);
    ~TSearchListStore();
    TSearchListStore(const TSearchListStore &) = delete;
    TSearchListStore &operator=(const TSearchListStore &) = delete;

    // False when the file cannot be opened or read; a run then starts empty.
    bool Load(TSearchRun &Run, TRunSettings &Settings);
    // A change in one transaction: a whole list replaces the rows, otherwise only the
    // rows of the searches that changed are updated. False when it could not be written.
    bool Save(const TSearchRunChange &Change);
    bool SaveSettings(const TRunSettings &Settings);

private:
    bool Open();
    bool SetValue(const QString &Key, const QString &Value);

    QString FFileName;
    TSqlConnection FConnection;
    bool FOpen = false;
};
