/*
 * Collects an import's categories and files for one source, compares the files in memory with the
 * rows FILES already holds, and writes the difference with a single merge statement. Records queue
 * up until flush(), which settles the statement sent before, reads the categories it does not know
 * yet, sorts the files into added, marked and unchanged, and leaves the sending to send(). The
 * answer is collected later by settle(), so the caller can queue more in the meantime. known_
 * carries the comparison from one flush to the next and has to be dropped with forget() when the
 * transaction is rolled back.
 */
#include "PgImportBatch.h"

#include "PgSchema.h"

#include <QSet>

namespace tarnwick::pg {

namespace {

constexpr const char *readStatement = "tarnwick_read_categories";
constexpr const char *mergeStatement = "tarnwick_merge_step";

// readCategories() picks the columns by position: path, date, file name, the seen flag as a
// boolean, and the row's address.
constexpr const char *readSql =
    "SELECT \"Path Name\", \"Date\", \"File Name\", \"Seen In Last Upload\" = 1, ctid FROM \"FILES\""
    " WHERE \"Source Name\" = $1 AND \"Path Name\" = ANY ($2::text[])";

// Four parts, each a no-op for empty arrays: the categories (the newest
// heading of a name wins), the rows found again by their address (checked
// against the key, so a table rewritten since the reading is never marked in
// the wrong place), the rows this import added earlier and found once more,
// by key, and the new rows.
constexpr const char *mergeSql =
    "WITH c AS (INSERT INTO \"CTGRY\" (\"Source Name\", \"Category Name\", \"Path Name\", \"Date Time Modified\")"
    "  SELECT $1, n, p, m FROM unnest($2::text[], $3::text[], $4::text[]) AS t(n, p, m)"
    "  ON CONFLICT (\"Source Name\", \"Category Name\") DO UPDATE SET"
    "  \"Path Name\" = excluded.\"Path Name\", \"Date Time Modified\" = excluded.\"Date Time Modified\""
    "  RETURNING 1),"
    " m AS (UPDATE \"FILES\" f SET \"Seen In Last Upload\" = 1"
    "  FROM unnest($5::tid[], $6::text[], $7::date[], $8::text[]) AS t(id, p, d, n)"
    "  WHERE f.ctid = t.id AND f.\"Source Name\" = $1 AND f.\"Path Name\" = t.p AND f.\"Date\" = t.d"
    "  AND f.\"File Name\" = t.n RETURNING 1),"
    " k AS (UPDATE \"FILES\" f SET \"Seen In Last Upload\" = 1"
    "  FROM unnest($9::text[], $10::date[], $11::text[]) AS t(p, d, n)"
    "  WHERE f.\"Source Name\" = $1 AND f.\"Path Name\" = t.p AND f.\"Date\" = t.d AND f.\"File Name\" = t.n"
    "  AND f.\"Seen In Last Upload\" IS DISTINCT FROM 1 RETURNING 1),"
    " i AS (INSERT INTO \"FILES\" (\"Source Name\", \"Path Name\", \"Date\", \"File Name\","
    "  \"Seen In Last Upload\", \"Description\")"
    "  SELECT $1, p, d, n, s, x FROM unnest($12::text[], $13::date[], $14::text[], $15::int2[], $16::text[])"
    "  AS t(p, d, n, s, x) RETURNING 1)"
    " SELECT (SELECT count(*) FROM c), (SELECT count(*) FROM m), (SELECT count(*) FROM k),"
    " (SELECT count(*) FROM i)";

// Repeats the by-key part of the merge with its own parameter numbers, for settle(). Rows already
// at 1 are skipped, so it can be given keys that were marked a moment ago without writing them
// twice.
constexpr const char *markByKeySql =
    "UPDATE \"FILES\" f SET \"Seen In Last Upload\" = 1"
    " FROM unnest($2::text[], $3::date[], $4::text[]) AS t(p, d, n)"
    " WHERE f.\"Source Name\" = $1 AND f.\"Path Name\" = t.p AND f.\"Date\" = t.d AND f.\"File Name\" = t.n"
    " AND f.\"Seen In Last Upload\" IS DISTINCT FROM 1";

// The text of a date in FILES' key, as dateKey() writes it, in UTF-8.
QByteArray dateText(const QDate &date)
{
    return dateKey(date).toLatin1();
}

// The date's length stands in front as one byte, so that date and name cannot run into each other:
// date "2024-01-02" with name "a" and an empty date with name "2024-01-02a" differ in the first
// byte, 10 against 0.
QByteArray rowKey(const QByteArray &date, const QByteArray &name)
{
    QByteArray key;
    key.reserve(1 + date.size() + name.size());
    key.append(char(date.size())).append(date).append(name);
    return key;
}

// "(block,offset)" as block << 16 | offset; -1 when it is not one.
qint64 parseAddress(const char *text, int length)
{
    // For "(3,7)" the loops read 3 and 7, and the result is 3 * 65536 + 7 = 196615. The closing
    // bracket has to be the last character, so trailing text gives -1.
    qint64 block = 0;
    qint64 offset = 0;
    int i = 1;
    if (length < 5 || text[0] != '(')
        return -1;
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i)
        block = block * 10 + (text[i] - '0');
    if (i >= length || text[i] != ',')
        return -1;
    for (++i; i < length && text[i] >= '0' && text[i] <= '9'; ++i)
        offset = offset * 10 + (text[i] - '0');
    return i == length - 1 && text[i] == ')' ? block << 16 | offset : -1;
}

// Undoes parseAddress(): 196615 >> 16 is 3 and 196615 & 0xffff is 7, hence "(3,7)". Not meant for
// -1; flush() marks such rows by key.
QByteArray addressText(qint64 address)
{
    return '(' + QByteArray::number(address >> 16) + ',' + QByteArray::number(address & 0xffff) + ')';
}

} // namespace

// Drops the queue along with setting the error, so records of a failed step are not sent by a
// later flush(). known_ is left as it is; clearing that is up to forget().
bool ImportBatch::fail(const QString &text)
{
    lastError_ = text;
    files_.clear();
    categories_.clear();
    return false;
}

bool ImportBatch::addCategory(const CategoryRecord &record)
{
    // What is queued goes out before source_ changes, because source_ is the $1 of both the read
    // and the merge. If that flush fails, the new record is not queued.
    if (record.sourceName != source_ && (!files_.empty() || !categories_.empty()) && !flush())
        return false;
    if (record.sourceName != source_) {
        known_.clear();
        source_ = record.sourceName;
    }
    categories_.push_back(record);
    return true;
}

qint64 ImportBatch::addFile(const FileRecord &record)
{
    if (record.sourceName != source_ && (!files_.empty() || !categories_.empty()) && !flush())
        return -1;
    // known_ is keyed by path alone, so another source's rows under the same path would pass for
    // this one's.
    if (record.sourceName != source_) {
        known_.clear();
        source_ = record.sourceName;
    }
    files_.push_back(record);
    // Numbers restart at 0 after a flush, including one set off above by a change of source.
    return qint64(files_.size()) - 1;
}

// The answer comes from the comparison in memory, so it is there before the server has confirmed
// anything. A number out of range, such as the -1 of a failed addFile(), reads as Failed.
FileTable::Mark ImportBatch::outcome(qint64 index) const
{
    return index >= 0 && std::size_t(index) < outcomes_.size() ? outcomes_[std::size_t(index)]
                                                                : FileTable::Mark::Failed;
}

// known_ also holds rows that flush() added or marked itself; after a rollback they would make a
// file look present that the table no longer has.
void ImportBatch::forget()
{
    known_.clear();
    files_.clear();
    categories_.clear();
    markedKeys_[0].clear();
    markedKeys_[1].clear();
    markedKeys_[2].clear();
}

bool ImportBatch::readCategories(const std::vector<QString> &paths)
{
    if (!prepared_) {
        if (!db_.prepare(readStatement, readSql) || !db_.prepare(mergeStatement, mergeSql))
            return fail(db_.lastError());
        prepared_ = true;
    }
    std::vector<QByteArray> pathBytes;
    pathBytes.reserve(paths.size());
    // Every path asked for gets an empty entry first. A category without rows in FILES then counts
    // as read, and its files come out as new.
    for (const QString &path : paths) {
        pathBytes.push_back(path.toUtf8());
        known_.insert(path, Rows());
    }
    const Result found = db_.execPrepared(readStatement, {source_, arrayLiteral(pathBytes)});
    if (!found.ok())
        return fail(db_.lastError());
    PGresult *result = found.handle();
    QByteArray lastPathBytes;
    Rows *rows = nullptr;
    for (int row = 0, count = found.rows(); row < count; ++row) {
        const QByteArrayView path(PQgetvalue(result, row, 0), PQgetlength(result, row, 0));
        // Neighbouring rows of one path share the lookup. The query sets no order and none is
        // needed: a changed path is simply looked up again.
        if (!rows || path != lastPathBytes) {
            lastPathBytes = path.toByteArray();
            rows = &known_[QString::fromUtf8(lastPathBytes)];
        }
        const QByteArrayView date(PQgetvalue(result, row, 1), PQgetlength(result, row, 1));
        Entry entry;
        // A NULL flag counts as unseen, so such a row is marked when its file is listed.
        entry.state = PQgetisnull(result, row, 3) || *PQgetvalue(result, row, 3) != 't' ? Entry::Unseen
                                                                                          : Entry::Seen;
        entry.address = parseAddress(PQgetvalue(result, row, 4), PQgetlength(result, row, 4));
        // This key has to match byte for byte the one flush() builds from the record; "-infinity"
        // becomes an empty date part here.
        const QByteArray key = rowKey(date == "-infinity" ? QByteArray() : date.toByteArray(),
                                      QByteArray(PQgetvalue(result, row, 2), PQgetlength(result, row, 2)));
        rows->insert(key, entry);
    }
    return true;
}

bool ImportBatch::flush()
{
    if (files_.empty() && categories_.empty())
        return true;
    // The earlier statement has to be finished first: the reading below needs the connection, and
    // rows that statement added may now be marked by key.
    if (!settle())
        return fail(lastError_);

    std::vector<QString> unread;
    QSet<QString> asked;
    for (const FileRecord &f : files_) {
        if (!known_.contains(f.pathName) && !asked.contains(f.pathName)) {
            asked.insert(f.pathName);
            unread.push_back(f.pathName);
        }
    }
    if (!unread.empty() && !readCategories(unread))
        return false;

    out_ = Arrays();
    outcomes_.assign(files_.size(), FileTable::Mark::Unchanged);
    // The new number tells entries added in this flush, whose rows are still in out_, from those
    // added by an earlier one.
    ++flushes_;
    QString lastPath;
    QByteArray pathBytes;
    Rows *rows = nullptr;
    for (std::size_t i = 0; i < files_.size(); ++i) {
        const FileRecord &f = files_[i];
        if (!rows || f.pathName != lastPath) {
            lastPath = f.pathName;
            pathBytes = f.pathName.toUtf8();
            rows = &known_[f.pathName];
        }
        const QByteArray date = dateText(f.date);
        const QByteArray name = f.fileName.toUtf8();
        const QByteArray key = rowKey(date, name);
        const auto it = rows->find(key);
        if (it == rows->end()) {
            Entry entry;
            entry.state = Entry::Added;
            entry.flush = flushes_;
            entry.addedAt = int(out_.addPaths.size());
            rows->insert(key, entry);
            out_.addPaths.push_back(pathBytes);
            out_.addDates.push_back(serverDate(date));
            out_.addNames.push_back(name);
            out_.addSeen.push_back("0");
            out_.addDescriptions.push_back(f.description.toUtf8());
            outcomes_[i] = FileTable::Mark::Added;
            continue;
        }
        Entry &entry = it.value();
        switch (entry.state) {
        case Entry::Seen:
            // Goes on with the next file and leaves this one's outcome at Unchanged; the other
            // cases break out to the lines after the switch.
            continue;
        case Entry::Unseen:
            if (entry.address >= 0) {
                out_.markAddresses.push_back(addressText(entry.address));
                out_.markPaths.push_back(pathBytes);
                out_.markDates.push_back(serverDate(date));
                out_.markNames.push_back(name);
            } else {
                out_.keyPaths.push_back(pathBytes);
                out_.keyDates.push_back(serverDate(date));
                out_.keyNames.push_back(name);
            }
            break;
        // The parts of one WITH statement do not see each other's changes, so a row still waiting
        // in out_ cannot be marked by an update; the flag it is inserted with changes instead. A
        // new file listed three times in one flush comes out as Added, Marked and Unchanged, and
        // is inserted once with 1.
        case Entry::Added:
            if (entry.flush == flushes_) {
                // Listed twice in one step: added, then found again, as line by line.
                out_.addSeen[std::size_t(entry.addedAt)] = "1";
            } else {
                // An earlier statement inserted the row and returned counts but no address, so it
                // has to be found by key.
                out_.keyPaths.push_back(pathBytes);
                out_.keyDates.push_back(serverDate(date));
                out_.keyNames.push_back(name);
            }
            break;
        }
        entry.state = Entry::Seen;
        outcomes_[i] = FileTable::Mark::Marked;
    }
    // Only the category the next step goes on with is kept.
    if (!files_.empty()) {
        lastPath_ = files_.back().pathName;
        for (auto it = known_.begin(); it != known_.end();)
            it = it.key() == lastPath_ ? std::next(it) : known_.erase(it);
    }

    // ON CONFLICT DO UPDATE refuses to touch a row twice in one statement, so a name repeated in
    // the queue takes one place. Paths "P1" and then "P2" for the same name leave one element
    // holding "P2".
    QHash<QString, std::size_t> categoryAt;
    for (const CategoryRecord &c : categories_) {
        const auto at = categoryAt.constFind(c.categoryName);
        if (at != categoryAt.constEnd()) {
            out_.categoryPaths[*at] = c.pathName.toUtf8();
            out_.categoryModified[*at] = c.dateTimeModified.toUtf8();
            continue;
        }
        categoryAt.insert(c.categoryName, out_.categoryNames.size());
        out_.categoryNames.push_back(c.categoryName.toUtf8());
        out_.categoryPaths.push_back(c.pathName.toUtf8());
        out_.categoryModified.push_back(c.dateTimeModified.toUtf8());
    }
    files_.clear();
    categories_.clear();
    return send();
}

bool ImportBatch::send()
{
    const Arrays &a = out_;
    // Within a group the arrays grow together, so one of each tells whether there is work. When
    // every file was unchanged and no category was queued, nothing is sent.
    if (a.categoryNames.empty() && a.markAddresses.empty() && a.keyPaths.empty() && a.addPaths.empty())
        return true;
    if (!prepared_) {
        if (!db_.prepare(readStatement, readSql) || !db_.prepare(mergeStatement, mergeSql))
            return fail(db_.lastError());
        prepared_ = true;
    }
    // Kept for settle(), as out_ is emptied before the answer arrives.
    marksByAddress_ = qint64(a.markAddresses.size());
    markedKeys_[0] = a.markPaths;
    markedKeys_[1] = a.markDates;
    markedKeys_[2] = a.markNames;
    // The order is that of $1 to $16 in mergeSql: the source, 3 category arrays, 4 by address, 3
    // by key and 5 for new rows.
    const Params params = {
        source_,
        arrayLiteral(a.categoryNames), arrayLiteral(a.categoryPaths), arrayLiteral(a.categoryModified),
        arrayLiteral(a.markAddresses), arrayLiteral(a.markPaths), arrayLiteral(a.markDates),
        arrayLiteral(a.markNames),
        arrayLiteral(a.keyPaths), arrayLiteral(a.keyDates), arrayLiteral(a.keyNames),
        arrayLiteral(a.addPaths), arrayLiteral(a.addDates), arrayLiteral(a.addNames), arrayLiteral(a.addSeen),
        arrayLiteral(a.addDescriptions),
    };
    out_ = Arrays();
    if (!db_.sendPrepared(mergeStatement, params))
        return fail(db_.lastError());
    return true;
}

bool ImportBatch::settle()
{
    if (!db_.awaiting())
        return true;
    const Result result = db_.awaitResult();
    // A merge that worked answers with one row of four counts. Otherwise the states flush() set in
    // advance do not match the table, so they are dropped.
    if (!result.ok() || result.rows() != 1) {
        forget();
        lastError_ = db_.lastError();
        return false;
    }
    // A row that moved since it was read (a VACUUM FULL between two
    // transactions) is found again by its key.
    if (result.integer(0, 1) < marksByAddress_) {
        // Column 1 counts the rows marked by address. With 40 sent and 38 counted, all 40 keys go
        // out again and the statement passes over the 38 already at 1.
        const Result marked = db_.exec(markByKeySql, {source_, arrayLiteral(markedKeys_[0]),
                                                      arrayLiteral(markedKeys_[1]),
                                                      arrayLiteral(markedKeys_[2])});
        if (!marked.ok()) {
            forget();
            lastError_ = db_.lastError();
            return false;
        }
    }
    marksByAddress_ = 0;
    for (auto &keys : markedKeys_)
        keys.clear();
    return true;
}

} // namespace tarnwick::pg
