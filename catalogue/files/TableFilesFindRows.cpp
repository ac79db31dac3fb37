// The table files' search: what the results show of a hit, read from the
// index and the tables.
#include "catalogue/files/TableFilesFindSearch.h"

#include "catalogue/files/SourceTable.h"

namespace tarnwick {

// Goes from the hit to its plan, from the plan's keys to the name and path number, and from there
// through pathOf() to the path. Without a key or a path there is no row, but a file that FILES
// lacks still gives one, with inTables not set here.
std::optional<FindRow> TableFilesFindSearch::row(const FindHit &hit)
{
    // A hit holds only the index of its plan, and run() rebuilds the plans, so a hit kept from an
    // earlier run can point past their end.
    if (hit.part < 0 || hit.part >= int(plans_.size()))
        return std::nullopt;
    const Plan &plan = plans_[std::size_t(hit.part)];
    const FindKey *key = plan.keys->find(hit.id);
    const std::optional<QString> path = key ? pathOf(plan.part.id, key->path) : std::nullopt;
    if (!path) {
        Database &db = catalogue_.database();
        error_ = streamError_.code ? streamError_.text : db.lastError();
        errorCode_ = streamError_.code ? streamError_.code : db.errorCode();
        return std::nullopt;
    }
    FindRow found;
    found.sourceName = plan.part.sourceName;
    found.fileName = QString::fromUtf8(key->name);
    // Without a stored date the day comes from the row id, whose bits above the shift are the day:
    // with a shift of 20, id (5 << 20) + 3 gives day 5.
    found.date = key->date.isEmpty() ? FindIndex::dateKey(hit.id >> plan.part.shift) : QString::fromUtf8(key->date);
    found.pathName = *path;
    found.categoryName = categoryOf(found.sourceName, found.pathName);
    Database &db = catalogue_.database();
    Statement &file = fileQuery_;
    if (!file.valid())
        file = db.prepare("SELECT \"Seen In Last Upload\", \"Description\" FROM files.FILES"
                          " WHERE \"Source Name\" = ?1 AND \"Path Name\" = ?2 AND \"Date\" = ?3"
                          " AND \"File Name\" = ?4");
    file.reset();
    file.bind(1, found.sourceName).bind(2, found.pathName).bind(3, found.date).bind(4, found.fileName);
    if (file.step() == SQLITE_ROW) {
        found.inTables = true;
        // SQLite reads a NULL as 0, so the test keeps an unset mark from passing for a real 0.
        if (!file.isNull(0))
            found.seenInLastUpload = int(file.integer(0));
        found.description = file.text(1);
    }
    file.reset();
    return found;
}

// The first call for a source loads all its categories, and later rows are answered from memory
// until run() clears the map.
QString TableFilesFindSearch::categoryOf(const QString &sourceName, const QString &pathName)
{
    auto it = categories_.find(sourceName);
    if (it == categories_.end()) {
        std::map<QString, QString> paths;
        Statement query = catalogue_.database().prepare(
            "SELECT \"Category Name\", \"Path Name\" FROM ctgry.CTGRY WHERE \"Source Name\" = ?1"
            " ORDER BY \"Category Name\"");
        query.bind(1, sourceName);
        // emplace() keeps the first entry of a path: when categories A and B share one, the ORDER
        // BY makes it A.
        while (query.step() == SQLITE_ROW)
            paths.emplace(query.text(1), query.text(0));
        it = categories_.emplace(sourceName, std::move(paths)).first;
    }
    const auto found = it->second.find(pathName);
    return found == it->second.end() ? QString() : found->second;
}

// Paths found are kept until the next run(); a failure is not, so a later call asks the index
// again.
std::optional<QString> TableFilesFindSearch::pathOf(qint64 part, qint64 n)
{
    if (const auto known = paths_.find({part, n}); known != paths_.end())
        return known->second;
    if (!pathQuery_.valid())
        pathQuery_ = catalogue_.database().prepare("SELECT path FROM find.paths WHERE part = ?1 AND n = ?2");
    pathQuery_.reset();
    pathQuery_.bind(1, part).bind(2, n);
    if (pathQuery_.step() != SQLITE_ROW) {
        pathQuery_.reset();
        return std::nullopt;
    }
    // The text is taken before the reset, which ends the row it comes from.
    const QString path = pathQuery_.text(0);
    pathQuery_.reset();
    return paths_.emplace(std::make_pair(part, n), path).first->second;
}

QString TableFilesFindSearch::internetAddress(const QString &sourceName)
{
    const Lookup<SourceRecord> record = SourceTable(catalogue_).findByName(sourceName);
    return record ? record->internetAddress : QString();
}

} // namespace tarnwick
