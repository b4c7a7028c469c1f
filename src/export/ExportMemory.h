#pragma once
// What the export dialog remembers between exports: the folder and the form chosen
// last, in "export.ini" beside the settings file.
#include <QString>
#include <optional>

#include "export/Exporters.h"

struct TExportMemory
{
    QString Folder;
    std::optional<TExportFormat> Format;

    static QString FileName(const QString &SettingsFolder); // SettingsFolder + "export.ini"
    // A missing or unreadable file, or an unknown form, reads as nothing remembered.
    static TExportMemory Load(const QString &SettingsFolder);
    // False when the file could not be written.
    static bool Save(const QString &SettingsFolder, const TExportMemory &Memory);
};
