/*
 * Copies a chosen listing over a source's index file in :cica:. place finds the target through
 * indexFile, checks the chosen file, asks before replacing, and lets copy do the writing; only
 * after a good copy are the source's stored validators cleared. Each refusal or failed copy shows
 * its own box, so a caller has only to stop on false.
 */
#include "ListingFileImport.h"

#include "catalogue/CatalogueStore.h"
#include "catalogue/RegularFile.h"
#include "shared/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace tarnwick {

namespace {
const QString copyFailedTitle = QStringLiteral("Import from File");
// 1 << 20 is 1048576 bytes, the most that is held in memory at a time.
constexpr qint64 chunk = 1 << 20;
} // namespace

QString ListingFileImport::indexFile(const QString &sourceName) const
{
    const QString name = getSourceFileName(aliases_, QStringLiteral(":cica:"), QStringLiteral("source"), sourceName);
    // An empty result means that the source names no file; callers test for it before using the
    // path.
    return name.isEmpty() ? QString() : aliases_.filePath(QStringLiteral(":cica:"), name);
}

bool ListingFileImport::place(const QString &chosen, const QString &sourceName, const QString &description)
{
    const QString target = indexFile(sourceName);
    if (target.isEmpty()) {
        rt_.dialogs.stop(copyFailedTitle,
                         QStringLiteral("The source %1 names no index file: give it an Import Name in the Sources "
                                        "window first.")
                             .arg(description));
        return false;
    }
    const QFileInfo from(chosen);
    if (const QString odd = notRegularFile(chosen); !odd.isEmpty() || !from.isFile()) {
        rt_.dialogs.stop(copyFailedTitle, odd.isEmpty() ? QStringLiteral("%1: there is no such file.").arg(chosen) : odd);
        return false;
    }
    const QFileInfo to(target);
    // Canonical paths see through links, so a link to the index file counts as that file. It is
    // then neither asked about nor copied onto itself, and the validators stay.
    if (to.exists() && from.canonicalFilePath() == to.canonicalFilePath())
        return true; // it is the source's index file already
    if (to.exists()
        && !rt_.dialogs.question(QStringLiteral("Replace Index File?"),
                                 QStringLiteral("%1 holds the index of %2 already.  Replace it with %3?")
                                     .arg(target, description, chosen)))
        return false;
    if (!copy(chosen, target))
        return false;
    const std::unique_ptr<CatalogueStore> store = openCatalogue(aliases_);
    const Lookup<SourceExtras> extras = store->sourceExtras(sourceName);
    // Left as it is when it cannot be changed: at worst a fetch finds the server's listing unchanged.
    if (extras && extras->validators != FetchValidators{})
        store->setFetchValidators(sourceName, {});
    return true;
}

bool ListingFileImport::copy(const QString &from, const QString &to)
{
    const auto failed = [&](const QString &why) {
        rt_.dialogs.stop(copyFailedTitle, QStringLiteral("%1 cannot be copied to %2: %3").arg(from, to, why));
        return false;
    };
    if (const QString odd = notRegularFile(to); !odd.isEmpty())
        return failed(odd);
    QFile in(from);
    if (const Outcome opened = openRegularFile(in, QIODevice::ReadOnly); !opened)
        return failed(opened.error.isEmpty() ? in.errorString() : opened.error);
    const QDateTime modified = QFileInfo(from).lastModified();
    QDir().mkpath(QFileInfo(to).absolutePath()); // "aminet/INDEX" has a folder of its own
    // QSaveFile writes to a temporary file and replaces the target only in commit. Each early
    // return below drops the temporary file and leaves the old index as it was.
    QSaveFile out(to);
    if (!out.open(QIODevice::WriteOnly))
        return failed(out.errorString());
    QByteArray buffer;
    while (!in.atEnd()) {
        buffer = in.read(chunk);
        if (buffer.isEmpty() && in.error() != QFileDevice::NoError)
            return failed(in.errorString());
        if (out.write(buffer) != buffer.size())
            return failed(out.errorString());
    }
    // Asked once more after the loop, so that a read error which also ended it cannot let a short
    // copy be committed.
    if (in.error() != QFileDevice::NoError)
        return failed(in.errorString());
    if (!out.commit())
        return failed(out.errorString());
    QFile placed(to);
    // The time is set after commit, on the file now in place. ReadWrite opens it without emptying
    // it, and a time that cannot be set does not fail the copy.
    if (placed.open(QIODevice::ReadWrite))
        placed.setFileTime(modified, QFileDevice::FileModificationTime);
    return true;
}

} // namespace tarnwick
