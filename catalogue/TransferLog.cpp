#include "TransferLog.h"

namespace tarnwick {

QByteArray transferLogLine(const QString &pathName, const QString &fileName,
                           const QString &description)
{
    return (pathName + QLatin1Char('/') + fileName + QStringLiteral("  ") + description).toUtf8()
        + "\r\n";
}

bool TransferLog::open()
{
    return file_.isOpen() || file_.open(QIODevice::WriteOnly | QIODevice::Append);
}

bool TransferLog::append(const QString &pathName, const QString &fileName,
                         const QString &description)
{
    if (!file_.isOpen())
        return false;
    const QByteArray line = transferLogLine(pathName, fileName, description);
    // Flushed at once: the menu may show the log while the browser is still open.
    return file_.write(line) == line.size() && file_.flush();
}

} // namespace tarnwick
