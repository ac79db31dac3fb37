/*
 * Refuses to open the import form or the browser: both calls return false and put the reason in
 * `error` if given.
 */
#include "QtFormLauncher.h"

namespace tarnwick {

bool MissingFormLauncher::openImport(QString *error)
{
    if (error)
        *error = QStringLiteral("This build of Tarnwick holds no import form.");
    return false;
}

bool MissingFormLauncher::openBrowser(const QString &, QString *error)
{
    if (error)
        *error = QStringLiteral("This build of Tarnwick holds no browser.");
    return false;
}

} // namespace tarnwick
