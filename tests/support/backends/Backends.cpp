#include "Backends.h"

#include "catalogue/Catalogue.h"
#include "catalogue/DeliveredCatalogue.h"
#include "catalogue/pg/Pg.h"
#include "tests/support/pg/PgTestServer.h"

#include <QDir>
#include <QTest>

namespace tarnwick::testing {

namespace {

Backend current = Backend::TableFiles;

// One cluster for the whole test program, started when the first server test needs it.
pg::testing::PgTestServer &server()
{
    static pg::testing::PgTestServer cluster;
    return cluster;
}

bool emptyDatabase(QString *error)
{
    pg::Connection admin;
    if (!admin.open(server().connectionString()) || !admin.run("DROP SCHEMA public CASCADE")
        || !admin.run("CREATE SCHEMA public")) {
        *error = admin.lastError();
        return false;
    }
    return true;
}

} // namespace

QString backendName(Backend backend)
{
    return backend == Backend::Server ? QStringLiteral("server") : QStringLiteral("table files");
}

Backend currentBackend()
{
    return current;
}

QString serverMissing()
{
    const QString error = server().errorText();
    return error.startsWith(QLatin1String("The PostgreSQL server programs")) ? error : QString();
}

QString serverProblem()
{
    return server().isRunning() ? QString() : server().errorText();
}

std::unique_ptr<CatalogueStore> freshCatalogue(Aliases &aliases, bool withSources, QString *error)
{
    QDir().mkpath(aliases.cica());
    QDir().mkpath(aliases.priv());
    if (current == Backend::Server) {
        if (!server().isRunning()) {
            *error = server().errorText();
            return nullptr;
        }
        if (!emptyDatabase(error))
            return nullptr;
        aliases.setCatalogueServer(server().connectionString());
        return openCatalogue(aliases);
    }
    aliases.setCatalogueServer(QString());
    if (withSources && !deliverCatalogue(aliases, error))
        return nullptr;
    auto catalogue = std::make_unique<Catalogue>(aliases);
    for (Table t : {Table::Category, Table::Files}) {
        if (!catalogue->create(t)) {
            *error = catalogue->lastError();
            return nullptr;
        }
    }
    return catalogue;
}

int runOnEachBackend(QObject &test, int argc, char **argv)
{
    int failed = 0;
    for (Backend backend : {Backend::TableFiles, Backend::Server}) {
        current = backend;
        std::printf("********* On the %s *********\n", qPrintable(backendName(backend)));
        std::fflush(stdout);
        failed |= QTest::qExec(&test, argc, argv);
    }
    return failed;
}

} // namespace tarnwick::testing
