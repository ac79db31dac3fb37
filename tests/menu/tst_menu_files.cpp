// The menu's own files: the transfer log it shows or deletes, and the
// settings file it writes for the forms.
#include "MenuCommandsFixture.h"
#include "tests/catalogue/OddFiles.h"

#include "shared/Configuration.h"

using namespace menutest;

// The tests share nothing: each builds its own Menu, with its own folders, scripted dialogs and
// launcher, so the order in which they run does not matter.
class MenuFilesTest : public QObject {
    Q_OBJECT
private slots:
    void oddTransferLogIsNamed_data();
    void oddTransferLogIsNamed();
    void shiftTransferLogDeletesSilently();
    void transferLogStartsTheViewer_data();
    void transferLogStartsTheViewer();
    void transferLogViewerThatFailsIsNamed_data();
    void transferLogViewerThatFailsIsNamed();
    void lineBreakInTheSourceIsNamed_data();
    void lineBreakInTheSourceIsNamed();
    void oddSettingsFileIsNamed_data();
    void oddSettingsFileIsNamed();
    void settingsFileThatIsNoIniFileOfTheFolderIsNamed_data();
    void settingsFileThatIsNoIniFileOfTheFolderIsNamed();
    void configurationThatTakesNoDefaultsIsNamedAtTheStart();
};

namespace {
const QByteArray passwdLike = "root:x:0:0:root:/root:/bin/bash\nanna:x:1000:1000:Anna,,,:/home/anna:/bin/bash\n";
}

void MenuFilesTest::oddTransferLogIsNamed_data()
{
    // The rows come from the shared helper, one for each kind of thing that can stand where a
    // regular file is expected.
    oddfiles::addRows();
}

void MenuFilesTest::oddTransferLogIsNamed()
{
    QFETCH(oddfiles::Kind, kind);
    Menu m;
    const QString log = m.aliases().priv() + "/get_cica.txt";
    // The odd file takes the log's own path, so both showing and deleting have to run into it.
    QVERIFY(oddfiles::make(kind, log));
    const QString what = oddfiles::notRegular(kind, log);
    m.scripted.dialogs.expectStop("Error", "Unable to show the transfer log.\n" + what);
    m.commands.viewTransferLog();
    // The release with Shift is told first, and the view that follows goes by it: it deletes the
    // log instead of showing it.
    m.commands.transferLogReleased(true);
    m.scripted.dialogs.expectStop("Error", "Unable to delete the transfer log.\n" + what);
    m.commands.viewTransferLog();
    m.scripted.dialogs.verifyDone();
    // The refusal has to come before any program is started, so neither a viewer nor the desktop
    // may have been given the path.
    QVERIFY(m.scripted.launcher.launches().isEmpty());
    QVERIFY(m.scripted.launcher.opened().isEmpty());
    QVERIFY(oddfiles::unchanged(kind, log));
}

void MenuFilesTest::shiftTransferLogDeletesSilently()
{
    Menu m;
    const QString log = m.aliases().priv() + "/get_cica.txt";
    QVERIFY(writeFile(log, "/pub/a/one.zip  A tool\r\n"));
    // The sources recorded for the log's lines are kept in a file beside it. Deleting the log has
    // to take both, or the records would stay behind for lines that are gone.
    QVERIFY(writeFile(log + ".sources", "{\"line\":\"/pub/a/one.zip  A tool\",\"source\":\"S\"}\n"));
    m.commands.transferLogReleased(true);
    m.commands.viewTransferLog();
    QVERIFY(!QFile::exists(log));
    QVERIFY(!QFile::exists(log + ".sources"));
    m.commands.viewTransferLog(); // no log any more: still nothing to see
    QVERIFY(m.scripted.dialogs.shown().isEmpty());
    QVERIFY(m.scripted.launcher.launches().isEmpty());
    QVERIFY(m.scripted.launcher.opened().isEmpty());
    // Silently also means without a sound, not just without a box.
    QVERIFY(m.scripted.sound.events().isEmpty());
}

void MenuFilesTest::transferLogStartsTheViewer_data()
{
    QTest::addColumn<QString>("viewer");
    QTest::newRow("configured viewer") << "mousepad";
    QTest::newRow("desktop default") << "";
}

void MenuFilesTest::transferLogStartsTheViewer()
{
    QFETCH(QString, viewer);
    Menu m;
    // A private folder whose path a shell would split or expand.
    m.config.aliases = Aliases(m.aliases().cica(), m.dir.filePath("my priv; $HOME 'x'"));
    m.config.textViewer = viewer;
    QVERIFY(QDir().mkpath(m.aliases().priv()));
    // Built after the folder and the viewer were changed, so that these commands work with the new
    // values. The Menu's own commands were made before that.
    MenuCommands commands(m.rt, m.config, m.forms, m.window);
    const QString log = m.aliases().priv() + "/get_cica.txt";
    QVERIFY(writeFile(log, "/pub/a/one.zip  A tool\r\n"));
    commands.viewTransferLog();
    // With no viewer configured the file goes to the desktop's opener; otherwise the named program
    // is started. The two are recorded apart, so the test can tell which way was taken.
    if (viewer.isEmpty()) {
        QVERIFY(m.scripted.launcher.launches().isEmpty());
        QCOMPARE(m.scripted.launcher.opened(), QStringList({log}));
    } else {
        QCOMPARE(m.scripted.launcher.launches().size(), 1);
        QCOMPARE(m.scripted.launcher.launches().first().program, viewer);
        // The path must arrive whole as one argument. If a shell had read it, the spaces, the
        // semicolon and $HOME in the folder's name would have split or changed it.
        QCOMPARE(m.scripted.launcher.launches().first().arguments, QStringList({log}));
    }
    QVERIFY(QFile::exists(log));
    QVERIFY(m.scripted.dialogs.shown().isEmpty());
    QVERIFY(m.window.events.isEmpty());
}

void MenuFilesTest::transferLogViewerThatFailsIsNamed_data()
{
    QTest::addColumn<QString>("viewer");
    QTest::addColumn<QString>("why");
    // The %1 in these texts stands for the place of the setting, "[Programs] viewer in" and the
    // configuration file.
    QTest::newRow("configured viewer")
        << "no-such-viewer" << "the viewer \"no-such-viewer\" could not be started.\n\nCheck %1.";
    QTest::newRow("no desktop launcher")
        << "" << "the desktop has no program for text files.\n\nName a plain-text viewer as %1, "
                 "for example viewer=mousepad.";
}

void MenuFilesTest::transferLogViewerThatFailsIsNamed()
{
    QFETCH(QString, viewer);
    QFETCH(QString, why);
    Menu m;
    m.config.textViewer = viewer;
    MenuCommands commands(m.rt, m.config, m.forms, m.window);
    // From here on the launcher reports failure, for a named program as well as for the desktop's
    // opener.
    m.scripted.launcher.setResult(false);
    const QString log = m.aliases().transferLogFile();
    // The two halves are filled separately, as each has a %1 of its own. No log has been written
    // at this point: the viewer is tried all the same, and its failure is what gets reported.
    m.scripted.dialogs.expectStop(
        "Viewer Failed",
        QStringLiteral("Unable to show the transfer log %1: ").arg(log)
            + why.arg(QStringLiteral("[Programs] viewer in ") + m.config.configFile));
    commands.viewTransferLog();
    m.scripted.dialogs.verifyDone();
    QVERIFY(!QFile::exists(log)); // nothing is made
    QVERIFY(m.window.events.isEmpty());
}

void MenuFilesTest::lineBreakInTheSourceIsNamed_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::newRow("LF in the description") << "CICA" << "Two\nlines";
    // A lone CR has to be refused as well as an LF, and the name is checked as well as the
    // description.
    QTest::newRow("CR in the name") << "CI\rCA" << "One line";
}

void MenuFilesTest::lineBreakInTheSourceIsNamed()
{
    QFETCH(QString, name);
    QFETCH(QString, description);
    Menu m;
    QVERIFY(m.open({{name, description, "Yes"}}));
    const QString text = writeError
        + "\n\nThe source's name or description holds a line break, which the settings file cannot hold.";
    // Both runs have to meet the same stop, and the empty list of form calls afterwards shows that
    // neither went on to open a form.
    runMeetingStop(m, true, "Write Error", text);
    runMeetingStop(m, false, "Write Error", text);
    QVERIFY(m.forms.calls.isEmpty());
}

void MenuFilesTest::oddSettingsFileIsNamed_data()
{
    oddfiles::addRows();
}

void MenuFilesTest::oddSettingsFileIsNamed()
{
    QFETCH(oddfiles::Kind, kind);
    Menu m;
    QVERIFY(m.open(Fixture::three()));
    // Put there after the catalogue is open, so that it is met when the settings are written for a
    // form.
    QVERIFY(oddfiles::make(kind, m.settingsFile()));
    const QString text = writeError + "\n\n" + oddfiles::notRegular(kind, m.settingsFile());
    runMeetingStop(m, true, "Write Error", text);
    runMeetingStop(m, false, "Write Error", text);
    QVERIFY(m.forms.calls.isEmpty());
    // Closing leaves what is not our settings file alone.
    m.commands.close();
    // Covers the two refused runs and the close together: none of them may have changed or removed
    // the odd file.
    QVERIFY(oddfiles::unchanged(kind, m.settingsFile()));
}

void MenuFilesTest::settingsFileThatIsNoIniFileOfTheFolderIsNamed_data()
{
    QTest::addColumn<bool>("link"); // to a file outside :priv:, or the file itself
    QTest::newRow("link out of :priv: to a copy of passwd") << true;
    QTest::newRow("a copy of passwd itself") << false;
}

void MenuFilesTest::settingsFileThatIsNoIniFileOfTheFolderIsNamed()
{
    QFETCH(bool, link);
    Menu m;
    QVERIFY(m.open(Fixture::three()));
    const QString settings = m.settingsFile();
    // In the link row this is the file the link leads to, in the other row the settings file
    // itself. Either way, reading it back shows whether something was written.
    const QString passwd = link ? m.dir.filePath("etc/passwd") : settings;
    QVERIFY(writeFile(passwd, passwdLike));
    if (link)
        QVERIFY(QFile::link(passwd, settings));
    // Both rows hold the same text, which is no INI file, yet the link row is refused for where
    // the link leads. The place is therefore judged before the contents.
    const QString why = link ? settings + " is a link to " + passwd + ", outside the folder " + m.aliases().priv()
                                   + ", and no file is written through such a link."
                             : settings + " is not an INI file (line 1 is neither a [section], a key=value line "
                                          "nor a comment), and nothing is added to it.";
    runMeetingStop(m, true, "Write Error", writeError + "\n\n" + why);
    runMeetingStop(m, false, "Write Error", writeError + "\n\n" + why);
    QVERIFY(m.forms.calls.isEmpty());
    // Checked before the close as well as after it, so that a change can be put down to the runs
    // or to the close.
    QCOMPARE(readAll(passwd), passwdLike);
    // The close takes the link away, never what it leads to.
    m.commands.close();
    QCOMPARE(readAll(passwd), passwdLike);
}

void MenuFilesTest::configurationThatTakesNoDefaultsIsNamedAtTheStart()
{
    Menu m;
    QVERIFY(m.open(Fixture::three()));
    const QString ini = m.dir.filePath("config/tarnwick.ini");
    const QString passwd = m.dir.filePath("etc/passwd");
    QVERIFY(writeFile(passwd, passwdLike));
    // The folder has to exist before a link can be made in it. The link then leads out of it to
    // etc/passwd, which is what the check on the folder has to notice.
    QVERIFY(QDir().mkpath(m.dir.filePath("config")));
    QVERIFY(QFile::link(passwd, ini));
    // Loading tries to write the defaults and hands back the reason it could not. The commands do
    // not load the file themselves here: they are given this text and show it when they open.
    const QString problem = loadConfiguration(ini).error;
    m.scripted.dialogs.expectStop("Error!", "The configuration file " + ini + " could not be written.\n" + ini
                                                + " is a link to " + passwd + ", outside the folder "
                                                + m.dir.filePath("config") + ", and no file is written through such a link.");
    m.commands.open(problem);
    m.scripted.dialogs.verifyDone();
    // The defaults must not have been written through the link.
    QCOMPARE(readAll(passwd), passwdLike);
}

// The moc file is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
QTEST_MAIN(MenuFilesTest)
#include "tst_menu_files.moc"
