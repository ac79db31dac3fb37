#include "CatalogueInUse.h"

#include "catalogue/server/Pg.h"

#include <QDir>

namespace tarnwick {

QString catalogueInUse(const Aliases &aliases)
{
    const QString server = aliases.catalogueServer();
    if (server.isEmpty())
        return QStringLiteral("Catalogue: folder %1").arg(QDir::toNativeSeparators(aliases.cica()));
    return QStringLiteral("Catalogue: server, %1").arg(pg::describeConnectionString(server));
}

} // namespace tarnwick
