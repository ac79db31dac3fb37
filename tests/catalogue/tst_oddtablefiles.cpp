// A named pipe, socket, device or folder where SQLite would open a file: a
// table, a side file beside it, the Find index, its lock, the answer table.
// Each is refused at once, named, and left as it is; nothing waits on it.
#include "FindFixture.h"
#include "OddFiles.h"

#include "catalogue/files/AnswerTable.h"
#include "catalogue/files/FindLocalCatchUp.h"
#include "catalogue/files/SourceTable.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

using namespace findtest;
using oddfiles::Kind;

namespace {
const QString kindNames[] = {"FIFO", "socket", "device", "folder"};
const Kind kinds[] = {Kind::Fifo, Kind::Socket, Kind::Device, Kind::Folder};

// A catalogue with rows, its index caught up, and an answer table built.
struct Filled : FindFixture {
    bool make()
    {
        if (!add(standardRows) || !catchUp())
            return false;
        TableFilesCatalogue cat(aliases);
        if (!cat.open(Table::Source) || !cat.open(Table::Category) || !cat.open(Table::Files))
            return false;
        AnswerTable answer(cat);
        return answer.build(cica, "util", ReportSelection::AllFiles) == AnswerBuild::Built;
    }
    QString where(const QString &name) const
    {
        return (name.startsWith("TARNSET") ? aliases.priv() : aliases.cica()) + u'/' + name;
    }
    // The odd thing in place of whatever was there.
    bool place(Kind kind, const QString &path) const
    {
        QFile::remove(path);
        return oddfiles::make(kind, path);
    }
};

Table tableOf(const QString &name)
{
    return name.startsWith("SOURCE") ? Table::Source : name.startsWith("CTGRY") ? Table::Category : Table::Files;
}

// Why the part of the program that opens the file at `name` gives up.
QString refusal(Filled &fx, const QString &name)
{
    if (name.startsWith("tarnwick-find.db")) {
        const std::unique_ptr<FindSearch> searchMade = newFindSearch(fx.aliases);
        FindSearch &search = *searchMade;
        if (search.run("screen", {}))
            return "<the search ran>";
        // The indexer's pass refuses the same file.
        Database db;
        bool remade = false;
        FindIndexSync pass(db);
        if (pass.open(fx.aliases, &remade) || pass.lastError() != search.lastError())
            return "<the pass said: " + pass.lastError() + ">";
        return search.lastError();
    }
    if (name == "tarnwick-find.lock") {
        FindLocalCatchUp pass(fx.aliases);
        bool remade = false;
        if (!pass.tryLock())
            return "<not locked>";
        return pass.open(false, &remade) ? "<the pass opened>" : pass.lastError();
    }
    TableFilesCatalogue cat(fx.aliases);
    if (name.startsWith("TARNSET")) {
        AnswerTable answer(cat);
        if (answer.open())
            return "<the answer opened>";
        const QString reading = answer.lastError();
        // Never removed as if it were an old answer, nor the answer beside it.
        if (answer.remove() || answer.lastError() != reading)
            return "<removing said: " + answer.lastError() + ">";
        if (name != "TARNSET.DB" && !QFileInfo(answer.path()).isFile())
            return "<the answer table was removed>";
        return reading;
    }
    return cat.open(tableOf(name)) ? "<the table opened>" : cat.lastError();
}
} // namespace

class OddTableFilesTest : public QObject {
    Q_OBJECT
private slots:
    void oddFileIsRefusedNamingIt_data();
    void oddFileIsRefusedNamingIt();
    void sideFileThatTurnsUpLaterIsRefused_data();
    void sideFileThatTurnsUpLaterIsRefused();
    void everyConnectionChecksWhatItOpens_data();
    void everyConnectionChecksWhatItOpens();
};

void OddTableFilesTest::oddFileIsRefusedNamingIt_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<Kind>("kind");
    const QStringList names{"SOURCE.DB", "SOURCE.DB-journal", "SOURCE.DB-wal",
                            "CTGRY.DB-wal", "CTGRY.DB-shm", "CTGRY.DB-journal",
                            "FILES.DB", "FILES.DB-wal", "FILES.DB-shm", "FILES.DB-journal",
                            "tarnwick-find.db", "tarnwick-find.db-wal", "tarnwick-find.db-shm",
                            "tarnwick-find.db-journal", "tarnwick-find.lock",
                            "TARNSET.DB", "TARNSET.DB-journal", "TARNSET.DB-wal"};
    for (const QString &name : names)
        for (int k = 0; k < 4; ++k)
            QTest::newRow(qPrintable(kindNames[k] + " as " + name)) << name << kinds[k];
}

void OddTableFilesTest::oddFileIsRefusedNamingIt()
{
    QFETCH(QString, name);
    QFETCH(Kind, kind);
    Filled fx;
    QVERIFY(fx.make());
    const QString path = fx.where(name);
    QVERIFY(fx.place(kind, path));
    oddfiles::Deadline deadline(QTest::currentDataTag());
    QCOMPARE(refusal(fx, name), oddfiles::notRegular(kind, path));
    QVERIFY(oddfiles::unchanged(kind, path));
}

void OddTableFilesTest::sideFileThatTurnsUpLaterIsRefused_data()
{
    oddfiles::addRows();
}

void OddTableFilesTest::sideFileThatTurnsUpLaterIsRefused()
{
    // SOURCE.DB keeps the rollback journal: every read looks for a -journal
    // left by a writer that was cut off, and reads it when there is one.
    QFETCH(Kind, kind);
    Filled fx;
    QVERIFY(fx.make());
    TableFilesCatalogue cat(fx.aliases);
    QVERIFY(cat.open(Table::Source));
    QVERIFY(SourceTable(cat).all());
    const QString journal = fx.where("SOURCE.DB-journal");
    QVERIFY(oddfiles::make(kind, journal));
    {
        oddfiles::Deadline deadline(QTest::currentDataTag());
        QVERIFY(!SourceTable(cat).all());
    }
    QCOMPARE(cat.lastError(), oddfiles::notRegular(kind, journal));
    QVERIFY(oddfiles::unchanged(kind, journal));
    // Gone again, the table reads as before.
    QVERIFY(kind == Kind::Folder ? QDir(journal).removeRecursively() : QFile::remove(journal));
    QVERIFY(SourceTable(cat).all());
}

void OddTableFilesTest::everyConnectionChecksWhatItOpens_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("odd"); // beside "x.db"
    QTest::addColumn<Kind>("kind");
    for (const char *how : {"open", "open URI", "attach"})
        for (const char *odd : {"x.db", "x.db-journal", "x.db-wal", "x.db-shm"})
            for (int k = 0; k < 4; ++k)
                QTest::newRow(qPrintable(QString("%1, %2 as %3").arg(how, kindNames[k], odd)))
                    << QString(how) << QString(odd) << kinds[k];
}

void OddTableFilesTest::everyConnectionChecksWhatItOpens()
{
    QFETCH(QString, how);
    QFETCH(QString, odd);
    QFETCH(Kind, kind);
    QTemporaryDir dir;
    const QString file = dir.filePath("x.db");
    if (odd != "x.db") {
        Database made;
        QVERIFY(made.open(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
        QVERIFY(made.exec("CREATE TABLE t (a)"));
    }
    const QString path = dir.filePath(odd);
    QVERIFY(oddfiles::make(kind, path));
    const QString uri = QUrl::fromLocalFile(file).toString() + "?mode=ro";
    oddfiles::Deadline deadline(QTest::currentDataTag());
    Database db;
    if (how == "attach") {
        QVERIFY(db.open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY));
        QVERIFY(!db.attach(uri.toUtf8(), "x"));
    } else {
        QVERIFY(!db.open(how == "open" ? file : uri, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI));
    }
    QCOMPARE(db.lastError(), oddfiles::notRegular(kind, path));
    QCOMPARE(db.errorCode(), SQLITE_CANTOPEN);
    QVERIFY(oddfiles::unchanged(kind, path));
}

QTEST_GUILESS_MAIN(OddTableFilesTest)
#include "tst_oddtablefiles.moc"
