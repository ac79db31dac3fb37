#include "FileActions.h"

#include "catalogue/ArchiveAddress.h"

#include <utility>

namespace tarnwick {

void addToDownloadList(Runtime &runtime, const BrowserBoxes &boxes, TransferLog &log,
                       const QString &pathName, const QString &fileName, const QString &description,
                       const LoggedSource &source)
{
    if (log.append(pathName, fileName, description, source))
        runtime.status.show(QStringLiteral("Added to the download list: %1/%2")
                                .arg(withVisibleControls(pathName), withVisibleControls(fileName)));
    else
        boxes.downloadListNotWritten(log.path(), log.lastError());
}

QString ftpTarget(const QString &address, const QString &pathName, const QString &fileName)
{
    // A root in the address is already part of the paths that its listing's
    // import stored.
    return archiveAddressHost(address) + QLatin1Char(':') + pathName + QLatin1Char('/') + fileName;
}

void fetchByFtp(Runtime &runtime, const BrowserBoxes &boxes, const Configuration &config,
                const QString &address, const QString &pathName, const QString &fileName)
{
    if (fileName.isEmpty())
        return;
    // A NUL would cut the argument short and a line break would split it on
    // its way to the FTP server: such a target is never handed over.
    for (const auto &[field, value] : {std::pair{QStringLiteral("InterNet Address"), address},
                                       std::pair{QStringLiteral("Path Name"), pathName},
                                       std::pair{QStringLiteral("File Name"), fileName}}) {
        if (hasControlCharacter(value)) {
            boxes.ftpRefused(field, withVisibleControls(ftpTarget(address, pathName, fileName)));
            return;
        }
    }
    // The target leads with the address: one that begins with "-" would reach
    // an option-parsing client as an option, not as the host.
    if (address.startsWith(QLatin1Char('-'))) {
        boxes.ftpOptionRefused(ftpTarget(address, pathName, fileName));
        return;
    }
    QString program = config.ftpProgram;
    if (program.isEmpty())
        program = QStringLiteral("ws_ftp");
    if (!runtime.launcher.startDetached(program, {ftpTarget(address, pathName, fileName)}))
        boxes.ftpNotStarted();
}

} // namespace tarnwick
