/*
 * Answers a find either by handing it to a server or from full-text tables in an index file
 * attached to the local SQLite connection. run() comes first: it drops the former search and, for
 * local files, builds one plan for each part of the index that the filter lets in, with a stream
 * of row ids from newest to oldest. nextHit() merges the streams by day, and newest(), rank() and
 * hits() make pages from that merge. An error inside a stream lands in streamError_, so a stream's
 * end proves nothing until failed() has been asked.
 */
#include "catalogue/open/FindSearch.h"

#include "catalogue/files/SourceTable.h"
#include "catalogue/server/PgFind.h"

#include <algorithm>
#include <climits>

namespace tarnwick {

namespace {
// Stands for no upper limit, both as a plan's high and as a restart bound; wordsCount() compares
// with it to see that no last date was given.
constexpr qint64 noBound = LLONG_MAX;
constexpr std::size_t maxAnchors = 4096;
constexpr qint64 anchorSpacing = 1024;
} // namespace

FindSearch::FindSearch(const Aliases &aliases) : catalogue_(aliases)
{
    // A null server_ is what tells the other methods to work on the local files.
    if (!aliases.catalogueServer().isEmpty())
        server_ = std::make_unique<PgFindSearch>(aliases);
}

FindSearch::~FindSearch()
{
    // The streams and the tokenizer work on the databases' handles, so they go while those are
    // still open.
    plans_.clear();
    tokens_.reset();
}

// Can be called again at no cost once it has succeeded. open_ is set last, so after a failure the
// next call tries everything anew.
bool FindSearch::open()
{
    if (open_)
        return true;
    if (server_) {
        if (!server_->open()) {
            error_ = server_->lastError();
            return false;
        }
        // The query is cut into words as the table files' index cuts it.
        if (!wordsOnly_.open(QStringLiteral(":memory:"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY)) {
            error_ = wordsOnly_.errorText();
            return false;
        }
        tokens_ = std::make_unique<FindTokens>(wordsOnly_.handle());
    } else {
        if (!catalogue_.open(Table::Files)) {
            error_ = catalogue_.lastError();
            return false;
        }
        // Without these the rows show no category, and FTP no address.
        catalogue_.open(Table::Category);
        catalogue_.open(Table::Source);
        tokens_ = std::make_unique<FindTokens>(catalogue_.database().handle());
        // wordsCount() calls findnew() in its SQL, so the function has to be on this connection
        // before a count is prepared.
        FindNewIds::addFunction(catalogue_.database().handle());
    }
    if (!tokens_->isValid()) {
        error_ = QStringLiteral("This SQLite has no FTS5 with the unicode61 and trigram tokenizers.");
        return false;
    }
    open_ = true;
    return true;
}

// Passes the answer on unchanged, but takes over the server's error text when there is none.
template <class T>
std::optional<T> FindSearch::serverAnswer(std::optional<T> answer)
{
    if (!answer)
        error_ = server_->lastError();
    return answer;
}

bool FindSearch::indexDamaged() const
{
    // The low byte is the primary result code, so extended codes count too: SQLITE_CORRUPT_VTAB is
    // 267, and 267 & 0xff is 11, SQLITE_CORRUPT.
    const int code = errorCode_ & 0xff;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

void FindSearch::setServerSortBelow(int matches)
{
    if (server_)
        server_->setSortBelow(matches);
}

bool FindSearch::indexBehind() const
{
    return server_ && server_->indexBehind();
}

bool FindSearch::failed()
{
    // Copies the streams' error to where callers read it. Ask it after the streams were read and
    // before their result is used or kept.
    if (streamError_.code == 0)
        return false;
    error_ = streamError_.text;
    errorCode_ = streamError_.code;
    return true;
}

bool FindSearch::run(const QString &text, const FindFilter &filter)
{
    // The former search's streams and statements go before the index is detached below, as SQLite
    // refuses to detach a database that a running statement still reads.
    plans_.clear();
    keyQueries_.clear();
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
    if (server_) {
        query_ = FindQuery::parse(text, *tokens_);
        if (!server_->run(query_, filter)) {
            error_ = server_->lastError();
            return false;
        }
        return true;
    }
    // Attached afresh each time: a rebuilt index is a new file.
    Database &db = catalogue_.database();
    FindIndex::detach(db);
    const QString file = FindIndex::path(catalogue_.aliases());
    if (!FindIndex::attach(db, file, false, &error_)) {
        errorCode_ = db.errorCode();
        return false;
    }
    // An index that is not current is given the code of a damaged one, so indexDamaged() answers
    // true for both.
    if (!FindIndex::isCurrent(db)) {
        errorCode_ = SQLITE_CORRUPT;
        error_ = QStringLiteral("%1: the file holds no index of this program.").arg(file);
        return false;
    }
    query_ = FindQuery::parse(text, *tokens_);
    // An empty query is a success without plans: hits() then gives an empty page and no error.
    return query_.isEmpty() || buildPlans();
}

std::unique_ptr<FindStream> FindSearch::words(const Plan &plan, const QByteArray &match, bool onlyNew)
{
    // The full-text table's own name serves as the column to match, which in FTS5 means the whole
    // row. The score is only computed when the filter asks for the best first, and the same flag
    // tells the stream whether to read it.
    const QByteArray name = "w" + QByteArray::number(plan.part.id);
    const QByteArray sql = "SELECT rowid" + QByteArray(filter_.bestFirst ? ", findrank(" + name + ")" : "")
        + " FROM " + FindIndex::table('w', plan.part.id) + " WHERE " + name
        + " MATCH ?1 AND rowid BETWEEN ?2 AND ?3 ORDER BY rowid DESC";
    auto all = std::make_unique<FindFtsStream>(catalogue_.database(), sql, match, plan.low, plan.high,
                                               filter_.bestFirst, streamError_);
    if (!onlyNew || !plan.fresh)
        return all;
    // The lambda shares ownership of the set of new ids, so it stays valid when the plan is moved
    // into plans_.
    return std::make_unique<FindFilteredStream>(
        std::move(all), [fresh = plan.fresh](qint64 id) { return fresh->contains(id); });
}

// `subset` has bit i set for each term i that must be found as a part of the name. Trigrams give
// the candidates, and accept() checks each one: for the part "banana" the name "nanaxban" holds
// ban, ana and nan and comes up, but is turned down because it lacks the part.
std::unique_ptr<FindStream> FindSearch::names(const Plan &plan, unsigned subset)
{
    const QByteArray name = "t" + QByteArray::number(plan.part.id);
    const QByteArray sql = "SELECT rowid FROM " + FindIndex::table('t', plan.part.id) + " WHERE " + name
        + " MATCH ?1 AND rowid BETWEEN ?2 AND ?3 ORDER BY rowid DESC";
    auto candidates = std::make_unique<FindFtsStream>(catalogue_.database(), sql,
                                                      query_.namesMatch(subset), plan.low, plan.high,
                                                      false, streamError_);
    // The trigram table keeps no positions: a name with every trigram of a
    // part need not hold the part itself, so each candidate's name is read.
    QStringList parts;
    for (int term : query_.nameTerms())
        if (subset & (1u << term))
            parts << query_.terms()[std::size_t(term)].foldedPart;
    // The new mark is read there too: a few candidates are cheaper to look
    // up than to meet in the full-text table's long list of new files.
    auto lookup = std::make_shared<Statement>(catalogue_.database().prepare(
        ("SELECT name, new FROM " + FindIndex::table('d', plan.part.id) + " WHERE id = ?1").constData()));
    // The stream is still returned; the error noted here makes failed() reject the result later.
    if (!lookup->valid())
        streamError_.set(catalogue_.database());
    Database &db = catalogue_.database();
    const bool onlyNew = filter_.onlyNew;
    // Shared by the copies of the function, hence the statement in a shared_ptr. It keeps `this`
    // as well, so the stream must not outlive the search.
    auto accept = [this, &db, lookup, parts, onlyNew](qint64 id) {
        lookup->bind(1, id);
        const int rc = lookup->step();
        const bool wanted = rc == SQLITE_ROW && (!onlyNew || lookup->integer(1) != 0);
        const QString folded = wanted ? tokens_->foldedForNames(lookup->text(0)) : QString();
        // An id without a row is just not wanted; any other end of the step is an error, and must
        // be noted before the reset.
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            streamError_.set(db);
        // SQLite takes no new binding on a statement that stands on a row, so this has to come
        // before the next candidate, and after the name was read.
        lookup->reset();
        return wanted && std::all_of(parts.cbegin(), parts.cend(),
                                     [&](const QString &part) { return folded.contains(part); });
    };
    return std::make_unique<FindFilteredStream>(std::move(candidates), accept);
}

std::vector<std::unique_ptr<FindStream>> FindSearch::nameStreams(const Plan &plan)
{
    const std::vector<int> nameTerms = query_.nameTerms();
    std::vector<std::unique_ptr<FindStream>> any;
    // Goes through each non-empty choice of the name terms. With terms 0 and 2, picks 1, 2 and 3
    // give the subsets 001, 100 and 101 in binary. That is 2^n - 1 streams for n terms, so the
    // number of terms must stay small. The empty choice, all terms as words, is left to the
    // caller.
    for (unsigned pick = 1; pick < (1u << nameTerms.size()); ++pick) {
        unsigned subset = 0;
        for (std::size_t i = 0; i < nameTerms.size(); ++i)
            if (pick & (1u << i))
                subset |= 1u << nameTerms[i];
        // The terms not looked for in the name must still match as words. No new mark is asked of
        // that stream, because names() has checked it already.
        const QByteArray others = query_.wordsMatch(subset);
        std::unique_ptr<FindStream> inName = names(plan, subset);
        if (others.isEmpty())
            any.push_back(std::move(inName));
        else
            any.push_back(std::make_unique<FindBothStream>(std::move(inName), words(plan, others, false)));
    }
    return any;
}

bool FindSearch::buildPlans()
{
    const auto parts = FindIndex::parts(catalogue_.database());
    if (!parts) {
        streamError_.set(catalogue_.database());
        failed();
        return false;
    }
    for (const FindIndex::Part &part : *parts) {
        // A search that leaves out every part ends with no plans, which gives no hits and a count
        // of 0.
        if (filter_.allLeftOut || (!filter_.sourceName.isEmpty() && part.sourceName != filter_.sourceName)
            || filter_.leftOut.contains(part.sourceName))
            continue;
        Plan plan;
        plan.part = part;
        // Day 0 holds the files without a date: any bound, either one alone
        // too, leaves them out.
        const bool ranged = filter_.from.isValid() || filter_.to.isValid();
        // With only a last date the range still starts at day 1, and a first date that would fall
        // on an earlier day is raised to it.
        const qint64 firstDay = filter_.from.isValid() ? std::max<qint64>(FindIndex::day(filter_.from), 1) : 1;
        plan.low = ranged ? FindIndex::firstId(firstDay, part.shift) : 0;
        plan.high = filter_.to.isValid() ? FindIndex::lastId(FindIndex::day(filter_.to), part.shift) : noBound;
        // With no term set aside for the name, all of them have to match as words.
        plan.match = query_.wordsMatch(0);
        // Stays null unless only new files are wanted; words() and wordsCount() take null to mean
        // no such filter.
        if (filter_.onlyNew)
            plan.fresh = std::make_shared<FindNewIds>(catalogue_.database(), part, streamError_);
        plan.wordsOnly = query_.nameTerms().empty();
        if (plan.wordsOnly) {
            plan.stream = words(plan, plan.match, filter_.onlyNew);
        } else {
            // A term matches as a word or as a part of the name: each set of
            // terms found in the name is a query of its own.
            std::vector<std::unique_ptr<FindStream>> any = nameStreams(plan);
            any.insert(any.begin(), words(plan, plan.match, filter_.onlyNew));
            plan.stream = std::make_unique<FindAnyStream>(std::move(any));
        }
        plans_.push_back(std::move(plan));
    }
    return !failed();
}

bool FindSearch::restartAfter(const std::optional<Anchor> &anchor)
{
    // Parts number their days' rows with ids of their own widths: the merge
    // goes by day, and within a day by part.
    const qint64 day = anchor ? anchor->id >> plans_[std::size_t(anchor->part)].part.shift : 0;
    for (int k = 0; k < int(plans_.size()); ++k) {
        const int shift = plans_[std::size_t(k)].part.shift;
        qint64 bound = noBound;
        // Continues the order of nextHit(), where the lower part goes first within a day. Take an
        // anchor in part 1 with id 5130 and shift 10, so day 5. Part 1 goes on at 5129. Part 0 has
        // given all of day 5 already, so with shift 12 it goes on at 20479, the last id of day 4.
        // Part 2 has its day 5 still to come, so with shift 8 it starts at 1535.
        if (anchor)
            bound = k == anchor->part ? anchor->id - 1
                : k < anchor->part   ? FindIndex::firstId(day, shift) - 1
                                     : FindIndex::lastId(day, shift);
        plans_[std::size_t(k)].stream->restart(bound);
    }
    return !failed();
}

std::optional<FindHit> FindSearch::nextHit(double *score)
{
    int best = -1;
    qint64 bestDay = 0;
    for (int k = 0; k < int(plans_.size()); ++k) {
        const Plan &plan = plans_[std::size_t(k)];
        if (plan.stream->ended())
            continue;
        const qint64 day = plan.stream->id() >> plan.part.shift;
        // The comparison is strict, so on equal days the lower part wins. restartAfter() relies on
        // this: with another rule, pages would repeat or skip hits.
        if (best < 0 || day > bestDay) {
            best = k;
            bestDay = day;
        }
    }
    if (best < 0)
        return std::nullopt;
    FindStream &stream = *plans_[std::size_t(best)].stream;
    // The hit holds the index in plans_, not the part's id, so it is good only until the next
    // run(). Id and score are taken before next() moves the stream on.
    const FindHit hit{best, stream.id()};
    if (score)
        *score = stream.score();
    stream.next();
    return hit;
}

void FindSearch::noteAnchor(qint64 position, const FindHit &hit)
{
    // An anchor says which hit stands at a position in date order, so that a later page can start
    // behind it instead of at the newest file.
    anchors_[position] = Anchor{hit.part, hit.id};
    if (anchors_.size() <= maxAnchors)
        return;
    // Thinned to every other one: far jumps then walk a little further.
    bool drop = false;
    // The anchor just noted is kept in any case, as the next page is likely to start from it. When
    // it is the last one, 4097 anchors become 2049.
    for (auto it = anchors_.begin(); it != anchors_.end();) {
        it = drop && it->first != position ? anchors_.erase(it) : std::next(it);
        drop = !drop;
    }
}

std::optional<std::vector<FindHit>> FindSearch::newest(qint64 first, int n)
{
    std::optional<Anchor> from;
    qint64 position = -1;
    // Finds the last anchor before `first`. With anchors at 1023 and 2047 and `first` 2000, the
    // walk starts behind 1023 and passes over the 976 hits from 1024 to 1999. Without one it
    // starts at the newest file, with position -1.
    if (auto it = anchors_.upper_bound(first - 1); it != anchors_.begin()) {
        --it;
        position = it->first;
        from = it->second;
    }
    if (!restartAfter(from))
        return std::nullopt;
    std::vector<FindHit> found;
    while (int(found.size()) < n) {
        const std::optional<FindHit> hit = nextHit();
        if (!hit)
            break;
        ++position;
        if (position >= first)
            found.push_back(*hit);
        else if ((position + 1) % anchorSpacing == 0)
            noteAnchor(position, *hit);
    }
    // Comes before the last anchor is noted: after an error hits may be missing, and the position
    // would be wrong.
    if (failed())
        return std::nullopt;
    if (!found.empty())
        noteAnchor(position, found.back());
    return found;
}

// Only the newest rankedRows hits are put in order of score; hits() goes on by date behind them.
// The list is kept until the next run(), and is not set after a failure, so the next call tries
// again.
bool FindSearch::rank()
{
    if (ranked_)
        return true;
    if (!restartAfter(std::nullopt))
        return false;
    struct Scored {
        FindHit hit;
        double score;
    };
    std::vector<Scored> scored;
    while (int(scored.size()) < rankedRows) {
        double score = 0;
        const std::optional<FindHit> hit = nextHit(&score);
        if (!hit)
            break;
        scored.push_back({*hit, score});
    }
    if (failed())
        return false;
    // Lets newest() go on right behind the ranked rows without walking through them again.
    if (!scored.empty())
        noteAnchor(qint64(scored.size()) - 1, scored.back().hit);
    // A lower score is a better one. The sort is stable, so hits of equal score stay with the
    // newest first.
    std::stable_sort(scored.begin(), scored.end(),
                     [](const Scored &a, const Scored &b) { return a.score < b.score; });
    ranked_.emplace();
    ranked_->reserve(scored.size());
    for (const Scored &s : scored)
        ranked_->push_back(s.hit);
    return true;
}

std::optional<std::vector<FindHit>> FindSearch::hits(qint64 first, int n)
{
    // A page that makes no sense is an empty one, not an error, so nullopt is left to mean a
    // failure.
    if (query_.isEmpty() || n <= 0 || first < 0)
        return std::vector<FindHit>{};
    if (server_)
        return serverAnswer(server_->hits(first, n));
    if (filter_.sortBy != FindSort::None) {
        if (!sortAll())
            return std::nullopt;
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
    // A list shorter than rankedRows already holds every hit, so only a full one is continued by
    // date. If the page starts 10 rows before its end and n is 30, 10 rows come from the list and
    // 20 from newest().
    if (int(found.size()) < n && rankedCount == rankedRows) {
        const auto more = newest(std::max(first, rankedCount), n - int(found.size()));
        if (!more)
            return std::nullopt;
        found.insert(found.end(), more->begin(), more->end());
    }
    return found;
}

std::optional<qint64> FindSearch::vocabularyCount(const Plan &plan, const QString &word)
{
    // FTS5 keeps the number of rows of each word; the words table only ever
    // gains rows (a part that loses one is built anew), so that number is exact.
    Database &db = catalogue_.database();
    const QByteArray vocabulary = "temp.findvocab" + QByteArray::number(plan.part.id);
    const QByteArray table = "w" + QByteArray::number(plan.part.id);
    // Made in the temp schema, so the index file itself is not written to, and kept there for
    // later counts.
    if (!db.exec(("CREATE VIRTUAL TABLE IF NOT EXISTS " + vocabulary + " USING fts5vocab(find, " + table
                  + ", row)")
                     .constData()))
        return std::nullopt;
    Statement query = db.prepare(("SELECT doc FROM " + vocabulary + " WHERE term = ?1").constData());
    query.bind(1, word);
    const int rc = query.valid() ? query.step() : SQLITE_ERROR;
    // A word the index does not have is a true count of 0. nullopt means that the number could not
    // be had, and wordsCount() then counts the rows itself.
    if (rc == SQLITE_DONE)
        return 0;
    if (rc != SQLITE_ROW)
        return std::nullopt;
    return query.integer(0);
}

std::optional<qint64> FindSearch::wordsCount(const Plan &plan)
{
    // The stored number covers the whole part, so it only serves for a single word with no limit
    // by date or new mark.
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
    // The fourth parameter is in the SQL only when there is a set of new ids, so the two
    // conditions must stay the same.
    if (plan.fresh)
        plan.fresh->bind(query, 4);
    if (query.step() != SQLITE_ROW) {
        streamError_.set(catalogue_.database());
        return std::nullopt;
    }
    return query.integer(0);
}

std::optional<qint64> FindSearch::count()
{
    if (count_)
        return count_;
    // A failed answer leaves count_ empty, so the next call asks the server again.
    if (server_)
        return count_ = serverAnswer(server_->count());
    qint64 total = 0;
    for (Plan &plan : plans_) {
        const std::optional<qint64> inWords = wordsCount(plan);
        // wordsCount() has noted its error, so failed() below turns the partial total into
        // nullopt.
        if (!inWords)
            break;
        total += *inWords;
        if (plan.wordsOnly)
            continue;
        // And the files found by a part of the name that lack the words.
        FindAnyStream inNames(nameStreams(plan));
        const std::unique_ptr<FindStream> all = words(plan, plan.match, false);
        all->restart(noBound);
        // Both streams run downwards, so one pass is enough. With names 90, 70, 40 and words 90,
        // 50, 40, only 70 is added: 90 and 40 are in both, and were counted with the words.
        for (bool more = inNames.restart(noBound); more; more = inNames.next()) {
            const qint64 id = inNames.id();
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

std::optional<FindRow> FindSearch::row(const FindHit &hit)
{
    if (server_)
        return server_->row(hit);
    // A hit kept from an earlier search can point beyond the plans of this one.
    if (hit.part < 0 || hit.part >= int(plans_.size()))
        return std::nullopt;
    const FindIndex::Part &part = plans_[std::size_t(hit.part)].part;
    Database &db = catalogue_.database();
    // A page reads a few hundred rows: each statement is prepared once a search.
    Statement &key = keyQueries_[part.id];
    if (!key.valid())
        key = db.prepare(("SELECT d.name, d.date, d.id >> ?2, p.path FROM " + FindIndex::table('d', part.id)
                          + " AS d JOIN find.paths AS p ON p.id = d.path WHERE d.id = ?1")
                             .constData());
    key.reset();
    key.bind(1, hit.id).bind(2, qint64(part.shift));
    if (key.step() != SQLITE_ROW) {
        error_ = db.errorText();
        errorCode_ = db.errorCode();
        key.reset();
        return std::nullopt;
    }
    FindRow found;
    found.sourceName = part.sourceName;
    found.fileName = key.text(0);
    // Without a stored date text, the date is worked out from the day in the upper bits of the id:
    // with shift 10, id 5130 is of day 5.
    found.date = key.isNull(1) ? FindIndex::dateKey(key.integer(2)) : key.text(1);
    found.pathName = key.text(3);
    key.reset();
    found.categoryName = categoryOf(found.sourceName, found.pathName);
    Statement &file = fileQuery_;
    if (!file.valid())
        file = db.prepare("SELECT \"Seen In Last Upload\", \"Description\" FROM files.FILES"
                          " WHERE \"Source Name\" = ?1 AND \"Path Name\" = ?2 AND \"Date\" = ?3"
                          " AND \"File Name\" = ?4");
    file.reset();
    file.bind(1, found.sourceName).bind(2, found.pathName).bind(3, found.date).bind(4, found.fileName);
    // A file the index knows but the table does not is still returned, with inTables left as it
    // was and no description.
    if (file.step() == SQLITE_ROW) {
        found.inTables = true;
        if (!file.isNull(0))
            found.seenInLastUpload = int(file.integer(0));
        found.description = file.text(1);
    }
    file.reset();
    return found;
}

QString FindSearch::categoryOf(const QString &sourceName, const QString &pathName)
{
    auto it = categories_.find(sourceName);
    // The first row of a source reads all its categories at once, and the rows after it are
    // answered from memory until the next run().
    if (it == categories_.end()) {
        std::map<QString, QString> paths;
        Statement query = catalogue_.database().prepare(
            "SELECT \"Category Name\", \"Path Name\" FROM ctgry.CTGRY WHERE \"Source Name\" = ?1"
            " ORDER BY \"Category Name\"");
        query.bind(1, sourceName);
        // emplace() keeps the first entry for a path, so with the ORDER BY the first category by
        // name wins: of "Amiga" and "Games" on one path, "Amiga" is shown.
        while (query.step() == SQLITE_ROW)
            paths.emplace(query.text(1), query.text(0));
        it = categories_.emplace(sourceName, std::move(paths)).first;
    }
    const auto found = it->second.find(pathName);
    return found == it->second.end() ? QString() : found->second;
}

QString FindSearch::internetAddress(const QString &sourceName)
{
    if (server_)
        return server_->internetAddress(sourceName);
    const Lookup<SourceRecord> record = SourceTable(catalogue_).findByName(sourceName);
    return record ? record->internetAddress : QString();
}

} // namespace tarnwick
