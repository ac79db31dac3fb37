#include "FileActions.h"

#include <utility>

namespace tarnwick {

void addToDownloadList(Runtime &runtime, TransferLog &log, const QString &pathName,
                       const QString &fileName, const QString &description)
{
    if (!log.append(pathName, fileName, description))
        runtime.dialogs.stop(
            QStringLiteral("Error"),
            QStringLiteral("Unable to write to the download list %1.").arg(log.path())
                + (log.error().isEmpty() ? QString() : QLatin1Char('\n') + log.error()));
}

QString ftpTarget(const QString &address, const QString &pathName, const QString &fileName)
{
    return address + QLatin1Char(':') + pathName + QLatin1Char('/') + fileName;
}

void fetchByFtp(Runtime &runtime, const Configuration &config, const QString &address,
                const QString &pathName, const QString &fileName)
{
    if (fileName.isEmpty())
        return;
    // A NUL would cut the argument short and a line break would split it on
    // its way to the FTP server: such a target is never handed over.
    for (const auto &[field, value] : {std::pair{QStringLiteral("InterNet Address"), address},
                                       std::pair{QStringLiteral("Path Name"), pathName},
                                       std::pair{QStringLiteral("File Name"), fileName}}) {
        if (hasControlCharacter(value)) {
            runtime.dialogs.stop(
                QStringLiteral("FTP Refused"),
                QStringLiteral("The %1 holds a control character, which a command line cannot carry, "
                               "so WS_FTP was not started for\n%2")
                    .arg(field, withVisibleControls(ftpTarget(address, pathName, fileName))));
            return;
        }
    }
    QString program = config.ftpProgram;
    if (program.isEmpty())
        program = QStringLiteral("ws_ftp");
    if (!runtime.launcher.startDetached(program, {ftpTarget(address, pathName, fileName)}))
        runtime.dialogs.information(
            QStringLiteral("FTP Failed"),
            QStringLiteral("Unable to execute FTP command.  Do you have the WS_FTP program "
                           "installed?  Is it in your DOS search Path?"));
}

} // namespace tarnwick
