/*
 * Compares a category's stored blocks with its rows in FILES, and counts new blocks from those
 * rows. matchRows() turns the first keys of neighbouring blocks into key ranges, and Counter
 * counts each range with statements it keeps prepared. A mismatch is false, while a failed query
 * is nullopt, so that an error is not taken for stale blocks. The functions in fileblocks read the
 * change counters and build blocks in the same key order.
 */
#include "catalogue/files/FileBlockCheck.h"

namespace tarnwick {

namespace {
QByteArray columnBytes(const Statement &row, int column)
{
    // The text call comes first: it settles the UTF-8 form whose length sqlite3_column_bytes then
    // gives. The bytes are copied, since SQLite's own last only until the next step.
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(row.handle(), column));
    return data ? QByteArray(data, sqlite3_column_bytes(row.handle(), column)) : QByteArray("");
}

void bindKept(Statement &statement, int index, const QByteArray &utf8)
{
    // SQLITE_STATIC makes no copy, so the bytes must outlive their use by the statement. A null
    // pointer would bind SQL NULL, which no = comparison matches.
    sqlite3_bind_text(statement.handle(), index, utf8.isNull() ? "" : utf8.constData(),
                      int(utf8.size()), SQLITE_STATIC);
}

struct Key {
    QByteArray date;
    QByteArray name;
};

// A stretch of the key as conditions bound from ?3 on. Each part is bounded
// by the key's columns one by one: a two-column comparison is tested again
// on every row and doubles the time of a count.
struct Part {
    const char *condition;
    std::vector<const QByteArray *> values;
};

// Splits the keys from low (included) to high (excluded) into parts that share no row, so their
// counts can be added. From ("1995-01", "b") to ("1995-03", "k") these are the names from "b" on
// in the first date, all dates between, and the names below "k" in the last. The parts point into
// low and high, which must outlive them.
std::vector<Part> partsOf(const std::optional<Key> &low, const std::optional<Key> &high)
{
    if (!low && !high)
        return {{"", {}}};
    if (!low)
        return {{" AND \"Date\" < ?3", {&high->date}},
                {" AND \"Date\" = ?3 AND \"File Name\" < ?4", {&high->date, &high->name}}};
    if (!high)
        return {{" AND \"Date\" = ?3 AND \"File Name\" >= ?4", {&low->date, &low->name}},
                {" AND \"Date\" > ?3", {&low->date}}};
    // With one date, the general split would count names twice, so both name bounds go into a
    // single part.
    if (low->date == high->date)
        return {{" AND \"Date\" = ?3 AND \"File Name\" >= ?4 AND \"File Name\" < ?5",
                 {&low->date, &low->name, &high->name}}};
    return {{" AND \"Date\" = ?3 AND \"File Name\" >= ?4", {&low->date, &low->name}},
            {" AND \"Date\" > ?3 AND \"Date\" < ?4", {&low->date, &high->date}},
            {" AND \"Date\" = ?3 AND \"File Name\" < ?4", {&high->date, &high->name}}};
}

struct Counted {
    qint64 files = 0;
    qint64 newFiles = 0;
};

} // namespace

class FileBlockChecker::Counter {
public:
    explicit Counter(const Database &db) : db_(db) {}

    void use(const QByteArray &source, const QByteArray &path)
    {
        source_ = source;
        path_ = path;
    }

    std::optional<Counted> count(const std::optional<Key> &low, const std::optional<Key> &high)
    {
        Counted total;
        for (const Part &part : partsOf(low, high)) {
            Statement &query = statementFor(part.condition);
            if (!query.valid())
                return std::nullopt;
            bindKept(query, 1, source_);
            bindKept(query, 2, path_);
            for (size_t i = 0; i < part.values.size(); ++i)
                bindKept(query, 3 + int(i), *part.values[i]);
            // An aggregate without GROUP BY gives one row even when nothing matches, so any other
            // result here is an error.
            const int rc = query.step();
            if (rc == SQLITE_ROW) {
                total.files += query.integer(0);
                total.newFiles += query.integer(1);
            }
            // Reset before leaving, on failure too: the statement is kept, and must be ready for
            // new bindings and not hold a read open.
            query.reset();
            if (rc != SQLITE_ROW)
                return std::nullopt;
        }
        return total;
    }

    std::optional<bool> exists(const Key &key)
    {
        if (!exists_.valid())
            exists_ = db_.prepare("SELECT 1 FROM files.FILES WHERE \"Source Name\" = ?1"
                                  " AND \"Path Name\" = ?2 AND \"Date\" = ?3 AND \"File Name\" = ?4");
        bindKept(exists_, 1, source_);
        bindKept(exists_, 2, path_);
        bindKept(exists_, 3, key.date);
        bindKept(exists_, 4, key.name);
        const int rc = exists_.step();
        exists_.reset();
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            return std::nullopt;
        return rc == SQLITE_ROW;
    }

private:
    Statement &statementFor(const char *condition)
    {
        // This compares addresses, not characters. The conditions are literals in partsOf(), so
        // the same one comes back with the same address; equal text at another address would only
        // cost a second statement.
        for (auto &[text, statement] : counts_)
            if (text == condition)
                return statement;
        const QByteArray sql = QByteArray("SELECT count(*), count(CASE WHEN \"Seen In Last Upload\" = 0"
                                          " THEN 1 END) FROM files.FILES"
                                          " WHERE \"Source Name\" = ?1 AND \"Path Name\" = ?2")
            + condition;
        counts_.emplace_back(condition, db_.prepare(sql.constData()));
        // The next emplace_back may move the statements, so the reference is good only until then;
        // count() finishes with it before asking for another.
        return counts_.back().second;
    }

    const Database &db_;
    QByteArray source_;
    QByteArray path_;
    std::vector<std::pair<const char *, Statement>> counts_;
    Statement exists_;
};

FileBlockChecker::FileBlockChecker(const Database &db) : db_(db) {}
FileBlockChecker::~FileBlockChecker() = default;

std::optional<bool> FileBlockChecker::matchRows(const QByteArray &source, const QByteArray &path,
                                                const std::vector<FileBlock> &blocks)
{
    if (!counter_)
        counter_ = std::make_unique<Counter>(db_);
    Counter &counter = *counter_;
    counter.use(source, path);
    // The first range has no lower bound and the last no upper one, so with blocks in key order
    // each row of the category falls into one range. Three blocks with first keys A, B and C give
    // the ranges below B, B up to C, and C onwards. A itself is not looked up, as fromRows() gives
    // the first block an empty key that no row need have.
    for (size_t i = 0; i < blocks.size(); ++i) {
        std::optional<Key> low;
        std::optional<Key> high;
        if (i > 0) {
            low = Key{blocks[i].date, blocks[i].fileName};
            const std::optional<bool> there = counter.exists(*low);
            if (!there)
                return std::nullopt;
            if (!*there)
                return false;
        }
        if (i + 1 < blocks.size())
            high = Key{blocks[i + 1].date, blocks[i + 1].fileName};
        const std::optional<Counted> counted = counter.count(low, high);
        if (!counted)
            return std::nullopt;
        if (counted->files != blocks[i].files || counted->newFiles != blocks[i].newFiles)
            return false;
    }
    return true;
}

namespace fileblocks {

std::optional<Version> version(const Database &db)
{
    Statement query = db.prepare("PRAGMA files.data_version");
    if (query.step() != SQLITE_ROW)
        return std::nullopt;
    // Right after the statement's read of the file, the pager's own count of
    // changes is current: it moves with this connection's commits as well.
    unsigned int pager = 0;
    // Without the pager's count, the connection's total of changed rows stands in, which also
    // grows with its own writes.
    if (sqlite3_file_control(db.handle(), "files", SQLITE_FCNTL_DATA_VERSION, &pager) != SQLITE_OK)
        return Version{query.integer(0), qint64(sqlite3_total_changes64(db.handle()))};
    return Version{query.integer(0), qint64(pager)};
}

std::optional<std::vector<FileBlock>> fromRows(const Database &db, const QByteArray &source,
                                               const QByteArray &path, qint64 fill)
{
    Statement rows = db.prepare(
        "SELECT \"Date\", \"File Name\", \"Seen In Last Upload\" = 0 FROM files.FILES"
        " WHERE \"Source Name\" = ?1 AND \"Path Name\" = ?2 ORDER BY \"Date\", \"File Name\"");
    bindKept(rows, 1, source);
    bindKept(rows, 2, path);
    // Starts with one empty block, so a category without rows still gives one. With fill 2 and
    // five rows, the blocks hold 2, 2 and 1 files, and the second and third open with the keys of
    // rows three and five.
    std::vector<FileBlock> blocks{FileBlock{QByteArray(""), QByteArray(""), 0, 0}};
    int rc;
    while ((rc = rows.step()) == SQLITE_ROW) {
        if (blocks.back().files == fill)
            blocks.push_back(FileBlock{columnBytes(rows, 0), columnBytes(rows, 1), 0, 0});
        FileBlock &block = blocks.back();
        ++block.files;
        block.newFiles += rows.integer(2);
    }
    // A read that broke off would leave counts that are too low, so the blocks made so far are
    // given up.
    if (rc != SQLITE_DONE)
        return std::nullopt;
    return blocks;
}

} // namespace fileblocks
} // namespace tarnwick
