#include "BrowserCommands.h"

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

std::optional<int> BrowserCommands::locateNext(int currentRow)
{
    if (!search_)
        return std::nullopt;
    const std::optional<int> row = session_.findNext(search_->column, search_->value, currentRow);
    if (!row)
        session_.runtime().sound.beep();
    return row;
}

void BrowserCommands::addToDownloadList(int currentRow)
{
    const QString path = session_.shownCategory() ? session_.shownCategory()->pathName : QString();
    const FileListRow row = rowOrBlank(currentRow);
    TransferLog &log = session_.transferLog();
    if (!log.append(path, row.key.fileName, row.description))
        session_.runtime().dialogs.stop(
            QStringLiteral("Error"),
            QStringLiteral("Unable to write to the download list %1.").arg(log.path()));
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
    if (rowOrBlank(currentRow).key.fileName.isEmpty())
        return;
    QString program = session_.config().ftpProgram;
    if (program.isEmpty())
        program = QStringLiteral("ws_ftp");
    if (!session_.runtime().launcher.startDetached(program, {ftpTarget(currentRow)}))
        session_.runtime().dialogs.information(
            QStringLiteral("FTP Failed"),
            QStringLiteral("Unable to execute FTP command.  Do you have the WS_FTP program "
                           "installed?  Is it in your DOS search Path?"));
}

} // namespace tarnwick
