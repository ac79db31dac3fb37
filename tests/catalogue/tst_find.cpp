#include "FindFixture.h"

#include "catalogue/FindQuery.h"

#include <QFile>

using namespace tarnwick;
using namespace findtest;

namespace {
const QString cica = QStringLiteral("CICA/Windows");
const QString simtel = QStringLiteral("SimTel/Win3");
const QString util = QStringLiteral("/ftp/pub/win3/util");
const QString games = QStringLiteral("/ftp/pub/win3/games");
const QString desktop = QStringLiteral("/pub/win3/desktop");

// New rows are the ones no later import found again.
const std::vector<Row> standardRows = {
    {cica, util, "1995-06-01", "vbrun300.zip", "Visual Basic runtime library", true},
    {cica, util, "1995-05-01", "screen.zip", "Screen saver with flying toasters", false},
    {cica, util, "1994-01-01", QStringLiteral("écran.zip"), QStringLiteral("Économiseur d'écran"), false},
    {cica, util, "1993-03-03", "wintalk.exe", "Talk for Windows", true},
    {cica, games, "1995-07-01", "chess.zip", "Chess game (needs VBRUN300.DLL)", false},
    {cica, games, "", "readme.txt", "Read me first", true},
    {simtel, desktop, "1995-08-01", "ssaver22.zip", "Screen savers collection", true},
    {simtel, desktop, "1992-02-02", "vbrun100.zip", "VB runtime 1.0", false},
};

const QStringList screens{"ssaver22.zip", "screen.zip"};

FindFilter newest()
{
    return {};
}
} // namespace

class FindTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void queryForms_data();
    void queryForms();
    void filters_data();
    void filters();
    void bestMatchesFirst_data();
    void bestMatchesFirst();
    void hostileTexts_data();
    void hostileTexts();
    void tokensReachFtsQuoted();

    void catchUpFollowsImportsAndMarks();
    void oddDatesKeepTheirOrder();
    void rowsGoneFromTheTablesRebuildThePart();
    void manyFilesOfOneDayWidenTheIds();
    void windowsOfHitsMatchTheWholeList_data();
    void windowsOfHitsMatchTheWholeList();
    void rowsShowWhatTheTablesHold();
    void missingOrDamagedIndexIsReported_data();
    void missingOrDamagedIndexIsReported();
    void searchBetweenCommitsSeesTheRowsWritten();

private:
    std::unique_ptr<FindFixture> fx_;
};

void FindTest::init()
{
    fx_ = std::make_unique<FindFixture>();
    QVERIFY(fx_->add(standardRows));
    QVERIFY(fx_->catchUp());
}

void FindTest::cleanup()
{
    fx_.reset();
}

void FindTest::queryForms_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("word") << "screen" << screens;
    QTest::newRow("any letter case") << "SCREEN" << screens;
    QTest::newRow("prefix") << "scr*" << screens;
    QTest::newRow("prefix of a plural") << "saver*" << screens;
    QTest::newRow("phrase") << "\"screen saver\"" << QStringList{"screen.zip"};
    QTest::newRow("phrase in its order only") << "\"game chess\"" << QStringList{};
    QTest::newRow("words in any order") << "game chess" << QStringList{"chess.zip"};
    QTest::newRow("prefix phrase") << "\"chess ga\"*" << QStringList{"chess.zip"};
    QTest::newRow("accents folded") << "ecran" << QStringList{QStringLiteral("écran.zip")};
    QTest::newRow("accents and case") << QStringLiteral("ÉCONOMISEUR") << QStringList{QStringLiteral("écran.zip")};
    QTest::newRow("part of a name") << "brun30" << QStringList{"vbrun300.zip"};
    QTest::newRow("part of a name, not of a description") << "creen" << QStringList{"screen.zip"};
    QTest::newRow("word of names and descriptions") << "vbrun300" << QStringList{"chess.zip", "vbrun300.zip"};
    QTest::newRow("name with its extension") << "vbrun300.zip" << QStringList{"vbrun300.zip"};
    QTest::newRow("two words") << "runtime visual" << QStringList{"vbrun300.zip"};
    QTest::newRow("two sources") << "runtime" << QStringList{"vbrun300.zip", "vbrun100.zip"};
    QTest::newRow("name part and word") << "brun runtime" << QStringList{"vbrun300.zip", "vbrun100.zip"};
    QTest::newRow("word, or a part of a name") << "saver" << screens;
    QTest::newRow("blank date comes last") << "read" << QStringList{"readme.txt"};
    QTest::newRow("newest first") << "zip"
                                  << QStringList{"ssaver22.zip", "chess.zip", "vbrun300.zip", "screen.zip",
                                                 QStringLiteral("écran.zip"), "vbrun100.zip"};
    QTest::newRow("one letter prefix") << "v*" << QStringList{"chess.zip", "vbrun300.zip", "vbrun100.zip"};
    QTest::newRow("nothing") << "toast" << QStringList{};
    QTest::newRow("too short for a name part") << "ab" << QStringList{};
}

void FindTest::queryForms()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    FindSearch search(fx_->aliases);
    QVERIFY2(search.run(text, newest()), qPrintable(search.lastError()));
    QCOMPARE(FindFixture::names(search), expected);
    QCOMPARE(search.count(), std::optional<qint64>(expected.size()));
}

void FindTest::filters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("onlyNew");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("leftOut");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("only new") << "screen" << "" << true << "" << "" << QStringList{} << QStringList{"ssaver22.zip"};
    QTest::newRow("one source") << "screen" << cica << false << "" << "" << QStringList{} << QStringList{"screen.zip"};
    QTest::newRow("date range") << "zip" << "" << false << "1995-01-01" << "1995-06-30" << QStringList{}
                                << QStringList{"vbrun300.zip", "screen.zip"};
    QTest::newRow("range ends on the day") << "zip" << "" << false << "1995-05-01" << "1995-06-01"
                                           << QStringList{} << QStringList{"vbrun300.zip", "screen.zip"};
    QTest::newRow("until") << "runtime" << "" << false << "" << "1993-12-31" << QStringList{}
                           << QStringList{"vbrun100.zip"};
    QTest::newRow("a range leaves out the blank date") << "read" << "" << false << "1900-01-01" << ""
                                                       << QStringList{} << QStringList{};
    QTest::newRow("range backwards") << "zip" << "" << false << "1995-07-01" << "1995-06-01" << QStringList{}
                                     << QStringList{};
    QTest::newRow("new in one source") << "zip" << simtel << true << "" << "" << QStringList{}
                                       << QStringList{"ssaver22.zip"};
    QTest::newRow("new, by name part") << "brun" << "" << true << "" << "" << QStringList{}
                                       << QStringList{"vbrun300.zip"};
    QTest::newRow("new, name part or word") << "saver" << "" << true << "" << "" << QStringList{}
                                            << QStringList{"ssaver22.zip"};
    QTest::newRow("source being cleaned") << "zip" << "" << false << "" << "" << QStringList{cica}
                                          << QStringList{"ssaver22.zip", "vbrun100.zip"};
    QTest::newRow("no such source") << "zip" << "Hobbes/OS2" << false << "" << "" << QStringList{}
                                    << QStringList{};
}

void FindTest::filters()
{
    QFETCH(QString, text);
    QFETCH(QString, source);
    QFETCH(bool, onlyNew);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, leftOut);
    QFETCH(QStringList, expected);
    FindFilter filter;
    filter.sourceName = source;
    filter.onlyNew = onlyNew;
    filter.from = QDate::fromString(from, Qt::ISODate);
    filter.to = QDate::fromString(to, Qt::ISODate);
    filter.leftOut = leftOut;
    FindSearch search(fx_->aliases);
    QVERIFY2(search.run(text, filter), qPrintable(search.lastError()));
    QCOMPARE(FindFixture::names(search), expected);
    QCOMPARE(search.count(), std::optional<qint64>(expected.size()));
}

void FindTest::bestMatchesFirst_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("newestFirst");
    QTest::addColumn<QStringList>("bestFirst");
    // screen.zip has both words, "screen" twice; ssaver22.zip has "saver"
    // only in its name.
    QTest::newRow("words and name part") << "screen saver" << screens << QStringList{"screen.zip", "ssaver22.zip"};
    QTest::newRow("a word twice") << "zip screen" << screens << QStringList{"screen.zip", "ssaver22.zip"};
    QTest::newRow("ties stay newest first") << "runtime" << QStringList{"vbrun300.zip", "vbrun100.zip"}
                                            << QStringList{"vbrun300.zip", "vbrun100.zip"};
}

void FindTest::bestMatchesFirst()
{
    QFETCH(QString, text);
    QFETCH(QStringList, newestFirst);
    QFETCH(QStringList, bestFirst);
    QCOMPARE(fx_->find(text), newestFirst);
    FindFilter best;
    best.bestFirst = true;
    QCOMPARE(fx_->find(text, best), bestFirst);
}

void FindTest::hostileTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("noWords");
    QTest::addColumn<QStringList>("expected");
    for (const char *alone : {"\"", "*", "(", ")", ":", "-", "^", "+", "\"\"", "\" \"", "***", "\"*\"", "%_",
                              "{}", "\x01\x02", "NEAR(", "(\")"})
        QTest::newRow(alone) << QString::fromLatin1(alone) << (QByteArray(alone).contains("NEAR") ? false : true)
                             << QStringList{};
    const auto words = [](const char *name, const QString &text, const QStringList &expected) {
        QTest::newRow(name) << text << false << expected;
    };
    words("operator alone", "NEAR", {});
    words("AND alone", "AND", {});
    words("AND after", "screen AND", {});
    words("AND before", "AND screen", {});
    words("OR between", "screen OR vbrun300", {});
    words("NOT between", "screen NOT toasters", {});
    words("minus", "-screen", screens);
    words("caret", "^screen", screens);
    words("colon inside", "screen:saver", {"screen.zip"});
    words("star inside", "screen*saver", {"screen.zip"});
    words("quote left open", "\"screen", screens);
    words("quote at the end", "screen\"", screens);
    words("parentheses", "(screen)", screens);
    words("star in front", "*screen", screens);
    words("column filter of the mark", "f : n", {});
    words("column filter, no blanks", "f:n", {});
    words("column filter of the words", "t : screen", {});
    words("column set", "{t f} : screen", {});
    words("NEAR group", "NEAR(screen saver)", {});
    words("NEAR with a distance", "NEAR(\"screen\" \"saver\", 2)", {});
    words("single quotes", "'screen'", screens);
    words("emoji", QStringLiteral("\U0001F600 screen"), screens);
    words("second quote left open", "\"screen saver\" \"", {"screen.zip"});
    words("quote after a name", "vbrun300.zip\"", {"vbrun300.zip"});
    words("quoted operator", "\" or \"", {});
}

void FindTest::hostileTexts()
{
    QFETCH(QString, text);
    QFETCH(bool, noWords);
    QFETCH(QStringList, expected);
    FindSearch search(fx_->aliases);
    QVERIFY2(search.run(text, newest()), qPrintable(search.lastError()));
    QCOMPARE(search.query().isEmpty(), noWords);
    QCOMPARE(FindFixture::names(search), expected);
    QCOMPARE(search.count(), std::optional<qint64>(expected.size()));
    FindFilter best;
    best.bestFirst = true;
    best.onlyNew = true;
    QVERIFY2(search.run(text, best), qPrintable(search.lastError()));
    QVERIFY(search.count().has_value());
}

void FindTest::tokensReachFtsQuoted()
{
    FindSearch search(fx_->aliases);
    const QString many = QStringLiteral("screen ").repeated(5000);
    QVERIFY(search.run(many, newest()));
    QVERIFY(search.query().wasCut());
    QCOMPARE(int(search.query().terms().size()), FindQuery::maxTerms);
    QCOMPARE(FindFixture::names(search), screens);

    QVERIFY(search.run(QStringLiteral("NEAR(a:b) \"c*\" d*"), newest()));
    QCOMPARE(search.query().wordsMatch(0, true),
             QByteArray("t : (\"near a b\" AND \"c\" AND \"d\" *) AND f : \"n\""));
    QCOMPARE(search.query().wordsMatch(1, false), QByteArray("t : (\"c\" AND \"d\" *)"));
    QCOMPARE(search.query().nameTerms(), std::vector<int>{0});
    QCOMPARE(search.query().terms()[0].namePart, QStringLiteral("NEAR(a:b"));
    QCOMPARE(search.query().namesMatch(1), QByteArray("\"(a:\" AND \"a:b\" AND \"ar(\" AND \"ear\" AND \"nea\" AND \"r(a\""));
}

void FindTest::catchUpFollowsImportsAndMarks()
{
    FindFilter fresh;
    fresh.onlyNew = true;
    QCOMPARE(fx_->find("brun", fresh), QStringList{"vbrun300.zip"});
    // A later import: two files more, vbrun300.zip found again.
    QVERIFY(fx_->add({{cica, util, "1995-09-09", "toaster.zip", "Flying toasters screen saver", true},
                      {simtel, desktop, "1995-09-10", "runtime.txt", "About runtime files", false},
                      {cica, util, "1995-06-01", "vbrun300.zip", "Visual Basic runtime library", false}}));
    // Behind the tables: the search answers on what was indexed.
    QCOMPARE(fx_->find("brun", fresh), QStringList{"vbrun300.zip"});
    QCOMPARE(fx_->find("toasters"), QStringList{"screen.zip"});

    FindIndexSync::Stats stats;
    QVERIFY(fx_->catchUp(&stats));
    QCOMPARE(stats.added, 2);
    QCOMPARE(stats.marksChanged, 1);
    QVERIFY(!stats.rebuilt);
    QCOMPARE(fx_->find("brun", fresh), QStringList{});
    QCOMPARE(fx_->find("toasters"), (QStringList{"toaster.zip", "screen.zip"}));
    QCOMPARE(fx_->find("runtime"), (QStringList{"runtime.txt", "vbrun300.zip", "vbrun100.zip"}));
    QCOMPARE(fx_->find("screen", fresh), (QStringList{"toaster.zip", "ssaver22.zip"}));

    // A file marked new again (by hand) gets its mark back.
    QVERIFY(fx_->exec("UPDATE files.FILES SET \"Seen In Last Upload\" = 0 WHERE \"File Name\" = 'chess.zip'"));
    QVERIFY(fx_->catchUp(&stats));
    QCOMPARE(stats.marksChanged, 1);
    QCOMPARE(fx_->find("chess", fresh), QStringList{"chess.zip"});

    QVERIFY(fx_->catchUp(&stats));
    QCOMPARE(stats.added + stats.marksChanged, 0);
}

void FindTest::oddDatesKeepTheirOrder()
{
    // Dates an import never writes, but FILES.DB can hold: they sort as
    // text among the others, and ids give them the day of the blank date.
    for (const char *date : {"0999-12-31", "unknown", "1995-02-30", "1995-1-1", "9999-12-31", "1000-01-01"})
        QVERIFY(fx_->exec(QStringLiteral("INSERT INTO files.FILES VALUES ('%1', '%2', '%3', 'odd%3.txt', 0, 'Odd date')")
                              .arg(cica, games, QString::fromLatin1(date))));
    FindIndexSync::Stats stats;
    QVERIFY(fx_->catchUp(&stats));
    QCOMPARE(stats.added, 6);
    QVERIFY(fx_->catchUp(&stats));
    QCOMPARE(stats.added, 0);
    QVERIFY(!stats.rebuilt);

    FindSearch search(fx_->aliases);
    QVERIFY(search.run("odd", newest()));
    const QStringList found = FindFixture::names(search);
    QCOMPARE(found.mid(0, 2), (QStringList{"odd9999-12-31.txt", "odd1000-01-01.txt"}));
    QCOMPARE(found.size(), 6);
    const auto hits = search.hits(0, 6);
    QVERIFY(hits);
    QStringList dates;
    for (const FindHit &hit : *hits)
        dates << search.row(hit)->date;
    QCOMPARE(dates.mid(0, 2), (QStringList{"9999-12-31", "1000-01-01"}));
    dates.sort();
    QCOMPARE(dates, (QStringList{"0999-12-31", "1000-01-01", "1995-02-30", "1995-1-1", "9999-12-31", "unknown"}));
}

void FindTest::rowsGoneFromTheTablesRebuildThePart()
{
    QVERIFY(fx_->exec("DELETE FROM files.FILES WHERE \"File Name\" = 'screen.zip'"));
    // Until the pass: the window shows such a row as no longer in the tables.
    FindSearch search(fx_->aliases);
    QVERIFY(search.run("toasters", newest()));
    const auto hits = search.hits(0, 10);
    QVERIFY(hits && hits->size() == 1);
    QVERIFY(!search.row(hits->front())->inTables);

    FindIndexSync::Stats stats;
    QVERIFY(fx_->catchUp(&stats));
    QVERIFY(stats.rebuilt);
    QCOMPARE(fx_->find("screen"), QStringList{"ssaver22.zip"});
    QCOMPARE(fx_->find("brun"), (QStringList{"vbrun300.zip", "vbrun100.zip"}));

    QVERIFY(fx_->exec(QStringLiteral("DELETE FROM files.FILES WHERE \"Source Name\" = '%1'").arg(simtel)));
    QVERIFY(fx_->catchUp(&stats));
    QCOMPARE(fx_->find("brun"), QStringList{"vbrun300.zip"});
    Database db;
    bool remade = false;
    QString error;
    QVERIFY(FindIndexSync::open(db, fx_->aliases, &remade, &error));
    QVERIFY(!remade);
    const auto parts = FindIndex::parts(db);
    QVERIFY(parts);
    QCOMPARE(int(parts->size()), 1);
    QCOMPARE(parts->front().sourceName, cica);
}

void FindTest::manyFilesOfOneDayWidenTheIds()
{
    std::vector<Row> bulk;
    for (int i = 0; i < 300; ++i)
        bulk.push_back({simtel, desktop, "1995-08-01", QStringLiteral("bulk%1.zip").arg(i, 3, 10, QLatin1Char('0')),
                        "Bulk upload", true});
    QVERIFY(fx_->add(bulk));
    FindIndexSync::Stats stats;
    QVERIFY(fx_->catchUp(&stats));
    QVERIFY(stats.rebuilt);
    QCOMPARE(stats.added, 302);
    FindSearch search(fx_->aliases);
    QVERIFY(search.run("bulk", newest()));
    QCOMPARE(search.count(), std::optional<qint64>(300));
    QVERIFY(search.run("zip", newest()));
    const QStringList all = FindFixture::names(search);
    QCOMPARE(all.size(), 306);
    // The day's files come before the older ones, after none newer.
    QCOMPARE(all.indexOf("chess.zip"), 301);

}

void FindTest::windowsOfHitsMatchTheWholeList_data()
{
    QTest::addColumn<bool>("bestFirst");
    QTest::newRow("newest first") << false;
    QTest::newRow("best first") << true;
}

void FindTest::windowsOfHitsMatchTheWholeList()
{
    QFETCH(bool, bestFirst);
    std::vector<Row> many;
    for (int i = 0; i < 3000; ++i)
        // Fifteen files a day in one source, one or two in the other: the
        // parts' ids have different widths.
        many.push_back({i % 2 ? cica : simtel, QStringLiteral("/pub/disk%1").arg(i % 7),
                        QDate(1990, 1, 1).addDays(i % 2 ? i / 3 : i / 30).toString(Qt::ISODate),
                        QStringLiteral("d%1.zip").arg(i), i % 5 ? "Disk tool" : "Disk tool disk", i % 3 == 0});
    QVERIFY(fx_->add(many));
    QVERIFY(fx_->catchUp(nullptr, 700));
    FindSearch search(fx_->aliases);
    FindFilter filter;
    filter.bestFirst = bestFirst;
    QVERIFY(search.run("disk", filter));
    const auto all = search.hits(0, 5000);
    QVERIFY(all);
    QCOMPARE(int(all->size()), 3000);
    QCOMPARE(search.count(), std::optional<qint64>(3000));
    if (bestFirst) {
        // "disk" twice first: every fifth file.
        QCOMPARE(search.row(all->at(0))->description, QStringLiteral("Disk tool disk"));
        QCOMPARE(search.row(all->at(599))->description, QStringLiteral("Disk tool disk"));
        QCOMPARE(search.row(all->at(600))->description, QStringLiteral("Disk tool"));
    }
    for (const qint64 first : {0, 1, 127, 128, 1500, 2999, 3000, 2500, 10, 1499, 2872}) {
        FindSearch fresh(fx_->aliases);
        QVERIFY(fresh.run("disk", filter));
        for (FindSearch *s : {&search, &fresh}) {
            const auto window = s->hits(first, 128);
            QVERIFY(window);
            const auto from = all->begin() + std::min<qint64>(first, 3000);
            const std::vector<FindHit> expected(from, from + std::min<qint64>(128, all->end() - from));
            QCOMPARE(*window, expected);
        }
    }
    QVERIFY(search.anchorCount() < 64);
}

void FindTest::rowsShowWhatTheTablesHold()
{
    FindSearch search(fx_->aliases);
    QVERIFY(search.run("chess", newest()));
    const auto hits = search.hits(0, 1);
    QVERIFY(hits && hits->size() == 1);
    const auto row = search.row(hits->front());
    QVERIFY(row);
    QCOMPARE(row->sourceName, cica);
    QCOMPARE(row->categoryName, QStringLiteral("games"));
    QCOMPARE(row->pathName, games);
    QCOMPARE(row->fileName, QStringLiteral("chess.zip"));
    QCOMPARE(row->date, QStringLiteral("1995-07-01"));
    QCOMPARE(row->description, QStringLiteral("Chess game (needs VBRUN300.DLL)"));
    QCOMPARE(row->seenInLastUpload, std::optional<int>(1));
    QVERIFY(row->inTables);
    QCOMPARE(search.internetAddress(cica), QStringLiteral("ftp.cica.indiana.edu"));

    QVERIFY(search.run("read", newest()));
    const auto blank = search.row(search.hits(0, 1)->front());
    QCOMPARE(blank->date, QString());
    QCOMPARE(blank->seenInLastUpload, std::optional<int>(0));
}

void FindTest::missingOrDamagedIndexIsReported_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no index file at all
    QTest::addColumn<bool>("damaged");
    QTest::newRow("missing") << QByteArray() << false;
    QTest::newRow("not a database") << QByteArray("This is not an index.\n").repeated(300) << true;
    QTest::newRow("a foreign database") << QByteArray("SQLite format 3") << true;
}

void FindTest::missingOrDamagedIndexIsReported()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, damaged);
    QVERIFY(FindIndex::remove(fx_->indexFile()));
    if (content == "SQLite format 3") {
        Database foreign;
        QVERIFY(foreign.open(fx_->indexFile(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
        QVERIFY(foreign.exec("CREATE TABLE parts (x)"));
    } else if (!content.isEmpty()) {
        QFile file(fx_->indexFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    FindSearch search(fx_->aliases);
    QVERIFY(!search.run("screen", newest()));
    QVERIFY(search.lastError().contains(fx_->indexFile()));
    QCOMPARE(search.indexDamaged(), damaged);

    // The next pass makes it anew, whole.
    Database db;
    bool remade = false;
    QString error;
    QVERIFY2(FindIndexSync::open(db, fx_->aliases, &remade, &error), qPrintable(error));
    QCOMPARE(remade, damaged);
    db.close();
    QVERIFY(fx_->catchUp());
    QVERIFY(search.run("screen", newest()));
    QCOMPARE(FindFixture::names(search), screens);
}

void FindTest::searchBetweenCommitsSeesTheRowsWritten()
{
    QVERIFY(FindIndex::remove(fx_->indexFile()));
    std::vector<Row> many;
    for (int i = 0; i < 1000; ++i)
        many.push_back({cica, util, QDate(1991, 1, 1).addDays(i).toString(Qt::ISODate),
                        QStringLiteral("t%1.zip").arg(i), "Tool", true});
    QVERIFY(fx_->add(many));
    Database db;
    bool remade = false;
    QString error;
    QVERIFY(FindIndexSync::open(db, fx_->aliases, &remade, &error));
    FindIndexSync sync(db);
    sync.setRowsPerCommit(100);
    QList<qint64> seen;
    const bool done = sync.catchUp(cica, [&] {
        FindSearch search(fx_->aliases);
        if (!search.run("tool", newest()))
            return false;
        seen << search.count().value_or(-1);
        return seen.size() < 4;
    });
    QVERIFY(!done);
    QVERIFY(sync.lastError().isEmpty());
    // The adds go in id order, a hundred a commit; the first is readme.txt
    // of the blank date.
    QCOMPARE(seen, (QList<qint64>{99, 199, 299, 399}));
    QVERIFY(sync.catchUp(cica));
    FindSearch search(fx_->aliases);
    QVERIFY(search.run("tool", newest()));
    QCOMPARE(search.count(), std::optional<qint64>(1000));
}

QTEST_GUILESS_MAIN(FindTest)
#include "tst_find.moc"
