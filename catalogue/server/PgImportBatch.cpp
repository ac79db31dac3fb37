/*
 * Turns an import's lines into batched writes to CTGRY and FILES over a libpq pipeline, so the
 * program reads on while the server works. addCategory() and addFile() queue lines for one source
 * at a time and ask ahead for the rows of a path; flush() compares the lines with those rows in
 * known_ and sends one merge statement, or streams the rows when the source had none and the step
 * only adds. Requests wait in owed_ in the order they were sent, and readOne() matches answers to
 * them by that order alone. settle() ends the work by collecting what is still owed and leaving
 * the pipeline.
 */
#include "catalogue/server/PgImportBatch.h"

#include "catalogue/server/PgSchema.h"

#include <QSet>

namespace tarnwick::pg {

namespace {

constexpr const char *readStatement = "tarnwick_read_category";
constexpr const char *mergeStatement = "tarnwick_merge_step";
constexpr const char *markByKeyStatement = "tarnwick_mark_by_key";
constexpr const char *anyRowsStatement = "tarnwick_any_rows";

constexpr const char *anyRowsSql = "SELECT EXISTS (SELECT 1 FROM \"FILES\" WHERE \"Source Name\" = $1)";

// Step statements that may run on the server while this program reads on.
constexpr std::size_t stepsInFlight = 2;

// takeRead() picks these columns by number, so their order matters. The ctid lets the merge go
// straight to a row it marks instead of looking up its key again.
constexpr const char *readSql =
    "SELECT \"Date\", \"File Name\", \"Seen In Last Upload\" = 1, ctid FROM \"FILES\""
    " WHERE \"Source Name\" = $1 AND \"Path Name\" = $2";

// Four parts, each a no-op for empty arrays: the categories (the newest
// heading of a name wins; one that did not change is not written), the rows found again by their address (checked
// against the key, so a table rewritten since the reading is never marked in
// the wrong place), the rows this import added earlier and found once more,
// by key, and the new rows.
constexpr const char *mergeSql =
    "WITH c AS (INSERT INTO \"CTGRY\" (\"Source Name\", \"Category Name\", \"Path Name\", \"Date Time Modified\")"
    "  SELECT $1, n, p, m FROM unnest($2::text[], $3::text[], $4::text[]) AS t(n, p, m)"
    "  ON CONFLICT (\"Source Name\", \"Category Name\") DO UPDATE SET"
    "  \"Path Name\" = excluded.\"Path Name\", \"Date Time Modified\" = excluded.\"Date Time Modified\""
    "  WHERE (\"CTGRY\".\"Path Name\", \"CTGRY\".\"Date Time Modified\")"
    "  IS DISTINCT FROM (excluded.\"Path Name\", excluded.\"Date Time Modified\")"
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

// The last condition passes over rows already marked, so a whole step's marks can be sent again
// without rewriting those that succeeded. A NULL mark counts as not marked.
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

// The date's length goes first, in one byte, so no two pairs of date and name give the same key: a
// date of 10 bytes and "A.ZIP" make 16 bytes, the first of value 10. Both takeRead() and flush()
// build keys here, so a date must be spelt alike from the server and from dateText(), or a known
// row would look new.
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
    // For example "(3,12)" gives 3 << 16 | 12 = 196620. A block number may need 32 bits, so the
    // sum is kept in 64.
    qint64 block = 0;
    qint64 offset = 0;
    int i = 1;
    // The shortest address, such as "(0,1)", has five characters.
    if (length < 5 || text[0] != '(')
        return -1;
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i)
        block = block * 10 + (text[i] - '0');
    if (i >= length || text[i] != ',')
        return -1;
    for (++i; i < length && text[i] >= '0' && text[i] <= '9'; ++i)
        offset = offset * 10 + (text[i] - '0');
    // The closing bracket must be the last character; anything left over makes the text no
    // address, and flush() then marks the row by its key.
    return i == length - 1 && text[i] == ')' ? block << 16 | offset : -1;
}

// The reverse of parseAddress(): 196620 gives back "(3,12)".
QByteArray addressText(qint64 address)
{
    return '(' + QByteArray::number(address >> 16) + ',' + QByteArray::number(address & 0xffff) + ')';
}

} // namespace

ImportBatch::~ImportBatch()
{
    if (db_.inPipeline())
        db_.endPipeline();
}

// Gives false in every case, so a caller can return it directly. The batch keeps nothing queued or
// known afterwards.
bool ImportBatch::fail(const QString &text)
{
    lastError_ = text;
    if (db_.inPipeline())
        db_.endPipeline();
    forget();
    return false;
}

// What known_ and added_ say holds only while the transaction does: once it is rolled back, a row
// noted as added or marked no longer is. sourceRows_ goes back to Unknown for the same reason, so
// the next file asks again.
void ImportBatch::forget()
{
    copy_.reset(); // cancels it, and with it the transaction
    held_ = Arrays();
    heldAt_.clear();
    known_.clear();
    asked_.clear();
    owed_.clear();
    files_.clear();
    categories_.clear();
    lastPath_.clear();
    sourceRows_ = SourceRows::Unknown;
    added_.clear();
    heldBack_ = false;
}

bool ImportBatch::open()
{
    // Prepared statements belong to the session and outlive its transactions, so once is enough,
    // and forget() leaves prepared_ as it is.
    if (!prepared_) {
        if (!db_.prepare(readStatement, readSql) || !db_.prepare(mergeStatement, mergeSql)
            || !db_.prepare(markByKeyStatement, markByKeySql) || !db_.prepare(anyRowsStatement, anyRowsSql))
            return false;
        prepared_ = true;
    }
    return db_.inPipeline() || db_.beginPipeline();
}

bool ImportBatch::request(Request request, const char *statement, const Params &params)
{
    // A connection in the middle of a COPY takes no other statement, so the copy is ended first.
    if (copy_ && !endCopy())
        return false;
    if (!open() || !db_.pipelineSend(statement, params))
        return fail(db_.lastError());
    // Noted only once it is sent: an entry without an answer would shift each later answer to the
    // wrong request.
    owed_.push_back(std::move(request));
    return true;
}

bool ImportBatch::switchSource(const QString &source)
{
    if (source == source_)
        return true;
    // This must come before source_ changes, as send() passes source_ for the rows queued so far.
    // The sets cleared below are keyed by path alone, and two sources may share a path.
    if (!flush(true) || !endCopy())
        return false;
    // What flush() sent for the other source is still owed an answer.
    known_.clear();
    lastPath_.clear();
    sourceRows_ = SourceRows::Unknown;
    added_.clear();
    source_ = source;
    return true;
}

bool ImportBatch::addCategory(const CategoryRecord &record)
{
    if (!switchSource(record.sourceName))
        return false;
    categories_.push_back(record);
    return true;
}

// Returns the line's place in the step being gathered, to be given to outcome() after flush(), or
// -1 on failure.
qint64 ImportBatch::addFile(const FileRecord &record)
{
    if (!switchSource(record.sourceName))
        return -1;
    // Asked before the source's first Read. Answers come in order, so sourceRows_ is settled
    // before any path's rows arrive, and flush() can rely on it.
    if (sourceRows_ == SourceRows::Unknown) {
        Request any{Request::AnyRows, {}, {}, 0, {}};
        if (!request(std::move(any), anyRowsStatement, {source_}))
            return -1;
        sourceRows_ = SourceRows::Asked;
    }
    // A category's rows are asked for at its first line, so they have come
    // by the end of the step.
    if (record.pathName != lastPath_ || files_.empty()) {
        lastPath_ = record.pathName;
        // A source that began empty has no rows under a path unless this import put them there, so
        // an empty set serves without asking the server. Paths in added_ are the exception and
        // must be read.
        if (sourceRows_ == SourceRows::None && !known_.contains(lastPath_) && !added_.contains(lastPath_)) {
            known_.insert(lastPath_, Rows());
        } else if (!known_.contains(lastPath_) && !asked_.contains(lastPath_)) {
            // Keeps a path that comes up again before its answer from being asked for twice.
            asked_.insert(lastPath_);
            Request read{Request::Read, lastPath_, {}, 0, {}};
            if (!request(std::move(read), readStatement, {source_, lastPath_}))
                return -1;
        }
    }
    files_.push_back(record);
    return qint64(files_.size()) - 1;
}

// Places refer to the last step flushed. If it took 3 of 5 lines, outcome(3) is Failed, and that
// line is now place 0 of the next step.
FileMark ImportBatch::outcome(qint64 index) const
{
    return index >= 0 && std::size_t(index) < outcomes_.size() ? outcomes_[std::size_t(index)]
                                                                : FileMark::Failed;
}

bool ImportBatch::takeRead(const QString &path, const Result &found)
{
    // Makes the entry even when no row was found: its presence is what tells flush() that the path
    // has been read.
    Rows &rows = known_[path];
    PGresult *result = found.handle();
    for (int row = 0, count = found.rows(); row < count; ++row) {
        const QByteArrayView date(PQgetvalue(result, row, 0), PQgetlength(result, row, 0));
        Entry entry;
        // A NULL mark counts as Unseen, as it does in the statements that set marks.
        entry.state = PQgetisnull(result, row, 2) || *PQgetvalue(result, row, 2) != 't' ? Entry::Unseen
                                                                                          : Entry::Seen;
        entry.address = parseAddress(PQgetvalue(result, row, 3), PQgetlength(result, row, 3));
        rows.insert(rowKey(date == "-infinity" ? QByteArray() : date.toByteArray(),
                           QByteArray(PQgetvalue(result, row, 1), PQgetlength(result, row, 1))),
                    entry);
    }
    return true;
}

bool ImportBatch::readAnswers(std::size_t inFlight)
{
    // Answers can only be taken from the front, so a Read or MarkByKey anywhere in the queue makes
    // everything before it due as well. With Merge, Merge, Read, Merge owed and inFlight 2, three
    // answers are read and the last Merge stays.
    const auto due = [&] {
        std::size_t steps = 0;
        for (const Request &owed : owed_) {
            if (owed.kind != Request::Merge)
                return true;
            ++steps;
        }
        return steps > inFlight;
    };
    while (!owed_.empty() && due())
        if (!readOne())
            return false;
    return true;
}

bool ImportBatch::readReady()
{
    // Stops at the first answer that has not arrived, since readOne() would wait for it.
    while (!owed_.empty() && db_.pipelineReady())
        if (!readOne())
            return false;
    return true;
}

bool ImportBatch::readOne()
{
    // Taken out of the queue first, because below request() may add to owed_ and fail() clears it.
    Request owed = std::move(owed_.front());
    owed_.pop_front();
    const Result result = db_.pipelineResult();
    if (!result.ok())
        return fail(db_.lastError());
    switch (owed.kind) {
    case Request::AnyRows:
        sourceRows_ = result.bytes(0, 0) == "t" ? SourceRows::Some : SourceRows::None;
        break;
    case Request::Read:
        asked_.remove(owed.path);
        takeRead(owed.path, result);
        break;
    case Request::Merge:
        // A row that moved since it was read (a VACUUM FULL between two
        // transactions) is found again by its key.
        if (result.rows() == 1 && result.integer(0, 1) < owed.marksByAddress) {
            // The count does not say which rows were missed: if 98 of 100 matched, all 100 go
            // again by key and the 98 are passed over. The source comes from the request, as
            // source_ may have moved on since.
            Request again{Request::MarkByKey, {}, {}, 0, {}};
            const Params params{owed.source, arrayLiteral(owed.marked[0]), arrayLiteral(owed.marked[1]),
                                arrayLiteral(owed.marked[2])};
            if (!request(std::move(again), markByKeyStatement, params))
                return false;
        }
        break;
    case Request::MarkByKey:
        break;
    }
    return true;
}

bool ImportBatch::flush(bool wait)
{
    if (files_.empty() && categories_.empty())
        return true;
    // What has come back is taken without waiting; the lines of categories
    // whose rows are still on their way wait for the next step, unless they
    // waited once already.
    if (!readReady())
        return false;
    // Only the unbroken run at the front is taken, so one unread path holds back every line after
    // it and lines keep their order.
    std::size_t ready = 0;
    while (ready < files_.size() && known_.contains(files_[ready].pathName))
        ++ready;
    if (ready < files_.size() && (wait || heldBack_)) {
        if (!readAnswers(stepsInFlight))
            return false;
        for (; ready < files_.size(); ++ready)
            if (!known_.contains(files_[ready].pathName))
                return fail(QStringLiteral("the files of %1 were not read before the step's end")
                                .arg(files_[ready].pathName));
    } else {
        // At most stepsInFlight step statements run while this program reads on.
        std::size_t steps = 0;
        for (const Request &owed : owed_)
            steps += owed.kind == Request::Merge ? 1 : 0;
        // Each turn reads up to and including one Merge: with 4 owed it runs twice and leaves 2.
        for (; steps > stepsInFlight; --steps) {
            while (!owed_.empty() && owed_.front().kind != Request::Merge)
                if (!readOne())
                    return false;
            if (!owed_.empty() && !readOne())
                return false;
        }
    }
    heldBack_ = ready < files_.size();

    // Numbers the step, so an entry can tell whether its row was added in this one, where addedAt
    // is still a valid place in out_.
    ++flushes_;
    out_ = Arrays();
    outcomes_.assign(ready, FileMark::Unchanged);
    QString lastPath;
    QByteArray pathBytes;
    Rows *rows = nullptr;
    for (std::size_t i = 0; i < ready; ++i) {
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
            // Rows of one path mostly come together, so the set is touched only where the path
            // changes.
            if (out_.addPaths.empty() || out_.addPaths.back() != pathBytes)
                added_.insert(f.pathName);
            out_.addPaths.push_back(pathBytes);
            out_.addDates.push_back(serverDate(date));
            out_.addNames.push_back(name);
            out_.addSeen.push_back("0");
            out_.addDescriptions.push_back(f.description.toUtf8());
            outcomes_[i] = FileMark::Added;
            continue;
        }
        Entry &entry = it.value();
        switch (entry.state) {
        case Entry::Seen:
            continue;
        case Entry::Unseen:
            // An address that could not be parsed is -1, and its row is marked by key.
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
        case Entry::Added:
            // The parts of one statement do not see each other's changes, so a mark by key would
            // miss a row inserted beside it; the new row's own mark is changed instead. A file
            // listed three times in one step gives Added, Marked and Unchanged, and one row with
            // mark 1.
            if (entry.flush == flushes_) {
                // Listed twice in one step: added, then found again, as line by line.
                out_.addSeen[std::size_t(entry.addedAt)] = "1";
            } else {
                // The row went out in an earlier step and its address was never read, so only its
                // key can find it.
                out_.keyPaths.push_back(pathBytes);
                out_.keyDates.push_back(serverDate(date));
                out_.keyNames.push_back(name);
            }
            break;
        }
        entry.state = Entry::Seen;
        outcomes_[i] = FileMark::Marked;
    }

    // Only the categories of the lines held back and the one the next step
    // goes on with are kept.
    if (!files_.empty()) {
        // files_ still holds the lines just handled, so back() is the last line queued, held back
        // or not. A path dropped here is read again if it returns.
        QSet<QString> keep{files_.back().pathName};
        for (std::size_t i = ready; i < files_.size(); ++i)
            keep.insert(files_[i].pathName);
        for (auto it = known_.begin(); it != known_.end();)
            it = keep.contains(it.key()) ? std::next(it) : known_.erase(it);
    }

    // ON CONFLICT DO UPDATE refuses to change the same row twice in one statement, so a name
    // listed twice is sent once, with its last path and time.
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
    files_.erase(files_.begin(), files_.begin() + std::ptrdiff_t(ready));
    categories_.clear();
    const bool addsOnly = out_.markAddresses.empty() && out_.keyPaths.empty() && !out_.addPaths.empty();
    if (addsOnly && sourceRows_ == SourceRows::None)
        return stream();
    // Rows streamed by earlier steps must be in FILES before a merge can mark them by key.
    return endCopy() && send();
}

bool ImportBatch::send()
{
    Arrays a = std::move(out_);
    out_ = Arrays();
    // The arrays of one part are filled together, so one of each tells whether the part is empty.
    if (a.categoryNames.empty() && a.markAddresses.empty() && a.keyPaths.empty() && a.addPaths.empty())
        return true;
    // The order is that of $1 to $16 in mergeSql: the source, 3 arrays of categories, 4 of marks
    // by address, 3 of marks by key and 5 of new rows.
    const Params params = {
        source_,
        arrayLiteral(a.categoryNames), arrayLiteral(a.categoryPaths), arrayLiteral(a.categoryModified),
        arrayLiteral(a.markAddresses), arrayLiteral(a.markPaths), arrayLiteral(a.markDates),
        arrayLiteral(a.markNames),
        arrayLiteral(a.keyPaths), arrayLiteral(a.keyDates), arrayLiteral(a.keyNames),
        arrayLiteral(a.addPaths), arrayLiteral(a.addDates), arrayLiteral(a.addNames), arrayLiteral(a.addSeen),
        arrayLiteral(a.addDescriptions),
    };
    rowsAdded_ += qint64(a.addPaths.size());
    // The keys of the rows marked by address are kept until the answer, in case readOne() must
    // mark them by key. They are moved only after the parameters were built from them.
    Request merge{Request::Merge, {}, source_, qint64(a.markAddresses.size()),
                  {std::move(a.markPaths), std::move(a.markDates), std::move(a.markNames)}};
    return request(std::move(merge), mergeStatement, params);
}

bool ImportBatch::settle()
{
    if (!flush(true) || !endCopy())
        return false;
    // Before the pipeline ends, since an answer to a merge may itself send a further MarkByKey.
    if (!readAnswers())
        return false;
    if (db_.inPipeline() && !db_.endPipeline())
        return fail(db_.lastError());
    return true;
}

} // namespace tarnwick::pg
