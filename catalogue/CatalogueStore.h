#pragma once

#include "catalogue/Aliases.h"
#include "catalogue/Lookup.h"
#include "catalogue/Records.h"
#include "catalogue/Schema.h"

#include <QDate>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace tarnwick {

// What an import's lookup of one file did.
enum class FileMark { Added, Marked, Unchanged, Failed };

class CatalogueWriter;
class FileList;
class ReportAnswer;

// The catalogue as the forms, the libraries and the import see it, whichever
// store holds SOURCE, CTGRY and FILES: the table files in :cica: (TableFilesCatalogue)
// or a PostgreSQL server (PgCatalogue). openCatalogue() gives the one the
// configuration names. Failures follow the catalogue's error convention: the
// result says so (false, nullopt, Lookup::failed()) and lastError() says what
// went wrong, naming the table's file or the server, never a password.
class CatalogueStore {
public:
    virtual ~CatalogueStore() = default;

    virtual const Aliases &aliases() const = 0;
    // How messages name the table: its file, or the table on the server.
    virtual QString tableLocation(Table table) const = 0;
    // Why this user may not change the table; "" when nothing is known
    // against it (a table that cannot be opened says why when it is opened).
    virtual QString writeProblem(Table table) = 0;
    // Whether a table of that name is there to be opened (on a server they
    // are made with the first connection).
    virtual bool tableExists(Table table) const = 0;

    virtual bool open(Table table) = 0;
    virtual void close(Table table) = 0;
    virtual bool isOpen(Table table) const = 0;
    virtual bool isWritable(Table table) const = 0;
    // Inside a Transaction (see Transaction.h, the one way to make one).
    virtual bool inTransaction() const = 0;

    virtual QString lastError() const = 0;
    // False with lastError() set to `text` (the store's own error text when
    // none is given).
    virtual bool fail(const QString &text = {}) = 0;

    // SOURCE, in its own order.
    virtual std::optional<std::vector<SourceRecord>> sources() = 0;
    // The first record, in table order, with that name or description.
    virtual Lookup<SourceRecord> sourceByName(const QString &sourceName) = 0;
    virtual Lookup<SourceRecord> sourceByDescription(const QString &description) = 0;
    virtual bool setSelected(qint64 id, const QString &selected) = 0;
    virtual bool stampImport(qint64 id, const QString &elapsedTime, const QDate &date) = 0;

    // The Sources window's changes to SOURCE, which must be open. addSource()
    // puts the record last in the table's order and sets its id;
    // updateSource() writes the fields a user sets (name, description,
    // InterNet address, import name, routine, interleave) of the record with
    // the record's id, and moves its SOURCEX record along when the name
    // changes; removeSource() deletes the record and its SOURCEX record. The
    // CTGRY and FILES rows of a source are the caller's (cleanSource()).
    virtual bool addSource(SourceRecord &record) = 0;
    virtual bool updateSource(const SourceRecord &record) = 0;
    virtual bool removeSource(qint64 id) = 0;

    // SOURCEX, opened by these operations themselves: a catalogue made
    // before it has none, and the table files' one is made by the first
    // write. sourceExtras() finds none then. setListingAddress() keeps the
    // validators, setFetchValidators() the address.
    virtual Lookup<SourceExtras> sourceExtras(const QString &sourceName) = 0;
    virtual bool setListingAddress(const QString &sourceName, const QString &address) = 0;
    virtual bool setFetchValidators(const QString &sourceName, const FetchValidators &validators) = 0;

    // CTGRY, in key order.
    virtual std::optional<std::vector<CategoryRecord>> categoriesOf(const QString &sourceName) = 0;
    virtual Lookup<CategoryRecord> category(const QString &sourceName, const QString &categoryName) = 0;

    // A category the source has already is replaced.
    virtual bool putCategory(const CategoryRecord &record) = 0;

    // FILES, in key order. markOrAdd() is the import's lookup, one file at a
    // time (the import itself goes through newWriter()).
    virtual FileMark markOrAdd(const FileRecord &record) = 0;
    virtual std::optional<std::vector<FileRecord>> filesOf(const QString &sourceName,
                                                           const QString &pathName) = 0;
    virtual std::optional<qint64> fileCount() = 0;

    // The rows of one source, or all of them, in one table.
    virtual bool deleteSource(Table table, const QString &sourceName) = 0;
    virtual bool deleteAll(Table table) = 0;
    // The menu's Clean: the rows of one source, or of every source, in FILES
    // and CTGRY (those of the two that are open) in one transaction, so that
    // both lose them or neither does. On a server that is one transaction,
    // which waits once for the imports it must not meet. On the table files,
    // where each file commits on its own, FILES commits first: only a crash
    // between the two commits can leave categories without their files
    // (which the next import fills again), never files without their category.
    // Either tells CatalogueChanges before and after (see CatalogueChanges.h).
    bool cleanSource(const QString &sourceName);
    bool cleanAll();
    // The rows the last Clean of this store removed; none when it failed.
    struct CleanCounts {
        qint64 files = 0;
        qint64 categories = 0;
    };
    CleanCounts cleaned() const { return cleaned_; }

    // Keeps other programs from importing the source, and from cleaning it,
    // until the store is closed: on a server a lock per source that other
    // machines see (the import's lock file in :cica: covers one machine).
    enum class SourceLock { Held, HeldElsewhere, Failed };
    virtual SourceLock lockSourceForImport(const QString &sourceName)
    {
        (void)sourceName;
        return SourceLock::Held;
    }

    // The browser's queries on one category's files.
    virtual std::unique_ptr<FileList> newFileList() = 0;
    // What an import writes through.
    virtual std::unique_ptr<CatalogueWriter> newWriter() = 0;

    // The report's answer table, a local file in :priv: whichever store
    // this is, built from this store's tables.
    virtual std::unique_ptr<ReportAnswer> newAnswer() = 0;

protected:
    CleanCounts cleaned_;

private:
    // The deletes of cleanSource() and cleanAll().
    virtual bool removeSource(const QString &sourceName) = 0;
    virtual bool removeAll() = 0;

    friend class Transaction;
    virtual bool begin() = 0;
    virtual bool commit() = 0;
    virtual void rollback() = 0;
};

// The catalogue the aliases name: a server when aliases.catalogueServer() is
// set, else the table files in :cica:.
std::unique_ptr<CatalogueStore> openCatalogue(const Aliases &aliases);

} // namespace tarnwick
