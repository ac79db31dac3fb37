#pragma once

#include "catalogue/FindCatchUp.h"
#include "catalogue/server/PgCatalogue.h"

namespace tarnwick {

namespace pg {
// Find in Catalogue's index on a server: a table of each file's key, its new
// mark as of the last pass, and the words of its name and description (the 'simple' configuration over the
// text with accents removed, by unaccent where the server has it), with a
// GIN index of the words and, with pg_trgm, a trigram index of the names.
// "FILES" itself carries no index of Find's, so an import costs what it did;
// the indexer fills the table after it (PgFindCatchUp).
extern const char *const findTable;

// Makes the table and its indexes where missing, inside the caller's
// transaction. A role that may not (one without CREATE, or that may not
// make the extensions) still opens the catalogue: its searches then read
// "FILES" itself. False only when the server failed (db.lastError()).
bool prepareFindIndex(Connection &db);

// The indexes searches read, beside the table's key: the words, the dates
// and (with pg_trgm) the trigrams of the names. A pass that fills an empty
// table goes without them and builds them once every source is in, which
// takes a fraction of adding each row to them; searches meanwhile still
// give the same rows, slower. Inside the caller's transaction.
bool makeSearchIndexes(Connection &db);
bool dropSearchIndexes(Connection &db);
std::optional<bool> searchIndexesMissing(Connection &db);

enum class FindTableState { Missing, Ours, Older, Foreign };
// Whether the index table is there, with the columns this program gives it;
// nullopt when that could not be asked. A table of that name that is not
// the index is left as it is, and searches read "FILES".
std::optional<FindTableState> findTableState(Connection &db);
// Whether the server folds accents with unaccent.
std::optional<bool> hasUnaccent(Connection &db);
// The words of a row as a tsvector, in SQL over the columns named: those of
// its name and of its description's first wordsCharacters characters. A
// tsvector holds at most 1 MB, and each character of the text adds at most
// about four bytes to it in any script, so no row is too long to index (the
// name is bounded by the key's index).
constexpr int wordsCharacters = 100000;
QByteArray wordsOf(const QByteArray &fileName, const QByteArray &description, bool unaccent);
// The server keeps no word longer than this many bytes (it skips them), and
// refuses a query for one.
constexpr qsizetype longestWord = 2046;
} // namespace pg

// A pass over the server's index. Its lock is a session advisory lock,
// which the server lets go of when the connection ends in any way.
class PgFindCatchUp final : public FindCatchUp {
public:
    static constexpr int defaultRowsPerCommit = 50000;

    explicit PgFindCatchUp(const Aliases &aliases);

    bool tryLock() override;
    bool open(bool remake, bool *remade) override;
    QString where() const override;

    std::optional<std::map<QString, FindCounts>> tableCounts() override;
    std::optional<std::map<QString, FindCounts>> indexCounts() override;
    bool catchUp(const QString &sourceName, const std::function<bool()> &keepGoing) override;
    bool dropAll() override;
    void setRowsPerCommit(int rows) override { rowsPerCommit_ = rows > 0 ? rows : defaultRowsPerCommit; }

    QString lastError() const override { return error_; }
    bool lastFailureIsDamage() const override { return damaged_; }

    struct Stats {
        qint64 added = 0;
        qint64 removed = 0;
        qint64 marksChanged = 0;
        int commits = 0;
    };
    const Stats &lastStats() const { return stats_; }

private:
    bool fail();
    bool connect();
    std::optional<std::map<QString, FindCounts>> counts(const char *sql);
    bool indexesWhenComplete();

    PgCatalogue catalogue_;
    bool connected_ = false;
    bool unaccent_ = false;
    int rowsPerCommit_ = defaultRowsPerCommit;
    Stats stats_;
    QString error_;
    bool damaged_ = false;
};

} // namespace tarnwick
