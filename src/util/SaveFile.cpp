#include "util/SaveFile.h"

#include <QSaveFile>

bool SaveFile::Commit(QSaveFile &File)
{
    if (!File.flush() || File.error() != QFileDevice::NoError) {
        // cancelWriting keeps the error text; the destructor removes the file written aside
        File.cancelWriting();
        return false;
    }
    return File.commit();
}
