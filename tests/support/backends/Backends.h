#pragma once

#include "catalogue/Aliases.h"
#include "catalogue/CatalogueStore.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <optional>

namespace tarnwick::testing {

// The stores the catalogue, import and browser tests run on, one after the
// other: the table files in a temporary :cica:, and a throwaway PostgreSQL
// cluster that the test program starts for itself (see PgTestServer).
enum class Backend { TableFiles, Server };

QString backendName(Backend backend);
// The backend's name after -backend on a test program's command line.
QString backendOption(Backend backend);
// The backend the tests run on now.
Backend currentBackend();

// Why the server tests cannot run: the server programs are not installed.
// Empty when they are; a cluster that fails to start is a test failure.
QString serverMissing();

// Skips the test class on the server when its programs are missing, fails it
// when the cluster does not start. For initTestCase().
#define TARNWICK_REQUIRE_BACKEND()                                                                            \
    do {                                                                                                     \
        if (tarnwick::testing::currentBackend() == tarnwick::testing::Backend::Server) {                       \
            if (!tarnwick::testing::serverMissing().isEmpty())                                                \
                QSKIP(qPrintable(tarnwick::testing::serverMissing()));                                        \
            QVERIFY2(tarnwick::testing::serverProblem().isEmpty(), qPrintable(tarnwick::testing::serverProblem())); \
        }                                                                                                    \
    } while (false)

// Why the test cluster is not running; empty when it is.
QString serverProblem();

// An empty catalogue over `aliases` on the current backend: empty CTGRY.DB
// and FILES.DB (and the delivered SOURCE.DB with `withSources`) in :cica:, or
// the server's database emptied and the aliases naming it (its tables and the
// delivered sources are made by the first open).
struct FreshCatalogue {
    std::unique_ptr<CatalogueStore> store; // null when it could not be made
    QString error;
};
FreshCatalogue freshCatalogue(Aliases &aliases, bool withSources);

// What SQL run on the store directly gave: its rows (none for a change), or
// nullopt and the error text.
struct SqlResult {
    std::optional<QStringList> rows;
    QString error;
};

// Runs SQL on the store directly, for what no operation of the catalogue
// writes (odd values, rows changed behind a form's back): `tableFilesSql`
// (tables named files.FILES, ctgry.CTGRY, source.SOURCE; ?1 ...) on the
// table files, `serverSql` ("FILES" ...; $1 ...) on the server. Null
// QVariants are NULL.
SqlResult runSql(CatalogueStore &store, const QString &tableFilesSql, const QString &serverSql,
                 const QVariantList &values);

// The rows of a query run on the store directly, each as its values joined
// by '|' (NULL as "").
SqlResult querySql(CatalogueStore &store, const QString &tableFilesSql, const QString &serverSql);

// The connection string of the test cluster's database, which
// freshCatalogue() empties for each catalogue it makes.
QString serverConnectionString();

// Runs `test` once on each backend, as QTest::qExec does, or on the one
// that "-backend files|server" among the arguments names; the result is
// nonzero when a run failed.
int runOnEachBackend(QObject &test, int argc, char **argv);

} // namespace tarnwick::testing

// A test main that runs the class on the table files and on the server,
// with an application object of the given class (QCoreApplication, QApplication).
#define TARNWICK_TEST_ON_EACH_BACKEND(TestClass, ApplicationClass)                                           \
    int main(int argc, char **argv)                                                                          \
    {                                                                                                        \
        ApplicationClass app(argc, argv);                                                                    \
        TestClass test;                                                                                      \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return tarnwick::testing::runOnEachBackend(test, argc, argv);                                        \
    }
