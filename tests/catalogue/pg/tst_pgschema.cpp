// The catalogue's tables on a PostgreSQL server: made on an empty database,
// refused unchanged where tables of those names differ, and the server named
// in messages without its password.
#include "catalogue/Delivery.h"
#include "catalogue/ReportAnswer.h"
#include "catalogue/server/PgCatalogue.h"
#include "catalogue/server/PgSchema.h"
#include "catalogue/server/PgTables.h"
#include "tests/support/pg/PgTestServer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tarnwick;
using tarnwick::pg::testing::PgTestServer;

class PgSchemaTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PgTestServer> server_;
    pg::Connection admin_;
    QTemporaryDir dir_;
    Aliases aliases_;

    QStringList tables()
    {
        const pg::Result r = admin_.exec("SELECT relname FROM pg_class WHERE relnamespace = 'public'::regnamespace"
                                         " AND relkind IN ('r', 'v', 'p') ORDER BY relname");
        QStringList names;
        for (int row = 0; row < r.rows(); ++row)
            names << r.text(row, 0);
        return names;
    }

private slots:
    void initTestCase()
    {
        TARNWICK_START_PG_TEST_SERVER(server_, admin_);
        QVERIFY(admin_.run("CREATE ROLE reader LOGIN"));
        QVERIFY(admin_.run("CREATE ROLE pw_user LOGIN PASSWORD 'Right-0ne' IN ROLE password_login"));
        aliases_ = Aliases(dir_.filePath(QStringLiteral("cica")), dir_.filePath(QStringLiteral("priv")));
    }

    void init()
    {
        QVERIFY2(admin_.run("DROP SCHEMA public CASCADE"), qPrintable(admin_.lastError()));
        QVERIFY(admin_.run("CREATE SCHEMA public"));
        QVERIFY(admin_.run("GRANT USAGE ON SCHEMA public TO reader"));
    }

    void emptyDatabaseGetsTablesAndDeliveredSources()
    {
        PgCatalogue catalogue(aliases_, server_->connectionString());
        for (Table t : {Table::Source, Table::Category, Table::Files})
            QVERIFY2(catalogue.open(t), qPrintable(catalogue.lastError()));
        QCOMPARE(tables(), (QStringList{"CTGRY", "FILES", "SOURCE", "SOURCEX", "tarnwick_file_counts", "tarnwick_find"}));
        for (Table t : {Table::Source, Table::Category, Table::Files, Table::SourceExtra})
            QCOMPARE(int(pg::checkTable(admin_, t).state), int(pg::TableState::Matches));

        const std::vector<SourceRecord> delivered = deliveredSources().records;
        QVERIFY(!delivered.empty());
        const auto sources = PgSourceTable(catalogue).all();
        QVERIFY2(sources, qPrintable(catalogue.lastError()));
        QCOMPARE(sources->size(), delivered.size());
        for (std::size_t i = 0; i < delivered.size(); ++i) {
            QCOMPARE((*sources)[i].sourceName, delivered[i].sourceName);
            QCOMPARE((*sources)[i].sourceDescription, delivered[i].sourceDescription);
            QCOMPARE((*sources)[i].importName, delivered[i].importName);
            QCOMPARE((*sources)[i].importInterleave, delivered[i].importInterleave);
            QVERIFY(!(*sources)[i].lastImportDate.isValid());
        }

        // A second program finds them and adds nothing.
        PgCatalogue second(aliases_, server_->connectionString());
        QVERIFY2(second.open(Table::Source), qPrintable(second.lastError()));
        QCOMPARE(PgSourceTable(second).all()->size(), delivered.size());
    }

    void differingTableIsRefusedUnchanged_data()
    {
        QTest::addColumn<QString>("definition");
        QTest::addColumn<QString>("difference");

        const QString files = QStringLiteral(
            "CREATE TABLE \"FILES\" (\"Source Name\" text COLLATE \"C\" NOT NULL, \"Path Name\" text COLLATE \"C\" NOT NULL,"
            " \"Date\" %1 NOT NULL, \"File Name\" text COLLATE %2 NOT NULL, \"Seen In Last Upload\" smallint DEFAULT 0,"
            " \"Description\" text COLLATE \"C\" NOT NULL DEFAULT ''%3, PRIMARY KEY (%4))");
        const QString key = QStringLiteral("\"Source Name\", \"Path Name\", \"Date\", \"File Name\"");
        QTest::newRow("date as text") << files.arg("text COLLATE \"C\"", "\"C\"", "", key)
                                      << "the column \"Date\" is text COLLATE \"C\" NOT NULL instead of date NOT NULL";
        QTest::newRow("linguistic order") << files.arg("date", "\"default\"", "", key)
                                          << "the column \"File Name\" is text COLLATE \"default\" NOT NULL";
        QTest::newRow("a column more") << files.arg("date", "\"C\"", ", \"Size\" integer", key)
                                       << "it has the column \"Size\" of no such name in the table";
        QTest::newRow("another key") << files.arg("date", "\"C\"", "", "\"Source Name\", \"File Name\"")
                                     << "its primary key is (\"Source Name\", \"File Name\") instead of (\"Source Name\", "
                                        "\"Path Name\", \"Date\", \"File Name\")";
        QTest::newRow("a column less")
            << "CREATE TABLE \"CTGRY\" (\"Source Name\" text COLLATE \"C\" NOT NULL, \"Category Name\" text COLLATE \"C\""
               " NOT NULL, \"Path Name\" text COLLATE \"C\" NOT NULL DEFAULT '',"
               " PRIMARY KEY (\"Source Name\", \"Category Name\"))"
            << "The table \"CTGRY\" is not a catalogue table: it lacks the column \"Date Time Modified\"";
        QTest::newRow("a view") << "CREATE VIEW \"SOURCE\" AS SELECT 1 AS x"
                                << "\"SOURCE\" is not a table (its kind is 'v')";
        QTest::newRow("another program's table") << "CREATE TABLE \"SOURCE\" (id integer PRIMARY KEY, name text)"
                                                 << "it lacks the columns \"rowid\", \"Source Name\"";
        QTest::newRow("another program's table named as the sources' extras")
            << "CREATE TABLE \"SOURCEX\" (\"Source Name\" text COLLATE \"C\" PRIMARY KEY, note text)"
            << "The table \"SOURCEX\" is not a catalogue table: it lacks the columns \"Listing Address\"";
    }

    void differingTableIsRefusedUnchanged()
    {
        QFETCH(QString, definition);
        QFETCH(QString, difference);

        QVERIFY2(admin_.run(definition.toUtf8().constData()), qPrintable(admin_.lastError()));
        const QStringList before = tables();
        PgCatalogue catalogue(aliases_, server_->connectionString() + QStringLiteral(" password=Not-Shown-1"));
        for (Table t : {Table::Files, Table::Source, Table::Category}) {
            QVERIFY(!catalogue.open(t));
            QVERIFY2(catalogue.lastError().contains(difference), qPrintable(catalogue.lastError()));
            QVERIFY2(catalogue.lastError().contains(QStringLiteral("database tarnwick_test")),
                     qPrintable(catalogue.lastError()));
            QVERIFY2(!catalogue.lastError().contains(QStringLiteral("Not-Shown")), qPrintable(catalogue.lastError()));
        }
        QCOMPARE(tables(), before);
    }

    void serverNameWithoutPassword_data()
    {
        QTest::addColumn<QString>("connectionString");
        QTest::addColumn<QString>("name");

        QTest::newRow("URI") << "postgresql://tarnwick:S3cr3t@dbhost:5433/catalogue"
                             << "database catalogue on dbhost:5433 as tarnwick";
        QTest::newRow("URI, encoded") << "postgresql://tarnwick:S3%63r3t@dbhost/catalogue?sslmode=require"
                                      << "database catalogue on dbhost as tarnwick";
        QTest::newRow("key and value") << "host=dbhost dbname=catalogue user=anna password=S3cr3t"
                                       << "database catalogue on dbhost as anna";
        QTest::newRow("quoted") << "host=dbhost password='S3cr3t with blanks' port=6000"
                                << "on dbhost:6000";
        QTest::newRow("service") << "service=shared password=S3cr3t" << "service shared";
        QTest::newRow("unreadable") << "host=dbhost password=S3cr3t colour" << "(a connection string that cannot be read)";
    }

    void serverNameWithoutPassword()
    {
        QFETCH(QString, connectionString);
        QFETCH(QString, name);

        PgCatalogue catalogue(aliases_, connectionString);
        QCOMPARE(catalogue.serverName(), name);
    }

    // The server's refusal and libpq's complaints never bring the password
    // into the catalogue's message.
    void refusedLoginNamesServerOnly_data()
    {
        QTest::addColumn<QString>("connectionString");
        QTest::addColumn<QString>("reason");

        QTest::newRow("wrong password")
            << server_->connectionString(PgTestServer::database, QStringLiteral("pw_user")) + " password=S3cr3t-Wr0ng"
            << "password authentication failed";
        QTest::newRow("no such database")
            << server_->connectionString(QStringLiteral("nowhere")) + " password=S3cr3t-Wr0ng"
            << "database \"nowhere\" does not exist";
        QTest::newRow("unreadable URI") << "postgresql://pw_user:S3cr3t-Wr0ng@[::1/x" << "cannot connect";
    }

    void refusedLoginNamesServerOnly()
    {
        QFETCH(QString, connectionString);
        QFETCH(QString, reason);

        PgCatalogue catalogue(aliases_, connectionString);
        QVERIFY(!catalogue.open(Table::Source));
        QVERIFY2(catalogue.lastError().startsWith(QStringLiteral("The catalogue server (")),
                 qPrintable(catalogue.lastError()));
        QVERIFY2(catalogue.lastError().contains(reason), qPrintable(catalogue.lastError()));
        QVERIFY2(!catalogue.lastError().contains(QStringLiteral("S3cr3t")), qPrintable(catalogue.lastError()));
        QVERIFY2(!catalogue.lastError().contains(QStringLiteral("Wr0ng")), qPrintable(catalogue.lastError()));
    }

    void readOnlyRole()
    {
        {
            PgCatalogue owner(aliases_, server_->connectionString());
            QVERIFY2(owner.open(Table::Files), qPrintable(owner.lastError()));
        }
        QVERIFY(admin_.run("GRANT SELECT ON \"SOURCE\", \"CTGRY\", \"FILES\" TO reader"));
        PgCatalogue catalogue(aliases_, server_->connectionString(PgTestServer::database, QStringLiteral("reader")));
        QVERIFY2(catalogue.open(Table::Files), qPrintable(catalogue.lastError()));
        QVERIFY(!catalogue.isWritable(Table::Files));
        QVERIFY2(catalogue.writeProblem(Table::Files).contains(QStringLiteral("may not change the table \"FILES\"")),
                 qPrintable(catalogue.writeProblem(Table::Files)));
        QVERIFY(!PgFileTable(catalogue).deleteAll());
        QVERIFY2(catalogue.lastError().contains(QStringLiteral("permission denied")), qPrintable(catalogue.lastError()));
    }

    // A catalogue made before SOURCEX, used by a role that may not make
    // tables: it opens as before, no source has extras, and writing them
    // says why it cannot.
    void catalogueMadeBeforeTheSourcesExtras()
    {
        {
            PgCatalogue owner(aliases_, server_->connectionString());
            QVERIFY2(owner.open(Table::Files), qPrintable(owner.lastError()));
        }
        QVERIFY(admin_.run("DROP TABLE \"SOURCEX\""));
        QVERIFY(admin_.run("GRANT SELECT, INSERT, UPDATE, DELETE ON \"SOURCE\", \"CTGRY\", \"FILES\" TO reader"));
        PgCatalogue catalogue(aliases_, server_->connectionString(PgTestServer::database, QStringLiteral("reader")));
        QVERIFY2(catalogue.open(Table::Source), qPrintable(catalogue.lastError()));
        QVERIFY(catalogue.sources());
        QCOMPARE(catalogue.sourceExtras("Aminet").status(), Lookup<SourceExtras>::Status::NotFound);
        QVERIFY(!catalogue.setListingAddress("Aminet", "https://aminet.net/INDEX"));
        QVERIFY2(catalogue.lastError().contains(QStringLiteral("SOURCEX")), qPrintable(catalogue.lastError()));
        QCOMPARE(tables(), (QStringList{"CTGRY", "FILES", "SOURCE", "tarnwick_file_counts", "tarnwick_find"}));
    }

    // One import of a source at a time, whatever machine it runs on; a Clean
    // of that source waits (here the connection's lock_timeout) and fails.
    void oneImportOfASourceAtATime()
    {
        const QString server = server_->connectionString() + QStringLiteral(" options='-c lock_timeout=200ms'");
        PgCatalogue importing(aliases_, server);
        PgCatalogue other(aliases_, server);
        QVERIFY2(importing.open(Table::Files) && other.open(Table::Files), qPrintable(other.lastError()));
        QCOMPARE(importing.lockSourceForImport("S"), CatalogueStore::SourceLock::Held);
        QCOMPARE(other.lockSourceForImport("S"), CatalogueStore::SourceLock::HeldElsewhere);
        QVERIFY(!other.deleteSource(Table::Files, "S"));
        QVERIFY2(other.lastError().contains(QStringLiteral("lock timeout")), qPrintable(other.lastError()));
        QVERIFY(!other.deleteAll(Table::Category));
        QVERIFY(other.deleteSource(Table::Files, "T"));
        QCOMPARE(other.lockSourceForImport("T"), CatalogueStore::SourceLock::Held);
        {
            PgCatalogue ended(aliases_, server);
            QVERIFY(ended.open(Table::Files));
            QCOMPARE(ended.lockSourceForImport("U"), CatalogueStore::SourceLock::Held);
        }
        // A program that ended lets its lock go, once the server has ended
        // its session.
        QTRY_COMPARE(importing.lockSourceForImport("U"), CatalogueStore::SourceLock::Held);
    }

    // A Clean of an imported source, or of every source, waits once for the
    // import (lock_timeout, here 200 ms), not once a table, and deletes
    // nothing when it gives up; once the import has ended it deletes both.
    void cleanWaitsOnceForAnImport_data()
    {
        QTest::addColumn<bool>("all");
        QTest::newRow("the source") << false;
        QTest::newRow("every source") << true;
    }

    void cleanWaitsOnceForAnImport()
    {
        QFETCH(bool, all);
        const QString server = server_->connectionString() + QStringLiteral(" options='-c lock_timeout=200ms'");
        const auto importing = std::make_unique<PgCatalogue>(aliases_, server);
        PgCatalogue cleaning(aliases_, server);
        for (Table t : {Table::Category, Table::Files})
            QVERIFY2(importing->open(t) && cleaning.open(t), qPrintable(cleaning.lastError()));
        QVERIFY(admin_.run("INSERT INTO \"CTGRY\" VALUES ('S', 'C', '/c', '')"));
        QVERIFY(admin_.run("INSERT INTO \"FILES\" VALUES ('S', '/c', '1995-12-18', 'F.ZIP', 0, 'd')"));
        QCOMPARE(importing->lockSourceForImport("S"), CatalogueStore::SourceLock::Held);
        const auto timeouts = [&] { return server_->logText().count(QStringLiteral("due to lock timeout")); };
        const qsizetype before = timeouts();
        QVERIFY(!(all ? cleaning.cleanAll() : cleaning.cleanSource("S")));
        QVERIFY2(cleaning.lastError().contains(QStringLiteral("lock timeout")), qPrintable(cleaning.lastError()));
        // The server writes its log as it goes; what it has not written yet would only add.
        QTRY_COMPARE(timeouts(), before + 1);
        const auto rows = [&] {
            const pg::Result r = admin_.exec("SELECT (SELECT count(*) FROM \"CTGRY\") || '/'"
                                             " || (SELECT count(*) FROM \"FILES\")");
            return r.text(0, 0);
        };
        QCOMPARE(rows(), QStringLiteral("1/1"));

        importing->close(Table::Category);
        importing->close(Table::Files);
        QVERIFY(importing->connection().run("SELECT pg_advisory_unlock_all()"));
        QVERIFY2(all ? cleaning.cleanAll() : cleaning.cleanSource("S"), qPrintable(cleaning.lastError()));
        QCOMPARE(rows(), QStringLiteral("0/0"));
        QCOMPARE(timeouts(), before + 1);
    }

    // A connection the server ended: the action that meets it fails, the next
    // one connects again.
    void droppedConnectionIsMadeAgain()
    {
        PgCatalogue catalogue(aliases_, server_->connectionString());
        QVERIFY2(catalogue.open(Table::Source), qPrintable(catalogue.lastError()));
        QVERIFY(admin_.run("SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
                           " WHERE application_name = 'tarnwick' AND pid <> pg_backend_pid()"));
        QVERIFY(!PgSourceTable(catalogue).all());
        QVERIFY(!catalogue.lastError().isEmpty());
        QVERIFY2(catalogue.open(Table::Source), qPrintable(catalogue.lastError()));
        QVERIFY2(PgSourceTable(catalogue).all(), qPrintable(catalogue.lastError()));
    }

    // A store made without the answer table the factory gives fails every
    // step of a report, saying so, and leaves the file in :priv: as it was.
    void storeWithoutAnswerTableRefusesReports()
    {
        PgCatalogue catalogue(aliases_, server_->connectionString());
        QVERIFY(QDir().mkpath(aliases_.priv()));
        const QString file = aliases_.resolve(QStringLiteral(":PRIV:tarnset"));
        QFile earlier(file);
        QVERIFY(earlier.open(QIODevice::WriteOnly) && earlier.write("an earlier answer") > 0);
        earlier.close();

        const std::unique_ptr<ReportAnswer> answer = catalogue.newAnswer();
        QCOMPARE(answer->path(), file);
        QVERIFY(!answer->remove());
        QCOMPARE(answer->build(QStringLiteral("CICA"), QStringLiteral("Games"), ReportSelection::AllFiles),
                 AnswerBuild::CannotWrite);
        QVERIFY(!answer->open());
        QVERIFY(!answer->isOpen());
        QVERIFY(!answer->count());
        QVERIFY(!answer->read(1, [](const AnswerRow &) { return true; }));
        QCOMPARE(answer->lastError(), file + QStringLiteral(": this catalogue has no answer table"));
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        QCOMPARE(earlier.readAll(), QByteArray("an earlier answer"));
    }
};

QTEST_GUILESS_MAIN(PgSchemaTest)
#include "tst_pgschema.moc"
