#include "catalogue/server/PgImportBatch.h"

// A source's first import: while the server holds no row of the source, a
// step only adds rows, and they go down one COPY kept open over the steps;
// the steps' categories wait for its end.

namespace tarnwick::pg {

namespace {

constexpr const char *copySql =
    "COPY \"FILES\" (\"Source Name\", \"Path Name\", \"Date\", \"File Name\", \"Seen In Last Upload\","
    " \"Description\") FROM STDIN";

} // namespace

bool ImportBatch::stream()
{
    Arrays a = std::move(out_);
    out_ = Arrays();
    if (!copy_) {
        // COPY takes the connection to itself: every answer first.
        if (!readAnswers())
            return false;
        if (db_.inPipeline() && !db_.endPipeline())
            return fail(db_.lastError());
        copy_.emplace(db_, copySql);
        if (!copy_->active())
            return fail(db_.lastError());
    }
    const QByteArray source = source_.toUtf8();
    for (std::size_t i = 0; i < a.addPaths.size(); ++i) {
        if (!copy_->addRow({source, a.addPaths[i], a.addDates[i], a.addNames[i], a.addSeen[i],
                            a.addDescriptions[i]}))
            return fail(db_.lastError());
    }
    rowsAdded_ += qint64(a.addPaths.size());
    // The newest heading of a name wins, as in the step's statement.
    for (std::size_t i = 0; i < a.categoryNames.size(); ++i) {
        const auto at = heldAt_.constFind(a.categoryNames[i]);
        if (at != heldAt_.constEnd()) {
            held_.categoryPaths[*at] = a.categoryPaths[i];
            held_.categoryModified[*at] = a.categoryModified[i];
            continue;
        }
        heldAt_.insert(a.categoryNames[i], held_.categoryNames.size());
        held_.categoryNames.push_back(a.categoryNames[i]);
        held_.categoryPaths.push_back(a.categoryPaths[i]);
        held_.categoryModified.push_back(a.categoryModified[i]);
    }
    return true;
}

bool ImportBatch::endCopy()
{
    if (copy_) {
        const bool stored = copy_->finish();
        copy_.reset();
        if (!stored)
            return fail(db_.lastError());
    }
    if (held_.categoryNames.empty())
        return true;
    // The categories go as a step's statement of their own, through send().
    Arrays keep = std::move(out_);
    out_ = std::move(held_);
    held_ = Arrays();
    heldAt_.clear();
    const bool sent = send();
    out_ = std::move(keep);
    return sent;
}

} // namespace tarnwick::pg
