/*
 * Test support that runs the same tests over two kinds of catalogue store. The run loop sets a
 * file-wide current backend before each QTest pass, and freshCatalogue() reads it to decide which
 * store to build. The SQL helpers go instead by the dynamic type of the store they are given, and
 * each picks the SQL text written for that kind. Server work shares one lazily started cluster,
 * whose database is emptied again for each new catalogue.
 */
#include "Backends.h"

#include "catalogue/files/TableFilesCatalogue.h"
#include "catalogue/Delivery.h"
#include "catalogue/server/Pg.h"
#include "catalogue/server/PgCatalogue.h"
#include "tests/support/pg/PgTestServer.h"

#include <QDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace tarnwick::testing {

namespace {

Backend current = Backend::TableFiles;

constexpr const char *noCrashHandler = "-nocrashhandler";

// One cluster for the whole test program, started when the first server test needs it.
pg::testing::PgTestServer &server()
{
    // Built on the first call and kept until the program exits, so asking for an error text or a
    // connection string is enough to create it.
    static pg::testing::PgTestServer cluster;
    return cluster;
}

// Drops the schema with everything in it and makes it again, which spares a new cluster per test.
// The drop waits for locks held by other sessions, so a transaction left open on an earlier
// catalogue's tables would stall it.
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

QString backendOption(Backend backend)
{
    return backend == Backend::Server ? QStringLiteral("server") : QStringLiteral("files");
}

Backend currentBackend()
{
    return current;
}

QString serverMissing()
{
    // The prefix is tied to the wording of the cluster's own error. Were that reworded, missing
    // programs would count as a failed start and fail the tests instead of skipping them.
    const QString error = server().lastError();
    return error.startsWith(QLatin1String("The PostgreSQL server programs")) ? error : QString();
}

QString serverProblem()
{
    return server().isRunning() ? QString() : server().lastError();
}

FreshCatalogue freshCatalogue(Aliases &aliases, bool withSources)
{
    QDir().mkpath(aliases.cica());
    QDir().mkpath(aliases.priv());
    QString error;
    if (current == Backend::Server) {
        if (!server().isRunning())
            return {nullptr, server().lastError()};
        if (!emptyDatabase(&error))
            return {nullptr, error};
        aliases.setCatalogueServer(server().connectionString());
        return {openCatalogue(aliases), {}};
    }
    // Aliases may still name the server from earlier use, so this is cleared before they are
    // handed on below.
    aliases.setCatalogueServer(QString());
    if (withSources) {
        if (const Outcome delivered = deliverCatalogue(aliases); !delivered)
            return {nullptr, delivered.error};
    }
    auto catalogue = std::make_unique<TableFilesCatalogue>(aliases);
    // Only these two are created here; the source table comes from the delivery above, when asked
    // for.
    for (Table t : {Table::Category, Table::Files}) {
        if (!catalogue->create(t))
            return {nullptr, catalogue->lastError()};
    }
    return {std::move(catalogue), {}};
}

SqlResult runSql(CatalogueStore &store, const QString &tableFilesSql, const QString &serverSql,
                 const QVariantList &values)
{
    QString problem;
    bool ok = false;
    if (auto *files = dynamic_cast<TableFilesCatalogue *>(&store)) {
        Statement statement = files->database().prepare(tableFilesSql.toUtf8().constData());
        // SQLite numbers parameters from 1, so values[0] goes to ?1. Integers are bound as such
        // because SQLite does not treat the number 5 and the text "5" as equal unless a column's
        // affinity converts one.
        for (int i = 0; i < values.size(); ++i) {
            const QVariant &v = values[i];
            if (v.isNull())
                statement.bindNull(i + 1);
            else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
                statement.bind(i + 1, v.toLongLong());
            else
                statement.bind(i + 1, v.toString());
        }
        ok = statement.valid() && statement.run();
        if (!ok)
            problem = files->database().lastError();
    } else if (auto *server = dynamic_cast<PgCatalogue *>(&store)) {
        pg::Params params;
        // Non-null values travel as text: 5 is passed as "5".
        for (const QVariant &v : values)
            params.push_back(v.isNull() ? pg::Param() : pg::Param(v.toString()));
        ok = server->settle() && server->connection().run(serverSql.toUtf8().constData(), params);
        if (!ok)
            problem = server->connection().lastError();
        server->batch().forget();
    }
    if (!ok)
        return {std::nullopt, problem};
    // An empty list, not nullopt, marks a change that succeeded.
    return {QStringList(), {}};
}

SqlResult querySql(CatalogueStore &store, const QString &tableFilesSql, const QString &serverSql)
{
    QStringList rows;
    if (auto *files = dynamic_cast<TableFilesCatalogue *>(&store)) {
        Statement statement = files->database().prepare(tableFilesSql.toUtf8().constData());
        // An invalid statement skips the loop and keeps SQLITE_ERROR, so it ends in the same
        // failure branch as a step that fails.
        int rc = statement.valid() ? SQLITE_ROW : SQLITE_ERROR;
        while (statement.valid() && (rc = statement.step()) == SQLITE_ROW) {
            QStringList values;
            for (int c = 0; c < sqlite3_column_count(statement.handle()); ++c)
                values << statement.text(c);
            rows << values.join(u'|');
        }
        // Only SQLITE_DONE means the rows are complete; after any other code those already
        // gathered are dropped.
        if (rc != SQLITE_DONE)
            return {std::nullopt, files->database().lastError()};
        return {rows, {}};
    }
    auto *server = dynamic_cast<PgCatalogue *>(&store);
    if (!server || !server->settle())
        return {std::nullopt, server ? server->lastError() : QStringLiteral("no such store")};
    const pg::Result result = server->connection().exec(serverSql.toUtf8().constData());
    if (!result.ok())
        return {std::nullopt, server->connection().lastError()};
    for (int r = 0; r < result.rows(); ++r) {
        QStringList values;
        for (int c = 0; c < result.columns(); ++c)
            values << result.text(r, c);
        rows << values.join(u'|');
    }
    return {rows, {}};
}

QString serverConnectionString()
{
    return server().connectionString();
}

int runOnEachBackend(QObject &test, int argc, char **argv)
{
    // "-backend NAME" picks one backend; the rest goes to QTest.
    std::vector<char *> args(argv, argv + argc);
    std::vector<Backend> backends{Backend::TableFiles, Backend::Server};
    for (auto it = args.begin() + 1; it != args.end(); ++it) {
        if (std::strcmp(*it, "-backend") != 0)
            continue;
        // With "-backend" as the last argument the name stays empty, matches no backend and
        // returns 2, so the two-element erase below never runs past the end.
        const QString name = it + 1 != args.end() ? QString::fromLocal8Bit(*(it + 1)) : QString();
        const auto named = std::find_if(backends.begin(), backends.end(),
                                        [&](Backend b) { return backendOption(b) == name; });
        if (named == backends.end()) {
            std::fprintf(stderr, "-backend takes %s or %s\n", qPrintable(backendOption(Backend::TableFiles)),
                         qPrintable(backendOption(Backend::Server)));
            return 2;
        }
        backends = {*named};
        // The erase invalidates the iterator, hence the break; only the first "-backend" is
        // handled.
        args.erase(it, it + 2);
        break;
    }
    int failed = 0;
    for (Backend backend : backends) {
        current = backend;
        std::printf("********* On the %s *********\n", qPrintable(backendName(backend)));
        std::fflush(stdout);
        // qExec returns a count of failures, but the passes are joined by OR: 1 and 2 give 3, 1
        // and 1 give 1, so only zero or nonzero has meaning. Both passes use the same test object,
        // whose members carry over.
        failed |= QTest::qExec(&test, int(args.size()), args.data());
        // Qt's crash handler, installed again by a second qExec, loops on a
        // crash instead of ending the program: later passes go without it.
        if (std::find_if(args.begin(), args.end(), [](const char *a) { return !std::strcmp(a, noCrashHandler); })
            == args.end())
            args.push_back(const_cast<char *>(noCrashHandler));
    }
    return failed;
}

} // namespace tarnwick::testing
