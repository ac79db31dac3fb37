/*
 * Copies whole catalogues between a folder of SQLite table files and a PostgreSQL server, both
 * through CatalogueCopy and through the tarnwick-copy program, and compares the two sides as text
 * dumps. The tests share one server and one admin connection, and init() empties the server before
 * each data row, so no row may rely on what another left there. Each catalogue gets a new folder
 * from newFolder(), fill() writes known rows into it, and the helpers in CopyRows.h read them
 * back. A refused copy is checked by taking the dumps before and after it.
 */
#include "catalogue/files/TableFilesCatalogue.h"
#include "menu/CatalogueCopy.h"
#include "catalogue/Delivery.h"
#include "catalogue/Schema.h"
#include "catalogue/server/Pg.h"
#include "catalogue/server/PgCatalogue.h"
#include "catalogue/server/PgSchema.h"
#include "tests/support/pg/PgTestServer.h"

#include "CopyRows.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tarnwick;
using tarnwick::pg::testing::PgTestServer;

using namespace copytest;

// Needed for Rows to travel through a QVariant, as addColumn<Rows> and QFETCH make it do.
Q_DECLARE_METATYPE(Rows)

class CatalogueCopyTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Declared before admin_, so it is destroyed after it: the connection closes while its server
    // still exists.
    std::unique_ptr<PgTestServer> server_;
    pg::Connection admin_;
    // Counts up over the whole run and is not reset by init(), because dir_ outlives each test and
    // a used name would bring back old files.
    int folders_ = 0;

    Aliases newFolder()
    {
        // The first call gives f1/cica and f1/priv, the second f2/cica and f2/priv.
        const QString name = QStringLiteral("f%1").arg(++folders_);
        Aliases aliases(dir_.filePath(name + QStringLiteral("/cica")), dir_.filePath(name + QStringLiteral("/priv")));
        QDir().mkpath(aliases.cica());
        QDir().mkpath(aliases.priv());
        return aliases;
    }

    // tarnwick-copy's, with settings of its own.
    QProcessEnvironment programEnvironment() const
    {
        // Starts from the system's environment so that the program still finds its libraries; the
        // two folders set below keep it off the settings and data of whoever runs the tests.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir_.filePath(QStringLiteral("data")));
        return env;
    }

    // The delivered catalogue with `rows` added, and `extraFiles` generated files.
    bool fill(const Aliases &aliases, const Rows &rows, int extraFiles = 0)
    {
        // The delivered sources are in SOURCE.DB before the test's rows come, so a source row in
        // `rows` needs a rowid they do not use; the round trips take 40 and 41.
        if (const Outcome delivered = deliverCatalogue(aliases); !delivered) {
            qWarning() << delivered.error;
            return false;
        }
        TableFilesCatalogue cat(aliases);
        // Delivery makes no SOURCEX, so create() is what adds it here; it also has to succeed for
        // the tables that are there already.
        for (Table t : allTables)
            if (!cat.create(t) || !cat.open(t)) {
                qWarning() << cat.lastError();
                return false;
            }
        Database &db = cat.database();
        // One transaction for all the inserts, thousands in the largest case. A return before
        // COMMIT leaves nothing of them in the files.
        db.exec("BEGIN");
        for (const Row &row : rows) {
            // One placeholder for each field: the four fields of a category give "?, ?, ?, ?".
            QByteArray marks;
            for (qsizetype i = 1; i <= row.fields.size(); ++i)
                marks += (i > 1 ? ", ?" : "?");
            // Table and column names cannot be bound, so they are joined into the SQL, from fixed
            // lists only. The fields of a Row must stand in the order columns() gives, which for
            // SOURCE starts with rowid.
            const QByteArray sql = QByteArray("INSERT INTO ") + tableSchemaName(row.table) + '.'
                                   + tableName(row.table) + " (" + columns(row.table) + ") VALUES (" + marks + ')';
            Statement insert = db.prepare(sql.constData());
            for (qsizetype i = 0; i < row.fields.size(); ++i) {
                const QVariant &v = row.fields[i];
                // NULL is tested first: a null QVariant would otherwise reach toLongLong() and be
                // stored as 0, and the dumps tell a NULL seen mark from a 0. Parameters count from
                // 1, fields from 0.
                if (v.isNull())
                    insert.bindNull(int(i + 1));
                else if (v.typeId() == QMetaType::QByteArray)
                    insert.bind(int(i + 1), v.toByteArray());
                else
                    insert.bind(int(i + 1), v.toLongLong());
            }
            if (!insert.run()) {
                qWarning() << db.lastError();
                return false;
            }
        }
        // ?1 is used throughout, so one bound number makes the whole row. 0 gives a blank date and
        // a NULL mark, 1 gives F1 with a date and mark 1, 5 gives mark 0, and 7 gives a blank date
        // with mark 2. There is no column list, so the values follow the table's own column order.
        Statement many = db.prepare("INSERT INTO files.FILES VALUES ('BIG', '/big', CASE WHEN ?1 % 7 = 0 THEN '' "
                                    "ELSE '2001-02-03' END, 'F' || ?1, CASE WHEN ?1 % 3 = 0 THEN NULL ELSE ?1 % 5 END,"
                                    " 'file ' || ?1)");
        for (int i = 0; i < extraFiles; ++i)
            if (!many.bind(1, qint64(i)).run()) {
                qWarning() << db.lastError();
                return false;
            }
        return db.exec("COMMIT");
    }

private slots:
    void initTestCase()
    {
        TARNWICK_START_PG_TEST_SERVER(server_, admin_);
    }

    void init()
    {
        // Qt Test runs this before each data row, not just before each test function. CASCADE
        // takes every table in the schema with it, also the odd ones that refused() makes; without
        // this, a second copy up would find the first one's rows and be refused.
        QVERIFY2(admin_.run("DROP SCHEMA public CASCADE"), qPrintable(admin_.lastError()));
        QVERIFY(admin_.run("CREATE SCHEMA public"));
    }

    void roundTrip_data()
    {
        QTest::addColumn<Rows>("stored");
        // The same as "stored" except where the copy itself changes bytes, as it does for Latin-1
        // text.
        QTest::addColumn<Rows>("expected"); // what the files hold after the round trip
        QTest::addColumn<int>("extraFiles");
        QTest::addColumn<bool>("targetFilesExist");
        QTest::addColumn<bool>("firstStartOnServer"); // a program connected first: the delivered sources
        QTest::addColumn<QString>("thenOnServer");    // SQL run on the server after that

        // ZZZ has the lower rowid, so a copy that ordered sources by name would show in the dump.
        // The other values are edges: a size beyond 32 bits and one of -1, an empty date, a leap
        // day, and the seen marks 0, NULL, 1 and -5.
        const Rows blanks{source(40, "ZZZ", ""), source(41, "AAA", "2020-05-06"),
                          extras("ZZZ", "https://example.org/ls-lR.gz", "\"5f-3a\"", 123456789012),
                          extras("AAA", "ftp://ftp.example.org/INDEX", "", -1),
                          file("", "BLANK.ZIP", 0, ""), file("1999-01-01", "OLD.ZIP", QVariant(), "d"),
                          file("2024-02-29", "LEAP.ZIP", 1, "x"), file("2024-03-01", "NEG.ZIP", -5, "y")};
        QTest::newRow("blank dates, seen marks, the sources' order") << blanks << blanks << 0 << false << false << QString();
        QTest::newRow("into empty table files") << blanks << blanks << 0 << true << false << QString();
        // Sources that only a first start put on the server do not count as a catalogue: the copy
        // has to replace them, not refuse.
        QTest::newRow("onto the delivered sources a first start left")
            << blanks << blanks << 0 << false << true << QString();
        // Choosing another source changes only "Selected", which must not count as a change of the
        // delivered sources. A new address or import date does, as refused_data() has it.
        QTest::newRow("onto the delivered sources, another one chosen in the menu")
            << blanks << blanks << 0 << false << true
            << QStringLiteral("UPDATE \"SOURCE\" SET \"Selected\" = CASE rowid WHEN 2 THEN 'Yes' ELSE 'No' END");

        // Tab, newline and backslash have a meaning in PostgreSQL's COPY text format, where \N is
        // a null and \. ends the data. Here they are plain text and must come back byte for byte,
        // with the real NULL mark still a NULL.
        const Rows odd{category("it's \"quoted\"", "/pub/<b>&amp;</b>"),
                       category("tab\there", "back\\slash\nnew line\r"),
                       category("Größe", "日本語/ファイル"),
                       file("2000-01-01", "a'b\"c", 2, "<script>alert('x')</script> \\N"),
                       file("2000-01-01", "\\.", QVariant(), "\\.\n\\.")};
        QTest::newRow("quotes, markup, escapes, non-ASCII") << odd << odd << 0 << false << false << QString();

        // A lone byte E9 is not valid UTF-8. It is read as Latin-1 é, so the files hold the two
        // bytes C3 A9 after the round trip; this is why "expected" differs from "stored".
        QTest::newRow("Latin-1 bytes read as Latin-1")
            << Rows{file("2010-10-10", "caf\xe9.zip", 1, "na\xefve \xa9 1998")}
            << Rows{file("2010-10-10", "caf\xc3\xa9.zip", 1, "na\xc3\xafve \xc2\xa9 1998")} << 0 << false << false
            << QString();

        // Only the generated files and the delivered sources are copied here; by the rules in
        // fill(), 2860 of the files have a blank date and 6673 a NULL mark.
        QTest::newRow("more files than one fetch")
            << Rows{} << Rows{} << 20017 << false << false << QString();
    }

    void roundTrip()
    {
        QFETCH(Rows, stored);
        QFETCH(Rows, expected);
        QFETCH(int, extraFiles);
        QFETCH(bool, targetFilesExist);
        QFETCH(bool, firstStartOnServer);
        QFETCH(QString, thenOnServer);

        // `from` is copied up and `back` receives the copy down. `wanted` is filled directly and
        // never copied, so it shows what `back` should hold.
        const Aliases from = newFolder(), back = newFolder(), wanted = newFolder();
        if (firstStartOnServer) {
            PgCatalogue first(newFolder(), server_->connectionString());
            QVERIFY2(first.open(Table::Source), qPrintable(first.lastError()));
            // Makes sure that opening really left sources behind; on an empty server this case
            // would pass without testing anything.
            QVERIFY(admin_.exec("SELECT 1 FROM \"SOURCE\"").rows() > 0);
            if (!thenOnServer.isEmpty())
                QVERIFY2(admin_.run(thenOnServer.toUtf8().constData()), qPrintable(admin_.lastError()));
        }
        QVERIFY(fill(from, stored, extraFiles));
        QVERIFY(fill(wanted, expected, extraFiles));
        // Uses create() and not fill(): the tables must exist but be empty, since a folder with
        // the delivered sources is refused as a target.
        if (targetFilesExist) {
            TableFilesCatalogue empty(back);
            for (Table t : allTables)
                QVERIFY2(empty.create(t), qPrintable(empty.lastError()));
        }

        CatalogueCopy up(from, server_->connectionString());
        QVERIFY2(up.toServer(), qPrintable(up.lastError()));
        const QStringList original = dumpFiles(from);
        // fill() made all four tables, so the dump has no "missing" line and its length is the
        // number of rows, the delivered sources included.
        QCOMPARE(up.copied().files + up.copied().categories + up.copied().sources + up.copied().sourceExtras,
                 qint64(original.size()));

        CatalogueCopy down(back, server_->connectionString());
        QVERIFY2(down.fromServer(), qPrintable(down.lastError()));
        // The dumps hold each field's type and bytes, and the rowids of SOURCE, so a NULL turned
        // into an empty text or a renumbered source fails here.
        QCOMPARE(dumpFiles(back), dumpFiles(wanted));

        // A source added on the server after the copy goes after the copied ones.
        PgCatalogue onServer(from, server_->connectionString());
        QVERIFY2(onServer.open(Table::Source), qPrintable(onServer.lastError()));
        // The insert names no rowid, so the server picks one. After 40 and 41 were copied in, its
        // numbering must have moved past them, or NEWEST would not come last.
        QVERIFY(admin_.run("INSERT INTO \"SOURCE\" (\"Source Name\") VALUES ('NEWEST')"));
        const auto sources = onServer.sources();
        QVERIFY2(sources, qPrintable(onServer.lastError()));
        QCOMPARE(sources->back().sourceName, QStringLiteral("NEWEST"));
    }

    // A catalogue made before SOURCEX copies as it is, both ways: the server's
    // own SOURCEX stays empty, SOURCE keeps its columns, and a server made
    // before SOURCEX still copies down.
    void catalogueWithoutSourceExtras()
    {
        // Only delivered, not filled: fill() would create the SOURCEX that this test needs to be
        // absent.
        const Aliases from = newFolder(), back = newFolder();
        const Outcome delivered = deliverCatalogue(from);
        QVERIFY2(delivered, qPrintable(delivered.error));
        QVERIFY(!TableFilesCatalogue(from).tableExists(Table::SourceExtra));
        CatalogueCopy up(from, server_->connectionString());
        QVERIFY2(up.toServer(), qPrintable(up.lastError()));
        QCOMPARE(up.copied().sourceExtras, 0);
        // A count of "0" shows two things: the copy made the table on the server, and put nothing
        // into it.
        QCOMPARE(admin_.exec("SELECT count(*) FROM \"SOURCEX\"").text(0, 0), QStringLiteral("0"));

        // Turns the server into one made before SOURCEX, for the copy down.
        QVERIFY(admin_.run("DROP TABLE \"SOURCEX\""));
        CatalogueCopy down(back, server_->connectionString());
        QVERIFY2(down.fromServer(), qPrintable(down.lastError()));
        // The folder copied into does get a SOURCEX, an empty one. An empty table adds no line to
        // a dump, so the line saying that it is missing in `from` has to go before the two are
        // compared.
        QStringList wanted = dumpFiles(from);
        wanted.removeAll(QStringLiteral("SOURCEX missing"));
        QCOMPARE(dumpFiles(back), wanted);
        // dumpFiles() reads values only, so a column declared with another type could pass unseen.
        // This lists the names and declared types of SOURCE's columns.
        const auto columnsOfSource = [](const Aliases &aliases) {
            TableFilesCatalogue cat(aliases);
            if (!cat.open(Table::Source))
                return QStringList{cat.lastError()};
            QStringList out;
            Statement q = cat.database().prepare("SELECT name, type FROM pragma_table_info('SOURCE', 'source')");
            while (q.step() == SQLITE_ROW)
                out << q.text(0) + u' ' + q.text(1);
            return out;
        };
        QCOMPARE(columnsOfSource(back), columnsOfSource(from));
    }

    void refused_data()
    {
        QTest::addColumn<bool>("toServer");
        // Steps are parted by "; " and run in order. "copy" and "open" are words refused() knows,
        // and any other step is sent as SQL, so no statement may contain "; " itself.
        QTest::addColumn<QString>("serverSetup"); // SQL run on the server first; "copy": a copy already there
        QTest::addColumn<QString>("filesSetup");  // "catalogue", "delivered", "none", "odd CTGRY", "filled"
        QTest::addColumn<QString>("messagePart");

        // The copied catalogue has a category and a file beside the delivered sources, so three
        // tables are named; SOURCEX is empty and is left out of the message.
        QTest::newRow("to a server holding a catalogue")
            << true << "copy" << "catalogue" << "is not empty: \"SOURCE\", \"CTGRY\" and \"FILES\" hold rows";
        // From here each case changes one thing about the delivered sources: an address, an import
        // date, one more row, one row less, or the order. Any of these makes them the user's own,
        // and the copy may not replace them.
        QTest::newRow("to a server whose delivered source was changed")
            << true << "open; UPDATE \"SOURCE\" SET \"InterNet Address\" = 'ftp.elsewhere.org' WHERE rowid = 2"
            << "catalogue" << "is not empty: \"SOURCE\" holds rows";
        QTest::newRow("to a server whose delivered source was imported")
            << true << "open; UPDATE \"SOURCE\" SET \"Last Import Date\" = '2026-01-02' WHERE rowid = 1"
            << "catalogue" << "is not empty: \"SOURCE\" holds rows";
        QTest::newRow("to a server with a source beside the delivered ones")
            << true << "open; INSERT INTO \"SOURCE\" (\"Source Name\") VALUES ('MINE')" << "catalogue"
            << "is not empty: \"SOURCE\" holds rows";
        QTest::newRow("to a server with a delivered source gone")
            << true << "open; DELETE FROM \"SOURCE\" WHERE rowid = 3" << "catalogue"
            << "is not empty: \"SOURCE\" holds rows";
        // Row 1 becomes row 11 and so follows the others; the sources are the same, only their
        // order is not.
        QTest::newRow("to a server with the delivered sources reordered")
            << true << "open; UPDATE \"SOURCE\" SET rowid = rowid + 10 WHERE rowid = 1" << "catalogue"
            << "is not empty: \"SOURCE\" holds rows";
        // Delivered sources alone would be replaced, but a category beside them makes the whole a
        // catalogue, and then SOURCE is named as well.
        QTest::newRow("to a server with the delivered sources and a category")
            << true << "open; INSERT INTO \"CTGRY\" (\"Source Name\", \"Category Name\") VALUES ('CICA/Windows', 'C')"
            << "catalogue" << "is not empty: \"SOURCE\" and \"CTGRY\" hold rows";
        QTest::newRow("to a server whose CTGRY is another table")
            << true << "CREATE TABLE \"CTGRY\" (x integer)" << "catalogue" << "The table \"CTGRY\" is not a catalogue table";
        // The table file takes any text as a date, so month 13 is found only when the row is to go
        // into the server's table.
        QTest::newRow("to a server, a date it cannot take")
            << true << "" << "bad date" << "cannot be stored in \"FILES\"";
        QTest::newRow("from a server without a catalogue")
            << false << "" << "none" << "holds no catalogue: there is no table \"SOURCE\"";
        QTest::newRow("from a server whose FILES is another table")
            << false << "copy; DROP TABLE \"FILES\"; CREATE TABLE \"FILES\" (\"Source Name\" text)" << "none"
            << "The table \"FILES\" on the server";
        QTest::newRow("into table files holding a catalogue")
            << false << "copy" << "filled" << "FILES.DB hold rows";
        // Stricter than the other direction: the sources a delivery left in a folder are enough to
        // refuse it, while on the server they are replaced.
        QTest::newRow("into the delivered table files")
            << false << "copy" << "delivered" << "SOURCE.DB holds rows";
        QTest::newRow("into table files whose CTGRY is another table")
            << false << "copy" << "odd CTGRY" << "CTGRY.DB";
    }

    void refused()
    {
        QFETCH(bool, toServer);
        QFETCH(QString, serverSetup);
        QFETCH(QString, filesSetup);
        QFETCH(QString, messagePart);

        // Goes only into the connection string of the copy under test, so that its message can be
        // searched for it; the setup steps connect without it.
        const QString password = QStringLiteral("Never-Sh0wn");
        const QString server = server_->connectionString() + QStringLiteral(" password=") + password;
        // An empty setup gives no steps at all, because empty parts are skipped.
        for (const QString &step : serverSetup.split(QStringLiteral("; "), Qt::SkipEmptyParts)) {
            if (step == u"copy") {
                const Aliases other = newFolder();
                QVERIFY(fill(other, {category("C", "/c"), file("", "F", 0, "")}));
                CatalogueCopy first(other, server_->connectionString());
                QVERIFY2(first.toServer(), qPrintable(first.lastError()));
            } else if (step == u"open") {
                PgCatalogue first(newFolder(), server_->connectionString());
                QVERIFY2(first.open(Table::Source), qPrintable(first.lastError()));
            } else {
                QVERIFY2(admin_.run(step.toUtf8().constData()), qPrintable(admin_.lastError()));
            }
        }

        // "none" matches no branch below, so that folder stays without tables.
        const Aliases files = newFolder();
        if (filesSetup == u"catalogue" || filesSetup == u"filled") {
            QVERIFY(fill(files, {category("K", "/k"), file("2001-01-01", "G", 3, "g")}));
        } else if (filesSetup == u"bad date") {
            QVERIFY(fill(files, {file("2001-13-45", "BAD", 0, "")}));
        } else if (filesSetup == u"delivered") {
            QVERIFY(deliverCatalogue(files).ok);
        } else if (filesSetup == u"odd CTGRY") {
            // Closed at the end of this branch, before the folder's state is read and the copy
            // opens the file.
            Database odd;
            QVERIFY(odd.open(files.cica() + QStringLiteral("/CTGRY.DB"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
            QVERIFY(odd.exec("CREATE TABLE CTGRY (x)"));
        }

        // Both states are taken after the setup and before the copy, so they differ later only by
        // what the copy did.
        const QStringList serverBefore = dumpServer(admin_);
        const QStringList filesBefore = filesState(files);

        CatalogueCopy copy(files, server);
        QVERIFY(!(toServer ? copy.toServer() : copy.fromServer()));
        QVERIFY2(copy.lastError().contains(messagePart), qPrintable(copy.lastError()));
        QVERIFY2(!copy.lastError().contains(password), qPrintable(copy.lastError()));
        // The message has to name the side that stopped the copy: the server for each copy up and
        // for a copy into a folder without tables, otherwise the folder. With "filled" as the
        // target, for example, it must contain the path of :cica:.
        QVERIFY2(copy.lastError().contains(toServer || filesSetup == u"none" ? copy.serverName() : files.cica()),
                 qPrintable(copy.lastError()));

        // For the bad date, the server had none of the four tables before, so each must still be
        // reported missing: a failed copy may not even leave empty tables behind. The folder's
        // state includes its file names, so a new file there fails too.
        QCOMPARE(dumpServer(admin_), serverBefore);
        QCOMPARE(filesState(files), filesBefore);
    }
    // The program says what it did and ends with a code a script can test.
    void program_data()
    {
        // "again" and "opened" are for the test as well: they choose a setup and are taken out
        // before the program starts.
        QTest::addColumn<QStringList>("arguments"); // "SERVER" and "CICA" stand for the test's
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output");

        // The number of sources is left out, as it depends on the delivered list; the text begins
        // right after it.
        QTest::newRow("to the empty server") << QStringList{"--cica", "CICA", "--to-server", "SERVER"} << 0
                                             << " sources, 1 categories and 1 files from";
        QTest::newRow("to it again") << QStringList{"--cica", "CICA", "--to-server", "SERVER", "again"} << 1
                                     << "is not empty";
        QTest::newRow("to the server a first start left")
            << QStringList{"--cica", "CICA", "--to-server", "SERVER", "opened"} << 0
            << QStringLiteral("Copied %1 sources, 1 categories and 1 files from").arg(deliveredSources().records.size());
        // The setup copies this folder up first, so the server has a catalogue to give, and the
        // refusal comes from the folder, which still holds its rows.
        QTest::newRow("back into the filled folder") << QStringList{"--from-server", "SERVER", "--cica", "CICA", "again"}
                                                     << 1 << "is not empty";
        // Wrong usage ends with 2, a refused copy with 1, so a script can tell them apart.
        QTest::newRow("no direction") << QStringList{"--cica", "CICA"} << 2 << "usage: tarnwick-copy";
    }

    void program()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, output);

        const Aliases files = newFolder();
        QVERIFY(fill(files, {category("C", "/c"), file("", "F", 0, "")}));
        const QString password = QStringLiteral("Never-Sh0wn");
        // removeAll() returns how many it removed, so one call both asks for the word and keeps it
        // from the program.
        if (arguments.removeAll(QStringLiteral("again"))) {
            CatalogueCopy first(files, server_->connectionString());
            QVERIFY2(first.toServer(), qPrintable(first.lastError()));
        }
        if (arguments.removeAll(QStringLiteral("opened"))) {
            PgCatalogue first(newFolder(), server_->connectionString());
            QVERIFY2(first.open(Table::Source), qPrintable(first.lastError()));
        }
        // The replacement works inside each string but minds the case, so --to-server,
        // --from-server and --cica stay as they are.
        arguments.replaceInStrings(QStringLiteral("SERVER"), server_->connectionString() + " password=" + password);
        arguments.replaceInStrings(QStringLiteral("CICA"), files.cica());

        QProcess program;
        program.setProcessEnvironment(programEnvironment());
        // The program is expected in the same folder as this test's own executable.
        program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tarnwick-copy"), arguments);
        QVERIFY(program.waitForFinished(60000));
        // Both streams are joined, so the text may come on either one, and the search for the
        // password covers both.
        const QString said = QString::fromLocal8Bit(program.readAllStandardOutput() + program.readAllStandardError());
        QCOMPARE(program.exitCode(), exitCode);
        QVERIFY2(said.contains(output), qPrintable(said));
        // Searched without its first letter, so a password printed with that letter cut off or
        // replaced is found too.
        QVERIFY2(!said.contains(password.mid(1)), qPrintable(said));
    }

    // What a copy killed half-way left in the folder goes with the next copy;
    // what a running program is building stays.
    void leftoversOfAStoppedCopy_data()
    {
        QTest::addColumn<bool>("targetFilesExist");
        QTest::newRow("into a folder without tables") << false;
        QTest::newRow("into empty table files") << true;
    }

    void leftoversOfAStoppedCopy()
    {
        QFETCH(bool, targetFilesExist);

        const Aliases from = newFolder(), into = newFolder();
        QVERIFY(fill(from, {category("C", "/c"), file("", "F", 0, "")}, 50));
        CatalogueCopy up(from, server_->connectionString());
        QVERIFY2(up.toServer(), qPrintable(up.lastError()));
        // The copy has to clean up both where it makes the table files and where it finds them
        // already there, empty.
        if (targetFilesExist) {
            TableFilesCatalogue empty(into);
            for (Table t : allTables)
                QVERIFY2(empty.create(t), qPrintable(empty.lastError()));
        }
        // Taken before the leftovers are planted, so it holds only what the folder had of its own.
        const QStringList before = QDir(into.cica()).entryList(QDir::Files | QDir::Hidden);
        // The tables' own -wal and -shm come and go as SQLite opens and closes them.
        auto tableFilesLeftOut = [](QStringList names) {
            // Removes exact names only, such as FILES.DB-wal. The planted FILES.DB.new- names with
            // the same endings stay in the list, since they are what is being tested.
            for (Table t : allTables)
                for (const char *side : {"-wal", "-shm"})
                    names.removeAll(tableFileName(t) + QLatin1String(side));
            names.sort();
            return names;
        };

        QProcess ended;
        ended.start(QStringLiteral("true"), QStringList());
        QVERIFY(ended.waitForFinished());
        const QString dead = QString::number(ended.processId());
        // This test's own process, which surely runs as long as the program it starts; to that
        // program it is another one, still at work.
        const QString live = QString::number(QCoreApplication::applicationPid());
        // Covers a half-built file with and without SQLite's side files, two other tables, and a
        // name in lower case, which has to be recognised as well.
        const QStringList stale{"FILES.DB.new-" + dead, "FILES.DB.new-" + dead + "-wal",
                                "FILES.DB.new-" + dead + "-shm", "CTGRY.DB.new-" + dead + "-journal",
                                "source.db.new-" + dead};
        // Files under a running process's number must stay, and so must NOTES.TXT, which has the
        // same ending but is not a table.
        const QStringList kept{"FILES.DB.new-" + live, "FILES.DB.new-" + live + "-wal", "NOTES.TXT.new-" + dead};
        // Each file is closed at the end of its turn, so its content is on disk before the program
        // looks at the folder.
        for (const QString &name : stale + kept) {
            QFile planted(QDir(into.cica()).filePath(name));
            QVERIFY(planted.open(QIODevice::WriteOnly));
            QVERIFY(planted.write("half-built") > 0);
        }

        QProcess program;
        program.setProcessEnvironment(programEnvironment());
        program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tarnwick-copy"),
                      {"--cica", into.cica(), "--from-server", server_->connectionString()});
        QVERIFY(program.waitForFinished(60000));
        QVERIFY2(program.exitCode() == 0, program.readAllStandardError().constData());

        // The stale names are not in this list, so one that is still there fails the comparison.
        // When the target tables existed before, their names come in twice, hence
        // removeDuplicates().
        QStringList expected = before + kept;
        for (Table t : allTables)
            expected << tableFileName(t);
        expected.removeDuplicates();
        QCOMPARE(tableFilesLeftOut(QDir(into.cica()).entryList(QDir::Files | QDir::Hidden)),
                 tableFilesLeftOut(expected));
        // Removing the leftovers must not cost the copy anything: the rows have to arrive in full
        // as well.
        QCOMPARE(dumpFiles(into), dumpFiles(from));
    }
};

// Makes a QCoreApplication without a display; applicationDirPath(), by which the tests find
// tarnwick-copy, needs one.
QTEST_GUILESS_MAIN(CatalogueCopyTest)
#include "tst_cataloguecopy.moc"
