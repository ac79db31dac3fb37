#include "catalogue/Aliases.h"
#include "catalogue/files/TableFilesCatalogue.h"
#include "catalogue/files/CategoryTable.h"
#include "shared/Configuration.h"
#include "catalogue/files/FileBlocks.h"
#include "catalogue/files/FileListQuery.h"
#include "catalogue/files/FileLookupQueue.h"
#include "catalogue/files/FileTable.h"
#include "importer/ImportSession.h"
#include "importer/IndexParser.h"
#include "tests/support/importer/TableFilesImport.h"

#include "FullDiskVfs.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tarnwick;

// The import of large categories, whose lookups wait and are made in date
// order (see FileLookupQueue), against the same index looked up line by line.
namespace {

const QString source = QStringLiteral("CICA/Windows");

// A :cica: folder with empty CTGRY.DB and FILES.DB, attached into one catalogue.
struct Fixture {
    QTemporaryDir dir;
    Aliases aliases{dir.filePath("cica"), dir.filePath("priv")};
    std::unique_ptr<TableFilesCatalogue> cat;

    Fixture()
    {
        QDir().mkpath(aliases.cica());
        QDir().mkpath(aliases.priv());
        cat = std::make_unique<TableFilesCatalogue>(aliases);
        for (Table t : {Table::Category, Table::Files})
            if (!cat->create(t) || !cat->open(t))
                qFatal("%s", qPrintable(cat->lastError()));
    }

    // One import run of the lines, a step of 100 lines, as the form makes it.
    bool import(const QStringList &lines, const QString &routine)
    {
        TableFilesParser parser(*cat, source, routine, defaultArchiveHost());
        TableFilesSession session(*cat, parser);
        bool ok = true;
        for (qsizetype i = 0; i < lines.size() && ok; ++i)
            ok = session.handleLine(lines[i]) && ((i + 1) % 100 != 0 || session.endStep());
        return session.finish() && ok;
    }

    // "Category Name|Path Name|Date Time Modified", in key order.
    QStringList categories()
    {
        QStringList rows;
        if (const auto records = CategoryTable(*cat).ofSource(source))
            for (const CategoryRecord &r : *records)
                rows << r.categoryName + u'|' + r.pathName + u'|' + r.dateTimeModified;
        return rows;
    }

    // "Path Name|Date|File Name|Seen In Last Upload|Description" of the given
    // paths, in key order; `complete` tells whether they are all of FILES.DB.
    QStringList files(QStringList paths, bool *complete)
    {
        paths.sort();
        FileTable table(*cat);
        QStringList rows;
        for (const QString &path : paths)
            if (const auto records = table.ofCategory(source, path))
                for (const FileRecord &r : *records)
                    rows << r.pathName + u'|' + dateKey(r.date) + u'|' + r.fileName + u'|'
                            + (r.seenInLastUpload ? QString::number(*r.seenInLastUpload) : QString())
                            + u'|' + r.description;
        *complete = table.count().value_or(-1) == rows.size();
        return rows;
    }
};

QStringList largeIndex(int round)
{
    QRandomGenerator random(quint32(17 + round));
    QStringList lines{QStringLiteral("** Index of Big in ~/big"), QStringLiteral("** Last Updated: 12/18/95 10:00")};
    auto file = [&](int i) {
        const int day = int(random.bounded(40));
        QString line = QStringLiteral("f%1.zip").arg(i, 4, 10, QLatin1Char('0')).leftJustified(13, u' ');
        line += i % 37 == 0 ? QString() : QStringLiteral("95%1%2").arg(1 + day / 28, 2, 10, QLatin1Char('0')).arg(1 + day % 28, 2, 10, QLatin1Char('0'));
        return line + QStringLiteral(" round %1 file %2").arg(round).arg(i);
    };
    for (int i = round * 50; i < 600 + round * 50; ++i) {
        lines << file(i);
        if (i % 11 == 0)
            lines << file(i - 7); // again, perhaps with another date
    }
    lines << QString() << QStringLiteral("** Index of Small in ~/small");
    for (int i = 0; i < 10; ++i)
        lines << file(i);
    lines << QString() << QStringLiteral("** Index of Big in ~/big");
    for (int i = 2000; i < 2100; ++i)
        lines << file(i) << file(i - 1990);
    return lines;
}

} // namespace

class LargeCategoriesTest : public QObject {
    Q_OBJECT

private slots:
    void largeCategoriesStoreTheSameRows_data();
    void largeCategoriesStoreTheSameRows();
    void failedLaterLookupsKeepTheTablesWhole();
};

void LargeCategoriesTest::largeCategoriesStoreTheSameRows_data()
{
    QTest::addColumn<int>("linesPerStep");
    QTest::addColumn<qint64>("commitMs");
    QTest::newRow("a line a step, commits when due") << 1 << qint64(0);
    QTest::newRow("steps of 50 lines") << 50 << qint64(0);
    QTest::newRow("one transaction") << 100000 << qint64(3600 * 1000);
}

void LargeCategoriesTest::largeCategoriesStoreTheSameRows()
{
    // Lookups kept for later and made in date order give the rows that one
    // lookup a line gives, first, second and later imports alike.
    QFETCH(int, linesPerStep);
    QFETCH(qint64, commitMs);
    Fixture kept;
    kept.cat->fileBlocks().setMaxFiles(16); // many blocks, split while kept lookups are made
    Fixture atOnce;
    bool sawKept = false;
    auto import = [&](Fixture &f, const QStringList &lines, bool keep) {
        if (keep)
            f.cat->lookups().setSizes(32, 97);
        TableFilesParser parser(*f.cat, source, "1", defaultArchiveHost());
        TableFilesSession session(*f.cat, parser, commitMs);
        int inStep = 0;
        for (const QString &line : lines) {
            if (!session.handleLine(line))
                return false;
            sawKept = sawKept || f.cat->lookups().kept() > 0;
            if (++inStep == linesPerStep) {
                inStep = 0;
                if (!session.endStep())
                    return false;
            }
        }
        return session.finish();
    };
    for (int round : {0, 0, 1, 2}) {
        const QStringList lines = largeIndex(round);
        QVERIFY(import(atOnce, lines, false));
        QVERIFY(import(kept, lines, true));
        bool complete = false;
        const QStringList expected = atOnce.files({"/big", "/small"}, &complete);
        QVERIFY(complete);
        QCOMPARE(kept.files({"/big", "/small"}, &complete), expected);
        QVERIFY(complete);
        QCOMPARE(kept.categories(), atOnce.categories());
        FileListQuery query(*kept.cat);
        query.setCategory(source, "/big");
        QCOMPARE(query.count().value_or(-1), qint64(expected.filter(QStringLiteral("/big|")).size()));
    }
    QVERIFY(sawKept);
}

void LargeCategoriesTest::failedLaterLookupsKeepTheTablesWhole()
{
    // The disk fills up while kept lookups are made: the import fails with
    // the disk's error, the tables stay whole, and the next import stores
    // every row.
    Fixture f;
    FullDiskVfs disk(f.aliases.cica());
    f.cat = std::make_unique<TableFilesCatalogue>(f.aliases);
    QVERIFY(f.cat->open(Table::Category) && f.cat->open(Table::Files));
    // A page cache of a few pages writes out pages while the lookups run.
    QVERIFY(f.cat->database().exec("PRAGMA files.cache_size = 5"));
    const QStringList lines = largeIndex(0);
    {
        f.cat->lookups().setSizes(32, 1000000);
        TableFilesParser parser(*f.cat, source, "1", defaultArchiveHost());
        TableFilesSession session(*f.cat, parser, 3600 * 1000);
        for (const QString &line : lines)
            QVERIFY(session.handleLine(line));
        QVERIFY(f.cat->lookups().kept() > 100);
        disk.setSpace(0);
        QVERIFY(!session.finish());
        QVERIFY(session.diskFull());
    }
    QVERIFY(disk.refusedWrites() > 0);
    Statement check = f.cat->database().prepare("PRAGMA files.integrity_check");
    QVERIFY(check.step() == SQLITE_ROW);
    QCOMPARE(check.text(0), QStringLiteral("ok"));

    disk.setSpace(-1);
    Fixture reference;
    QVERIFY(reference.import(lines, "1"));
    QVERIFY(f.import(lines, "1"));
    // Rows stored before the disk filled up were found again, so only their
    // Seen In Last Upload may differ.
    auto withoutSeen = [](QStringList rows) {
        for (QString &row : rows)
            row = row.section(u'|', 0, 2) + u'|' + row.section(u'|', 4);
        return rows;
    };
    bool complete = false;
    const QStringList expected = withoutSeen(reference.files({"/big", "/small"}, &complete));
    QCOMPARE(withoutSeen(f.files({"/big", "/small"}, &complete)), expected);
    QVERIFY(complete);
    f.cat.reset(); // closed while the disk's files are still its own
}

QTEST_GUILESS_MAIN(LargeCategoriesTest)
#include "tst_largecategories.moc"
