// Find on a catalogue without files says so, and how to fill it; on one
// with files the search's own answer stands.
#include "tests/catalogue/FindFixture.h"

#include "browser/FindForm.h"
#include "runtime/testing/ScriptedRuntime.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace tarnwick;
using namespace findtest;

class FindEmptyTest : public QObject {
    Q_OBJECT

private slots:
    void emptyCatalogueIsSaid_data();
    void emptyCatalogueIsSaid();
};

void FindEmptyTest::emptyCatalogueIsSaid_data()
{
    QTest::addColumn<bool>("withFiles");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("said"); // "%empty%": the empty catalogue's answer
    QTest::newRow("empty, a word") << false << "screen" << "%empty%";
    // With nothing typed the empty catalogue's answer is still the one expected, not the one for a
    // missing word.
    QTest::newRow("empty, no word") << false << "" << "%empty%";
    // The word stands in neither file, so this checks that a filled catalogue gives the ordinary
    // answer.
    QTest::newRow("files, no match") << true << "nothinglikeit" << "No file found.";
    // Both descriptions begin with "Screen", hence two files.
    QTest::newRow("files, a match") << true << "screen" << "2 files found.";
}

void FindEmptyTest::emptyCatalogueIsSaid()
{
    QFETCH(bool, withFiles);
    QFETCH(QString, typed);
    QFETCH(QString, said);
    FindFixture fx;
    if (withFiles) {
        QVERIFY(fx.add({{cica, "/ftp/pub/win3/util", "1995-05-01", "screen.zip", "Screen saver", false},
                        {simtel, "/pub/win3/desktop", "1995-08-01", "ssaver22.zip", "Screen savers", true}}));
    }
    // Run without files too, so that both kinds of row search a catalogue that has caught up.
    QVERIFY(fx.catchUp());
    // The message names this run's own directory, which the data rows can't know, so they carry a
    // mark that is filled in here. A row without the mark keeps its text as it is.
    said.replace(QStringLiteral("%empty%"),
                 QStringLiteral("The catalogue is empty: there is nothing to find yet. To fill it, put a source's "
                                "index file in %1, choose the source on the menu and click Data Import.")
                     .arg(QDir::toNativeSeparators(fx.aliases.cica())));
    testing::ScriptedRuntime scripted;
    Runtime rt = scripted.runtime();
    Configuration config;
    config.aliases = fx.aliases;
    FindForm form(rt, config, nullptr);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *text = form.findChild<QLineEdit *>(QStringLiteral("findText"));
    QVERIFY(text);
    text->setFocus();
    QTest::keyClicks(text, typed);
    QTest::keyClick(text, Qt::Key_Return);
    // The answer comes some time after Enter, so the label is read again and again until it
    // matches or the wait runs out.
    QTRY_COMPARE(form.findChild<QLabel *>(QStringLiteral("findStatus"))->text(), said);
    // The answer belongs in the status line alone; a dialog would fail the test.
    QVERIFY(scripted.dialogs.shown().isEmpty());
}

QTEST_MAIN(FindEmptyTest)
#include "tst_findempty.moc"
