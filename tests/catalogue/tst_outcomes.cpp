/*
 * Checks result values and error text by running real lookups, list queries and transactions on
 * table files in folders built anew for each test. Every test makes its own Fixture, so no rows or
 * messages pass from one to the next. The message under test is state of the catalogue object:
 * table classes, queries and transaction guards all work through one catalogue, and a later
 * operation replaces or clears what an earlier one left there. Where stored rows matter, a second
 * catalogue on the same folders reads them back, so the answer comes from the files and not from
 * the connection that wrote them.
 */
#include "CatalogueFolder.h"

#include "catalogue/Aliases.h"
#include "catalogue/files/TableFilesCatalogue.h"
#include "catalogue/files/CategoryTable.h"
#include "catalogue/Delivery.h"
#include "catalogue/files/FileListQuery.h"
#include "catalogue/files/FileTable.h"
#include "catalogue/files/SourceTable.h"
#include "catalogue/Transaction.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <new>

using namespace tarnwick;

// What the catalogue's operations tell their callers: a search found, did not
// find, or failed; lastError() after a failure and after a success; and how a
// transaction ends.
namespace {
using Status = Lookup<SourceRecord>::Status;

// The delivered catalogue in folders of the test's own.
struct Fixture : CatalogueFolder {
    Fixture() { deliver(); }
};

// Source, path and date are the same values that the lookup test passes to FileTable::find, so
// there the name alone decides: "a.zip" matches and "b.zip" does not.
FileRecord file(const QString &name)
{
    FileRecord r;
    r.sourceName = QStringLiteral("CICA/Windows");
    r.pathName = QStringLiteral("/p");
    r.date = QDate(1995, 12, 18);
    r.fileName = name;
    return r;
}

// The status of a search, as the same kind for every table.
template <class Record>
int statusOf(const Lookup<Record> &lookup)
{
    // As plain numbers, the results of three Lookup types fit one variable. Comparing them with
    // Lookup<SourceRecord>'s values relies on the status values being numbered alike for every
    // record type.
    return int(lookup.status());
}
} // namespace

class OutcomesTest : public QObject {
    Q_OBJECT
private slots:
    void lookupsTellNotFoundFromFailed_data();
    void lookupsTellNotFoundFromFailed();
    void fileListQueryClearsItsErrorOnSuccess();
    void transactionEnds_data();
    void transactionEnds();
    void transactionCommitsOnce();
};

// Each table gets a key that exists, one that does not, and the existing key again with the table
// left unopened. In the last case the key cannot be to blame, so the outcome has to be Failed and
// not NotFound.
void OutcomesTest::lookupsTellNotFoundFromFailed_data()
{
    QTest::addColumn<int>("table");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("attached");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("error");
    const int source = int(Table::Source), category = int(Table::Category), files = int(Table::Files);
    const int found = int(Status::Found), none = int(Status::NotFound), failed = int(Status::Failed);
    QTest::newRow("source found") << source << "CICA/Windows" << true << found << "";
    QTest::newRow("source missing") << source << "CICA/Windowz" << true << none << "";
    QTest::newRow("source not attached") << source << "CICA/Windows" << false << failed
                                         << "no such table: source.SOURCE";
    QTest::newRow("category found") << category << "Games" << true << found << "";
    QTest::newRow("category missing") << category << "Gamez" << true << none << "";
    QTest::newRow("category not attached") << category << "Games" << false << failed
                                           << "no such table: ctgry.CTGRY";
    QTest::newRow("file found") << files << "a.zip" << true << found << "";
    QTest::newRow("file missing") << files << "b.zip" << true << none << "";
    QTest::newRow("file not attached") << files << "a.zip" << false << failed
                                       << "no such table: files.FILES";
}

void OutcomesTest::lookupsTellNotFoundFromFailed()
{
    QFETCH(int, table);
    QFETCH(QString, key);
    QFETCH(bool, attached);
    QFETCH(int, expected);
    QFETCH(QString, error);
    Fixture fx;
    {
        // The writer has a scope of its own and is closed before the searching catalogue is made.
        // It adds only a category and a file; the source "CICA/Windows" comes with the delivered
        // tables.
        TableFilesCatalogue writer(fx.aliases);
        QVERIFY(writer.open(Table::Category) && writer.open(Table::Files));
        QVERIFY(CategoryTable(writer).put({"CICA/Windows", "Games", "/p", ""}));
        QCOMPARE(FileTable(writer).markOrAdd(file("a.zip")), FileTable::Mark::Added);
    }
    TableFilesCatalogue cat(fx.aliases);
    const Table t = static_cast<Table>(table);
    if (attached)
        QVERIFY2(cat.open(t), qPrintable(cat.lastError()));
    // A failure before the search: the search's own outcome replaces it.
    QVERIFY(!cat.fail("an earlier failure"));

    int status = -1;
    switch (t) {
    case Table::Source:
        status = statusOf(SourceTable(cat).findByName(key));
        break;
    case Table::Category:
        status = statusOf(CategoryTable(cat).find("CICA/Windows", key));
        break;
    case Table::Files:
        status = statusOf(FileTable(cat).find("CICA/Windows", "/p", QDate(1995, 12, 18), key));
        break;
    // No data row names this table, so reaching this case is a mistake in the rows and ends the
    // test.
    case Table::SourceExtra:
        QFAIL("no search of SOURCEX here");
    }
    QCOMPARE(status, expected);
    // For found and missing keys the expected text is empty, which shows that a search that merely
    // finds nothing also clears "an earlier failure".
    QCOMPARE(cat.lastError(), error);
}

void OutcomesTest::fileListQueryClearsItsErrorOnSuccess()
{
    Fixture fx;
    TableFilesCatalogue cat(fx.aliases);
    FileListQuery query(cat);
    // The query is set up before FILES is open and kept for both halves of the test, so it has to
    // recover by itself once the table is there.
    query.setCategory("CICA/Windows", "/p");
    const FileKey key{"1995-12-18", "a.zip"};

    QVERIFY(!query.count());
    QCOMPARE(query.lastError(), QStringLiteral("no such table: files.FILES"));
    QVERIFY(query.findNext(FileColumn::FileName, "a", std::nullopt, -1).isFailed());
    QVERIFY(query.previousNew(key, 1).isFailed());
    QVERIFY(!query.rowsAfter(std::nullopt, 0, 10));
    QCOMPARE(query.lastError(), QStringLiteral("no such table: files.FILES"));

    QVERIFY(cat.open(Table::Files));
    // An optional holding 0 is a successful count of an empty table; the failed count above gave
    // an empty optional.
    QCOMPARE(query.count(), std::optional<qint64>(0));
    QCOMPARE(query.lastError(), QString());
    // Two checks are needed, since a lookup that failed and one that found nothing both test as
    // false.
    QVERIFY(!query.previousNew(key, 1).isFailed());
    QVERIFY(!query.previousNew(key, 1));
    QCOMPARE(query.lastError(), QString());
}

void OutcomesTest::transactionEnds_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<qint64>("stored");
    QTest::newRow("committed") << "commit" << qint64(1);
    QTest::newRow("rolled back") << "rollback" << qint64(0);
    QTest::newRow("guard ends uncommitted") << "scope" << qint64(0);
    QTest::newRow("table closed inside it") << "close" << qint64(0);
    QTest::newRow("catalogue destroyed inside it") << "destroy" << qint64(0);
}

void OutcomesTest::transactionEnds()
{
    QFETCH(QString, end);
    QFETCH(qint64, stored);
    Fixture fx;
    // Held by pointer so that the "destroy" case can end the catalogue while a transaction is
    // still open.
    auto cat = std::make_unique<TableFilesCatalogue>(fx.aliases);
    QVERIFY(cat->open(Table::Files));
    // Room for a guard that is never destroyed: the catalogue goes first.
    alignas(Transaction) unsigned char abandoned[sizeof(Transaction)];
    if (end == "destroy") {
        // Built in the raw buffer, the guard never has its destructor run. It can neither roll
        // back beforehand nor touch the catalogue after reset(), so losing the row is the work of
        // the catalogue's own destruction.
        auto *transaction = new (abandoned) Transaction(*cat);
        QVERIFY(*transaction);
        QCOMPARE(FileTable(*cat).markOrAdd(file("a.zip")), FileTable::Mark::Added);
        cat.reset();
    } else {
        Transaction transaction(*cat);
        QVERIFY(transaction);
        QVERIFY(cat->inTransaction());
        QCOMPARE(FileTable(*cat).markOrAdd(file("a.zip")), FileTable::Mark::Added);
        // The "scope" case matches no branch and leaves the ending to the guard's destructor. In
        // the "close" case the guard is destroyed after its transaction has already ended.
        if (end == "commit")
            QVERIFY(transaction.commit());
        else if (end == "rollback")
            transaction.rollback();
        else if (end == "close")
            cat->close(Table::Files);
        // In the "scope" case the guard is still alive here and its transaction still open; that
        // case is checked after the block.
        if (end != "scope")
            QVERIFY(!cat->inTransaction());
    }
    if (cat)
        QVERIFY(!cat->inTransaction());

    TableFilesCatalogue reader(fx.aliases);
    QVERIFY(reader.open(Table::Files));
    QCOMPARE(FileTable(reader).count(), std::optional<qint64>(stored));
}

void OutcomesTest::transactionCommitsOnce()
{
    Fixture fx;
    TableFilesCatalogue cat(fx.aliases);
    QVERIFY(cat.open(Table::Files));
    Transaction first(cat);
    QVERIFY(first);
    // One transaction at a time: a second one does not begin, and says why.
    Transaction second(cat);
    QVERIFY(!second);
    QCOMPARE(cat.lastError(), QStringLiteral("cannot start a transaction within a transaction"));
    // Committing the guard that never began must fail without ending the first one's transaction,
    // which still commits below.
    QVERIFY(!second.commit());
    QCOMPARE(cat.lastError(), QStringLiteral("cannot start a transaction within a transaction"));

    QVERIFY(first.commit());
    QCOMPARE(cat.lastError(), QString());
    QVERIFY(!first.commit());
    QCOMPARE(cat.lastError(), QStringLiteral("the transaction has ended already"));
    QVERIFY(!cat.inTransaction());
}

QTEST_GUILESS_MAIN(OutcomesTest)
#include "tst_outcomes.moc"
