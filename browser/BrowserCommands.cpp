#include "BrowserCommands.h"

#include "catalogue/TransferLog.h"

#include <utility>

namespace tarnwick {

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
    search_ = Search{column, value};
    const std::optional<int> row = session_.findNext(column, value, -1);
    if (!row)
        session_.runtime().sound.beep();
    return row;
}

QString BrowserCommands::locateNextHint()
{
    return QStringLiteral("Press Ctrl-A to locate next matching record");
}

std::optional<int> BrowserCommands::locateNext(int currentRow)
{
    if (!search_)
        return std::nullopt;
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
    const QString path = session_.shownCategory() ? session_.shownCategory()->pathName : QString();
    const FileListRow row = rowOrBlank(currentRow);
    TransferLog &log = session_.transferLog();
    if (log.append(path, row.key.fileName, row.description))
        session_.runtime().status.show(QStringLiteral("Added to the download list: %1/%2")
                                           .arg(withVisibleControls(path), withVisibleControls(row.key.fileName)));
    else
        session_.boxes().downloadListNotWritten(log.path(), log.error());
}

QString BrowserCommands::ftpTarget(int currentRow) const
{
    const QString address =
        session_.sourceRecord() ? session_.sourceRecord()->internetAddress : QString();
    const QString path = session_.shownCategory() ? session_.shownCategory()->pathName : QString();
    return address + QLatin1Char(':') + path + QLatin1Char('/') + rowOrBlank(currentRow).key.fileName;
}

void BrowserCommands::ftpFetch(int currentRow)
{
    const FileListRow row = rowOrBlank(currentRow);
    if (row.key.fileName.isEmpty())
        return;
    // A NUL would cut the argument short and a line break would split it on
    // its way to the FTP server: such a target is never handed over.
    const QString address =
        session_.sourceRecord() ? session_.sourceRecord()->internetAddress : QString();
    const QString path = session_.shownCategory() ? session_.shownCategory()->pathName : QString();
    for (const auto &[field, value] : {std::pair{QStringLiteral("InterNet Address"), address},
                                       std::pair{QStringLiteral("Path Name"), path},
                                       std::pair{QStringLiteral("File Name"), row.key.fileName}}) {
        if (hasControlCharacter(value)) {
            session_.boxes().ftpRefused(field, withVisibleControls(ftpTarget(currentRow)));
            return;
        }
    }
    QString program = session_.config().ftpProgram;
    if (program.isEmpty())
        program = QStringLiteral("ws_ftp");
    if (!session_.runtime().launcher.startDetached(program, {ftpTarget(currentRow)}))
        session_.boxes().ftpNotStarted();
}

} // namespace tarnwick
