/*
 * Runs Find in Catalogue over a small known catalogue and compares the names, their order and the
 * counts with lists written by hand. init() builds the catalogue and catches its index up before
 * each test and data row; the tests then make their own FindSearch with newFindSearch(), and run()
 * comes before count(), hits() or row(). BackendFixture hides where the data lives, so the same
 * expectations hold for the table files and for a server. Rows added later in a test need another
 * catchUp() before they can be found.
 */
#include "FindFixture.h"

#include "catalogue/FindQuery.h"
#include "catalogue/files/TableFilesFindSearch.h"
#include "catalogue/server/PgFindIndex.h"
#include "tests/support/backends/Backends.h"

#include <QFile>

using namespace tarnwick;
using namespace findtest;
using tarnwick::testing::Backend;

namespace {
// A default filter leaves nothing out and lists the newest files first, the order that the
// expected lists rely on.
FindFilter newest()
{
    return {};
}

// The small catalogue on the backend the test runs on, with the index kept
// by hand: on the table files, or on a server through the store.
struct BackendFixture : FindFixture {
    // Null on the table files. add() and catchUp() choose their way by this pointer alone.
    std::unique_ptr<CatalogueStore> store;

    BackendFixture()
    {
        // On the table files the base class does all the work, and the store stays null.
        if (tarnwick::testing::currentBackend() != Backend::Server)
            return;
        auto [fresh, error] = tarnwick::testing::freshCatalogue(aliases, true);
        // A constructor cannot report failure to QVERIFY, so a server that gives no catalogue ends
        // the whole run here with its error.
        if (!fresh)
            qFatal("%s", qPrintable(error));
        store = std::move(fresh);
        for (Table t : {Table::Source, Table::Category, Table::Files})
            if (!store->open(t))
                qFatal("%s", qPrintable(store->lastError()));
    }

    bool add(const std::vector<Row> &rows)
    {
        if (!store)
            return FindFixture::add(rows);
        for (const Row &row : rows) {
            const FileRecord record = row.record();
            // The first write of a record adds it as a new file.
            if (store->markOrAdd(record) == FileMark::Failed)
                return false;
            // A file that is not fresh is written a second time: the store finds it there and
            // marks it as seen, which takes it off the list of new files. Without this, the
            // filters for new files would match every row on a server.
            if (!row.fresh && store->markOrAdd(record) == FileMark::Failed)
                return false;
            // The category's name is the last part of its path, so /pub/disk3 is named disk3. Rows
            // that share a category put it again each time.
            if (!store->putCategory({row.source, row.path.section(QLatin1Char('/'), -1), row.path, QString()}))
                return false;
        }
        return true;
    }

    // Brings the index level with the tables, which the searches need after each add(). On a
    // server stats is left as it was, since only the table files' way fills it.
    bool catchUp(FindIndexSync::Stats *stats = nullptr, int rowsPerCommit = 0)
    {
        if (!store)
            return FindFixture::catchUp(stats, rowsPerCommit);
        PgFindCatchUp sync(aliases);
        sync.setRowsPerCommit(rowsPerCommit);
        bool remade = false;
        // The lock comes first: if it is not got, the index is not opened and the call fails.
        if (!sync.tryLock() || !sync.open(false, &remade))
            return false;
        const auto sources = store->sources();
        if (!sources)
            return false;
        // The server's index is caught up source by source, from the store's own list; the first
        // failure ends the pass.
        for (const SourceRecord &source : *sources)
            if (!sync.catchUp(source.sourceName, {}))
                return false;
        return true;
    }
};

// The file names of hits, read right after them.
QStringList namesOf(FindSearch &search, const std::vector<FindHit> &hits)
{
    QStringList names;
    for (const FindHit &hit : hits) {
        const auto row = search.row(hit);
        // A hit without a row gets a placeholder, not a gap, so the list keeps its length and a
        // comparison shows which place failed.
        names << (row ? row->fileName : QStringLiteral("<no row>"));
    }
    return names;
}
} // namespace

class FindTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { TARNWICK_REQUIRE_BACKEND(); }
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

    void columnOrders_data();
    void columnOrders();
    void windowsOfHitsMatchTheWholeList_data();
    void windowsOfHitsMatchTheWholeList();
    void rowsShowWhatTheTablesHold();

private:
    std::unique_ptr<BackendFixture> fx_;
};

void FindTest::init()
{
    // Each data row gets a new catalogue, so a test may add rows without changing what the next
    // one finds.
    fx_ = std::make_unique<BackendFixture>();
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
    // Names in the order of the list, so each row checks the order as well as the matches.
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("word") << "screen" << screens;
    QTest::newRow("any letter case") << "SCREEN" << screens;
    QTest::newRow("prefix") << "scr*" << screens;
    QTest::newRow("prefix of a plural") << "saver*" << screens;
    // ssaver22.zip has "saver" only in its name, not next to "screen" in its description, so the
    // phrase leaves it out.
    QTest::newRow("phrase") << "\"screen saver\"" << QStringList{"screen.zip"};
    QTest::newRow("phrase in its order only") << "\"game chess\"" << QStringList{};
    QTest::newRow("words in any order") << "game chess" << QStringList{"chess.zip"};
    QTest::newRow("prefix phrase") << "\"chess ga\"*" << QStringList{"chess.zip"};
    QTest::newRow("accents folded") << "ecran" << QStringList{QStringLiteral("écran.zip")};
    QTest::newRow("accents and case") << QStringLiteral("ÉCONOMISEUR") << QStringList{QStringLiteral("écran.zip")};
    QTest::newRow("part of a name") << "brun30" << QStringList{"vbrun300.zip"};
    // Inside a word only names are searched. ssaver22.zip has "screen" as a word of its
    // description, so "creen" does not reach it.
    QTest::newRow("part of a name, not of a description") << "creen" << QStringList{"screen.zip"};
    // chess.zip is found by its description, which says that it needs VBRUN300.DLL.
    QTest::newRow("word of names and descriptions") << "vbrun300" << QStringList{"chess.zip", "vbrun300.zip"};
    // Name and extension have to stand together, so chess.zip with its VBRUN300.DLL is no match.
    QTest::newRow("name with its extension") << "vbrun300.zip" << QStringList{"vbrun300.zip"};
    QTest::newRow("two words") << "runtime visual" << QStringList{"vbrun300.zip"};
    // One file comes from each source; the two are merged into one list by date.
    QTest::newRow("two sources") << "runtime" << QStringList{"vbrun300.zip", "vbrun100.zip"};
    // Each word may match in its own way: "brun" inside the names, "runtime" as a word of the
    // descriptions.
    QTest::newRow("name part and word") << "brun runtime" << QStringList{"vbrun300.zip", "vbrun100.zip"};
    // screen.zip matches by the word and ssaver22.zip by a part of its name, in one list.
    QTest::newRow("word, or a part of a name") << "saver" << screens;
    QTest::newRow("blank date comes last") << "read" << QStringList{"readme.txt"};
    QTest::newRow("newest first") << "zip"
                                  << QStringList{"ssaver22.zip", "chess.zip", "vbrun300.zip", "screen.zip",
                                                 QStringLiteral("écran.zip"), "vbrun100.zip"};
    // A single letter is enough for a prefix of a word, unlike for a part of a name; chess.zip
    // comes in through VBRUN300 again.
    QTest::newRow("one letter prefix") << "v*" << QStringList{"chess.zip", "vbrun300.zip", "vbrun100.zip"};
    QTest::newRow("nothing") << "toast" << QStringList{};
    // Parts of names are looked up by groups of three characters, so two letters form no group and
    // match nothing.
    QTest::newRow("too short for a name part") << "ab" << QStringList{};
}

void FindTest::queryForms()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    const std::unique_ptr<FindSearch> searchMade = newFindSearch(fx_->aliases);
    FindSearch &search = *searchMade;
    QVERIFY2(search.run(text, newest()), qPrintable(search.lastError()));
    QCOMPARE(FindFixture::names(search), expected);
    // The count is asked for apart from the list, and the two have to agree.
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
    // Both ends belong to the range: vbrun300.zip is dated 1995-06-01, the last day itself.
    QTest::newRow("range ends on the day") << "zip" << "" << false << "1995-05-01" << "1995-06-01"
                                           << QStringList{} << QStringList{"vbrun300.zip", "screen.zip"};
    QTest::newRow("until") << "runtime" << "" << false << "" << "1993-12-31" << QStringList{}
                           << QStringList{"vbrun100.zip"};
    QTest::newRow("a range leaves out the blank date") << "read" << "" << false << "1900-01-01" << ""
                                                       << QStringList{} << QStringList{};
    // undated.zip, in CICA's games, has no date: any bound leaves it out.
    QTest::newRow("until leaves out the blank date") << "zip" << "" << false << "" << "1995-05-31" << QStringList{}
                                                     << QStringList{"screen.zip", QStringLiteral("écran.zip"),
                                                                    "vbrun100.zip"};
    QTest::newRow("from leaves out the blank date") << "zip" << "" << false << "1995-06-01" << "" << QStringList{}
                                                    << QStringList{"ssaver22.zip", "chess.zip", "vbrun300.zip"};
    QTest::newRow("a wide range leaves out the blank date")
        << "zip" << "" << false << "1000-01-01" << "9999-12-31" << QStringList{}
        << QStringList{"ssaver22.zip", "chess.zip", "vbrun300.zip", "screen.zip", QStringLiteral("écran.zip"),
                       "vbrun100.zip"};
    QTest::newRow("no range lists the blank date") << "zip" << cica << false << "" << "" << QStringList{}
                                                   << QStringList{"chess.zip", "vbrun300.zip", "screen.zip",
                                                                  QStringLiteral("écran.zip"), "undated.zip"};
    // A range that ends before it begins matches nothing and is not an error.
    QTest::newRow("range backwards") << "zip" << "" << false << "1995-07-01" << "1995-06-01" << QStringList{}
                                     << QStringList{};
    QTest::newRow("new in one source") << "zip" << simtel << true << "" << "" << QStringList{}
                                       << QStringList{"ssaver22.zip"};
    // vbrun100.zip has "brun" in its name too but is not new, so the filter has to apply to
    // matches by name part as well.
    QTest::newRow("new, by name part") << "brun" << "" << true << "" << "" << QStringList{}
                                       << QStringList{"vbrun300.zip"};
    QTest::newRow("new, name part or word") << "saver" << "" << true << "" << "" << QStringList{}
                                            << QStringList{"ssaver22.zip"};
    // A source in leftOut disappears from the list and from the count, though its files are still
    // in the index.
    QTest::newRow("source being cleaned") << "zip" << "" << false << "" << "" << QStringList{cica}
                                          << QStringList{"ssaver22.zip", "vbrun100.zip"};
    // An unknown source gives an empty list; run() still succeeds.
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
    // This row comes on top of the standard ones, after init() has already indexed those, so the
    // second catchUp() has to pick it up.
    QVERIFY(fx_->add({{cica, games, "", "undated.zip", "Archive without a date", false}}));
    QVERIFY(fx_->catchUp());
    FindFilter filter;
    filter.sourceName = source;
    filter.onlyNew = onlyNew;
    // An empty text gives an invalid QDate, which the filter takes as no bound on that side.
    filter.from = QDate::fromString(from, Qt::ISODate);
    filter.to = QDate::fromString(to, Qt::ISODate);
    filter.leftOut = leftOut;
    const std::unique_ptr<FindSearch> searchMade = newFindSearch(fx_->aliases);
    FindSearch &search = *searchMade;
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
    // Both files match equally well, so the later date decides.
    QTest::newRow("ties stay newest first") << "runtime" << QStringList{"vbrun300.zip", "vbrun100.zip"}
                                            << QStringList{"vbrun300.zip", "vbrun100.zip"};
}

void FindTest::bestMatchesFirst()
{
    QFETCH(QString, text);
    QFETCH(QStringList, newestFirst);
    QFETCH(QStringList, bestFirst);
    // The plain order is checked first, to show that bestFirst makes the difference and not the
    // dates.
    QCOMPARE(fx_->find(text), newestFirst);
    FindFilter best;
    best.bestFirst = true;
    QCOMPARE(fx_->find(text, best), bestFirst);
}

void FindTest::hostileTexts_data()
{
    QTest::addColumn<QString>("text");
    // True where the text holds nothing to search for, so that the query comes out empty.
    QTest::addColumn<bool>("noWords");
    QTest::addColumn<QStringList>("expected");
    // Texts of signs alone leave no word. "NEAR(" is the exception: its letters are searched for
    // as a word that no file has.
    for (const char *alone : {"\"", "*", "(", ")", ":", "-", "^", "+", "\"\"", "\" \"", "***", "\"*\"", "%_",
                              "{}", "\x01\x02", "NEAR(", "(\")"})
        QTest::newRow(alone) << QString::fromLatin1(alone) << (QByteArray(alone).contains("NEAR") ? false : true)
                             << QStringList{};
    const auto words = [](const char *name, const QString &text, const QStringList &expected) {
        QTest::newRow(name) << text << false << expected;
    };
    words("operator alone", "NEAR", {});
    words("AND alone", "AND", {});
    // AND is one more word to find, and no file has it. Taken as an operator, it would have
    // nothing after it and make the query malformed.
    words("AND after", "screen AND", {});
    words("AND before", "AND screen", {});
    // As an operator, OR would list the files of either word; as a word it has to be found too, so
    // the list is empty.
    words("OR between", "screen OR vbrun300", {});
    // As an operator, NOT would leave both screen files in the list.
    words("NOT between", "screen NOT toasters", {});
    words("minus", "-screen", screens);
    words("caret", "^screen", screens);
    // Signs inside a word split it into a phrase, "screen saver" here, which only screen.zip
    // holds.
    words("colon inside", "screen:saver", {"screen.zip"});
    words("star inside", "screen*saver", {"screen.zip"});
    words("quote left open", "\"screen", screens);
    words("quote at the end", "screen\"", screens);
    words("parentheses", "(screen)", screens);
    words("star in front", "*screen", screens);
    // The index has columns of its own, and a text that looks like a column filter must not reach
    // them: f and n are two words to find.
    words("column filter of the mark", "f : n", {});
    words("column filter, no blanks", "f:n", {});
    words("column filter of the words", "t : screen", {});
    words("column set", "{t f} : screen", {});
    words("NEAR group", "NEAR(screen saver)", {});
    words("NEAR with a distance", "NEAR(\"screen\" \"saver\", 2)", {});
    words("single quotes", "'screen'", screens);
    // The emoji is no word and is dropped; it does not make the search fail or come up empty.
    words("emoji", QStringLiteral("\U0001F600 screen"), screens);
    words("second quote left open", "\"screen saver\" \"", {"screen.zip"});
    words("quote after a name", "vbrun300.zip\"", {"vbrun300.zip"});
    words("quoted operator", "\" or \"", {});
    // Beyond what a server's words hold (2,046 bytes) and what its stack
    // holds of a phrase, the answer is still the files' answer.
    const QString longest = QString(2046, QLatin1Char('w'));
    const QString tooLong = QString(2100, QLatin1Char('w'));
    words("a word as long as a server's words", longest, {});
    words("a longer word", longest + QLatin1Char('w'), {});
    // The limit is in bytes, not letters: 1,100 letters of two bytes each in UTF-8 make 2,200,
    // more than 2,046.
    words("a longer word in fewer letters", QString(1100, QChar(0x436)), {});
    // The long word matches nothing and still counts as a word to find. If it were dropped, the
    // list would hold the files of "screen".
    words("a longer word and a word that matches", "screen " + tooLong, {});
    words("a longer word as a prefix", tooLong + QLatin1Char('*'), {});
    words("a longer word in a phrase", "\"screen " + tooLong + "\"", {});
    words("a longer word with an extension", tooLong + ".zip", {});
    words("a phrase of 20,000 words", "\"" + QStringLiteral("screen ").repeated(20000) + "\"", {});
    // With no blank between them the 20,000 words are one term, which splits at the full stops
    // into one long phrase.
    words("20,000 words in one", QStringLiteral("screen.").repeated(20000), {});
}

void FindTest::hostileTexts()
{
    QFETCH(QString, text);
    QFETCH(bool, noWords);
    QFETCH(QStringList, expected);
    const std::unique_ptr<FindSearch> searchMade = newFindSearch(fx_->aliases);
    FindSearch &search = *searchMade;
    QVERIFY2(search.run(text, newest()), qPrintable(search.lastError()));
    QCOMPARE(search.query().isEmpty(), noWords);
    QCOMPARE(FindFixture::names(search), expected);
    QCOMPARE(search.count(), std::optional<qint64>(expected.size()));
    // The same text once more, ranked and limited to new files, since those settings may build
    // other queries. Only success is checked here, not what is found.
    FindFilter best;
    best.bestFirst = true;
    best.onlyNew = true;
    QVERIFY2(search.run(text, best), qPrintable(search.lastError()));
    QVERIFY(search.count().has_value());
}

void FindTest::tokensReachFtsQuoted()
{
    const std::unique_ptr<FindSearch> searchMade = newFindSearch(fx_->aliases);
    FindSearch &search = *searchMade;
    // Five thousand terms are more than a query keeps. It is cut to maxTerms and says so, and as
    // the terms are all alike the result stays the same.
    const QString many = QStringLiteral("screen ").repeated(5000);
    QVERIFY(search.run(many, newest()));
    QVERIFY(search.query().wasCut());
    QCOMPARE(int(search.query().terms().size()), FindQuery::maxTerms);
    QCOMPARE(FindFixture::names(search), screens);

    // Three terms: a word with signs inside, a quoted phrase with a star in it, and a prefix.
    QVERIFY(search.run(QStringLiteral("NEAR(a:b) \"c*\" d*"), newest()));
    // With 0 all three terms are matched as words. The first becomes the phrase "near a b", in
    // quotes and small letters, so it cannot act as an operator. The star inside the quotes is
    // dropped, while the one after d stays outside them and makes a prefix.
    QCOMPARE(search.query().wordsMatch(0), QByteArray("t : (\"near a b\" AND \"c\" AND \"d\" *)"));
    // With 1 the first term is left to the names and only the other two are matched as words.
    QCOMPARE(search.query().wordsMatch(1), QByteArray("t : (\"c\" AND \"d\" *)"));
    QCOMPARE(search.query().nameTerms(), std::vector<int>{0});
    // The part looked for in names keeps its inner signs and letter case but loses the closing
    // parenthesis at its end.
    QCOMPARE(search.query().terms()[0].namePart, QStringLiteral("NEAR(a:b"));
    // The eight characters of near(a:b give six groups of three, from nea to a:b. They are quoted,
    // in sorted order, and each has to be in the name.
    QCOMPARE(search.query().namesMatch(1), QByteArray("\"(a:\" AND \"a:b\" AND \"ar(\" AND \"ear\" AND \"nea\" AND \"r(a\""));
}

void FindTest::columnOrders_data()
{
    // "zip" since 1995: chess (07-01, games), vbrun300 (06-01, util) and
    // screen (05-01, util) of CICA, ssaver22 (08-01, desktop) of SimTel.
    QTest::addColumn<int>("sort");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<bool>("bestFirst"); // a column order wins over it
    QTest::addColumn<QStringList>("expected");
    const QStringList bySource{"chess.zip", "vbrun300.zip", "screen.zip", "ssaver22.zip"};
    QTest::newRow("source") << int(FindSort::Source) << false << false << bySource;
    // Only the sources are reversed: within CICA the files still run from the newest to the
    // oldest.
    QTest::newRow("source, reversed")
        << int(FindSort::Source) << true << false << QStringList{"ssaver22.zip", "chess.zip", "vbrun300.zip", "screen.zip"};
    // The categories run desktop, games, util. The two files of util stay newest first, also when
    // the order is reversed below.
    QTest::newRow("category, ties newest first")
        << int(FindSort::Category) << false << false << QStringList{"ssaver22.zip", "chess.zip", "vbrun300.zip", "screen.zip"};
    QTest::newRow("category, reversed")
        << int(FindSort::Category) << true << false << QStringList{"vbrun300.zip", "screen.zip", "chess.zip", "ssaver22.zip"};
    QTest::newRow("name") << int(FindSort::Name) << false << false
                          << QStringList{"chess.zip", "screen.zip", "ssaver22.zip", "vbrun300.zip"};
    QTest::newRow("name, reversed") << int(FindSort::Name) << true << false
                                    << QStringList{"vbrun300.zip", "ssaver22.zip", "screen.zip", "chess.zip"};
    QTest::newRow("name over best first") << int(FindSort::Name) << false << true
                                          << QStringList{"chess.zip", "screen.zip", "ssaver22.zip", "vbrun300.zip"};
    QTest::newRow("date, oldest first")
        << int(FindSort::Date) << false << false << QStringList{"screen.zip", "vbrun300.zip", "chess.zip", "ssaver22.zip"};
    QTest::newRow("date, newest first")
        << int(FindSort::Date) << true << false << QStringList{"ssaver22.zip", "chess.zip", "vbrun300.zip", "screen.zip"};
}

void FindTest::columnOrders()
{
    QFETCH(int, sort);
    QFETCH(bool, descending);
    QFETCH(bool, bestFirst);
    QFETCH(QStringList, expected);
    const std::unique_ptr<FindSearch> searchMade = newFindSearch(fx_->aliases);
    FindSearch &search = *searchMade;
    FindFilter filter;
    // The bound leaves out the files before 1995, so four remain, each with a date of its own to
    // break ties.
    filter.from = QDate(1995, 1, 1);
    filter.sortBy = FindSort(sort);
    filter.descending = descending;
    filter.bestFirst = bestFirst;
    QVERIFY(search.run("zip", filter));
    QCOMPARE(search.count(), std::optional<qint64>(4));
    const auto all = search.hits(0, 10);
    QVERIFY(all);
    QCOMPARE(namesOf(search, *all), expected);
    // Read in pages, the same list.
    QStringList paged;
    // Two pages, three hits from 0 and the last one from 3; the second asks for more than is left.
    for (int first = 0; first < 4; first += 3) {
        const auto page = search.hits(first, 3);
        QVERIFY(page);
        paged << namesOf(search, *page);
    }
    QCOMPARE(paged, expected);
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
    // At 700 rows to a commit the 3,000 rows do not fit in one, so the index is built over
    // several.
    QVERIFY(fx_->catchUp(nullptr, 700));
    const std::unique_ptr<FindSearch> searchMade = newFindSearch(fx_->aliases);
    FindSearch &search = *searchMade;
    FindFilter filter;
    filter.bestFirst = bestFirst;
    QVERIFY(search.run("disk", filter));
    const auto all = search.hits(0, 5000);
    QVERIFY(all);
    // More hits were asked for than there are, and the list ends at the last one. None of the
    // standard rows matches "disk".
    QCOMPARE(int(all->size()), 3000);
    const QStringList allNames = namesOf(search, *all);
    QCOMPARE(search.count(), std::optional<qint64>(3000));
    if (bestFirst) {
        // "disk" twice first: every fifth file.
        QCOMPARE(search.row(all->at(0))->description, QStringLiteral("Disk tool disk"));
        // i % 5 is 0 for 600 of the 3,000 files, so places 0 to 599 hold the better matches and
        // place 600 begins the rest.
        QCOMPARE(search.row(all->at(599))->description, QStringLiteral("Disk tool disk"));
        QCOMPARE(search.row(all->at(600))->description, QStringLiteral("Disk tool"));
    }
    // Starts on both sides of a window's length, a last full window (2872 + 128 = 3000), one with
    // a single hit, one past the end, and jumps backwards, so that no window can count on the one
    // before it.
    for (const qint64 first : {0, 1, 127, 128, 1500, 2999, 3000, 2500, 10, 1499, 2872}) {
        // The new search reads its first window straight at this place, while the other has read
        // many before; both have to agree.
        const std::unique_ptr<FindSearch> freshMade = newFindSearch(fx_->aliases);
        FindSearch &fresh = *freshMade;
        QVERIFY(fresh.run("disk", filter));
        for (FindSearch *s : {&search, &fresh}) {
            const auto window = s->hits(first, 128);
            QVERIFY(window);
            // Held at the end of the list, so the start at 3000 gives an empty window and not an
            // iterator past the end.
            const auto from = all->begin() + std::min<qint64>(first, 3000);
            const std::vector<FindHit> expected(from, from + std::min<qint64>(128, all->end() - from));
            QCOMPARE(*window, expected);
            // A server's hits are positions: the rows tell whether they hold.
            QCOMPARE(namesOf(*s, *window), allNames.mid(std::min<qint64>(first, 3000), 128));
        }
    }
    // A hit stays good for the run that found it, whatever was read since.
    QStringList expected;
    std::vector<FindHit> sample;
    // From the last hit back in steps of 97, which gives 31 hits from all over the list, read
    // after many other windows.
    for (qint64 p = 2999; p >= 0; p -= 97) {
        sample.push_back(all->at(std::size_t(p)));
        expected << allNames.at(p);
    }
    QCOMPARE(namesOf(search, sample), expected);
    // The table files' windows start from anchors, a few of them kept.
    if (const auto *files = dynamic_cast<const TableFilesFindSearch *>(&search))
        QVERIFY(files->anchorCount() < 64);
}

void FindTest::rowsShowWhatTheTablesHold()
{
    const std::unique_ptr<FindSearch> searchMade = newFindSearch(fx_->aliases);
    FindSearch &search = *searchMade;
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
    // chess.zip is not fresh, so its mark is 1; readme.txt below is new and has 0.
    QCOMPARE(row->seenInLastUpload, std::optional<int>(1));
    QVERIFY(row->inTables);
    QCOMPARE(search.internetAddress(cica), QStringLiteral("ftp.cica.indiana.edu"));

    QVERIFY(search.run("read", newest()));
    const auto blank = search.row(search.hits(0, 1)->front());
    // A blank date comes back as an empty text.
    QCOMPARE(blank->date, QString());
    QCOMPARE(blank->seenInLastUpload, std::optional<int>(0));
}

TARNWICK_TEST_ON_EACH_BACKEND(FindTest, QCoreApplication)
#include "tst_find.moc"
