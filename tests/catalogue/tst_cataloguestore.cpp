// The catalogue's table operations as the forms use them, on the table files
// and on a server alike.
#include "catalogue/ReportAnswer.h"
#include "catalogue/CatalogueStore.h"
#include "catalogue/files/FileTable.h"
#include "catalogue/Transaction.h"
#include "tests/support/Records.h"
#include "tests/support/backends/Backends.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tarnwick;
using tarnwick::testing::fileRecord;

namespace {

// An empty catalogue with the delivered sources, its three tables open.
struct Fixture {
    // Declared before the catalogue and so destroyed after it: members go in reverse order, and
    // the store is gone before the folder is removed.
    QTemporaryDir dir;
    Aliases aliases{dir.filePath("cica"), dir.filePath("priv")};
    std::unique_ptr<CatalogueStore> cat;

    // Stops the whole program on a failure. A QVERIFY here would only return from the constructor,
    // and the test would go on with a null or half opened store.
    Fixture()
    {
        auto [store, error] = tarnwick::testing::freshCatalogue(aliases, true);
        if (!store)
            qFatal("%s", qPrintable(error));
        cat = std::move(store);
        for (Table t : {Table::Source, Table::Category, Table::Files})
            if (!cat->open(t))
                qFatal("%s", qPrintable(cat->lastError()));
    }
};

// One line of text per source, so that two records compare in one QCOMPARE and a difference can be
// read in its message. The id is left out, and an invalid import date gives an empty field between
// its two bars.
QString sourceText(const SourceRecord &r)
{
    return QStringList{r.sourceName, r.sourceDescription, r.selected, r.lastImportDate.toString(Qt::ISODate),
                       r.importElapsedTime, r.internetAddress, r.importName, r.importRoutine,
                       QString::number(r.importInterleave)}
        .join(u'|');
}

} // namespace

class CatalogueStoreTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { TARNWICK_REQUIRE_BACKEND(); }

    void sourcesInTableOrder()
    {
        Fixture fx;
        const auto all = fx.cat->sources();
        QVERIFY2(all, qPrintable(fx.cat->lastError()));
        QVERIFY(all->size() >= 2);
        QVERIFY(fx.cat->sourceByName((*all)[1].sourceName));
        QCOMPARE(fx.cat->sourceByName((*all)[1].sourceName)->id, (*all)[1].id);
        QCOMPARE(fx.cat->sourceByDescription((*all)[0].sourceDescription)->sourceName, (*all)[0].sourceName);
        // A name short of its last character must not match: the lookup compares whole names, not
        // beginnings. A miss has a status of its own and leaves lastError() empty, which keeps it
        // apart from a failed read.
        const Lookup<SourceRecord> none = fx.cat->sourceByName((*all)[0].sourceName.chopped(1));
        QCOMPARE(none.status(), Lookup<SourceRecord>::Status::NotFound);
        QCOMPARE(fx.cat->lastError(), QString());
    }

    void sourceSelectionAndStamp()
    {
        Fixture fx;
        const auto all = fx.cat->sources();
        QVERIFY(all && all->size() >= 2);
        const SourceRecord second = (*all)[1];
        {
            Transaction transaction(*fx.cat);
            QVERIFY(transaction);
            QVERIFY(fx.cat->setSelected(second.id, "Yes"));
            QVERIFY(fx.cat->stampImport(second.id, "00:01:02", QDate(2026, 12, 22)));
            QVERIFY(transaction.commit());
        }
        const auto again = fx.cat->sourceByName(second.sourceName);
        QCOMPARE(again->selected, QString("Yes"));
        QCOMPARE(again->importElapsedTime, QString("00:01:02"));
        QCOMPARE(again->lastImportDate, QDate(2026, 12, 22));
        // The others are untouched.
        QCOMPARE(sourceText(*fx.cat->sourceByName((*all)[0].sourceName)), sourceText((*all)[0]));
        // A transaction that ends without commit() changes nothing.
        {
            Transaction transaction(*fx.cat);
            // The write itself succeeds; only the end of the block takes it back, so the check
            // below finds the Yes committed before.
            QVERIFY(fx.cat->setSelected(second.id, "No"));
        }
        QCOMPARE(fx.cat->sourceByName(second.sourceName)->selected, QString("Yes"));
    }

    void categoriesComeInBinaryKeyOrder()
    {
        Fixture fx;
        for (const char *name : {"Microsoft Access Files", "games", "MicroSoft Word for Windows (WfW) Files", "Games"})
            QVERIFY(fx.cat->putCategory({"S", name, "/p", ""}));
        // Sorts before the others by name, so it would come first if the list were not limited to
        // source S.
        QVERIFY(fx.cat->putCategory({"Other", "AAA", "/q", ""}));
        const auto cats = fx.cat->categoriesOf("S");
        QVERIFY(cats);
        QStringList names;
        for (const auto &c : *cats)
            names << c.categoryName;
        // Compared by character code, capitals before small letters: Games (G is 71) comes first
        // and games (g is 103) last. MicroSoft precedes Microsoft because their sixth characters
        // are S, 83, and s, 115.
        QCOMPARE(names, QStringList({"Games", "MicroSoft Word for Windows (WfW) Files", "Microsoft Access Files",
                                     "games"}));
    }

    void categoryPutReplacesSameName()
    {
        Fixture fx;
        QVERIFY(fx.cat->putCategory({"S", "Games ", "/old/games", "01/01/95"}));
        QVERIFY(fx.cat->putCategory({"S", "Games ", "/new/games", "12/18/95 10:00"}));
        const auto cats = fx.cat->categoriesOf("S");
        QCOMPARE(cats->size(), size_t(1));
        QCOMPARE(cats->front().pathName, QString("/new/games"));
        QCOMPARE(cats->front().dateTimeModified, QString("12/18/95 10:00"));
        QCOMPARE(fx.cat->category("S", "Games ")->pathName, QString("/new/games"));
        // Without its trailing blank the name is another key, and nothing is found under it.
        QVERIFY(!fx.cat->category("S", "Games"));
    }

    void deletingOneSourceLeavesTheOthers()
    {
        Fixture fx;
        // Commas, dots, blanks, % and * could act as separators or wildcards in a filter built
        // from the name. Two of the other names lie close to it: one is its beginning, one ends in
        // a %. A deletion by pattern or by prefix could take their rows along.
        const QString odd = "a,b..c %*";
        for (const QString &s : {odd, QString("a,b..c"), QString("a%"), QString("other")}) {
            QVERIFY(fx.cat->putCategory({s, "C", "/p", ""}));
            QCOMPARE(fx.cat->markOrAdd(fileRecord(s, "/p", QDate(1995, 12, 18), "x.zip")), FileMark::Added);
        }
        const auto sourcesBefore = fx.cat->sources();
        QVERIFY(fx.cat->deleteSource(Table::Files, odd));
        QVERIFY(fx.cat->deleteSource(Table::Category, odd));
        QVERIFY(!fx.cat->deleteSource(Table::Source, odd));
        // Four files were added, one per source, and one was deleted. The -1 stands for a failed
        // count, so that it cannot pass for a result.
        QCOMPARE(fx.cat->fileCount().value_or(-1), 3);
        QVERIFY(!fx.cat->category(odd, "C"));
        for (const QString &s : {QString("a,b..c"), QString("a%"), QString("other")}) {
            QVERIFY(fx.cat->category(s, "C"));
            QCOMPARE(fx.cat->filesOf(s, "/p")->size(), size_t(1));
        }
        QCOMPARE(fx.cat->sources()->size(), sourcesBefore->size());
    }

    void emptyingLeavesSourcesUnchanged()
    {
        Fixture fx;
        QStringList before;
        const auto sourcesBefore = fx.cat->sources();
        for (const SourceRecord &r : sourcesBefore.value_or(std::vector<SourceRecord>()))
            before << sourceText(r);
        QVERIFY(fx.cat->putCategory({"S", "C", "/p", ""}));
        QCOMPARE(fx.cat->markOrAdd(fileRecord("S", "/p", {}, "a")), FileMark::Added);
        QVERIFY(fx.cat->deleteAll(Table::Files));
        QVERIFY(fx.cat->deleteAll(Table::Category));
        QCOMPARE(fx.cat->fileCount().value_or(-1), 0);
        QCOMPARE(fx.cat->categoriesOf("S")->size(), size_t(0));
        QStringList after;
        const auto sourcesAfter = fx.cat->sources();
        for (const SourceRecord &r : sourcesAfter.value_or(std::vector<SourceRecord>()))
            after << sourceText(r);
        QCOMPARE(after, before);
        // After emptying, the next import adds the file as new again.
        QCOMPARE(fx.cat->markOrAdd(fileRecord("S", "/p", {}, "a")), FileMark::Added);
    }

    // The key is source, path, date and file name. The first call for a key adds a row with seen
    // 0, the second sets it to 1 and answers Marked, and a third finds it at 1 and answers
    // Unchanged.
    void markOrAddFollowsTheKey()
    {
        Fixture fx;
        CatalogueStore &files = *fx.cat;
        const QDate d1(1995, 12, 18), d2(1995, 12, 19);
        // Reads the category anew on each call and gives the seen value of one row, or -1 if the
        // row is not there. The -1 is wrapped in an optional because both returns must have the
        // same type; an empty optional would mean a row without a value.
        const auto seenOf = [&](const QDate &date, const QString &name) {
            const auto rows = files.filesOf("S", "/p");
            for (const FileRecord &r : rows.value_or(std::vector<FileRecord>()))
                if (r.date == date && r.fileName == name)
                    return r.seenInLastUpload;
            return std::optional<int>(-1);
        };
        QCOMPARE(files.markOrAdd(fileRecord("S", "/p", d1, "abc.zip", "A tool")), FileMark::Added);
        QCOMPARE(seenOf(d1, "abc.zip"), std::optional<int>(0));
        // The description is not part of the key, so a different one still finds the row, and the
        // stored text stays as first written.
        QCOMPARE(files.markOrAdd(fileRecord("S", "/p", d1, "abc.zip", "changed")), FileMark::Marked);
        QCOMPARE(files.markOrAdd(fileRecord("S", "/p", d1, "abc.zip")), FileMark::Unchanged);
        QCOMPARE(seenOf(d1, "abc.zip"), std::optional<int>(1));
        QCOMPARE(files.filesOf("S", "/p")->front().description, QString("A tool"));
        // A new date is a second, new record; the old one keeps its value.
        QCOMPARE(files.markOrAdd(fileRecord("S", "/p", d2, "abc.zip")), FileMark::Added);
        QCOMPARE(seenOf(d2, "abc.zip"), std::optional<int>(0));
        QCOMPARE(seenOf(d1, "abc.zip"), std::optional<int>(1));
        // Case matters in every key field.
        QCOMPARE(files.markOrAdd(fileRecord("S", "/p", d1, "ABC.ZIP")), FileMark::Added);
        QCOMPARE(files.markOrAdd(fileRecord("S", "/P", d1, "abc.zip")), FileMark::Added);
        QCOMPARE(files.markOrAdd(fileRecord("s", "/p", d1, "abc.zip")), FileMark::Added);
        const auto rows = files.filesOf("S", "/p");
        // Under S and /p there are abc.zip of d1, abc.zip of d2 and ABC.ZIP of d1. The capital
        // name comes first within d1, and d2 comes last whatever the name.
        QCOMPARE(rows->size(), size_t(3));
        QCOMPARE(rows->at(0).fileName, QString("ABC.ZIP")); // date, then name, binary
        QCOMPARE(rows->at(2).date, d2);
        // The three rows above plus one under /P and one under the small s.
        QCOMPARE(files.fileCount(), std::optional<qint64>(5));
    }

    void blankDateIsAnOrdinaryKeyValue()
    {
        Fixture fx;
        QCOMPARE(fx.cat->markOrAdd(fileRecord("S", "", QDate(), "nodate.zip")), FileMark::Added);
        QCOMPARE(fx.cat->markOrAdd(fileRecord("S", "", QDate(1980, 1, 1), "nodate.zip")), FileMark::Added);
        // Must find the row with the blank date again. If the blank were compared as an SQL NULL,
        // which equals nothing, this call would add the file once more and the count would be
        // three.
        QCOMPARE(fx.cat->markOrAdd(fileRecord("S", "", QDate(), "nodate.zip")), FileMark::Marked);
        QCOMPARE(fx.cat->fileCount().value_or(-1), 2);
        const auto rows = fx.cat->filesOf("S", "");
        QVERIFY(rows);
        // The blank date comes before every date.
        QVERIFY(!rows->at(0).date.isValid());
        QCOMPARE(rows->at(0).seenInLastUpload, std::optional<int>(1));
        QCOMPARE(rows->at(1).date, QDate(1980, 1, 1));
    }

    void textsAreStoredWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("long") << QString(300, QLatin1Char('n'));
        QTest::newRow("quotes and backslashes") << QStringLiteral("O'Brien \"x\" C:\\new\\t {a,b} NULL");
        QTest::newRow("non-ASCII") << QStringLiteral("Grüße ÆØÅ 日本語");
        // The literal is split after \x01 because a hex escape takes in all the hex digits that
        // follow, and the c would become part of it.
        QTest::newRow("tab and control") << QStringLiteral("a\tb\x01" "c\r\nd");
        QTest::newRow("blanks around") << QStringLiteral("  x  ");
    }

    void textsAreStoredWhole()
    {
        QFETCH(QString, text);
        Fixture fx;
        QCOMPARE(fx.cat->markOrAdd(fileRecord("S", "/" + text, {}, text, text)), FileMark::Added);
        // Marked shows that the stored key still equals the text it was made from. Had the name or
        // path been altered while being stored, the lookup would miss and add a second row.
        QCOMPARE(fx.cat->markOrAdd(fileRecord("S", "/" + text, {}, text)), FileMark::Marked);
        QVERIFY(fx.cat->putCategory({"S", text, "/" + text, text}));
        const auto rows = fx.cat->filesOf("S", "/" + text);
        QCOMPARE(rows->size(), size_t(1));
        QCOMPARE(rows->front().fileName, text);
        QCOMPARE(rows->front().description, text);
        const auto category = fx.cat->category("S", text);
        QVERIFY(category);
        QCOMPARE(category->pathName, "/" + text);
        QCOMPARE(category->dateTimeModified, text);
    }

    // The report's rows: the category's files joined with their source and
    // category, new ones or all, in the report's order.
    void reportRows_data()
    {
        QTest::addColumn<bool>("allFiles");
        QTest::addColumn<QStringList>("rows");
        // Each expected line is file name, date, seen value and description. New files come by
        // name, and of the two b.zip the dated one is before the blank one; seen.zip is missing
        // because its value is 1.
        QTest::newRow("new files") << false
                                   << QStringList{"A.ZIP|1995-01-02|0|upper", "b.zip|1995-01-01|0|",
                                                  "b.zip||0|blank date"};
        // Here the order is by date, the blank one first, and by name within a date: b.zip before
        // seen.zip on 1 January.
        QTest::newRow("all files") << true
                                   << QStringList{"b.zip||0|blank date", "b.zip|1995-01-01|0|", "seen.zip|1995-01-01|1|s",
                                                  "A.ZIP|1995-01-02|0|upper"};
    }

    void reportRows()
    {
        QFETCH(bool, allFiles);
        QFETCH(QStringList, rows);
        Fixture fx;
        // Taken from the delivered sources, since the rows are joined with a source record and its
        // description is checked below.
        const SourceRecord source = fx.cat->sources()->front();
        QVERIFY(fx.cat->putCategory({source.sourceName, "Cat", "/c", ""}));
        // A second category of the same source; its other.zip must appear in neither report.
        QVERIFY(fx.cat->putCategory({source.sourceName, "Other", "/o", ""}));
        for (const FileRecord &r : {fileRecord(source.sourceName, "/c", QDate(1995, 1, 2), "A.ZIP", "upper"),
                                    fileRecord(source.sourceName, "/c", QDate(1995, 1, 1), "b.zip"),
                                    fileRecord(source.sourceName, "/c", QDate(), "b.zip", "blank date"),
                                    fileRecord(source.sourceName, "/c", QDate(1995, 1, 1), "seen.zip", "s"),
                                    fileRecord(source.sourceName, "/o", QDate(1995, 1, 1), "other.zip")})
            QCOMPARE(fx.cat->markOrAdd(r), FileMark::Added);
        QCOMPARE(fx.cat->markOrAdd(fileRecord(source.sourceName, "/c", QDate(1995, 1, 1), "seen.zip")), FileMark::Marked);

        const std::unique_ptr<ReportAnswer> answer = fx.cat->newAnswer();
        QCOMPARE(answer->build(source.sourceName, "Cat", allFiles ? ReportSelection::AllFiles : ReportSelection::NewFiles),
                 AnswerBuild::Built);
        QVERIFY2(answer->open(), qPrintable(answer->lastError()));
        QStringList read;
        QVERIFY(answer->read(1, [&](const AnswerRow &r) {
            // A wrong source or category adds a line that no expected list holds, so the final
            // comparison fails and shows it. A QVERIFY cannot stand here: it returns without a
            // value, and this function returns bool.
            if (r.sourceDescription != source.sourceDescription || r.categoryName != u"Cat" || r.pathName != u"/c")
                read << QStringLiteral("wrong join: ") + r.sourceDescription + r.categoryName + r.pathName;
            read << QStringList{r.fileName, dateKey(r.date), QString::number(r.seenInLastUpload.value_or(-1)),
                                r.description}
                        .join(u'|');
            return true;
        }));
        QCOMPARE(read, rows);
    }
};

TARNWICK_TEST_ON_EACH_BACKEND(CatalogueStoreTest, QCoreApplication)
#include "tst_cataloguestore.moc"
