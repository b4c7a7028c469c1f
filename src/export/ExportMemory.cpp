/*
 * Reads and writes the export dialog's last folder and format in an INI file through QSettings,
 * storing each format under a fixed name so the file does not depend on the enum's numbering.
 */
#include "export/ExportMemory.h"

#include <QDir>
#include <QSettings>

namespace {
// Names in the file; the enum's values are nothing to keep on disk.
constexpr std::pair<TExportFormat, const char *> kNames[] = {
    {TExportFormat::Excel, "xlsx"},      {TExportFormat::PhoneTxt, "phones"}, {TExportFormat::VCard, "vcard"},
    {TExportFormat::EmailTxt, "emails"}, {TExportFormat::UrlTxt, "urls"},     {TExportFormat::Csv, "csv"},
};
} // namespace

QString TExportMemory::FileName(const QString &SettingsFolder) { return SettingsFolder + QStringLiteral("export.ini"); }

TExportMemory TExportMemory::Load(const QString &SettingsFolder)
{
    TExportMemory m;
    const QSettings file(FileName(SettingsFolder), QSettings::IniFormat);
    m.Folder = file.value(QStringLiteral("export/folder")).toString();
    const QString format = file.value(QStringLiteral("export/format")).toString();
    // Format stays empty unless the stored text matches one of the six names exactly.
    for (const auto &[f, name] : kNames)
        if (format == QLatin1String(name))
            m.Format = f;
    return m;
}

bool TExportMemory::Save(const QString &SettingsFolder, const TExportMemory &Memory)
{
    // The settings folder is created first so the file has a place to be written.
    if (!QDir().mkpath(SettingsFolder))
        return false;
    QSettings file(FileName(SettingsFolder), QSettings::IniFormat);
    file.setValue(QStringLiteral("export/folder"), Memory.Folder);
    // When no format is set, the format key is not written, and a value saved earlier stays in the
    // file.
    for (const auto &[f, name] : kNames)
        if (Memory.Format == f)
            file.setValue(QStringLiteral("export/format"), QLatin1String(name));
    // Syncing writes the file now, so status() tells whether the write worked.
    file.sync();
    return file.status() == QSettings::NoError;
}
