/*
 * Builds the one-line text that names the catalogue: an empty server setting means the :cica:
 * folder, anything else the server.
 */
#include "CatalogueInUse.h"

#include "catalogue/ServerAddress.h"

#include <QDir>

namespace tarnwick {

QString catalogueInUse(const Aliases &aliases)
{
    const QString server = aliases.catalogueServer();
    if (server.isEmpty())
        return QStringLiteral("Catalogue: folder %1").arg(QDir::toNativeSeparators(aliases.cica()));
    return QStringLiteral("Catalogue: server, %1").arg(describeConnectionString(server));
}

} // namespace tarnwick
