#include "listings/Settings.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <vector>

#include "schema/ListingSchema.h"
#include "util/NumberText.h"
#include "util/PubApp.h"
#include "util/SaveFile.h"
#include "util/StringList.h"

QString TSettingsFile::DefaultFolder() { return PubApp::Get_Parent_Path(false); }

QString TSettingsFile::FileName(const QString &Folder) { return Folder + QStringLiteral("ggsetting.ini"); }

QString TSettingsFile::BreakFileName(const QString &Folder) { return Folder + QStringLiteral("break.ini"); }

namespace {
// The value of the first line whose name (text before the first "=") equals Key
// ignoring letter case; null when no line has that name.
QString valueOf(const TStringList &lines, const QString &key)
{
    for (int i = 0; i < lines.Count(); ++i) {
        const QString &line = lines[i];
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        if (QStringView(line).left(eq).compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return QString();
}

// Field names from a "columns=" value: only the schema's, each once, in the schema's order,
// so a hand-edited line cannot name a column that is not there or break into another line.
QStringList fieldNames(const QString &list)
{
    std::vector<bool> named(size_t(ListingSchema::FieldCount), false);
    for (const QString &name : list.split(u','))
        if (const int f = ListingSchema::IndexOf(name.trimmed().toUpper()); f >= 0)
            named[size_t(f)] = true;
    QStringList names;
    for (int f = 0; f < ListingSchema::FieldCount; ++f)
        if (named[size_t(f)])
            names << ListingSchema::Name(f).toString();
    return names;
}
} // namespace

void TSettingsFile::ReadLines(const TStringList &Lines, TListingOptions &Options)
{
    const QString one = QStringLiteral("1");
    Options.NoPhone = valueOf(Lines, QStringLiteral("nophone")) == one;
    Options.NoWeb = valueOf(Lines, QStringLiteral("noweb")) == one;
    const QString rep = valueOf(Lines, QStringLiteral("rep"));
    // "2" is the place rule; any other value reads as before, so a file written with
    // the place rule still gives an earlier version one of its two rules.
    Options.ByPlace = rep == QStringLiteral("2");
    Options.ByNameAddress = rep.isEmpty() || rep == one || Options.ByPlace;
    Options.Language = valueOf(Lines, QStringLiteral("lang"));
    TSharedListSettings &shared = Options.Shared;
    shared.Host = valueOf(Lines, QStringLiteral("pghost"));
    bool ok = false;
    const int port = valueOf(Lines, QStringLiteral("pgport")).toInt(&ok);
    shared.Port = ok && port > 0 && port < 65536 ? port : 5432;
    shared.Database = valueOf(Lines, QStringLiteral("pgdatabase"));
    shared.User = valueOf(Lines, QStringLiteral("pguser"));
    shared.ListName = valueOf(Lines, QStringLiteral("pglist"));
    Options.MinRating = valueOf(Lines, QStringLiteral("minrating"));
    Options.MinReviews = valueOf(Lines, QStringLiteral("minreviews"));
    Options.SkipClosed = valueOf(Lines, QStringLiteral("skipclosed")) == one;
    Options.SkipSponsored = valueOf(Lines, QStringLiteral("skipsponsored")) == one;
    Options.ShownColumns = fieldNames(valueOf(Lines, QStringLiteral("columns")));
}

TStringList TSettingsFile::WriteLines(const TListingOptions &Options)
{
    const auto bit = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    TStringList lines;
    lines.Add(QStringLiteral("nophone=") + bit(Options.NoPhone));
    lines.Add(QStringLiteral("noweb=") + bit(Options.NoWeb));
    lines.Add(QStringLiteral("rep=") + (Options.ByPlace ? QStringLiteral("2") : bit(Options.ByNameAddress)));
    // Written only once the user has chosen, so a file without a choice keeps its three lines.
    if (!Options.Language.isEmpty())
        lines.Add(QStringLiteral("lang=") + Options.Language);
    // The server of a shared list, never its password.
    if (Options.Shared.IsSet()) {
        const TSharedListSettings &shared = Options.Shared;
        // A line break in a value would start a line of its own.
        const auto oneLine = [](QString v) { return v.replace(u'\r', u' ').replace(u'\n', u' '); };
        lines.Add(QStringLiteral("pghost=") + oneLine(shared.Host));
        lines.Add(QStringLiteral("pgport=") + QString::number(shared.Port));
        lines.Add(QStringLiteral("pgdatabase=") + oneLine(shared.Database));
        lines.Add(QStringLiteral("pguser=") + oneLine(shared.User));
        lines.Add(QStringLiteral("pglist=") + oneLine(shared.ListName));
    }
    // In their plain form, so no typed text can break into a line of its own.
    const QString minRating = NumberText::DecimalText(Options.MinRating);
    if (!minRating.isEmpty())
        lines.Add(QStringLiteral("minrating=") + minRating);
    const QString minReviews = NumberText::WholeCountText(Options.MinReviews);
    if (!minReviews.isEmpty())
        lines.Add(QStringLiteral("minreviews=") + minReviews);
    // Like the minimums, only when chosen: a file of the defaults keeps its lines.
    if (Options.SkipClosed)
        lines.Add(QStringLiteral("skipclosed=1"));
    if (Options.SkipSponsored)
        lines.Add(QStringLiteral("skipsponsored=1"));
    const QStringList columns = fieldNames(Options.ShownColumns.join(u','));
    if (!columns.isEmpty())
        lines.Add(QStringLiteral("columns=") + columns.join(u','));
    return lines;
}

bool TSettingsFile::Load(const QString &Folder, TListingOptions &Options)
{
    TStringList lines;
    QFile file(FileName(Folder));
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QByteArray bytes = file.readAll();
        // A byte-order mark picks the encoding; without one the system's 8-bit code page (UTF-8).
        const auto bom = QStringConverter::encodingForData(bytes);
        QStringDecoder decoder(bom.value_or(QStringConverter::Utf8));
        lines.SetText(QString(decoder.decode(bytes)));
    }
    ReadLines(lines, Options);
    return true;
}

namespace {
// True when the file already holds exactly these bytes; a poll saves the same
// settings every few seconds, and rewriting them costs a flush to disk each time.
bool fileHolds(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // One byte more than expected tells a longer file apart.
    return file.read(bytes.size() + 1) == bytes;
}
} // namespace

bool TSettingsFile::Save(const QString &Folder, const TListingOptions &Options)
{
    if (fileHolds(FileName(Folder), WriteLines(Options).Text().toUtf8()))
        return true;
    if (!QDir().mkpath(Folder))
        return false;
    QSaveFile file(FileName(Folder));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = WriteLines(Options).Text().toUtf8();
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return SaveFile::Commit(file);
}
