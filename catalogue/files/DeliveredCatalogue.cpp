#include "catalogue/files/DeliveredCatalogue.h"

#include "catalogue/Delivery.h"

#include "catalogue/files/TableFilesCatalogue.h"
#include "catalogue/files/SideFiles.h"
#include "catalogue/files/SourceTable.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace tarnwick {

namespace {
Outcome placeSample(const Aliases &aliases, const QString &fileName)
{
    const QString resource = QStringLiteral(":/delivered/") + fileName;
    if (fileName.isEmpty() || !QFileInfo::exists(resource))
        return Outcome::success();
    const QString target = aliases.filePath(QStringLiteral(":cica:"), fileName);
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
        return Outcome::success();
    // Written under a name of its own and moved in whole, never over a file
    // that appeared meanwhile: a program stopped half-way leaves no cut index.
    const QString partial = unfinishedName(target);
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile::remove(partial);
    QFile from(resource);
    QFile to(partial);
    const bool written = from.open(QIODevice::ReadOnly) && to.open(QIODevice::WriteOnly)
        && to.write(from.readAll()) == from.size() && to.flush();
    to.close();
    if (written)
        QFile::setPermissions(partial, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                           | QFile::ReadOther);
    const bool placed = written && (QFile::rename(partial, target) || QFileInfo::exists(target));
    QFile::remove(partial); // still there when another program placed the file first
    if (!placed)
        return Outcome::failure(QStringLiteral("%1: the sample index file cannot be written.").arg(target));
    return Outcome::success();
}

// The sample index files of a source: the one under its Import Name, and
// later listings of the same archive beside it ("cicaindx-jan96.txt" for
// "cicaindx.txt"), for a second import that finds new files. A listing in a
// folder of its own ("taygeta/ls-lR") comes with the whole folder: the
// archive's per-directory description files lie beside it.
QStringList sampleFiles(const QString &importName)
{
    QStringList files{importName};
    if (const qsizetype slash = importName.indexOf(u'/'); slash > 0) {
        const QString folder = QStringLiteral(":/delivered/") + importName.left(slash);
        QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString name = importName.left(slash) + u'/' + QDir(folder).relativeFilePath(it.next());
            if (name != importName)
                files << name;
        }
        return files;
    }
    const QString stem = QFileInfo(importName).completeBaseName();
    if (!stem.isEmpty())
        files += QDir(QStringLiteral(":/delivered")).entryList({stem + QStringLiteral("-*")}, QDir::Files, QDir::Name);
    return files;
}

Outcome placeSampleIndex(const Aliases &aliases, const QString &importName)
{
    for (const QString &fileName : sampleFiles(importName))
        if (Outcome placed = placeSample(aliases, fileName); !placed)
            return placed;
    return Outcome::success();
}

// The staging folder of earlier versions, left by a start that was stopped:
// removed when it holds nothing but what they put there.
void removeOldStaging(const QString &cica)
{
    QDir staging(QDir(cica).filePath(QStringLiteral(".tarnwick-new")));
    if (!staging.exists())
        return;
    const QRegularExpression ours(QStringLiteral("^SOURCE\\.DB(?:-wal|-shm|-journal)?$"),
                                  QRegularExpression::CaseInsensitiveOption);
    const QFileInfoList entries =
        staging.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries)
        if (!entry.isFile() || entry.isSymLink() || !ours.match(entry.fileName()).hasMatch())
            return;
    for (const QFileInfo &entry : entries)
        QFile::remove(entry.filePath());
    QDir(cica).rmdir(staging.dirName());
}
} // namespace

Outcome deliverSampleIndexes(const Aliases &aliases)
{
    if (aliases.cica().isEmpty() || !QDir().mkpath(aliases.cica()))
        return Outcome::failure(QStringLiteral("%1: the catalogue directory cannot be created.").arg(aliases.cica()));
    const DeliveredSources sources = deliveredSources();
    QStringList samples;
    for (const SourceRecord &r : sources.records)
        if (!r.importName.isEmpty())
            samples << sampleFiles(r.importName);
    removeUnfinishedFiles(aliases.cica(), samples);
    if (sources.records.empty())
        return Outcome::failure(sources.error);
    for (const SourceRecord &r : sources.records)
        if (Outcome placed = placeSampleIndex(aliases, r.importName); !placed)
            return placed;
    return Outcome::success();
}

Outcome deliverTableFiles(const Aliases &aliases)
{
    if (aliases.cica().isEmpty() || !QDir().mkpath(aliases.cica()))
        return Outcome::failure(QStringLiteral("%1: the catalogue directory cannot be created.").arg(aliases.cica()));
    const DeliveredSources sources = deliveredSources();

    // What a start that was stopped left behind.
    QStringList built;
    for (Table t : {Table::Source, Table::Category, Table::Files})
        built << tableFileName(t);
    for (const SourceRecord &r : sources.records)
        if (!r.importName.isEmpty())
            built << sampleFiles(r.importName);
    removeUnfinishedFiles(aliases.cica(), built);
    removeOldStaging(aliases.cica());

    TableFilesCatalogue catalogue(aliases);
    QString problem;
    auto createTables = [&] {
        for (Table t : {Table::Category, Table::Files}) {
            if (!catalogue.create(t)) {
                problem = catalogue.lastError();
                return false;
            }
        }
        return true;
    };
    const QString sourcePath = catalogue.path(Table::Source);
    if (!QFileInfo::exists(sourcePath)) {
        if (sources.records.empty())
            return Outcome::failure(sources.error);
        // SOURCE.DB comes last: until it is there, the next start delivers
        // again whatever is missing.
        if (!createTables())
            return Outcome::failure(problem);
        for (const SourceRecord &r : sources.records)
            if (Outcome placed = placeSampleIndex(aliases, r.importName); !placed)
                return placed;
        const bool filled = catalogue.create(Table::Source, [&](TableFilesCatalogue &build) {
            SourceTable table(build);
            for (const SourceRecord &r : sources.records)
                if (!table.append(r))
                    return false;
            return true;
        });
        if (!filled)
            return Outcome::failure(QStringLiteral("%1: the delivered source table cannot be created. %2")
                                        .arg(sourcePath, catalogue.lastError()));
    }
    return createTables() ? Outcome::success() : Outcome::failure(problem);
}

} // namespace tarnwick
