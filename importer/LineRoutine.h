#pragma once

#include "HashSlots.h"

#include "catalogue/Records.h"

#include <QDateTime>
#include <QSet>

#include <vector>
#include <QString>
#include <QStringView>

namespace tarnwick {

class CatalogueWriter;

// What a line routine knows of the listing besides its lines.
struct ListingContext {
    QString sourceName;
    // The host name that the heading routines look for as a separator.
    QString archiveHost;
    // The directory on the archive's host that the listing's paths are
    // relative to ("/pub/Forth"); empty for the host's root.
    QString root;
    // When the listing was made: the index file's modification time. The
    // year of an ls-lR "HH:MM" date is read against it.
    QDateTime listingTime;
    // The folder the index file lies in, where per-directory description
    // files may be at hand; empty when the lines come from elsewhere.
    QString listingFolder;
};

// One format's way of turning lines into categories and files. The import
// hands it every line of the index file, then endInput() once the last one
// was handled.
class LineRoutine {
public:
    virtual ~LineRoutine() = default;

    // False when a table operation failed (the writer's lastError() says
    // why) or the line was refused (refusal()).
    virtual bool handleLine(QStringView line) = 0;
    // Rows the routine keeps back until the end (a file described by lines
    // far apart) are written now. Called once; false as for handleLine().
    virtual bool endInput() { return true; }
    virtual bool keepsRows() const { return false; }
    QString refusal() const { return refused_; }
    void clearRefusal() { refused_.clear(); }

    // The format's name as a source gives it, for messages; empty for the
    // routines "1" to "6", which know no odd lines.
    virtual QString formatName() const { return {}; }
    // Lines of the format's shape so far, and lines of no known shape that
    // were skipped.
    qint64 shapedLines() const { return shaped_; }
    qint64 oddLines() const { return odd_; }

    QString categoryShown() const { return categoryShown_; }
    QString fileNameRead() const { return fileNameRead_; }

protected:
    QString refused_;
    QString categoryShown_;
    QString fileNameRead_;
    qint64 shaped_ = 0;
    qint64 odd_ = 0;
};

// The common work of the routines of today's listings: categories made once
// per import when their first file comes, files added with their host path.
class ListingRoutine : public LineRoutine {
public:
    ListingRoutine(CatalogueWriter &writer, const ListingContext &context)
        : writer_(writer), context_(context)
    {
    }

protected:
    // `dir` is the directory as the listing names it, relative to the root
    // (or absolute); the host path joins the two.
    QString hostPath(QStringView dir) const;
    // Puts the category the first time a file of it comes in this import.
    bool useCategory(const QString &name, const QString &path, const QString &modified = {});
    // The file's name goes into a string kept from file to file, so the
    // line's view costs no allocation, and is the file read last; a QString
    // is shared as it is, the routine saying what was read (noteFileName()).
    bool addFile(const QString &path, const QDate &date, QStringView name, const QString &description);
    bool addFile(const QString &path, const QDate &date, const QString &name, const QString &description);
    void noteFileName(QStringView name);

    // For listings whose lines come in no order of the files' keys (sorted
    // by name or package across directories): the files are gathered in runs
    // of sortedRun, and each run is written in the order of the directories'
    // paths, a few files with each line of the next run, so that a commit
    // changes pages of one part of the table, not pages all over it.
    // drainSorted() writes the rest.
    static constexpr size_t sortedRun = 65536;
    // Past this many directories, those known are forgotten once a run is
    // sorted (and made again when named again), so that memory stays bounded.
    static constexpr size_t sortedDirectories = sortedRun / 4;
    // The directory that the listing names `text` (with `pathPrefix` before
    // it on the host), its category put with its first file; -1 when the
    // category could not be put. Its host path is made once.
    qint32 sortedDirectory(QStringView text, QStringView pathPrefix = {});
    bool addFileSorted(qint32 directory, const QDate &date, QStringView name, QString description);
    bool drainSorted();
    bool sortedWaiting() const { return !gathering_.empty() || next_ < writing_.size(); }

    CatalogueWriter &writer_;
    const ListingContext &context_;

public:
    struct Pending {
        QString path;
        qint32 directory; // the number sortedDirectory() gave
        QDate date;
        QString name;
        QString description;
    };

private:
    struct Directory {
        QString category;
        QString path;
    };
    bool writeSome(size_t count);
    void sortRun();

    QSet<QString> categoriesPut_;
    FileRecord file_; // reused file after file
    std::vector<Pending> gathering_;
    std::vector<Pending> writing_; // sorted, written from next_ on
    size_t next_ = 0;
    // The directories of the runs, by their text; see sortedDirectories.
    HashSlots<qint32> directoryIds_; // by the hash of the text
    std::vector<Directory> directories_;
};

} // namespace tarnwick
