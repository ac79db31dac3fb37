/*
 * Sets up the catalogue directory from data built into the program. When the source table is
 * missing, deliverCatalogue() reads the delivered sources, builds the table in a staging folder,
 * moves it into place and then copies the sample index files. The category and files tables are
 * handled on each successful pass, whether or not the source table was there. The first failure
 * ends the work and its message goes out through the done lambda.
 */
#include "DeliveredCatalogue.h"

#include "Catalogue.h"
#include "SourceTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// Q_INIT_RESOURCE declares a function of the global namespace, so this wrapper has to stay outside
// namespace tarnwick.
static void initDeliveredData()
{
    Q_INIT_RESOURCE(data);
}

namespace tarnwick {

namespace {
std::vector<SourceRecord> deliveredSources(QString *error)
{
    QFile file(QStringLiteral(":/delivered/sources.tsv"));
    std::vector<SourceRecord> records;
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("The delivered source list is missing from the program.");
        return records;
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (qsizetype i = 1; i < lines.size(); ++i) { // line 0 names the columns
        const QStringList f = lines[i].split(QLatin1Char('\t'));
        // Passes over short lines, such as the empty string that split() leaves after a final
        // newline.
        if (f.size() < 7)
            continue;
        SourceRecord r;
        r.sourceName = f[0];
        r.sourceDescription = f[1];
        r.selected = f[2];
        r.internetAddress = f[3];
        r.importName = f[4];
        r.importRoutine = f[5];
        // trimmed() drops a carriage return left at the line's end; text that is no number gives
        // 0.
        r.importInterleave = f[6].trimmed().toInt();
        records.push_back(r);
    }
    return records;
}

// True means there is nothing left to do: the file was copied, was there already, or has no sample
// in the program. False is kept for a copy that failed.
bool placeSample(const Aliases &aliases, const QString &fileName, QString *error)
{
    const QString resource = QStringLiteral(":/delivered/") + fileName;
    if (fileName.isEmpty() || !QFileInfo::exists(resource))
        return true;
    const QString target = aliases.filePath(QStringLiteral(":cica:"), fileName);
    if (QFileInfo::exists(target))
        return true;
    if (!QFile::copy(resource, target)) {
        *error = QStringLiteral("%1: the sample index file cannot be written.").arg(target);
        return false;
    }
    // A file copied out of Qt's resources is read-only; this lets the user replace or edit it.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                      | QFile::ReadOther);
    return true;
}

// The sample index file under the source's Import Name, and later listings
// of the same archive beside it ("cicaindx-jan96.txt" for "cicaindx.txt"),
// for a second import that finds new files.
bool placeSampleIndex(const Aliases &aliases, const QString &importName, QString *error)
{
    if (!placeSample(aliases, importName, error))
        return false;
    const QString stem = QFileInfo(importName).completeBaseName();
    // With an empty Import Name the pattern would be "-*", which belongs to no source.
    if (stem.isEmpty())
        return true;
    const QStringList later =
        QDir(QStringLiteral(":/delivered")).entryList({stem + QStringLiteral("-*")}, QDir::Files, QDir::Name);
    for (const QString &fileName : later) {
        if (!placeSample(aliases, fileName, error))
            return false;
    }
    return true;
}
} // namespace

bool deliverCatalogue(const Aliases &aliases, QString *error)
{
    initDeliveredData();
    QString problem;
    // Callers may pass no error pointer, so the steps write to problem and each exit passes
    // through here to copy it out.
    auto done = [&](bool ok) {
        if (error)
            *error = problem;
        return ok;
    };
    if (aliases.cica().isEmpty() || !QDir().mkpath(aliases.cica())) {
        problem = QStringLiteral("%1: the catalogue directory cannot be created.").arg(aliases.cica());
        return done(false);
    }

    Catalogue catalogue(aliases);
    const QString sourcePath = catalogue.path(Table::Source);
    // The presence of the source table marks a catalogue that was set up before; its sample files
    // are then left alone, even when the user deleted them.
    if (!QFileInfo::exists(sourcePath)) {
        const std::vector<SourceRecord> sources = deliveredSources(&problem);
        if (sources.empty())
            return done(false);
        // Built in a staging folder and moved in whole, so a failure never
        // leaves a half-filled SOURCE.DB behind.
        QDir staging(QDir(aliases.cica()).filePath(QStringLiteral(".tarnwick-new")));
        // Clears what an interrupted earlier run left, which would otherwise get in the way of the
        // new table.
        staging.removeRecursively();
        bool ok = QDir().mkpath(staging.path());
        QString why;
        if (ok) {
            // The inner block ends the life of build and table before the file they worked on is
            // renamed.
            Catalogue build(Aliases(staging.path(), aliases.priv()));
            SourceTable table(build);
            ok = build.create(Table::Source) && build.open(Table::Source) && build.begin();
            // Once ok is false the && skips the remaining appends and the commit, so one bad
            // record gives up the whole table.
            for (const SourceRecord &r : sources)
                ok = ok && table.append(r);
            ok = ok && build.commit();
            // Taken here because build, which holds the message, is gone after the block.
            why = build.lastError();
        }
        // Staging lies inside the target directory, so this is normally a plain rename on one file
        // system. QFile::rename() refuses to replace a file that has appeared at sourcePath
        // meanwhile.
        ok = ok && QFile::rename(staging.filePath(tableFileName(Table::Source)), sourcePath);
        staging.removeRecursively();
        if (!ok) {
            problem = QStringLiteral("%1: the delivered source table cannot be created. %2")
                          .arg(sourcePath, why);
            return done(false);
        }
        for (const SourceRecord &r : sources) {
            if (!placeSampleIndex(aliases, r.importName, &problem))
                return done(false);
        }
    }
    for (Table t : {Table::Category, Table::Files}) {
        if (!catalogue.create(t)) {
            problem = catalogue.lastError();
            return done(false);
        }
    }
    return done(true);
}

} // namespace tarnwick
