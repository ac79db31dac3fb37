// The table files' search: what the results show of a hit, read from the
// index and the tables.
#include "catalogue/files/TableFilesFindSearch.h"

#include "catalogue/files/SourceTable.h"

namespace tarnwick {

std::optional<FindRow> TableFilesFindSearch::row(const FindHit &hit)
{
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
        error_ = db.lastError();
        errorCode_ = db.errorCode();
        key.reset();
        return std::nullopt;
    }
    FindRow found;
    found.sourceName = part.sourceName;
    found.fileName = key.text(0);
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
    if (file.step() == SQLITE_ROW) {
        found.inTables = true;
        if (!file.isNull(0))
            found.seenInLastUpload = int(file.integer(0));
        found.description = file.text(1);
    }
    file.reset();
    return found;
}

QString TableFilesFindSearch::categoryOf(const QString &sourceName, const QString &pathName)
{
    auto it = categories_.find(sourceName);
    if (it == categories_.end()) {
        std::map<QString, QString> paths;
        Statement query = catalogue_.database().prepare(
            "SELECT \"Category Name\", \"Path Name\" FROM ctgry.CTGRY WHERE \"Source Name\" = ?1"
            " ORDER BY \"Category Name\"");
        query.bind(1, sourceName);
        while (query.step() == SQLITE_ROW)
            paths.emplace(query.text(1), query.text(0));
        it = categories_.emplace(sourceName, std::move(paths)).first;
    }
    const auto found = it->second.find(pathName);
    return found == it->second.end() ? QString() : found->second;
}

QString TableFilesFindSearch::internetAddress(const QString &sourceName)
{
    const Lookup<SourceRecord> record = SourceTable(catalogue_).findByName(sourceName);
    return record ? record->internetAddress : QString();
}

} // namespace tarnwick
