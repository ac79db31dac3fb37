/*
 * Starts a search over the index, hands out its hits by position and counts them. run() drops what
 * the last search left, attaches the index, parses the text and has a plan built for each part the
 * filter lets in; hits() and count() work from those plans and need a run() first. Hits come from
 * the merged streams, from the list in ranked_, or from the list and then the streams. Stream
 * errors gather in streamError_, and failed() copies them to where the caller can read them.
 */
#include "catalogue/files/TableFilesFindSearch.h"

#include <algorithm>
#include <climits>

namespace tarnwick {

namespace {
// buildPlans() fills plan.high from a constant of its own with this value, and wordsCount()
// compares the two, so they must stay equal.
constexpr qint64 noBound = LLONG_MAX;
} // namespace

TableFilesFindSearch::TableFilesFindSearch(const Aliases &aliases) : catalogue_(aliases) {}

TableFilesFindSearch::~TableFilesFindSearch()
{
    // The name streams hold filters that use tokens_, so they go before it.
    plans_.clear();
    tokens_.reset();
}

bool TableFilesFindSearch::open()
{
    if (open_)
        return true;
    if (!catalogue_.open(Table::Files)) {
        error_ = catalogue_.lastError();
        return false;
    }
    // Without these the rows show no category, and FTP no address.
    catalogue_.open(Table::Category);
    catalogue_.open(Table::Source);
    tokens_ = std::make_unique<FindTokens>(catalogue_.database().handle());
    FindNewIds::addFunction(catalogue_.database().handle());
    if (!tokens_->isValid()) {
        error_ = FindTokens::noTokenizers();
        return false;
    }
    open_ = true;
    return true;
}

// The low byte is SQLite's primary code: SQLITE_CORRUPT_VTAB is 267, and 267 & 0xff is 11,
// SQLITE_CORRUPT.
bool TableFilesFindSearch::indexDamaged() const
{
    const int code = errorCode_ & 0xff;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

bool TableFilesFindSearch::failed()
{
    if (streamError_.code == 0)
        return false;
    error_ = streamError_.text;
    errorCode_ = streamError_.code;
    return true;
}

bool TableFilesFindSearch::run(const QString &text, const FindFilter &filter)
{
    // Statements on the index must be gone before the detach below, since SQLite does not detach a
    // database that is still being read. The paths, anchors, ranking and count belong to the old
    // plans and would give wrong answers for new ones.
    plans_.clear();
    pathQuery_ = Statement();
    paths_.clear();
    fileQuery_ = Statement();
    anchors_.clear();
    ranked_.reset();
    count_.reset();
    categories_.clear();
    streamError_ = {};
    error_.clear();
    errorCode_ = 0;
    filter_ = filter;
    if (!open())
        return false;
    // Attached afresh each time: a rebuilt index is a new file.
    Database &db = catalogue_.database();
    FindIndex::detach(db);
    const QString file = FindIndex::path(catalogue_.aliases());
    if (const FindIndex::Attached attached = FindIndex::attach(db, file, false); !attached) {
        error_ = attached.error;
        errorCode_ = db.errorCode();
        return false;
    }
    if (!FindIndex::isCurrent(db)) {
        // With this code indexDamaged() answers true for an index that is not current, as it does
        // for a corrupt one.
        errorCode_ = SQLITE_CORRUPT;
        error_ = QStringLiteral("%1: the file holds no index of this program.").arg(file);
        return false;
    }
    query_ = FindQuery::parse(text, *tokens_);
    // An empty query succeeds without plans: hits() then gives an empty list and count() gives 0.
    return query_.isEmpty() || buildPlans();
}

std::optional<std::vector<FindHit>> TableFilesFindSearch::hits(qint64 first, int n)
{
    if (query_.isEmpty() || n <= 0 || first < 0)
        return std::vector<FindHit>{};
    if (filter_.sortBy != FindSort::None) {
        if (!sortAll())
            return std::nullopt;
        // With 10 hits, first 8 and n 5, the end is min(10, 13) = 10, which leaves two hits; a
        // first of 10 or more gives none.
        const qint64 end = std::min<qint64>(qint64(ranked_->size()), first + n);
        return first >= end ? std::vector<FindHit>{}
                            : std::vector<FindHit>(ranked_->begin() + first, ranked_->begin() + end);
    }
    if (!filter_.bestFirst)
        return newest(first, n);
    if (!rank())
        return std::nullopt;
    std::vector<FindHit> found;
    const qint64 rankedCount = qint64(ranked_->size());
    for (qint64 p = first; p < rankedCount && int(found.size()) < n; ++p)
        found.push_back((*ranked_)[std::size_t(p)]);
    // Past the ranked ones the order is newest first, and so are the positions.
    if (int(found.size()) < n && rankedCount == rankedRows) {
        // If rankedRows were 100, first 98 and n 5 would take two hits from the ranking and ask
        // newest(100, 3) for the rest. A ranking shorter than rankedRows is taken to be the whole
        // result.
        const auto more = newest(std::max(first, rankedCount), n - int(found.size()));
        if (!more)
            return std::nullopt;
        found.insert(found.end(), more->begin(), more->end());
    }
    return found;
}

// Null is no failure of the search here: wordsCount() then counts the matches itself.
std::optional<qint64> TableFilesFindSearch::vocabularyCount(const Plan &plan, const QString &word)
{
    // FTS5 keeps the number of rows of each word; the words table only ever
    // gains rows (a part that loses one is built anew), so that number is exact.
    Database &db = catalogue_.database();
    const QByteArray vocabulary = "temp.findvocab" + QByteArray::number(plan.part.id);
    const QByteArray table = "w" + QByteArray::number(plan.part.id);
    if (!db.exec(("CREATE VIRTUAL TABLE IF NOT EXISTS " + vocabulary + " USING fts5vocab(find, " + table
                  + ", row)")
                     .constData()))
        return std::nullopt;
    Statement query = db.prepare(("SELECT doc FROM " + vocabulary + " WHERE term = ?1").constData());
    query.bind(1, word);
    const int rc = query.valid() ? query.step() : SQLITE_ERROR;
    // No row for the term means that no file has the word, which is a count of 0.
    if (rc == SQLITE_DONE)
        return 0;
    if (rc != SQLITE_ROW)
        return std::nullopt;
    return query.integer(0);
}

std::optional<qint64> TableFilesFindSearch::wordsCount(const Plan &plan)
{
    // The vocabulary counts a word over the whole part, so its number fits only a single word with
    // no date bounds and no "only new".
    if (const QString word = query_.singleWord();
        !plan.fresh && !word.isEmpty() && plan.low == 0 && plan.high == noBound)
        if (const std::optional<qint64> known = vocabularyCount(plan, word))
            return known;
    const QByteArray name = "w" + QByteArray::number(plan.part.id);
    Statement query = catalogue_.database().prepare(
        ("SELECT count(*) FROM " + FindIndex::table('w', plan.part.id) + " WHERE " + name
         + " MATCH ?1 AND rowid BETWEEN ?2 AND ?3" + (plan.fresh ? " AND findnew(?4, rowid)" : ""))
            .constData());
    query.bind(1, plan.match).bind(2, plan.low).bind(3, plan.high);
    // The fourth parameter is in the SQL only when plan.fresh is set.
    if (plan.fresh)
        plan.fresh->bind(query, 4);
    if (query.step() != SQLITE_ROW) {
        streamError_.set(catalogue_.database());
        return std::nullopt;
    }
    return query.integer(0);
}

std::optional<qint64> TableFilesFindSearch::count()
{
    if (count_)
        return count_;
    qint64 total = 0;
    for (Plan &plan : plans_) {
        const std::optional<qint64> inWords = wordsCount(plan);
        // wordsCount() has recorded the error, so failed() below turns the partial total into
        // null.
        if (!inWords)
            break;
        total += *inWords;
        if (plan.wordsOnly)
            continue;
        // And the files found by a part of the name that lack the words.
        FindAnyStream inNames(nameStreams(plan));
        // A stream of its own leaves the plan's stream, which hits() reads, where it is. It needs
        // no filter for new files: nameStreams() yields only new ones when asked to, and those
        // that also have the words are already in wordsCount().
        const std::unique_ptr<FindStream> all = words(plan, plan.match, false);
        all->restart(noBound);
        for (bool more = inNames.restart(noBound); more; more = inNames.next()) {
            const qint64 id = inNames.id();
            // Both streams run from high ids to low, so one pass is enough. With names 9, 7, 4 and
            // words 8, 7, 2, the ids 9 and 4 are added, while 7 was counted among the words.
            if (!all->ended() && all->id() > id)
                all->seek(id);
            if (all->ended() || all->id() != id)
                ++total;
        }
    }
    if (failed())
        return std::nullopt;
    count_ = total;
    return count_;
}

} // namespace tarnwick
