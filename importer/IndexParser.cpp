/*
 * Owns one listing's context and the line routine made from it, and passes lines, the end of input
 * and state queries on to that routine. The routine is chosen once, in start(), and may be null
 * for an unknown name; each call here then answers with a harmless default instead of failing.
 * Lines come first, then endInput() once.
 */
#include "IndexParser.h"

#include "HeadingRoutines.h"
#include "LineRoutines.h"

#include "catalogue/files/TableFilesWriter.h"

namespace tarnwick {

IndexParser::IndexParser(CatalogueWriter &writer, QString sourceName, QString routine,
                         QString archiveHost)
{
    start(writer, std::move(sourceName), routine, std::move(archiveHost));
}

IndexParser::IndexParser(Catalogue &catalogue, QString sourceName, QString routine,
                         QString archiveHost)
    : ownWriter_(std::make_unique<TableFilesWriter>(catalogue))
{
    start(*ownWriter_, std::move(sourceName), routine, std::move(archiveHost));
}

void IndexParser::start(CatalogueWriter &writer, QString sourceName, const QString &routine,
                        QString archiveHost)
{
    // The context is filled before the routine is made, since a routine may read it while being
    // built. A ListingRoutine keeps a reference to it, so a root or time set later is seen as
    // well.
    context_.sourceName = std::move(sourceName);
    context_.archiveHost = std::move(archiveHost);
    routine_ = makeLineRoutine(routine, writer, context_);
    // A second, non-owning view of routine_; null when the routine is of another kind or there is
    // none, which the heading queries below test for.
    headings_ = dynamic_cast<HeadingRoutines *>(routine_.get());
}

IndexParser::~IndexParser() = default;

bool IndexParser::isKnownRoutine(const QString &routine)
{
    return isKnownLineRoutine(routine);
}

bool IndexParser::handleLine(const QString &line)
{
    // Any other routine is the driver's to report.
    if (!routine_)
        return true;
    // Cleared before each line, so that refusal() speaks of this line and not of an earlier one.
    routine_->clearRefusal();
    return routine_->handleLine(line);
}

bool IndexParser::endInput()
{
    if (!routine_ || ended_)
        return true;
    routine_->clearRefusal();
    // Set before the call, so that even a failed end is not tried twice; keepsRows() is false from
    // here on.
    ended_ = true;
    return routine_->endInput();
}

QString IndexParser::refusal() const { return routine_ ? routine_->refusal() : QString(); }
QString IndexParser::formatName() const { return routine_ ? routine_->formatName() : QString(); }
qint64 IndexParser::shapedLines() const { return routine_ ? routine_->shapedLines() : 0; }
qint64 IndexParser::oddLines() const { return routine_ ? routine_->oddLines() : 0; }
QString IndexParser::categoryShown() const { return routine_ ? routine_->categoryShown() : QString(); }
QString IndexParser::fileNameRead() const { return routine_ ? routine_->fileNameRead() : QString(); }
QString IndexParser::headingString() const { return headings_ ? headings_->headingString() : QString(); }
bool IndexParser::headingFound() const { return headings_ && headings_->headingFound(); }
bool IndexParser::spaceFound() const { return headings_ && headings_->spaceFound(); }
QString IndexParser::activePathName() const
{
    return headings_ ? headings_->activePathName() : QString();
}

} // namespace tarnwick
