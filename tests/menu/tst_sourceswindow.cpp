// The Sources window on the real menu, on each backend: adding, changing and
// removing sources, the reasons shown at the fields, and the menu's source
// buttons following each change.
#include "SourcesWindowFixture.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

using namespace sourcestest;

namespace {
const QString hobbes = QStringLiteral("Hobbes/OS2|Hobbes OS/2 Archive|hobbes.nmsu.edu|hobbes/ls-lR|ls-lR|500|"
                                      "https://hobbes.nmsu.edu/pub/ls-lR.gz");
const QStringList deliveredLabels = {"CICA Windows Internet Site", "SimTel Windows Archive", "Garbo Windows Collection",
                                     "Taygeta Forth Archive",      "Aminet Amiga Archive",   "Interactive Fiction Archive"};

void typeHobbes(Window &w)
{
    const QStringList fields = hobbes.split(u'|');
    const char *names[] = {"Source_Name",      "Source_Description", "InterNet_Address", "Import_Name",
                           "Import_Routine",   "Import_Interleave",  "Listing_Address"};
    for (int i = 0; i < 7; ++i)
        w.type(names[i], fields[i]);
}
} // namespace

class SourcesWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { TARNWICK_REQUIRE_BACKEND(); }
    void reachedFromTheMenuWithEveryFieldLabelled();
    void addsASourceAfterTheMenuButtons();
    void changeShowsOnTheMenuButtonAndKeepsTheChoice();
    void refusedEntryShowsWhyAtTheField_data();
    void refusedEntryShowsWhyAtTheField();
    void renameTakesTheListingAddressAlong();
    void unstoredChangesAreAskedAbout_data();
    void unstoredChangesAreAskedAbout();
    void removeAsksThenCleansTheSourceOut_data();
    void removeAsksThenCleansTheSourceOut();
};

void SourcesWindowTest::reachedFromTheMenuWithEveryFieldLabelled()
{
    Window w;
    QVERIFY2(w.start(), qPrintable(w.error));
    auto *catalogue = w.menu->findChild<QToolButton *>(QStringLiteral("catalogueButton"));
    QVERIFY(catalogue && catalogue->isVisible());
    QAction *entry = catalogue->menu()->findChild<QAction *>(QStringLiteral("sourcesAction"));
    QCOMPARE(entry->text(), QStringLiteral("Sources..."));
    QCOMPARE(entry->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+S")));
    entry->trigger();
    QVERIFY(w.menu->sourcesWindow() && w.menu->sourcesWindow()->isVisible());
    QCOMPARE(w.listed(), deliveredLabels);

    for (SourceField f : {SourceField::Name, SourceField::Description, SourceField::InternetAddress,
                          SourceField::ImportName, SourceField::Routine, SourceField::Interleave,
                          SourceField::ListingAddress}) {
        QWidget *field = w.sources()->field(f);
        QCOMPARE(field->accessibleName(), sourceFieldCaption(f));
        bool labelled = false;
        for (QLabel *label : w.sources()->findChildren<QLabel *>())
            labelled = labelled || (label->buddy() == field && label->text() == sourceFieldCaption(f) + u':');
        QVERIFY2(labelled, qPrintable(sourceFieldCaption(f)));
    }
    // The first source is shown as it is stored.
    QCOMPARE(w.find<QLineEdit>("Source_Name")->text(), QStringLiteral("CICA/Windows"));
    QCOMPARE(w.find<QComboBox>("Import_Routine")->currentText(), QStringLiteral("1"));
}

void SourcesWindowTest::addsASourceAfterTheMenuButtons()
{
    Window w;
    QVERIFY2(w.start(), qPrintable(w.error));
    const QStringList before = w.stored();
    w.click("New_Source_Button");
    QCOMPARE(w.find<QLineEdit>("Source_Name")->text(), QString());
    typeHobbes(w);
    w.click("Save_Source_Button");
    QCOMPARE(w.stored(), before + QStringList{hobbes});
    QCOMPARE(w.listed(), deliveredLabels + QStringList{"Hobbes OS/2 Archive"});
    QCOMPARE(w.find<QListWidget>("Source_List")->currentRow(), 6);
    QCOMPARE(w.scripted.status.text(), QStringLiteral("The source Hobbes/OS2 is stored."));
    // The menu keeps to the first six; the seventh is the browser's and Find's.
    QCOMPARE(w.menuLabels(), deliveredLabels);
}

void SourcesWindowTest::changeShowsOnTheMenuButtonAndKeepsTheChoice()
{
    Window w;
    QVERIFY2(w.start(), qPrintable(w.error));
    QTest::mouseClick(w.menu->findChild<QRadioButton *>(QStringLiteral("btn3")), Qt::LeftButton);
    QStringList expected = w.stored();
    w.choose(1);
    QCOMPARE(w.find<QLineEdit>("Source_Name")->text(), QStringLiteral("SimTel/Win3"));
    w.type("Source_Description", "SimTel Mirror");
    w.type("Import_Interleave", "  750 ");
    w.type("Listing_Address", "ftp://ftp.simtel.example/pub/INDEX");
    w.click("Save_Source_Button");
    expected[1] = "SimTel/Win3|SimTel Mirror|oak.oakland.edu|simtelix.txt|2|750|ftp://ftp.simtel.example/pub/INDEX";
    QCOMPARE(w.stored(), expected);
    QStringList labels = deliveredLabels;
    labels[1] = "SimTel Mirror";
    QCOMPARE(w.menuLabels(), labels);
    QCOMPARE(w.menu->commands().choice().chosenName(), QStringLiteral("Garbo/Windows"));
    QVERIFY(w.menu->findChild<QRadioButton *>(QStringLiteral("btn3"))->isChecked());

    // An address taken out again leaves none.
    w.type("Listing_Address", "");
    w.click("Save_Source_Button");
    expected[1].chop(QStringLiteral("ftp://ftp.simtel.example/pub/INDEX").size());
    QCOMPARE(w.stored(), expected);
}

void SourcesWindowTest::refusedEntryShowsWhyAtTheField_data()
{
    QTest::addColumn<int>("row"); // -1: a new source
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("fixed"); // a value that is stored
    QTest::newRow("new source under a name in use")
        << -1 << "Source_Name" << "Aminet" << "Another source is named \"Aminet\"." << "Hobbes/OS2";
    QTest::newRow("description of another source")
        << 0 << "Source_Description" << "Aminet Amiga Archive"
        << "Another source has this description; the menu tells sources apart by it." << "Something Else";
    QTest::newRow("unknown routine")
        << 2 << "Import_Routine" << "9"
        << "The import routine is 1 to 6, or one of ls-lR, aminet, master-index, cpan and files.bbs." << "cpan";
    QTest::newRow("no lines per step") << 2 << "Import_Interleave" << "0"
                                       << "Lines per step is a whole number from 1 to 32767." << "9";
    QTest::newRow("password in the listing's address")
        << 4 << "Listing_Address" << "ftp://me:secret@aminet.net/INDEX"
        << "The address holds a password: Tarnwick reads an FTP password from ~/.netrc only."
        << "ftp://me@aminet.net/INDEX";
}

void SourcesWindowTest::refusedEntryShowsWhyAtTheField()
{
    QFETCH(int, row);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, message);
    QFETCH(QString, fixed);
    Window w;
    QVERIFY2(w.start(), qPrintable(w.error));
    const QStringList before = w.stored();
    if (row < 0) {
        w.click("New_Source_Button");
        typeHobbes(w);
    } else {
        w.choose(row);
    }
    w.type(field.toLatin1().constData(), value);
    w.click("Save_Source_Button");
    auto *shown = w.find<QLabel>((field + "_Message").toLatin1().constData());
    QVERIFY(shown->isVisible());
    QCOMPARE(shown->text(), message);
    QCOMPARE(w.sources()->focusWidget(), w.find(field.toLatin1().constData()));
    QCOMPARE(w.stored(), before);
    // Put right, it is stored and the reason goes.
    w.type(field.toLatin1().constData(), fixed);
    w.click("Save_Source_Button");
    QVERIFY(!shown->isVisible());
    QVERIFY(w.stored() != before);
}

void SourcesWindowTest::renameTakesTheListingAddressAlong()
{
    Window w;
    QVERIFY2(w.start(), qPrintable(w.error));
    QVERIFY(w.store->open(Table::Source));
    QVERIFY2(w.store->setListingAddress("Aminet", "https://aminet.net/INDEX"), qPrintable(w.store->lastError()));
    FetchValidators told{"\"abc\"", "Tue, 29 Dec 2026 04:00:00 GMT", "", -1};
    QVERIFY(w.store->setFetchValidators("Aminet", told));
    w.choose(4);
    QCOMPARE(w.find<QLineEdit>("Listing_Address")->text(), QStringLiteral("https://aminet.net/INDEX"));
    w.type("Source_Name", "Aminet.net");
    w.click("Save_Source_Button");
    QVERIFY(w.store->open(Table::Source));
    const Lookup<SourceExtras> moved = w.store->sourceExtras("Aminet.net");
    QVERIFY2(moved, qPrintable(w.store->lastError()));
    QCOMPARE(moved->listingAddress, QStringLiteral("https://aminet.net/INDEX"));
    QCOMPARE(moved->validators, told);
    QCOMPARE(w.store->sourceExtras("Aminet").status(), Lookup<SourceExtras>::Status::NotFound);

    // A source with rows keeps its name: they would be left under the old one.
    QVERIFY(w.fillRows("Aminet.net"));
    w.type("Source_Name", "Amiga");
    w.click("Save_Source_Button");
    QCOMPARE(w.find<QLabel>("Source_Name_Message")->text(),
             QStringLiteral("The source has categories and files under its old name: Clean it before renaming it."));
    QVERIFY(w.store->sourceByName("Aminet.net"));
    // Closed with the refused name still typed: asked, and let go.
    w.scripted.dialogs.expectQuestion("Save Changes?", "The changes to Aminet.net are not stored yet.  Store them?",
                                      false);
}

void SourcesWindowTest::unstoredChangesAreAskedAbout_data()
{
    QTest::addColumn<QString>("leave");    // "row": another source chosen, "new", "close"
    QTest::addColumn<QString>("interleave"); // typed into SimTel's record
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("left");
    QTest::newRow("another source, Yes") << "row" << "700" << true << true << true;
    QTest::newRow("another source, No") << "row" << "700" << false << false << true;
    QTest::newRow("another source, Yes, refused") << "row" << "0" << true << false << false;
    QTest::newRow("New, Yes") << "new" << "700" << true << true << true;
    QTest::newRow("Close, No") << "close" << "700" << false << false << true;
    QTest::newRow("Close, Yes, refused") << "close" << "0" << true << false << false;
}

void SourcesWindowTest::unstoredChangesAreAskedAbout()
{
    QFETCH(QString, leave);
    QFETCH(QString, interleave);
    QFETCH(bool, yes);
    QFETCH(bool, stored);
    QFETCH(bool, left);
    Window w;
    QVERIFY2(w.start(), qPrintable(w.error));
    QStringList expected = w.stored();
    w.choose(1);
    w.type("Import_Interleave", interleave);
    w.scripted.dialogs.expectQuestion("Save Changes?", "The changes to SimTel/Win3 are not stored yet.  Store them?",
                                      yes);
    if (leave == "row")
        w.choose(3);
    else if (leave == "new")
        w.click("New_Source_Button");
    else
        w.click("Close_Sources_Button");
    QCOMPARE(w.scripted.dialogs.unmet(), QStringList());
    if (stored)
        expected[1].replace("|2|100|", "|2|" + interleave + "|");
    QCOMPARE(w.stored(), expected);
    if (leave == "close") {
        QTRY_COMPARE(w.menu->sourcesWindow() == nullptr, left);
    } else {
        const int row = w.find<QListWidget>("Source_List")->currentRow();
        QCOMPARE(row, !left ? 1 : leave == "row" ? 3 : -1);
        QCOMPARE(w.find<QLineEdit>("Source_Name")->text(),
                 !left ? QStringLiteral("SimTel/Win3") : leave == "row" ? QStringLiteral("Taygeta/Forth") : QString());
    }
    if (!left) {
        // Still there to be put right: the reason is shown under the field.
        QVERIFY(w.find<QLabel>("Import_Interleave_Message")->isVisible());
        w.type("Import_Interleave", "100");
    }
}

void SourcesWindowTest::removeAsksThenCleansTheSourceOut_data()
{
    QTest::addColumn<bool>("withRows");
    QTest::addColumn<bool>("yes");
    QTest::newRow("rows, Yes") << true << true;
    QTest::newRow("rows, No") << true << false;
    QTest::newRow("no rows, Yes") << false << true;
}

void SourcesWindowTest::removeAsksThenCleansTheSourceOut()
{
    QFETCH(bool, withRows);
    QFETCH(bool, yes);
    Window w;
    QVERIFY2(w.start(), qPrintable(w.error));
    QVERIFY(w.fillRows("CICA/Windows"));
    if (withRows)
        QVERIFY(w.fillRows("Garbo/Windows"));
    QVERIFY(w.store->open(Table::Source));
    QVERIFY(w.store->setListingAddress("Garbo/Windows", "ftp://garbo.uwasa.fi/pub/ls-lR"));
    const QStringList before = w.stored();

    w.choose(2);
    w.scripted.dialogs.expectQuestion(
        "Remove Source?",
        QStringLiteral("This removes the source Garbo Windows Collection (Garbo/Windows)%1  Are you sure you want to "
                       "do this?")
            .arg(withRows ? " and cleans out its categories and files." : "."),
        yes);
    w.click("Remove_Source_Button");
    QCOMPARE(w.scripted.dialogs.unmet(), QStringList());
    QCOMPARE(w.rowsOf("CICA/Windows"), QStringLiteral("2/4"));
    if (!yes) {
        QCOMPARE(w.stored(), before);
        QCOMPARE(w.rowsOf("Garbo/Windows"), QStringLiteral("2/4"));
        return;
    }
    QStringList expected = before;
    expected.removeAt(2);
    QCOMPARE(w.stored(), expected);
    QCOMPARE(w.rowsOf("Garbo/Windows"), QStringLiteral("0/0"));
    QCOMPARE(w.store->sourceExtras("Garbo/Windows").status(), Lookup<SourceExtras>::Status::NotFound);
    QStringList labels = deliveredLabels;
    labels.removeAt(2);
    QCOMPARE(w.menuLabels(), labels);
    QCOMPARE(w.listed(), labels);
    // Added again under its name, it starts with no address and no rows.
    w.click("New_Source_Button");
    w.type("Source_Name", "Garbo/Windows");
    w.type("Source_Description", "Garbo Windows Collection");
    w.type("Import_Name", "garboidx.txt");
    w.click("Save_Source_Button");
    QCOMPARE(w.stored().last(), QStringLiteral("Garbo/Windows|Garbo Windows Collection||garboidx.txt|1|250|"));
}

TARNWICK_TEST_ON_EACH_BACKEND(SourcesWindowTest, QApplication)
#include "tst_sourceswindow.moc"
