// The store's operations on the sources and their extras, on the table files
// and on a server alike: what each changes, what it leaves, and SOURCE's
// columns as older readers see them.
#include "catalogue/CatalogueStore.h"
#include "tests/support/backends/Backends.h"

#include <QTemporaryDir>
#include <QTest>

using namespace tarnwick;

namespace {

// The order of the members matters: aliases is built from dir, and cat, declared later, is
// destroyed before dir deletes the files under it.
struct Fixture {
    QTemporaryDir dir;
    Aliases aliases{dir.filePath("cica"), dir.filePath("priv")};
    std::unique_ptr<CatalogueStore> cat;
    QString error;

    // Returns false with the reason in error, whether no store could be made or SOURCE did not
    // open. The tests must call it before using cat, which is null until then.
    bool start()
    {
        auto fresh = testing::freshCatalogue(aliases, true);
        cat = std::move(fresh.store);
        error = fresh.error;
        if (cat && !cat->open(Table::Source))
            error = cat->lastError();
        return cat && cat->isOpen(Table::Source);
    }
    // SOURCE's columns as the catalogue keeps them, in their order.
    QStringList sourceColumns()
    {
        // The first query is for SQLite table files, the second for a PostgreSQL server, where
        // attnum > 0 leaves out the system columns. Both give one "name type" string for each
        // column.
        const testing::SqlResult columns = testing::querySql(
            *cat, "SELECT name || ' ' || type FROM pragma_table_info('SOURCE', 'source')",
                                 "SELECT a.attname || ' ' || format_type(a.atttypid, a.atttypmod) FROM pg_attribute a"
                                 " WHERE a.attrelid = '\"SOURCE\"'::regclass AND a.attnum > 0 ORDER BY a.attnum");
        // If the query fails, its message becomes the only entry, so a comparison with real
        // columns fails and shows the cause.
        return columns.rows.value_or(QStringList{columns.error});
    }
    QStringList names()
    {
        QStringList out;
        for (const SourceRecord &r : cat->sources().value_or(std::vector<SourceRecord>{}))
            out << r.sourceName;
        return out;
    }
};

// The id is not set here: addSource writes it into the record it is given, and an update needs it
// to find the row.
SourceRecord hobbes()
{
    SourceRecord r;
    r.sourceName = "Hobbes/OS2";
    r.sourceDescription = "Hobbes OS/2 Archive";
    r.internetAddress = "hobbes.nmsu.edu";
    r.importName = "hobbes/ls-lR";
    r.importRoutine = "ls-lR";
    r.importInterleave = 500;
    return r;
}

} // namespace

class SourceStoreTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { TARNWICK_REQUIRE_BACKEND(); }
    void addUpdateRemove();
    void updateWritesOnlyTheFieldsAUserSets();
    void addressAndValidatorsKeepEachOther();
    void refusedChangesLeaveTheTableAsItWas();
};

void SourceStoreTest::addUpdateRemove()
{
    Fixture f;
    QVERIFY2(f.start(), qPrintable(f.error));
    // Columns and names are noted before the first change, to be compared once the source has been
    // added, renamed and removed.
    const QStringList columns = f.sourceColumns();
    const QStringList delivered = f.names();
    SourceRecord added = hobbes();
    QVERIFY2(f.cat->addSource(added), qPrintable(f.cat->lastError()));
    QVERIFY(added.id > 0);
    QCOMPARE(f.names(), delivered + QStringList{"Hobbes/OS2"});
    QCOMPARE(f.cat->sources()->back().id, added.id);
    QCOMPARE(f.cat->sourceByName("Hobbes/OS2")->importRoutine, QStringLiteral("ls-lR"));

    QVERIFY2(f.cat->setListingAddress("Hobbes/OS2", "https://hobbes.nmsu.edu/ls-lR.gz"), qPrintable(f.cat->lastError()));
    // Extras are looked up by source name, so a rename has to take them along: the address set for
    // "Hobbes/OS2" must be found under "Hobbes" and no longer under the old name.
    added.sourceName = "Hobbes";
    QVERIFY2(f.cat->updateSource(added), qPrintable(f.cat->lastError()));
    QCOMPARE(f.cat->sourceExtras("Hobbes")->listingAddress, QStringLiteral("https://hobbes.nmsu.edu/ls-lR.gz"));
    QVERIFY(!f.cat->sourceExtras("Hobbes/OS2").isFound());

    QVERIFY2(f.cat->removeSource(added.id), qPrintable(f.cat->lastError()));
    QCOMPARE(f.names(), delivered);
    // Removing the source must also remove its extras, or a later source of the same name would
    // inherit its address.
    QCOMPARE(f.cat->sourceExtras("Hobbes").status(), Lookup<SourceExtras>::Status::NotFound);
    // What older readers of SOURCE see: the same columns as before.
    QCOMPARE(f.sourceColumns(), columns);
}

void SourceStoreTest::updateWritesOnlyTheFieldsAUserSets()
{
    Fixture f;
    QVERIFY2(f.start(), qPrintable(f.error));
    SourceRecord cica = *f.cat->sourceByName("CICA/Windows");
    QVERIFY(f.cat->stampImport(cica.id, "00:12:34", QDate(2026, 12, 30)));
    // Copied from the record read before the stamp, as a form left open during an import would
    // hold it. An update that wrote back the whole record would undo the stamp.
    SourceRecord edited = cica;
    edited.sourceDescription = "CICA Mirror";
    edited.importInterleave = 42;
    edited.selected = "No";              // the menu's to write
    edited.lastImportDate = QDate();     // the import's
    edited.importElapsedTime = "99:99:99";
    QVERIFY2(f.cat->updateSource(edited), qPrintable(f.cat->lastError()));
    // Read again from the store, since edited still holds the values that must not have been
    // written: the time has to be 00:12:34, not 99:99:99.
    const SourceRecord after = *f.cat->sourceByName("CICA/Windows");
    QCOMPARE(after.sourceDescription, QStringLiteral("CICA Mirror"));
    QCOMPARE(after.importInterleave, 42);
    QCOMPARE(after.selected, cica.selected);
    QCOMPARE(after.lastImportDate, QDate(2026, 12, 30));
    QCOMPARE(after.importElapsedTime, QStringLiteral("00:12:34"));
    QCOMPARE(after.id, cica.id);
}

void SourceStoreTest::addressAndValidatorsKeepEachOther()
{
    Fixture f;
    QVERIFY2(f.start(), qPrintable(f.error));
    // A source has no extras until something is set for it, and then either setter may come first;
    // here the validators do, leaving the address empty.
    QCOMPARE(f.cat->sourceExtras("Aminet").status(), Lookup<SourceExtras>::Status::NotFound);
    const FetchValidators http{"W/\"5f-3a\"", "Tue, 29 Dec 2026 04:00:00 GMT", "", -1};
    QVERIFY2(f.cat->setFetchValidators("Aminet", http), qPrintable(f.cat->lastError()));
    QCOMPARE(f.cat->sourceExtras("Aminet")->listingAddress, QString());
    QVERIFY(f.cat->setListingAddress("Aminet", "https://aminet.net/INDEX"));
    QCOMPARE(f.cat->sourceExtras("Aminet")->validators, http);
    // The first two fields are empty this time, so equality below shows that the new set replaces
    // the old one whole and is not merged with it. The size, 123456789012, is beyond 32 bits
    // (4294967295 at most) and must come back uncut.
    const FetchValidators ftp{"", "", "20261229040000", 123456789012};
    QVERIFY(f.cat->setFetchValidators("Aminet", ftp));
    const Lookup<SourceExtras> both = f.cat->sourceExtras("Aminet");
    QCOMPARE(both->listingAddress, QStringLiteral("https://aminet.net/INDEX"));
    QCOMPARE(both->validators, ftp);
    // Setting extras for one source must not create them for another.
    QCOMPARE(f.cat->sourceExtras("Taygeta/Forth").status(), Lookup<SourceExtras>::Status::NotFound);
}

void SourceStoreTest::refusedChangesLeaveTheTableAsItWas()
{
    Fixture f;
    QVERIFY2(f.start(), qPrintable(f.error));
    const QStringList delivered = f.names();
    SourceRecord twin = hobbes();
    twin.sourceName = "Aminet";
    // "Aminet" is already delivered and names must be unique. Only the presence of a message is
    // checked, so each backend may word its own.
    QVERIFY(!f.cat->addSource(twin));
    QVERIFY(!f.cat->lastError().isEmpty());
    SourceRecord gone = hobbes();
    // No delivered source has this id. An SQL UPDATE that matches no row is not an error, so the
    // store itself has to notice and report it.
    gone.id = 9999;
    QVERIFY(!f.cat->updateSource(gone));
    QVERIFY2(f.cat->lastError().contains("no longer in the table"), qPrintable(f.cat->lastError()));
    SourceRecord simtel = *f.cat->sourceByName("SimTel/Win3");
    // The id is valid, but the new name belongs to another source, so the rule on unique names has
    // to hold for renames as well as for additions.
    simtel.sourceName = "CICA/Windows";
    QVERIFY(!f.cat->updateSource(simtel));
    QCOMPARE(f.names(), delivered);
}

TARNWICK_TEST_ON_EACH_BACKEND(SourceStoreTest, QCoreApplication)
#include "tst_sourcestore.moc"
