/*
 * Pulls an index file through the reader, the session and the parser in bounded steps. Each pass
 * reads one line, hands it on and updates the progress; a step then closes with the session's
 * endStep(), unless table work failed. open() supplies the listing's time and folder, so it comes
 * before the first step, and finish() comes after the last one.
 */
#include "IndexImport.h"

#include "catalogue/ArchiveAddress.h"

#include <QFileInfo>

#include <algorithm>

namespace tarnwick {

IndexImport::IndexImport(CatalogueWriter &writer, const QString &sourceName, const QString &routine,
                         const QString &archiveHost, qint64 commitIntervalMs)
    : parser_(writer, sourceName, routine, archiveHost),
      session_(writer, parser_, commitIntervalMs),
      knownRoutine_(IndexParser::isKnownRoutine(routine))
{
}

IndexImport::~IndexImport() = default;

void IndexImport::listingAt(const QString &path)
{
    const QFileInfo info(path);
    // A device's name that matches no file leaves the time and folder as they were.
    if (!info.isFile())
        return;
    // A time set before open() wins; the file's own only fills the gap.
    if (!parser_.context().listingTime.isValid())
        parser_.setListingTime(info.lastModified());
    parser_.setListingFolder(info.absolutePath());
}

bool IndexImport::open(const QString &path)
{
    listingAt(path);
    return reader_.open(path);
}

bool IndexImport::open(QIODevice *device, const QString &name)
{
    listingAt(name);
    return reader_.open(device, name);
}

void IndexImport::setSourceAddress(const QString &address)
{
    parser_.setRoot(archiveAddressRoot(address));
}

void IndexImport::taken()
{
    // 250 of 1000 gives 0.25. A size of zero must not be divided by, so there only the reader's
    // end decides between 0 and 1.
    const qint64 size = reader_.size();
    const double read = size > 0 ? double(reader_.position()) / double(size)
                                 : (reader_.atEnd() ? 1.0 : 0.0);
    progress_ = std::clamp(read, 0.0, 1.0);
}

IndexImport::StepResult IndexImport::step(int lines)
{
    StepResult result;
    for (int i = 0; i < lines; ++i) {
        if (!reader_.readLine(line_)) {
            result.stop = Stop::ReadFailed;
            result.problem = reader_.lastError();
            break;
        }
        ++linesRead_;
        // Tested after the read, so that a file that cannot be read is reported as such even when
        // the routine is unknown.
        if (!knownRoutine_) {
            taken();
            result.stop = Stop::UnknownRoutine;
            break;
        }
        if (!session_.handleLine(line_)) {
            result.problem = session_.lastError();
            if (!session_.lineRefused()) {
                // The rows before it are whole; they wait for finish().
                result.stop = Stop::TableFailed;
                return result;
            }
            taken();
            result.stop = Stop::LineRefused;
            break;
        }
        taken();
        if (reader_.atEnd()) {
            result.stop = Stop::End;
            // Runs before endStep(): a refusal here still goes on to the commit below, while a
            // table failure leaves without it.
            if (parser_.keepsRows() && !session_.endInput()) {
                result.problem = session_.lastError();
                result.stop = session_.lineRefused() ? Stop::LineRefused : Stop::TableFailed;
                if (result.stop == Stop::TableFailed)
                    return result;
            } else if (!parser_.formatName().isEmpty() && parser_.shapedLines() == 0) {
                result.stop = Stop::NotTheFormat;
                result.problem = parser_.formatName();
            }
            break;
        }
    }
    result.stored = session_.endStep();
    if (!result.stored)
        result.storeError = session_.lastError();
    return result;
}

IndexImport::StepResult IndexImport::run(int linesPerStep)
{
    StepResult result;
    // At least one line per step: with zero, step() would read nothing, report no stop, and this
    // loop would never end.
    do
        result = step(std::max(1, linesPerStep));
    while (result.ok() && result.stop != Stop::End);
    return result;
}

bool IndexImport::finish()
{
    // What a cut or aborted run kept back is written with the lines before.
    const bool ended = !parser_.keepsRows() || session_.endInput();
    // session_.finish() stands first so that it runs even when endInput() failed; the other way
    // round, the && would skip it.
    return session_.finish() && ended;
}

} // namespace tarnwick
