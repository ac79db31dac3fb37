/*
 * Tests the PostgreSQL layer against a real server that the test starts for itself: connecting,
 * parameters, COPY in both directions, transactions, error texts and version checks. One server
 * and one connection serve the whole run, while the schema is rebuilt before each test and each
 * data row, so no test may count on rows left by another. Many checks end with a plain count on
 * the shared connection, which shows both what was stored and that the connection still works
 * after a failure. Tests of connecting open connections of their own, and the test that stops the
 * server has to run after the others.
 */
#include "catalogue/server/Pg.h"
#include "tests/support/pg/PgTestServer.h"

#include <QTest>

#include <memory>

using namespace tarnwick::pg;
using tarnwick::pg::testing::PgTestServer;

namespace {

// passwordNeverShown looks for the parts on either side of the hyphen, and its last three rows
// spell them out in their own strings. A new value has to be changed in all those places, or the
// search looks for text that was never sent.
const QString password = QStringLiteral("S3cr3t-Pa55");

// Gathers one column in row order, so that an ordered query can be compared with a list in a
// single check. A result without rows gives an empty list.
QStringList column(const Result &result, int col = 0)
{
    QStringList values;
    for (int row = 0; row < result.rows(); ++row)
        values << result.text(row, col);
    return values;
}

} // namespace

class PgTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PgTestServer> server_;
    // Shared by nearly every test and by init, so a test must not leave a COPY or a transaction
    // open on it. What belongs to the session, such as a prepared statement, outlives the dropping
    // of the schema.
    Connection db_;

    // Gives -1 when the query fails. The expected counts are 0 or more, so a broken connection or
    // a missing table can't pass for an empty table. The query has to return one row with the
    // number in its first column.
    qint64 count(const char *sql)
    {
        const Result result = db_.exec(sql);
        return result.ok() ? result.integer(0, 0) : -1;
    }

private slots:
    // The order matters: the server must run before db_ can open, and db_ creates the role. The
    // role belongs to the server and not to a schema, so init does not remove it, and the password
    // rows of the connection tests can use it all through the run.
    void initTestCase()
    {
        server_ = std::make_unique<PgTestServer>();
        QVERIFY2(server_->isRunning(), qPrintable(server_->lastError()));
        QVERIFY2(db_.open(server_->connectionString()), qPrintable(db_.lastError()));
        QVERIFY2(db_.run("CREATE ROLE pw_user LOGIN PASSWORD 'Right-0ne' IN ROLE password_login"),
                 qPrintable(db_.lastError()));
    }

    // Qt Test calls this before each test function and again before each data row. CASCADE takes
    // every table with the schema, so t starts empty each time and ids can begin at 1 again. The
    // unnamed primary key gets the name t_pkey, which errorsCarryTheirState expects in a message.
    void init()
    {
        QVERIFY2(db_.run("DROP SCHEMA public CASCADE"), qPrintable(db_.lastError()));
        QVERIFY2(db_.run("CREATE SCHEMA public"), qPrintable(db_.lastError()));
        QVERIFY(db_.run("CREATE TABLE t (id integer PRIMARY KEY, name text)"));
    }

    void connect_data()
    {
        QTest::addColumn<QString>("connectionString");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("errorPart");

        const QString dir = server_->socketDirectory();
        QTest::newRow("good") << server_->connectionString() << true << QString();
        QTest::newRow("password login")
            << server_->connectionString(PgTestServer::database, QStringLiteral("pw_user")) + " password=Right-0ne"
            << true << QString();
        QTest::newRow("no such database") << server_->connectionString(QStringLiteral("no_such_db")) << false
                                          << QStringLiteral("database \"no_such_db\" does not exist");
        QTest::newRow("no such socket folder") << QStringLiteral("host=/nonexistent/tarnwick dbname=x") << false
                                               << QStringLiteral("No such file or directory");
        QTest::newRow("nobody listening") << QStringLiteral("hostaddr=127.0.0.1 port=1 dbname=x") << false
                                          << QStringLiteral("Connection refused");
        // The option's name is expected as "…" and not as "colour": while the string can't be
        // parsed, any quoted piece of it might be part of a password.
        QTest::newRow("unknown option") << QStringLiteral("host=/tmp colour=blue") << false
                                        << QStringLiteral("The connection string cannot be read: invalid connection option \"…\"");
        // This string can be parsed, so the quoted value and option stay readable in the message,
        // unlike in the row above.
        QTest::newRow("not a number") << QStringLiteral("host=%1 port=fifty").arg(dir) << false
                                      << QStringLiteral("invalid integer value \"fifty\" for connection option \"port\"");
    }

    void connect()
    {
        QFETCH(QString, connectionString);
        QFETCH(bool, opens);
        QFETCH(QString, errorPart);

        Connection connection;
        // The result of open and the later state must agree for failures as well, so both are
        // compared with the same expected value.
        QCOMPARE(connection.open(connectionString), opens);
        QCOMPARE(connection.isOpen(), opens);
        if (opens) {
            QCOMPARE(connection.lastError(), QString());
            // The socket folder stands where a host name would, giving database, "on", folder,
            // colon and port.
            QCOMPARE(connection.serverName(),
                     QStringLiteral("tarnwick_test on %1:%2").arg(server_->socketDirectory()).arg(server_->port()));
            // Asks the server itself what holds for the session. With UTF8, text such as "Grüße"
            // can pass unchanged in both directions, and with standard_conforming_strings on, a
            // backslash in an ordinary SQL literal is a plain character.
            const Result settings = connection.exec(
                "SELECT current_setting('client_encoding'), current_setting('standard_conforming_strings')");
            QCOMPARE(settings.text(0, 0), QStringLiteral("UTF8"));
            QCOMPARE(settings.text(0, 1), QStringLiteral("on"));
        } else {
            QVERIFY2(connection.lastError().contains(errorPart), qPrintable(connection.lastError()));
        }
    }

    // libpq quotes pieces of a connection string it cannot read, and the
    // server's refusal may come with the string's parts; the password must
    // never reach the error text or the server name.
    void passwordNeverShown_data()
    {
        QTest::addColumn<QString>("connectionString");
        QTest::addColumn<QString>("errorPart");

        const QString dir = server_->socketDirectory();
        const QString port = QString::number(server_->port());
        // This string is well formed, so the refusal comes from the server, and the user's name
        // may be shown while the password may not.
        QTest::newRow("wrong password")
            << server_->connectionString(PgTestServer::database, QStringLiteral("pw_user")) + " password=" + password
            << QStringLiteral("password authentication failed for user \"pw_user\"");
        QTest::newRow("no such database, with password")
            << server_->connectionString(QStringLiteral("no_such_db")) + " password=" + password
            << QStringLiteral("database \"no_such_db\" does not exist");
        // "%zz" is not a hexadecimal code, so the URI can't be decoded, and libpq's message quotes
        // the token around it, which is inside the password. QString::arg leaves "%zz" alone, as
        // its place markers need digits.
        QTest::newRow("bad percent code in URI")
            << QStringLiteral("postgresql://pw_user:S3cr3t-%zzPa55@/tarnwick_test?host=%1&port=%2").arg(dir, port)
            << QStringLiteral("The connection string cannot be read: invalid percent-encoded token: \"…\"");
        // The bracket is never closed, so reading stops at the host, after the password. Only the
        // start of the message is compared; the search for the password's pieces does the rest.
        QTest::newRow("unclosed IPv6 address in URI")
            << QStringLiteral("postgresql://pw_user:S3cr3t-Pa55@[::1/tarnwick_test")
            << QStringLiteral("The connection string cannot be read:");
        // The space ends the password value. What follows is read as the name of another option
        // with no "=" after it, and libpq would quote that second half of the password.
        QTest::newRow("unquoted space in password")
            << QStringLiteral("host=%1 port=%2 password=S3cr3t- Pa55").arg(dir, port)
            << QStringLiteral("The connection string cannot be read: missing \"=\" after \"…\"");
    }

    void passwordNeverShown()
    {
        QFETCH(QString, connectionString);
        QFETCH(QString, errorPart);

        Connection connection;
        QVERIFY(!connection.open(connectionString));
        QVERIFY2(connection.lastError().contains(errorPart), qPrintable(connection.lastError()));
        // Each half is searched for by itself, because a message may quote only part of the
        // password. In the row with the space only the second half would turn up, and a search for
        // the whole password would miss it.
        for (const QString &piece : {QStringLiteral("S3cr3t"), QStringLiteral("Pa55")}) {
            QVERIFY2(!connection.lastError().contains(piece), qPrintable(connection.lastError()));
            QVERIFY2(!connection.serverName().contains(piece), qPrintable(connection.serverName()));
        }
    }

    // These rows also feed the two COPY tests, so they mix what is special in SQL with what is
    // special in COPY's text format. There a backslash starts an escape, \N stands for NULL, and
    // tabs and line ends separate fields and rows.
    void awkwardText_data()
    {
        QTest::addColumn<QString>("text");

        QTest::newRow("quotes") << QStringLiteral("O'Brien's \"big\" file");
        QTest::newRow("backslashes") << QStringLiteral("C:\\new\\table\\\\x \\N \\.");
        QTest::newRow("injection") << QStringLiteral("'; DROP TABLE t; --");
        QTest::newRow("placeholder") << QStringLiteral("$1 $2 ? :name");
        QTest::newRow("non-ASCII") << QStringLiteral("Grüße, ÆØÅ, 日本語, 🎉");
        QTest::newRow("control characters") << QStringLiteral("a\tb\nc\r\nd\x01\x7f");
        // In COPY's text format a line holding only \. marks the end of the data. Sent without
        // escaping, it would cut the text after "first".
        QTest::newRow("end-of-data marker line") << QStringLiteral("first\n\\.\nlast");
        QTest::newRow("empty") << QString(QLatin1String(""));
        // 200003 characters, with the ones that need care at the very end, so that a long value
        // cut short or handled in pieces shows up in the comparison.
        QTest::newRow("long") << QString(200000, QLatin1Char('x')) + QStringLiteral("é'\\");
    }

    // Written with exec, found again by a prepared statement that compares on
    // the server, read back unchanged.
    void awkwardText()
    {
        QFETCH(QString, text);

        QVERIFY2(db_.run("INSERT INTO t (id, name) VALUES ($1, $2)", {1, text}), qPrintable(db_.lastError()));
        // The comparison is done by the server, so the row is found only if the parameter of exec
        // and that of the prepared statement arrive as the same text.
        QVERIFY2(db_.prepare("find", "SELECT id, name FROM t WHERE name = $1"), qPrintable(db_.lastError()));
        const Result found = db_.execPrepared("find", {text});
        QVERIFY2(found.ok(), qPrintable(db_.lastError()));
        QCOMPARE(found.rows(), 1);
        QCOMPARE(found.integer(0, 0), qint64(1));
        // Matters for the empty text, which has to be stored as a value and not as NULL.
        QVERIFY(!found.isNull(0, 1));
        QCOMPARE(found.text(0, 1), text);
        // Shows that t still exists and holds just the one row, so nothing in the text was run as
        // SQL.
        QCOMPARE(count("SELECT count(*) FROM t"), qint64(1));
        // A prepared statement lives as long as the session, and init does not remove it. Without
        // this the next data row could not prepare "find" again, as the name would be taken.
        QVERIFY(db_.run("DEALLOCATE find"));
    }

    void awkwardTextThroughCopy_data() { awkwardText_data(); }

    void awkwardTextThroughCopy()
    {
        QFETCH(QString, text);

        CopyIn copy(db_, "COPY t (id, name) FROM STDIN");
        QVERIFY2(copy.active(), qPrintable(db_.lastError()));
        QVERIFY(copy.addRow({1, text}));
        // A missing value must become NULL, and the checks below tell it from the text in row 1,
        // which may be empty or contain \N.
        QVERIFY(copy.addRow({2, std::nullopt}));
        QVERIFY2(copy.finish(), qPrintable(db_.lastError()));
        QCOMPARE(copy.rowsCopied(), qint64(2));

        // The copy object is still in scope, but finish has ended the COPY, so the connection
        // takes ordinary statements again.
        const Result rows = db_.exec("SELECT name FROM t ORDER BY id");
        QCOMPARE(rows.rows(), 2);
        QCOMPARE(rows.text(0, 0), text);
        QVERIFY(!rows.isNull(0, 0));
        QVERIFY(rows.isNull(1, 0));
    }

    void awkwardTextOutOfCopy_data()
    {
        awkwardText_data();
        // Backspace, form feed, vertical tab, tab, newline, carriage return and backslash are each
        // written by COPY as a backslash escape. The last two characters are a real backslash and
        // N, which must not be read as NULL.
        QTest::newRow("every escape COPY writes") << QStringLiteral("\b\f\v\t\n\r\\ and \\N");
    }

    // Read back through COPY … TO STDOUT unchanged, and a NULL told from an
    // empty or "\N" text.
    void awkwardTextOutOfCopy()
    {
        QFETCH(QString, text);

        // Only the first name comes from the data row. The NULL and the empty string are written
        // into the statement, so they don't depend on how parameters are sent.
        QVERIFY(db_.run("INSERT INTO t (id, name) VALUES (1, $1), (2, NULL), (3, '')", {text}));
        CopyOut copy(db_, "COPY (SELECT id, name FROM t ORDER BY id) TO STDOUT");
        QVERIFY2(copy.active(), qPrintable(db_.lastError()));
        QStringList read;
        while (copy.next()) {
            QCOMPARE(copy.fields(), 2);
            // The "=" keeps NULL apart from any text: a NULL in row 2 gives "2 NULL", a text
            // reading NULL would give "2 =NULL", and the empty one in row 3 gives "3 =".
            read << copy.field(0).toByteArray() + (copy.isNull(1) ? QStringLiteral(" NULL")
                                                                  : QStringLiteral(" =") + QString::fromUtf8(copy.field(1)));
        }
        // next() returns false both at the end and after a failure, so only ok() shows that all
        // the rows came.
        QVERIFY2(copy.ok(), qPrintable(db_.lastError()));
        QCOMPARE(copy.rowsCopied(), qint64(3));
        QCOMPARE(read, (QStringList{QStringLiteral("1 =") + text, QStringLiteral("2 NULL"), QStringLiteral("3 =")}));
    }

    // A COPY out that the server fails part-way says so, and one left
    // unread is cancelled; either way the connection goes on working.
    void copyOutStops_data()
    {
        QTest::addColumn<bool>("readAll");
        QTest::newRow("fails part-way") << true;
        QTest::newRow("left unread") << false;
    }

    // The inner block sets the moment at which the CopyOut is destroyed. The count after it runs
    // on the same connection, so by then the destructor must have ended the COPY, whether it
    // failed or still had rows to send.
    void copyOutStops()
    {
        QFETCH(bool, readAll);
        QVERIFY(db_.run("INSERT INTO t (id, name) SELECT g, 'n' || g FROM generate_series(1, 20000) AS g"));
        {
            // 1 / (id - 15000) fails at that row, after many were sent.
            CopyOut copy(db_, "COPY (SELECT id, 1 / (id - 15000) FROM t ORDER BY id) TO STDOUT");
            QVERIFY2(copy.active(), qPrintable(db_.lastError()));
            QVERIFY(copy.next());
            // When readAll is false the block ends after one row, with thousands still to come.
            if (readAll) {
                while (copy.next()) {
                }
                QVERIFY(!copy.ok());
                QVERIFY2(db_.lastError().contains(QStringLiteral("division by zero")), qPrintable(db_.lastError()));
                // Ids 1 to 14999 divide without error, for example 1 / (1 - 15000) gives 0, and id
                // 15000 divides by zero. So at most 14999 rows can have arrived.
                QVERIFY(copy.rowsCopied() < 15000);
            }
        }
        QCOMPARE(count("SELECT count(*) FROM t"), qint64(20000));
    }

    void values()
    {
        // 9007199254740993 is 2^53 + 1, the first whole number a double can't hold; on a detour
        // through double it would come back as 9007199254740992. An empty Param and an empty
        // optional both have to arrive as NULL: the server says so for $4, and isNull for $5.
        const Result result = db_.exec("SELECT $1::bigint, $2::integer, $3::boolean, $4::text IS NULL, $5::text",
                                       {Q_INT64_C(9007199254740993), -7, true, Param(), std::optional<QString>()});
        QVERIFY2(result.ok(), qPrintable(db_.lastError()));
        QCOMPARE(result.integer(0, 0), Q_INT64_C(9007199254740993));
        QCOMPARE(result.integer(0, 1), qint64(-7));
        QCOMPARE(result.text(0, 2), QStringLiteral("t"));
        QCOMPARE(result.text(0, 3), QStringLiteral("t"));
        QVERIFY(result.isNull(0, 4));
    }

    // A text parameter is a C string to libpq: a NUL would end it there.
    void nulCharacterRefused()
    {
        const QString withNul = QStringLiteral("before") + QChar(0) + QStringLiteral("after");
        // The value must be refused whole. Cut at the NUL, it would be stored as "before" and no
        // error would be seen.
        QVERIFY(!db_.run("INSERT INTO t (id, name) VALUES ($1, $2)", {1, withNul}));
        QCOMPARE(db_.lastError(), QStringLiteral("A value holds a NUL character, which the server cannot store."));

        {
            // One refused value spoils the whole COPY: finish fails too and keeps the same
            // message, and the good row sent before it is not stored, as the count of 0 shows.
            CopyIn copy(db_, "COPY t (id, name) FROM STDIN");
            QVERIFY(copy.addRow({2, QStringLiteral("fine")}));
            QVERIFY(!copy.addRow({3, withNul}));
            QVERIFY(!copy.finish());
            QCOMPARE(db_.lastError(), QStringLiteral("A value holds a NUL character, which the server cannot store."));
        }
        QCOMPARE(count("SELECT count(*) FROM t"), qint64(0));
    }

    // The guard is declared before the copy, so the copy is destroyed first if a check leaves the
    // block early, and the transaction ends after it. On the normal path finish comes before
    // commit, because the server takes no other command while a COPY is open.
    void copyManyRows()
    {
        constexpr int rows = 5000;
        {
            Transaction transaction(db_);
            QVERIFY(transaction.active());
            CopyIn copy(db_, "COPY t (id, name) FROM STDIN");
            QVERIFY2(copy.active(), qPrintable(db_.lastError()));
            for (int i = 1; i <= rows; ++i)
                QVERIFY(copy.addRow({i, QStringLiteral("file %1\tname\\%2").arg(i).arg(i % 7)}));
            QVERIFY2(copy.finish(), qPrintable(db_.lastError()));
            QCOMPARE(copy.rowsCopied(), qint64(rows));
            QVERIFY2(transaction.commit(), qPrintable(db_.lastError()));
        }
        QCOMPARE(count("SELECT count(*) FROM t"), qint64(rows));
        // The sum of 1 to 5000 is 5000 * 5001 / 2 = 12502500. Together with the count it shows
        // that the ids arrived unchanged.
        QCOMPARE(count("SELECT sum(id) FROM t"), qint64(rows) * (rows + 1) / 2);
        // 4321 is 7 * 617 + 2, so the name ends in 2. The tab and the backslash before that digit
        // both need escaping in a COPY row.
        const Result one = db_.exec("SELECT name FROM t WHERE id = $1", {4321});
        QCOMPARE(one.text(0, 0), QStringLiteral("file 4321\tname\\2"));
    }

    // The ids are texts, so that one row can send something that is not a number. The good rows
    // carry ids 2 to 3001, which makes "2" a duplicate.
    void copyFailures_data()
    {
        QTest::addColumn<QString>("badId");
        QTest::addColumn<bool>("finishes");
        QTest::addColumn<QString>("errorPart");

        QTest::newRow("value the column refuses")
            << QStringLiteral("seven") << true << QStringLiteral("invalid input syntax for type integer: \"seven\"");
        QTest::newRow("duplicate key")
            << QStringLiteral("2") << true << QStringLiteral("duplicate key value violates unique constraint");
        QTest::newRow("abandoned") << QStringLiteral("3") << false << QString();
    }

    // A failed or abandoned COPY leaves no row behind, and the connection
    // goes on working.
    void copyFailures()
    {
        QFETCH(QString, badId);
        QFETCH(bool, finishes);
        QFETCH(QString, errorPart);

        {
            CopyIn copy(db_, "COPY t (id, name) FROM STDIN");
            QVERIFY(copy.active());
            for (int i = 1; i <= 3000; ++i)
                QVERIFY(copy.addRow({i + 1, QStringLiteral("row")}));
            // Accepted even when the id is bad: addRow only sends the row, and the server's
            // verdict comes with finish. An error that is the server's must therefore be looked
            // for there.
            QVERIFY(copy.addRow({badId, QStringLiteral("bad")}));
            // The abandoned row skips finish, so it is the destructor at the end of the block that
            // must call the COPY off.
            if (finishes) {
                QVERIFY(!copy.finish());
                QVERIFY2(db_.lastError().contains(errorPart), qPrintable(db_.lastError()));
            }
        }
        QVERIFY(!db_.inTransaction());
        QCOMPARE(count("SELECT count(*) FROM t"), qint64(0));
    }

    void transactionGuard_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<bool>("commits");
        QTest::addColumn<qint64>("rowsAfter");
        QTest::addColumn<QString>("error");

        QTest::newRow("left without commit") << QStringLiteral("leave") << false << qint64(0) << QString();
        QTest::newRow("rolled back") << QStringLiteral("rollback") << false << qint64(0) << QString();
        QTest::newRow("committed") << QStringLiteral("commit") << true << qint64(2) << QString();
        QTest::newRow("a command failed inside")
            << QStringLiteral("fail then commit") << false << qint64(0)
            << QStringLiteral("The transaction was rolled back: a command in it failed.");
    }

    void transactionGuard()
    {
        QFETCH(QString, ending);
        QFETCH(bool, commits);
        QFETCH(qint64, rowsAfter);
        QFETCH(QString, error);

        {
            Transaction transaction(db_);
            QVERIFY(transaction.active());
            QVERIFY(db_.inTransaction());
            QVERIFY(db_.run("INSERT INTO t (id, name) VALUES (1, 'a'), (2, 'b')"));
            if (ending == "rollback") {
                QVERIFY(transaction.rollback());
            } else if (ending != "leave") {
                // The second id 1 breaks the primary key, which puts the transaction in the failed
                // state. PostgreSQL answers a COMMIT there by rolling back, without reporting an
                // error, so commit has to notice this itself, return false and set the message.
                if (ending == "fail then commit")
                    QVERIFY(!db_.run("INSERT INTO t (id, name) VALUES (1, 'again')"));
                QCOMPARE(transaction.commit(), commits);
                QCOMPARE(db_.lastError(), error);
            }
        }
        // Checked after the guard is gone, since in the "leave" case nothing but its destructor
        // ends the transaction.
        QVERIFY(!db_.inTransaction());
        QCOMPARE(count("SELECT count(*) FROM t"), rowsAfter);
    }

    // A second guard on the same connection would end the first one's work.
    void transactionGuardNotNested()
    {
        Transaction outer(db_);
        QVERIFY(outer.active());
        QVERIFY(db_.run("INSERT INTO t (id, name) VALUES (1, 'kept')"));
        {
            Transaction inner(db_);
            QVERIFY(!inner.active());
            QCOMPARE(db_.lastError(), QStringLiteral("A transaction is already open on this connection."));
        }
        // The refused inner guard has been destroyed by now and must not have ended a transaction
        // it did not begin.
        QVERIFY(db_.inTransaction());
        QVERIFY(outer.commit());
        QCOMPARE(count("SELECT count(*) FROM t"), qint64(1));
    }

    void errorsCarryTheirState()
    {
        QVERIFY(db_.run("INSERT INTO t (id, name) VALUES (1, 'a')"));
        const Result duplicate = db_.exec("INSERT INTO t (id, name) VALUES ($1, $2)", {1, "b"});
        QVERIFY(!duplicate.ok());
        // The state code is read from the result, while the message is read from the connection.
        QCOMPARE(duplicate.sqlState(), QByteArray("23505"));
        QVERIFY2(db_.lastError().contains("duplicate key value violates unique constraint \"t_pkey\""),
                 qPrintable(db_.lastError()));
        // A command that succeeds empties lastError, so a message has to be read before the next
        // command runs.
        QVERIFY(db_.run("SELECT 1"));
        QCOMPARE(db_.lastError(), QString());
    }

    // The database sorts linguistically by itself; only COLLATE "C" gives the
    // binary order, upper case before lower case.
    void binaryOrder()
    {
        int id = 0;
        for (const char *name : {"b", "B", "a", "é", "_x", "A", "Z", "ab", "Ab"})
            QVERIFY(db_.run("INSERT INTO t (id, name) VALUES ($1, $2)", {++id, name}));
        // Byte order puts A to Z first, then the underscore, then a to z. "é" comes last, as its
        // first UTF-8 byte is above all of ASCII. "Ab" follows "A" because a shorter text sorts
        // before its continuation.
        const QStringList binary = column(db_.exec("SELECT name FROM t ORDER BY name COLLATE \"C\""));
        QCOMPARE(binary, QStringList({"A", "Ab", "B", "Z", "_x", "a", "ab", "b", "é"}));
        // Without this the test would prove nothing: in a database whose own order is binary, the
        // list above would come out the same without COLLATE.
        QVERIFY(column(db_.exec("SELECT name FROM t ORDER BY name")) != binary);
    }

    // From version 10 on the number is major * 10000 + minor, so 150004 is 15.4. Before that there
    // are three parts, so 90624 is 9, 06 and 24. 100021 lies just above the border and must read
    // 10.21, not 10.0.21.
    void versionTexts_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("text");

        QTest::newRow("15.4") << 150004 << QStringLiteral("15.4");
        QTest::newRow("13.0") << 130000 << QStringLiteral("13.0");
        QTest::newRow("10.21") << 100021 << QStringLiteral("10.21");
        QTest::newRow("9.6.24") << 90624 << QStringLiteral("9.6.24");
    }

    void versionTexts()
    {
        QFETCH(int, version);
        QFETCH(QString, text);
        QCOMPARE(versionText(version), text);
    }

    void serverVersionCheck()
    {
        QVERIFY(db_.serverVersion() >= minimumServerVersion);
        QVERIFY(db_.checkServerVersion(minimumServerVersion));
        // 990000 stands for 99.0, higher than the test's server, so the check must fail and name
        // both versions.
        QVERIFY(!db_.checkServerVersion(990000));
        QVERIFY2(db_.lastError().startsWith("The server runs PostgreSQL "), qPrintable(db_.lastError()));
        QVERIFY2(db_.lastError().endsWith("; Tarnwick needs 99.0 or later."), qPrintable(db_.lastError()));
    }

    // Last: the server goes away under an open connection and comes back.
    void serverGone()
    {
        QVERIFY(server_->stop());
        // This command is what meets the lost connection; isBroken is asked only after it.
        QVERIFY(!db_.run("SELECT 1"));
        QVERIFY(db_.isBroken());
        QVERIFY(!db_.lastError().isEmpty());
        {
            // On a broken connection both guards must stay inactive, and a row offered to the copy
            // must be refused.
            Transaction transaction(db_);
            QVERIFY(!transaction.active());
        }
        {
            CopyIn copy(db_, "COPY t (id, name) FROM STDIN");
            QVERIFY(!copy.active());
            QVERIFY(!copy.addRow({1, "x"}));
        }
        QVERIFY2(server_->start(), qPrintable(server_->lastError()));
        // Opens the same Connection object again, which must clear its broken state.
        QVERIFY2(db_.open(server_->connectionString()), qPrintable(db_.lastError()));
        QVERIFY(!db_.isBroken());
        // The 0 also shows that t outlived the restart, since count gives -1 for a missing table.
        QCOMPARE(count("SELECT count(*) FROM t"), qint64(0));
    }
};

QTEST_GUILESS_MAIN(PgTest)
#include "tst_pg.moc"
