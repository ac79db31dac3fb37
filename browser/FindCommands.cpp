/*
 * Turns the Find window's fields into a search and the search's answer into a status line, without
 * running the search itself. prepare() checks the dates and takes a snapshot of the indexer's
 * state; the caller has the search run and hands the same Prepared to finish() with the answer.
 * finish() also reports a damaged or lagging index back to the indexer. The source lists and the
 * download list's log are opened on first use.
 */
#include "FindCommands.h"

#include "FileActions.h"

#include "catalogue/FindIndexer.h"
#include "catalogue/CatalogueStore.h"
#include "catalogue/DateKey.h"

#include <QLocale>

namespace tarnwick {

namespace {
// Three results: a null QDate for a blank field, which leaves that end open; a date; or nullopt
// with `problem` set.
std::optional<QDate> readDate(const QString &text, const QString &field, QString *problem)
{
    if (text.trimmed().isEmpty())
        return QDate();
    const QStringList keys = parseSearchDate(text);
    if (keys.isEmpty()) {
        *problem = QStringLiteral("%1 '%2' is no date. Type a date as the file list shows it, or as yyyy-MM-dd.")
                       .arg(field, text.trimmed());
        return std::nullopt;
    }
    // A text may yield several keys; the first is the one used.
    return QDate::fromString(keys.front(), Qt::ISODate);
}
} // namespace

FindCommands::FindCommands(Runtime &runtime, const Configuration &config, FindIndexer *indexer)
    : runtime_(runtime), boxes_(runtime.dialogs), config_(config), indexer_(indexer),
      log_(config.aliases.transferLogFile())
{
}

QString FindCommands::emptyQueryText()
{
    return QStringLiteral("Type what to find: words of file names and descriptions, word* for words that "
                          "begin so, \"words in a row\", or a part of a file name.");
}

FindCommands::Prepared FindCommands::prepare(const Request &request)
{
    Prepared prepared;
    const std::optional<QDate> from = readDate(request.from, QStringLiteral("From:"), &prepared.problem);
    // To is not read once From has failed, so the problem shown is that of the first bad field.
    const std::optional<QDate> to = from ? readDate(request.to, QStringLiteral("To:"), &prepared.problem)
                                         : std::nullopt;
    if (!from || !to)
        return prepared;
    prepared.search = true;
    prepared.text = request.text;
    FindFilter &filter = prepared.filter;
    filter.sourceName = request.sourceName;
    filter.onlyNew = request.onlyNew;
    filter.from = *from;
    filter.to = *to;
    filter.bestFirst = request.bestFirst;
    filter.sortBy = request.sortBy;
    filter.descending = request.descending;
    // Noted now, since the indexing may end before the answer arrives; finish() judges the answer
    // by the state at the start.
    prepared.partial = indexer_ && indexer_->isIndexing();
    if (indexer_) {
        const FindIndexer::LeftOut left = indexer_->leftOut();
        filter.leftOut = left.sources;
        filter.allLeftOut = left.all;
    }
    return prepared;
}

// The checks run from the gravest down: a bad field, a search that did not run, an empty query, a
// missing count, and last the number of files with its remarks.
FindCommands::Outcome FindCommands::finish(const Prepared &prepared, const FindAnswer &answer)
{
    Outcome outcome;
    outcome.partial = prepared.partial;
    if (!prepared.search) {
        outcome.status = prepared.problem;
        return outcome;
    }
    if (!answer.ran) {
        // Without an indexer nothing can rebuild the index, so damage is then reported as a failed
        // search.
        if (answer.damaged && indexer_) {
            indexer_->damaged();
            outcome.status = QStringLiteral("The catalogue's index is damaged; it is being made anew. "
                                            "Search again in a moment.");
        } else if (outcome.partial) {
            outcome.status = QStringLiteral("The catalogue is being indexed; search again in a moment.");
        } else {
            outcome.status = QStringLiteral("The search failed: %1").arg(answer.error);
        }
        return outcome;
    }
    if (answer.query.isEmpty()) {
        outcome.status = emptyQueryText();
        return outcome;
    }
    // A lagging index is reported only if it was not being worked on when the search began.
    if (answer.behind && indexer_ && !outcome.partial)
        indexer_->behind();
    if (!answer.count) {
        outcome.status = QStringLiteral("The search failed: %1").arg(answer.error);
        return outcome;
    }
    const qint64 count = *answer.count;
    outcome.rows = count;
    outcome.status = count == 0 ? QStringLiteral("No file found.")
        : count == 1            ? QStringLiteral("1 file found.")
                                : QStringLiteral("%1 files found.").arg(QLocale().toString(count));
    // The remarks are added to the count, so one line can carry several, each starting with its
    // own space.
    if (answer.query.wasCut())
        outcome.status += QStringLiteral(" Only the first %1 words are used.").arg(FindQuery::maxTerms);
    if (outcome.partial)
        outcome.status += QStringLiteral(" The catalogue is being indexed: only the files indexed so far are searched.");
    if (indexer_ && !indexer_->problem().isEmpty())
        outcome.status += QStringLiteral(" The index cannot be kept current: %1").arg(indexer_->problem());
    return outcome;
}

bool FindCommands::readSources()
{
    // The lists are read once and kept. If the table cannot be opened the flag stays false, so the
    // next call tries again.
    if (sourcesRead_)
        return true;
    const std::unique_ptr<CatalogueStore> catalogue = openCatalogue(config_.aliases);
    if (!catalogue->open(Table::Source))
        return false;
    if (const auto all = catalogue->sources()) {
        for (const SourceRecord &source : *all) {
            names_ << source.sourceName;
            descriptions_ << source.sourceDescription;
        }
    }
    sourcesRead_ = true;
    return true;
}

QStringList FindCommands::sourceNames()
{
    readSources();
    return names_;
}

QStringList FindCommands::sourceDescriptions()
{
    readSources();
    return descriptions_;
}

void FindCommands::addToDownloadList(const FindRow &row)
{
    // The log is opened at the first file added and then stays open. Below, the tarnwick:: prefix
    // is needed because this method's name hides the free function.
    if (!log_.isOpen() && !log_.open()) {
        boxes_.downloadListNotWritten(log_.path(), log_.lastError());
        return;
    }
    // Download All reads the source's address when it runs.
    tarnwick::addToDownloadList(runtime_, boxes_, log_, row.pathName, row.fileName, row.description,
                                {row.sourceName, {}});
}

void FindCommands::ftpFetch(const FindRow &row, const QString &internetAddress)
{
    // The caller supplies the address, which a FindRow is not asked for here.
    fetchByFtp(runtime_, boxes_, config_, internetAddress, row.pathName, row.fileName);
}

} // namespace tarnwick
