/*
 * Holds the error texts shown to the user to fixed wording, at three depths. Raw libpq texts go
 * straight through pg::serverMessage, then real connections are refused and read back through both
 * Connection and PgCatalogue, and last a working connection sends SQL that the server rejects. The
 * first two also pass each text through noiseIn(), which keeps the rules on layout. The refusals
 * and commands rest on initTestCase(), which makes the role and the table they name and hides the
 * passwords of the machine the test runs on.
 */
#include "catalogue/server/Pg.h"
#include "catalogue/server/PgCatalogue.h"
#include "catalogue/server/PgMessage.h"
#include "tests/support/pg/PgTestServer.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tarnwick;
using tarnwick::pg::testing::PgTestServer;

namespace {

// Both advice texts serve the raw cases and the real refusals, so the two are held to the same
// words. Each is expected as the second and last line of its message.
const QString noPasswordAdvice = QStringLiteral(
    "The server asks for a password and none was found: put it in ~/.pgpass "
    "(a line host:port:database:user:password, mode 0600) or in PGPASSWORD.");
const QString wrongPasswordAdvice =
    QStringLiteral("The server refused the password: check the one in ~/.pgpass or in PGPASSWORD.");

// What every message shown to the user keeps to.
QString noiseIn(const QString &text)
{
    // Gives a name for the first rule broken, or an empty string if none is. libpq starts its
    // hints with a tab, so one left over means that a line was passed on as it came.
    if (text.contains(QLatin1Char('\t')))
        return QStringLiteral("a tab");
    for (const char *label : {"FATAL:", "ERROR:", "DETAIL:", "HINT:", "LINE 1:"})
        if (text.contains(QLatin1String(label)))
            return QLatin1String(label);
    // The server's labels are followed by two blanks, as in "FATAL:  database", so this also
    // catches a label cut out without them, or lines joined carelessly.
    if (text.contains(QLatin1String("  ")))
        return QStringLiteral("a double blank");
    const QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.size() > 2)
        return QStringLiteral("more than two lines");
    // A line break at the end is caught here too: "x\n" splits into "x" and an empty line.
    for (const QString &line : lines)
        if (line.trimmed().isEmpty() || line != line.trimmed())
            return QStringLiteral("an empty or padded line");
    return {};
}

} // namespace

class PgMessageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PgTestServer> server_;
    pg::Connection admin_;
    // Stays empty: it has neither a password file nor a server's socket in it, and the refusals
    // need both to be missing.
    QTemporaryDir dir_;

private slots:
    // libpq's texts as it writes them, and the words shown for each.
    void cleaned_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QString>("shown");

        // Where the connection was tried stays in the shown text; only the label after it, such as
        // "FATAL:", goes.
        const QString socket = QStringLiteral("connection to server on socket \"/run/pg/.s.PGSQL.5432\" failed: ");
        QTest::newRow("no password")
            << QByteArray("connection to server on socket \"/run/pg/.s.PGSQL.5432\" failed: fe_sendauth: no password "
                          "supplied\n")
            << socket + "fe_sendauth: no password supplied\n" + noPasswordAdvice;
        QTest::newRow("wrong password")
            << QByteArray("connection to server on socket \"/run/pg/.s.PGSQL.5432\" failed: FATAL:  password "
                          "authentication failed for user \"anna\"\n")
            << socket + "password authentication failed for user \"anna\"\n" + wrongPasswordAdvice;
        QTest::newRow("not the system user, on the local socket")
            << QByteArray("connection to server on socket \"/run/pg/.s.PGSQL.5432\" failed: FATAL:  Peer "
                          "authentication failed for user \"tarnwick\"\n")
            << socket + "Peer authentication failed for user \"tarnwick\"\nThrough its local socket the server lets "
                        "in only the system user of the same name: name its host (host=localhost) to log in with a "
                        "password.";
        QTest::newRow("no such database")
            << QByteArray("connection to server on socket \"/run/pg/.s.PGSQL.5432\" failed: FATAL:  database "
                          "\"nosuch\" does not exist\n")
            << socket + "database \"nosuch\" does not exist";
        QTest::newRow("server down")
            << QByteArray("connection to server on socket \"/run/pg/.s.PGSQL.5432\" failed: No such file or "
                          "directory\n\tIs the server running locally and accepting connections on that socket?\n")
            << socket + "No such file or directory\nIs the server running locally and accepting connections on "
                        "that socket?";
        // Two addresses give two reasons, joined by "; " on the first line. Their hints are the
        // same, so the hint stands once, on the second.
        QTest::newRow("each address refused, the hint once")
            << QByteArray("connection to server at \"localhost\" (::1), port 5432 failed: Connection refused\n"
                          "\tIs the server running on that host and accepting TCP/IP connections?\n"
                          "connection to server at \"localhost\" (127.0.0.1), port 5432 failed: Connection refused\n"
                          "\tIs the server running on that host and accepting TCP/IP connections?\n")
            << QStringLiteral("connection to server at \"localhost\" (::1), port 5432 failed: Connection refused; "
                              "connection to server at \"localhost\" (127.0.0.1), port 5432 failed: Connection "
                              "refused\nIs the server running on that host and accepting TCP/IP connections?");
        // Equal lines become one, where different ones would be joined by "; " as in the case
        // above.
        QTest::newRow("the same fault twice")
            << QByteArray("FATAL:  the database system is starting up\nFATAL:  the database system is starting up\n")
            << QStringLiteral("the database system is starting up");
        // The two tab-led lines are one sentence that libpq broke, so they are joined by a blank
        // and not by "; ".
        QTest::newRow("server gone, the explanation on tab-led lines")
            << QByteArray("FATAL:  terminating connection due to administrator command\nserver closed the connection "
                          "unexpectedly\n\tThis probably means the server terminated abnormally\n\tbefore or while "
                          "processing the request.\n")
            << QStringLiteral("terminating connection due to administrator command; server closed the connection "
                              "unexpectedly\nThis probably means the server terminated abnormally before or while "
                              "processing the request.");
        // The quoted statement and the line with its caret go together, as the caret means nothing
        // without the text above it.
        QTest::newRow("the statement quoted, with its caret")
            << QByteArray("ERROR:  relation \"nosuch\" does not exist\nLINE 1: SELECT * FROM nosuch\n"
                          "                      ^\n")
            << QStringLiteral("relation \"nosuch\" does not exist");
        QTest::newRow("detail")
            << QByteArray("ERROR:  duplicate key value violates unique constraint \"t_pkey\"\n"
                          "DETAIL:  Key (id)=(1) already exists.\n")
            << QStringLiteral("duplicate key value violates unique constraint \"t_pkey\"\nKey (id)=(1) already exists.");
        QTest::newRow("hint after the quoted statement")
            << QByteArray("ERROR:  function nope(integer) does not exist\nLINE 1: SELECT nope(1)\n"
                          "               ^\nHINT:  No function matches the given name and argument types. You "
                          "might need to add explicit type casts.\n")
            << QStringLiteral("function nope(integer) does not exist\nNo function matches the given name and "
                              "argument types. You might need to add explicit type casts.");
        // Detail and hint share the second line, which keeps the message within the two lines that
        // noiseIn() allows.
        QTest::newRow("detail and hint on one line")
            << QByteArray("ERROR:  could not extend file \"base/16384/16385\": No space left on device\n"
                          "DETAIL:  Wrote only 4096 of 8192 bytes at block 7.\nHINT:  Check free disk space.\n")
            << QStringLiteral("could not extend file \"base/16384/16385\": No space left on device\nWrote only 4096 "
                              "of 8192 bytes at block 7. Check free disk space.");
        QTest::newRow("context of a function left out")
            << QByteArray("ERROR:  division by zero\nCONTEXT:  PL/pgSQL function f() line 3 at RETURN\n")
            << QStringLiteral("division by zero");
        QTest::newRow("one line of the library's own") << QByteArray("out of memory") << QStringLiteral("out of memory");
        // A default QByteArray is null, and cleaned() turns it into a null pointer, so this row
        // covers a missing text and not just an empty one.
        QTest::newRow("nothing") << QByteArray() << QString();
    }

    void cleaned()
    {
        QFETCH(QByteArray, raw);
        QFETCH(QString, shown);

        // constData() of a null QByteArray points to an empty string, so the null pointer has to
        // be passed by hand.
        const QString text = pg::serverMessage(raw.isNull() ? nullptr : raw.constData());
        QCOMPARE(text, shown);
        // An empty text is left out because splitting it gives one empty line, which noiseIn()
        // would report.
        if (!text.isEmpty())
            QVERIFY2(noiseIn(text).isEmpty(), qPrintable(noiseIn(text) + ": " + text));
    }

    void initTestCase()
    {
        TARNWICK_START_PG_TEST_SERVER(server_, admin_);
        // The role password_login is not made here, so the test server has to bring it; the
        // refusals count on its members being asked for a password.
        QVERIFY2(admin_.run("CREATE ROLE pw_user LOGIN PASSWORD 'Right-0ne' IN ROLE password_login"),
                 qPrintable(admin_.lastError()));
        // Postgres names the key t_pkey by itself, and the row with id 1 is the one that the "a
        // key taken" command runs into.
        QVERIFY(admin_.run("CREATE TABLE t (id integer PRIMARY KEY)"));
        QVERIFY(admin_.run("INSERT INTO t VALUES (1)"));
        // No password reaches libpq but the one a case names.
        qunsetenv("PGPASSWORD");
        // libpq reads this file in place of ~/.pgpass. It does not exist, so an entry of the
        // person running the test cannot turn an expected refusal into a login.
        qputenv("PGPASSFILE", dir_.filePath(QStringLiteral("no-pgpass")).toUtf8());
    }

    // Refusals as the test cluster gives them, through the connect path the
    // menu and tarnwick-copy take.
    void refusals_data()
    {
        QTest::addColumn<QString>("connectionString");
        // Each part must occur somewhere in the text, and the advice must be its last line. An
        // empty advice means that the text may not mention pgpass at all.
        QTest::addColumn<QStringList>("parts");
        QTest::addColumn<QString>("advice");

        const QString user = server_->connectionString(PgTestServer::database, QStringLiteral("pw_user"));
        QTest::newRow("no password") << user << QStringList{"fe_sendauth: no password supplied"} << noPasswordAdvice;
        QTest::newRow("wrong password")
            << user + QStringLiteral(" password=Wr0ng-one")
            << QStringList{"password authentication failed for user \"pw_user\""} << wrongPasswordAdvice;
        QTest::newRow("no such database")
            << server_->connectionString(QStringLiteral("no_such_db"))
            << QStringList{"database \"no_such_db\" does not exist"} << QString();
        // libpq takes a host that starts with a slash for the directory of the server's socket.
        // dir_ has none, so the connection fails as if the server were down.
        QTest::newRow("server down")
            << QStringLiteral("host=%1 dbname=x").arg(dir_.path())
            << QStringList{"No such file or directory",
                           "\nIs the server running locally and accepting connections on that socket?"}
            << QString();
    }

    void refusals()
    {
        QFETCH(QString, connectionString);
        QFETCH(QStringList, parts);
        QFETCH(QString, advice);

        pg::Connection connection;
        QVERIFY(!connection.open(connectionString));
        const QString text = connection.lastError();
        QVERIFY2(noiseIn(text).isEmpty(), qPrintable(noiseIn(text) + ": " + text));
        for (const QString &part : parts)
            QVERIFY2(text.contains(part), qPrintable(text));
        if (advice.isEmpty())
            QVERIFY2(!text.contains(QLatin1String("pgpass")), qPrintable(text));
        else
            QVERIFY2(text.endsWith(QLatin1Char('\n') + advice), qPrintable(text));
        // Checked in every case, though only one sends this password: what the user typed must not
        // come back in a message.
        QVERIFY2(!text.contains(QLatin1String("Wr0ng")), qPrintable(text));

        // The box at start shows the catalogue's text.
        PgCatalogue catalogue(Aliases(dir_.path(), dir_.path()), connectionString);
        // A new catalogue meets the same refusal by itself. It may put words of its own in front,
        // so only the end of its text is compared.
        QVERIFY(!catalogue.open(Table::Source));
        QVERIFY2(catalogue.lastError().endsWith(text), qPrintable(catalogue.lastError()));
    }

    // Commands the server refuses, with the statement quoted or a detail.
    void commandRefusals_data()
    {
        QTest::addColumn<QByteArray>("sql");
        QTest::addColumn<QString>("shown");

        QTest::newRow("no such table")
            << QByteArray("SELECT * FROM nosuch") << QStringLiteral("relation \"nosuch\" does not exist");
        QTest::newRow("a key taken")
            << QByteArray("INSERT INTO t VALUES (1)")
            << QStringLiteral("duplicate key value violates unique constraint \"t_pkey\"\nKey (id)=(1) already exists.");
        QTest::newRow("no such function")
            << QByteArray("SELECT nope(1)")
            << QStringLiteral("function nope(integer) does not exist\nNo function matches the given name and "
                              "argument types. You might need to add explicit type casts.");
    }

    void commandRefusals()
    {
        QFETCH(QByteArray, sql);
        QFETCH(QString, shown);

        // Each command runs outside a transaction, so a refusal does not spoil admin_ for the next
        // case.
        QVERIFY(!admin_.run(sql.constData()));
        // The whole text is compared here, since it holds no socket path or other part that
        // changes from run to run.
        QCOMPARE(admin_.lastError(), shown);
    }
};

QTEST_GUILESS_MAIN(PgMessageTest)
#include "tst_pgmessage.moc"
