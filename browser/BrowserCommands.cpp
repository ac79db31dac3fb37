/*
 * Carries out the file list's button commands for a row number that the form passes in. Searches
 * go to the session and report through the status line and a beep, while the row found is returned
 * for the form to make current. The transfer commands gather the source's address, the category's
 * path and the file's name, and hand them to free functions or the downloader. The only state kept
 * here is the last search, which locate() sets and locateNext() repeats.
 */
#include "BrowserCommands.h"

#include "FileActions.h"
#include "FileDownloader.h"
#include "SearchPrompts.h"

namespace tarnwick {

// A row number without a file gives a blank record, so the transfer commands pass on an empty file
// name instead of stopping here.
FileListRow BrowserCommands::rowOrBlank(int row) const
{
    return session_.files().rowAt(row).value_or(FileListRow{});
}

std::optional<int> BrowserCommands::previousNew(int currentRow)
{
    return session_.previousNew(currentRow);
}

std::optional<int> BrowserCommands::locate(FileColumn column, const QString &value)
{
    // Stored before the search runs, so a new value replaces the old one even when nothing
    // matches.
    search_ = Search{column, value};
    // The search starts after the given row, so -1 makes row 0 the first one tried.
    const std::optional<int> row = session_.findNext(column, value, -1);
    // A miss ends the locate-value command without a record: there is
    // nothing to repeat, so the line says what was not found.
    if (row) {
        session_.runtime().status.show(locateNextHint());
    } else {
        session_.runtime().sound.beep();
        session_.runtime().status.show(noMatchText(column, value));
    }
    return row;
}

QString BrowserCommands::noMatchText(FileColumn column, const QString &value)
{
    // One arg() call fills both markers, so a typed value such as "50%2" is shown unchanged.
    return QStringLiteral("No record matches \"%1\" in %2").arg(value, columnTitle(column));
}

QString BrowserCommands::locateNextHint()
{
    return QStringLiteral("Press Ctrl-A to locate next matching record");
}

std::optional<int> BrowserCommands::locateNext(int currentRow)
{
    if (!search_)
        return std::nullopt;
    // With no current row, -1 arrives here and the search starts again from the top.
    const std::optional<int> row = session_.findNext(search_->column, search_->value, currentRow);
    // The status line says which way it went, so a repeat never reads stale.
    if (row) {
        session_.runtime().status.show(locateNextHint());
    } else {
        session_.runtime().sound.beep();
        session_.runtime().status.show(QStringLiteral("No further matching record"));
    }
    return row;
}

void BrowserCommands::addToDownloadList(int currentRow)
{
    // With no category shown the path is empty; a missing source record likewise gives a blank
    // source below.
    const QString path = session_.shownCategory() ? session_.shownCategory()->pathName : QString();
    const FileListRow row = rowOrBlank(currentRow);
    const LoggedSource source = session_.sourceRecord()
        ? LoggedSource{session_.sourceRecord()->sourceName, session_.sourceRecord()->internetAddress}
        : LoggedSource{};
    // The namespace is spelled out because the member of the same name hides the free function.
    tarnwick::addToDownloadList(session_.runtime(), session_.boxes(), session_.transferLog(), path,
                                row.key.fileName, row.description, source);
}

QString BrowserCommands::ftpTarget(int currentRow) const
{
    const QString address =
        session_.sourceRecord() ? session_.sourceRecord()->internetAddress : QString();
    const QString path = session_.shownCategory() ? session_.shownCategory()->pathName : QString();
    // Qualified for the same reason: a plain ftpTarget would find this member.
    return tarnwick::ftpTarget(address, path, rowOrBlank(currentRow).key.fileName);
}

void BrowserCommands::ftpFetch(int currentRow)
{
    const QString address =
        session_.sourceRecord() ? session_.sourceRecord()->internetAddress : QString();
    const QString path = session_.shownCategory() ? session_.shownCategory()->pathName : QString();
    fetchByFtp(session_.runtime(), session_.boxes(), session_.config(), address, path,
               rowOrBlank(currentRow).key.fileName);
}

void BrowserCommands::download(FileDownloader &downloader, int currentRow)
{
    const QString address =
        session_.sourceRecord() ? session_.sourceRecord()->internetAddress : QString();
    const QString path = session_.shownCategory() ? session_.shownCategory()->pathName : QString();
    // The outcome is not returned; the downloader takes over from here.
    downloader.download(address, path, rowOrBlank(currentRow).key.fileName);
}

} // namespace tarnwick
