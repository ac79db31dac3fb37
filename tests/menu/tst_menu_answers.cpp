// What the menu's status line says after Clean, through the real window,
// with the counts the store gives on each backend.
#include "MenuFixture.h"

#include "catalogue/CatalogueWriter.h"
#include "menu/MenuForm.h"
#include "tests/support/backends/Backends.h"

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>

using namespace tarnwick;
using menutest::FakeForms;

// Each data row gets its own directory, catalogue and form, so the counts left by one Clean don't
// reach the next. The catalogue is filled and closed, the form cleans it, and then it is opened
// again to count the rows.
class MenuAnswersTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { TARNWICK_REQUIRE_BACKEND(); }
    void cleanSaysWhatWent_data();
    void cleanSaysWhatWent();
};

namespace {
// One source and the size of its share: {"CICA/Windows", 3, 400} stands for 3 categories and 1200
// files.
struct Rows {
    QString source;
    int categories;
    int filesEach;
};

// Categories of `filesEach` files for each source, written as an import writes.
bool fill(CatalogueStore &store, const QList<Rows> &rows)
{
    if (!store.open(Table::Category) || !store.open(Table::Files))
        return false;
    // The writer is asked for once both tables are open. Every early return below leaves before
    // commit() is reached.
    const std::unique_ptr<CatalogueWriter> writer = store.newWriter();
    if (!writer->begin())
        return false;
    for (const Rows &r : rows) {
        for (int c = 0; c < r.categories; ++c) {
            // The numbers start again for each source, and file names start again for each
            // category: f0.zip is in both /pub/c0 and /pub/c1, told apart by the path.
            const QString path = QStringLiteral("/pub/c%1").arg(c);
            if (!writer->putCategory({r.source, QStringLiteral("Category %1").arg(c), path, QString()}))
                return false;
            for (int f = 0; f < r.filesEach; ++f) {
                if (!testing::addFile(*writer, testing::fileRecord(r.source, path, QDate(1995, 3, 1),
                                                                   QStringLiteral("f%1.zip").arg(f))))
                    return false;
            }
        }
    }
    // The commit is tried only if the step ended well, and its result decides the answer.
    return writer->endStep() && writer->commit();
}
} // namespace

// All rows start from the same filling: 3 categories of 400 files for the first source and 1
// category of 1 file for the second. With Shift that makes 1200 + 1 = 1201 files and 3 + 1 = 4
// categories.
void MenuAnswersTest::cleanSaysWhatWent_data()
{
    QTest::addColumn<int>("button"); // the delivered source chosen
    QTest::addColumn<bool>("shift");
    QTest::addColumn<QString>("said");
    QTest::addColumn<QStringList>("left"); // "source|categories|files" after it
    QTest::newRow("one source's many rows") << 1 << false
        << "Clean removed 1,200 files and 3 categories of CICA Windows Internet Site."
        << QStringList({"SimTel/Win3|1|1"});
    // A count of one takes the singular, while the row below shows that zero takes the plural.
    QTest::newRow("one of each") << 2 << false
        << "Clean removed 1 file and 1 category of SimTel Windows Archive."
        << QStringList({"CICA/Windows|3|1200"});
    QTest::newRow("a source without rows") << 3 << false
        << "Clean removed 0 files and 0 categories of Garbo Windows Collection."
        << QStringList({"CICA/Windows|3|1200", "SimTel/Win3|1|1"});
    // The chosen source has no rows of its own, so the totals can only come from Shift overriding
    // the choice.
    QTest::newRow("every source, with Shift") << 3 << true
        << "Clean removed 1,201 files and 4 categories of every source." << QStringList();
}

void MenuAnswersTest::cleanSaysWhatWent()
{
    QFETCH(int, button);
    QFETCH(bool, shift);
    QFETCH(QString, said);
    QFETCH(QStringList, left);
    // Fixes the digit grouping, so that 1200 is expected as "1,200" whatever the machine's own
    // locale is.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QTemporaryDir dir;
    Configuration config;
    config.aliases = Aliases(dir.filePath(QStringLiteral("cica")), dir.filePath(QStringLiteral("priv")));
    QVERIFY(QDir().mkpath(config.aliases.priv()));
    auto [store, error] = testing::freshCatalogue(config.aliases, true);
    QVERIFY2(store, qPrintable(error));
    QVERIFY(fill(*store, {{"CICA/Windows", 3, 400}, {"SimTel/Win3", 1, 1}}));
    // The test lets go of its own store before the form works on the same catalogue, and opens a
    // new one afterwards to read the result.
    store.reset();

    testing::ScriptedRuntime scripted;
    Runtime rt = scripted.runtime();
    FakeForms forms;
    forms.settingsFile = config.aliases.settingsFile();
    MenuForm form(rt, config, forms);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.openMenu();
    scripted.dialogs.verifyDone();
    auto *source = form.findChild<QRadioButton *>(QStringLiteral("btn%1").arg(button));
    QTest::mouseClick(source, Qt::LeftButton);
    QVERIFY(source->isChecked());
    // Read from the button for the question's text. The answer's text in the data row is spelled
    // out, so it checks the same description independently.
    const QString description = source->text();
    // The boxes are scripted before the click, because the Clean asks its question while the click
    // is being handled. Only the Shift path ends with a reminder.
    if (shift) {
        scripted.dialogs.expectQuestion(QStringLiteral("Empty Source Database?"),
                                        QStringLiteral("This cleans out ALL source data.  Are you sure you want to do this?"),
                                        true);
        scripted.dialogs.expectInformation(
            QStringLiteral("Reminder!"),
            QStringLiteral("Remember that the database is empty.  You MUST use the import feature to reload data."));
    } else {
        scripted.dialogs.expectQuestion(QStringLiteral("Empty ") + description + QStringLiteral(" Data?"),
                                        QStringLiteral("This cleans out only ") + description
                                            + QStringLiteral(" source data.  Are you sure you want to do this?"),
                                        true);
    }
    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("Clean_Button")), Qt::LeftButton,
                      shift ? Qt::ShiftModifier : Qt::NoModifier);
    scripted.dialogs.verifyDone();
    // The specified steps first, then the answer, which stays.
    QCOMPARE(scripted.statusHistory, QStringList({"Working...Please wait...", "", said}));
    // The history shows that the answer was set, and this shows that it is still there once the
    // click has returned.
    QCOMPARE(rt.status.text(), said);

    store = openCatalogue(config.aliases);
    QVERIFY(store->open(Table::Category) && store->open(Table::Files));
    // The same query in two spellings, one with schema names before the tables and one without. It
    // starts from the categories, so a source with no category gives no row at all, which is why
    // the Shift case expects an empty list.
    const testing::SqlResult counted = testing::querySql(
        *store,
        "SELECT c.\"Source Name\", count(DISTINCT c.\"Category Name\"), "
        "(SELECT count(*) FROM files.FILES f WHERE f.\"Source Name\" = c.\"Source Name\") "
        "FROM ctgry.CTGRY c GROUP BY c.\"Source Name\" ORDER BY 1",
        "SELECT c.\"Source Name\", count(DISTINCT c.\"Category Name\"), "
        "(SELECT count(*) FROM \"FILES\" f WHERE f.\"Source Name\" = c.\"Source Name\") "
        "FROM \"CTGRY\" c GROUP BY c.\"Source Name\" ORDER BY 1");
    QVERIFY2(counted.rows, qPrintable(counted.error));
    QCOMPARE(*counted.rows, left);
}

TARNWICK_TEST_ON_EACH_BACKEND(MenuAnswersTest, QApplication)
#include "tst_menu_answers.moc"
