// Import from File and a listing dropped on a source button: the file goes
// into :cica: under the source's Import Name, whole, after a question when
// it replaces one, and Data Import then runs on it.
#include "MenuCommandsFixture.h"
#include "MenuScreen.h"

#include "catalogue/CatalogueStore.h"

#include <QDirIterator>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QTimeZone>

using namespace menutest;

namespace {

// Spells the question out in full, so a change of its wording shows up here. It names the index
// inside :cica:, not the file the user picked.
QString importQuestionFor(const QString &indexFile)
{
    return QStringLiteral("Uploading can take a while.  Are you sure you want to do this?\n\nThe index file: ")
        + indexFile;
}

// A listing in the user's Downloads folder, last changed long ago.
QString downloaded(const Fixture &f, const QString &name, const QByteArray &content)
{
    // The folder lies outside :cica:, so the original never turns up in the list that otherFiles
    // returns.
    const QString folder = f.dir.filePath(QStringLiteral("Downloads"));
    QDir().mkpath(folder);
    const QString path = folder + u'/' + name;
    writeFile(path, content);
    QFile file(path);
    // The time is set after the content is written, since writing would move it on. Noon UTC on 15
    // January 1996 cannot be mistaken for the time of a fresh copy. setFileTime needs an open
    // file.
    if (file.open(QIODevice::ReadWrite))
        file.setFileTime(QDateTime(QDate(1996, 1, 15), QTime(12, 0), QTimeZone::utc()), QFileDevice::FileModificationTime);
    return path;
}

// Every file in :cica: but the tables and their side files.
QStringList otherFiles(const Fixture &f)
{
    // Hidden files and subfolders are searched as well, so a temporary copy left behind would be
    // noticed. Paths are relative to :cica:, such as "simtel/INDEX".
    QStringList out;
    QDirIterator it(f.aliases().cica(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!QFileInfo(path).fileName().contains(QLatin1String(".DB")))
            out << QDir(f.aliases().cica()).relativeFilePath(path);
    }
    // QDirIterator promises no order, so the list is sorted to make it comparable.
    out.sort();
    return out;
}

} // namespace

// The import tests call the menu commands directly on a Menu, without a window. The two drop tests
// need real buttons to receive events and therefore use a Screen.
class MenuFromFileTest : public QObject {
    Q_OBJECT

private slots:
    void importFromFile_data();
    void importFromFile();
    void chooserCancelledOrNothingToRead_data();
    void chooserCancelledOrNothingToRead();
    void fetchedValidatorsForgotten_data();
    void fetchedValidatorsForgotten();
    void dropOnASourceButton();
    void dropOfWhatIsNoFileIsRefused();
};

// An answer counts only where its question comes up: replace has no effect without an index in
// place, and importYes none once the replacement is declined.
void MenuFromFileTest::importFromFile_data()
{
    QTest::addColumn<QString>("importName");
    QTest::addColumn<bool>("indexThere");
    QTest::addColumn<bool>("replace");   // the answer to the question before a replace
    QTest::addColumn<bool>("importYes"); // the answer to Data Import's question
    QTest::addColumn<QByteArray>("indexAfter");
    QTest::addColumn<bool>("imported");
    const QByteArray chosen = "** new listing\n";
    const QByteArray old = "** old listing\n";
    QTest::newRow("no index yet") << "simtelix.txt" << false << false << true << chosen << true;
    QTest::newRow("index replaced") << "simtelix.txt" << true << true << true << chosen << true;
    QTest::newRow("index kept") << "simtelix.txt" << true << false << true << old << false;
    // Declining the import does not undo the copy: the new index stays in :cica: and just the
    // import form is not opened.
    QTest::newRow("copied, import answered No") << "simtelix.txt" << false << false << false << chosen << false;
    // The test creates no simtel folder itself, so the command has to make it before copying.
    QTest::newRow("into a folder of :cica:") << "simtel/INDEX" << false << false << true << chosen << true;
}

void MenuFromFileTest::importFromFile()
{
    QFETCH(QString, importName);
    QFETCH(bool, indexThere);
    QFETCH(bool, replace);
    QFETCH(bool, importYes);
    QFETCH(QByteArray, indexAfter);
    QFETCH(bool, imported);
    Menu m;
    QVERIFY(m.open({{"CICA/Windows", "CICA Windows Internet Site", "No", "cicaindx.txt"},
                    {"SimTel/Win3", "SimTel Windows Archive", "Yes", importName}}));
    const QString file = downloaded(m, QStringLiteral("simtel-index.txt"), "** new listing\n");
    const QString index = m.aliases().cica() + u'/' + importName;
    if (indexThere)
        writeFile(index, "** old listing\n");
    // The chooser is expected to open in the Downloads folder; openFolders records where it did
    // and is compared below.
    m.scripted.dialogs.downloads = QFileInfo(file).absolutePath();
    m.scripted.dialogs.openAnswers = {file};
    // The replace question comes before the copy and the import question after it, so they are
    // queued in that order.
    if (indexThere)
        m.scripted.dialogs.expectQuestion(
            "Replace Index File?",
            index + " holds the index of SimTel Windows Archive already.  Replace it with " + file + "?", replace);
    // Keeping the old index ends the command there, with no import question to answer.
    if (!indexThere || replace)
        m.scripted.dialogs.expectQuestion("Are you sure?", importQuestionFor(index), importYes);

    m.commands.importFromFile();
    m.scripted.dialogs.verifyDone();
    QCOMPARE(m.scripted.dialogs.openFolders, QStringList{m.scripted.dialogs.downloads});
    QCOMPARE(readAll(index), indexAfter);
    QCOMPARE(m.forms.calls, imported ? QStringList{"import"} : QStringList());
    if (imported)
        QCOMPARE(readIniKey(m.settingsFile(), "Import", "sourceName"), QString("SimTel/Win3"));
    // The chosen file's time goes along (the ls-lR year rule reads it), and no half copy is left.
    if (indexAfter == "** new listing\n")
        QCOMPARE(QFileInfo(index).lastModified(), QFileInfo(file).lastModified());
    // The index must be the one file present besides the tables, which rules out a leftover under
    // another name.
    QCOMPARE(otherFiles(m), QStringList{importName});
}

void MenuFromFileTest::fetchedValidatorsForgotten_data()
{
    QTest::addColumn<bool>("replace");
    QTest::addColumn<bool>("forgotten");
    // Once the index is replaced, the stored validators would let a server answer "not changed"
    // for content that is no longer there. Forgetting them makes the next fetch a whole one.
    QTest::newRow("index replaced: the next fetch is whole") << true << true;
    QTest::newRow("index kept: so is what the server said") << false << false;
}

// A file put in place of a fetched listing is not what the server's ETag describes.
void MenuFromFileTest::fetchedValidatorsForgotten()
{
    QFETCH(bool, replace);
    QFETCH(bool, forgotten);
    Menu m;
    QVERIFY(m.open(Fixture::three()));
    const QString index = m.aliases().cica() + QStringLiteral("/simtelix.txt");
    writeFile(index, "** fetched listing\n");
    // An ETag and a date as a server sends them, with the remaining fields left empty and at -1.
    const FetchValidators fetched{QStringLiteral("\"65e6ed20-12\""), QStringLiteral("Tue, 05 Mar 2024 10:00:00 GMT"), {}, -1};
    {
        // The block ends the life of this store before the command runs, so the test holds no
        // catalogue open at that point.
        const std::unique_ptr<CatalogueStore> store = openCatalogue(m.aliases());
        QVERIFY(store->setListingAddress(QStringLiteral("SimTel/Win3"), QStringLiteral("http://archive.example/ls-lR")));
        QVERIFY(store->setFetchValidators(QStringLiteral("SimTel/Win3"), fetched));
    }
    const QString file = downloaded(m, QStringLiteral("simtel-index.txt"), "** new listing\n");
    m.scripted.dialogs.expectQuestion(
        "Replace Index File?",
        index + " holds the index of SimTel Windows Archive already.  Replace it with " + file + "?", replace);
    if (replace)
        m.scripted.dialogs.expectQuestion("Are you sure?", importQuestionFor(index), true);
    // importFile takes the path directly, so no chooser is involved.
    m.commands.importFile(file);
    m.scripted.dialogs.verifyDone();
    // The catalogue is opened afresh to read what was really stored. The lookup is verified before
    // it is dereferenced.
    const std::unique_ptr<CatalogueStore> store = openCatalogue(m.aliases());
    const Lookup<SourceExtras> extras = store->sourceExtras(QStringLiteral("SimTel/Win3"));
    QVERIFY(extras);
    QCOMPARE(extras->validators, forgotten ? FetchValidators{} : fetched);
    // The address belongs to the source and not to one fetched file, so it survives in both rows.
    QCOMPARE(extras->listingAddress, QStringLiteral("http://archive.example/ls-lR"));
}

void MenuFromFileTest::chooserCancelledOrNothingToRead_data()
{
    QTest::addColumn<QString>("answer"); // the chooser's answer; "missing": a file that is gone
    QTest::addColumn<bool>("chosen");    // a source is chosen in the menu
    QTest::addColumn<QString>("stop");   // the stop box's text, "" for none
    QTest::newRow("cancelled") << "" << true << "";
    // The missing choice is found before the chooser opens, so openFolders stays empty in this row
    // and has one entry in the others.
    QTest::newRow("no source chosen") << "" << false << "You must select an information source to import to.";
    // "%1" is replaced by the path when the expected text is built.
    QTest::newRow("file gone") << "missing" << true << "%1: there is no such file.";
    QTest::newRow("a folder") << "folder" << true << "%1 is a folder, not a regular file.";
}

void MenuFromFileTest::chooserCancelledOrNothingToRead()
{
    QFETCH(QString, answer);
    QFETCH(bool, chosen);
    QFETCH(QString, stop);
    Menu m;
    QVERIFY(m.open({{"SimTel/Win3", "SimTel Windows Archive", chosen ? "Yes" : "No", "simtelix.txt"}}));
    QString path;
    if (answer == "missing")
        path = m.dir.filePath("Downloads/gone.txt");
    else if (answer == "folder")
        path = m.dir.filePath("priv");
    // For the cancelled row no answer is queued, which stands for a chooser closed without a file.
    if (!path.isEmpty())
        m.scripted.dialogs.openAnswers = {path};
    if (!stop.isEmpty())
        m.scripted.dialogs.expectStop(chosen ? "Import from File" : "No Source Selected", stop.arg(path));
    m.commands.importFromFile();
    m.scripted.dialogs.verifyDone();
    QCOMPARE(m.scripted.dialogs.openFolders.size(), chosen ? 1 : 0);
    QVERIFY(m.forms.calls.isEmpty());
    // Whatever the reason for stopping, nothing may have been copied into :cica: by then.
    QCOMPARE(otherFiles(m), QStringList());
}

// Drops a listing on the third button while the second source is chosen. The drop must choose the
// source it lands on, or the file would be imported under the wrong one.
void MenuFromFileTest::dropOnASourceButton()
{
    Screen s;
    QVERIFY(s.show(Fixture::three()));
    const QString file = downloaded(s, QStringLiteral("garbo.txt"), "** Garbo\n");
    const QString index = s.aliases().cica() + QStringLiteral("/garboidx.txt");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file)});
    QRadioButton *garbo = s.source(3);
    const QPoint centre = garbo->rect().center();
    // Qt delivers a drop only to a widget that accepted the drag on entering, so both events are
    // sent and both checked.
    QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(garbo, &enter);
    QVERIFY(enter.isAccepted());
    // No replace question is queued, as garboidx.txt does not exist yet.
    s.scripted.dialogs.expectQuestion("Are you sure?", importQuestionFor(index), true);
    QDropEvent drop(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(garbo, &drop);
    QVERIFY(drop.isAccepted());
    QVERIFY(garbo->isChecked());
    // The check is retried while events are processed, so it holds even if the import starts after
    // the drop handler has returned.
    QTRY_COMPARE(s.forms.calls, QStringList{"import"});
    s.scripted.dialogs.verifyDone();
    QCOMPARE(readAll(index), QByteArray("** Garbo\n"));
    QCOMPARE(readIniKey(s.settingsFile(), "Import", "sourceName"), QString("Garbo/Windows"));
}

// Three kinds of data are turned away as they enter: plain words, a web address, and two files at
// once, since one source takes one index.
void MenuFromFileTest::dropOfWhatIsNoFileIsRefused()
{
    Screen s;
    QVERIFY(s.show(Fixture::three()));
    const QString one = downloaded(s, QStringLiteral("one.txt"), "1");
    const QString two = downloaded(s, QStringLiteral("two.txt"), "2");
    QMimeData text;
    text.setText(QStringLiteral("just words"));
    QMimeData web;
    web.setUrls({QUrl(QStringLiteral("https://example.org/ls-lR"))});
    QMimeData both;
    both.setUrls({QUrl::fromLocalFile(one), QUrl::fromLocalFile(two)});
    for (QMimeData *data : {&text, &web, &both}) {
        QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(s.source(1), &enter);
        QVERIFY(!enter.isAccepted());
    }
    // A refused drag must leave the choice alone and start no import.
    QVERIFY(!s.source(1)->isChecked());
    QVERIFY(s.forms.calls.isEmpty());
}

// Source buttons are widgets, so the tests need the application object that QTEST_MAIN creates.
QTEST_MAIN(MenuFromFileTest)
#include "tst_menu_fromfile.moc"
