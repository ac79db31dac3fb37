#pragma once

#include "BrowserSession.h"

#include "catalogue/FileList.h"

#include <optional>

namespace tarnwick {

class FileDownloader;

// The commands of the browser's buttons that work on the file list, apart
// from the report. Rows are numbers in the shown category's file list; -1
// when the list has no current row.
class BrowserCommands {
public:
    explicit BrowserCommands(BrowserSession &session) : session_(session) {}

    // The nearest earlier new file, searched by the catalogue from the row
    // before `currentRow`; nullopt (and no sound) when there is none.
    std::optional<int> previousNew(int currentRow);

    // The locate-value command: the first file of the list whose `column`
    // matches `value` (see BrowserSession::findNext). Remembered for
    // locateNext(). The status line then says how to repeat it; when nothing
    // matches, a beep and a status text that says so instead.
    std::optional<int> locate(FileColumn column, const QString &value);
    // Ctrl-A: the same search again, from the row after `currentRow`.
    // Nothing when no value has been located yet; a beep and a status text
    // when no further file matches.
    std::optional<int> locateNext(int currentRow);

    // The status text after a search: how to repeat it.
    static QString locateNextHint();
    // The status text of a search that found nothing.
    static QString noMatchText(FileColumn column, const QString &value);

    // `log`: the download list line of the current file, and a status text
    // that names it.
    void addToDownloadList(int currentRow);
    // `log1`: WS_FTP with the one argument address:path/name.
    void ftpFetch(int currentRow);

    // Download (Ctrl+Shift+D): the file into the Downloads folder.
    void download(FileDownloader &downloader, int currentRow);

    // The argument `log1` hands to the FTP program for the row.
    QString ftpTarget(int currentRow) const;

private:
    FileListRow rowOrBlank(int row) const;

    struct Search {
        FileColumn column;
        QString value;
    };
    BrowserSession &session_;
    std::optional<Search> search_;
};

} // namespace tarnwick
