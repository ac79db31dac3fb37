#include "shared/IniFile.h"
#include "shared/Settings.h"

#include "catalogue/files/TableFilesCatalogue.h"
#include "catalogue/files/SourceTable.h"
#include "tests/catalogue/CatalogueFolder.h"
#include "tests/catalogue/OddFiles.h"
#include "tests/support/Records.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {
// A catalogue folder whose SOURCE.DB, when filled, holds three sources, and
// an empty private folder.
struct Fixture : CatalogueFolder {
    QString settings() const { return aliases.settingsFile(); }
    bool fillSources()
    {
        TableFilesCatalogue cat(aliases);
        if (!cat.create(Table::Source) || !cat.open(Table::Source))
            return false;
        SourceTable table(cat);
        return table.append(sourceRecord("CICA/Windows", "CICA Windows Internet Site", "cicaindx.txt"))
            && table.append(sourceRecord("Odd, \"name\"..%*", "Ærø ünïcode 日本", "odd index.txt"))
            && table.append(sourceRecord("NoIndex", "No index file", ""));
    }
};
} // namespace

class SettingsTest : public QObject {
    Q_OBJECT
private slots:
    void valuesRoundTripExactly_data();
    void valuesRoundTripExactly();
    void readGivesEmptyTextForWhatIsMissing();
    void writeOntoADirectoryFails();
    void valueWithLineBreakIsRefusedAndFileKept();
    void secondWriteReplacesAndKeepsEachKeyOnce();
    void otherLinesStayByteForByte();
    void readsHandWrittenFileWithCarriageReturns();
    void eachLineKeepsItsOwnEnd_data();
    void eachLineKeepsItsOwnEnd();
    void namesMatchWithoutRegardToCase();
    void oddFileIsNeitherWaitedOnNorReplaced_data();
    void oddFileIsNeitherWaitedOnNorReplaced();

    void viewSectionRoundTrips_data();
    void viewSectionRoundTrips();
    void sectionsAreIndependent();
    void viewReadOfImportOnlyFileGivesEmpty();
    void importReadOfMissingFileOverwritesEveryOut();
    void writesIntoMissingDirectoryFail_data();
    void writesIntoMissingDirectoryFail();
    void everyWriteIsMadeAfterAFailedOne();

    void sourceFileName_data();
    void sourceFileName();
    void sourceFileNameClosesTheTable();
    void sourceFileNameOfDamagedTableIsEmptyAndFileKept();
};

void SettingsTest::valuesRoundTripExactly_data()
{
    QTest::addColumn<QString>("value");
    // Each row has something an INI reader or writer might trim, unquote, split or take for
    // syntax. The value must come back unchanged, blanks at both ends included.
    QTest::newRow("plain") << "CICA/Windows";
    QTest::newRow("empty") << "";
    QTest::newRow("quotes") << "He said \"hi\" and 'bye'";
    QTest::newRow("comma") << "a,b, c";
    QTest::newRow("dots") << "..\\..\\x..y";
    QTest::newRow("percent and star") << "100% *.zip %1 %%";
    QTest::newRow("blanks around") << "  padded value\t ";
    QTest::newRow("equals and brackets") << "[View] key=value ;not a comment";
    QTest::newRow("leading semicolon") << ";still a value";
    QTest::newRow("non-ASCII") << "Ærø ünïcode 日本 — ✓";
}

void SettingsTest::valuesRoundTripExactly()
{
    QFETCH(QString, value);
    Fixture fx;
    QVERIFY(writeIniKey(fx.settings(), "View", "sourceName", value));
    QCOMPARE(readIniKey(fx.settings(), "View", "sourceName"), value);
    // Stored as its own UTF-8 bytes, not escaped or quoted.
    QVERIFY(readAll(fx.settings()).contains("sourceName=" + value.toUtf8() + "\n"));
}

void SettingsTest::readGivesEmptyTextForWhatIsMissing()
{
    Fixture fx;
    // The cases go from a missing file through an empty path and a missing section to a missing
    // key. QString comparison treats null and empty as equal, so either is accepted.
    QCOMPARE(readIniKey(fx.settings(), "View", "sourceName"), QString());
    QCOMPARE(readIniKey(QString(), "View", "sourceName"), QString());
    QVERIFY(writeIniKey(fx.settings(), "Import", "sourceName", "A"));
    // The same key exists under Import, so this also shows that a read does not fall through to
    // another section.
    QCOMPARE(readIniKey(fx.settings(), "View", "sourceName"), QString());
    QCOMPARE(readIniKey(fx.settings(), "Import", "dialogTitle"), QString());
    QCOMPARE(readIniKey(fx.settings(), "Import", "sourceName"), QString("A"));
}

void SettingsTest::writeOntoADirectoryFails()
{
    Fixture fx;
    // Puts a directory where the settings file belongs. The write must fail and the directory must
    // still be there.
    QVERIFY(QDir().mkpath(fx.settings()));
    QVERIFY(!writeIniKey(fx.settings(), "View", "sourceName", "A"));
    QVERIFY(QFileInfo(fx.settings()).isDir());
}

void SettingsTest::valueWithLineBreakIsRefusedAndFileKept()
{
    Fixture fx;
    QVERIFY(writeIniKey(fx.settings(), "View", "sourceName", "A"));
    const QByteArray before = readAll(fx.settings());
    // Stored as it is, this value would end its line and start an [Import] section with a
    // YieldStatus key of its own.
    QVERIFY(!writeIniKey(fx.settings(), "View", "sourceName", "B\n[Import]\nYieldStatus=False"));
    // A lone carriage return is refused too, since the reader accepts it as a line end.
    QVERIFY(!writeIniKey(fx.settings(), "View", "sourceDescription", "C\rD"));
    QCOMPARE(readAll(fx.settings()), before);
}

void SettingsTest::secondWriteReplacesAndKeepsEachKeyOnce()
{
    Fixture fx;
    QVERIFY(writeIniKey(fx.settings(), "View", "sourceName", "first"));
    QVERIFY(writeIniKey(fx.settings(), "View", "sourceName", "second"));
    QCOMPARE(readIniKey(fx.settings(), "View", "sourceName"), QString("second"));
    // Comparing the whole file catches a second sourceName line, which reading the key back would
    // not reveal.
    QCOMPARE(readAll(fx.settings()), QByteArray("[View]\nsourceName=second\n"));

    // A hand-made file with the key twice: the write leaves one.
    QVERIFY(writeFile(fx.settings(), "[View]\nsourceName=a\nsourceName=b\n"));
    QVERIFY(writeIniKey(fx.settings(), "View", "sourceName", "c"));
    QCOMPARE(readAll(fx.settings()), QByteArray("[View]\nsourceName=c\n"));
}

void SettingsTest::otherLinesStayByteForByte()
{
    Fixture fx;
    // The [Other] section has blanks around its equals sign and at the end of its value, so any
    // tidying of untouched lines shows up as a difference.
    const QByteArray before = "; written by hand\n[Other]\nkey = spaced value \n\n[View]\nsourceName=x\n"
                              "\n[Import]\nYieldStatus=True\n";
    QVERIFY(writeFile(fx.settings(), before));
    QVERIFY(writeIniKey(fx.settings(), "View", "sourceDescription", "desc"));
    QVERIFY(writeIniKey(fx.settings(), "Import", "YieldStatus", "False"));
    // The new key goes after the last key of [View] and before the blank line that separates it
    // from [Import]. The existing YieldStatus is replaced where it stands.
    QCOMPARE(readAll(fx.settings()),
             QByteArray("; written by hand\n[Other]\nkey = spaced value \n\n[View]\nsourceName=x\n"
                        "sourceDescription=desc\n\n[Import]\nYieldStatus=False\n"));
}

void SettingsTest::readsHandWrittenFileWithCarriageReturns()
{
    Fixture fx;
    // Begins with a UTF-8 byte order mark and has a blank before the first key. Neither may hide
    // the section or the key, and the carriage return must not end up in the value.
    QVERIFY(writeFile(fx.settings(), "\xEF\xBB\xBF[View]\r\n sourceName=CICA\r\n[Import]\r\nsourceName=Other\r\n"));
    QCOMPARE(readIniKey(fx.settings(), "View", "sourceName"), QString("CICA"));
    QCOMPARE(readIniKey(fx.settings(), "Import", "sourceName"), QString("Other"));
    QVERIFY(writeIniKey(fx.settings(), "View", "sourceDescription", "D"));
    // The added line ends in CRLF like its neighbours, and the byte order mark and the leading
    // blank survive the write.
    QCOMPARE(readAll(fx.settings()),
             QByteArray("\xEF\xBB\xBF[View]\r\n sourceName=CICA\r\nsourceDescription=D\r\n[Import]\r\n"
                        "sourceName=Other\r\n"));
}

void SettingsTest::eachLineKeepsItsOwnEnd_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    // With bare carriage returns the file must still be split into lines, and the new line ends in
    // one too.
    QTest::newRow("lone CR") << QByteArray("[View]\rsourceName=a\r[Import]\rYieldStatus=True\r")
                             << QByteArray("[View]\rsourceName=a\rsourceDescription=D\r[Import]\r"
                                           "YieldStatus=True\r");
    // The new line copies the end of the line it follows. Here that is the comment, which ends in
    // CRLF, and not the sourceName line, which ends in LF.
    QTest::newRow("mixed ends") << QByteArray("[View]\r\nsourceName=a\n; note\r\n")
                                << QByteArray("[View]\r\nsourceName=a\n; note\r\nsourceDescription=D\r\n");
    // The last line has no end to copy, so it is given an LF first and the new line gets one as
    // well. Without that the two would run together.
    QTest::newRow("no end on last line") << QByteArray("[View]\nsourceName=a")
                                         << QByteArray("[View]\nsourceName=a\nsourceDescription=D\n");
    // Everything up to the equals sign is kept, including the blank before it. What follows is
    // replaced, blank and all, so "= old" becomes "=D", still with its CRLF.
    QTest::newRow("replaced value keeps key spelling")
        << QByteArray("[View]\nsourceName=a\nSOURCEDESCRIPTION = old\r\n")
        << QByteArray("[View]\nsourceName=a\nSOURCEDESCRIPTION =D\r\n");
}

void SettingsTest::eachLineKeepsItsOwnEnd()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    Fixture fx;
    QVERIFY(writeFile(fx.settings(), before));
    // Reading before the write shows that the reader copes with these line ends by itself, not
    // just after a write has been through the file.
    QCOMPARE(readIniKey(fx.settings(), "View", "sourceName"), QString("a"));
    QVERIFY(writeIniKey(fx.settings(), "View", "sourceDescription", "D"));
    QCOMPARE(readAll(fx.settings()), after);
    QCOMPARE(readIniKey(fx.settings(), "View", "sourceDescription"), QString("D"));
}

void SettingsTest::namesMatchWithoutRegardToCase()
{
    Fixture fx;
    QVERIFY(writeFile(fx.settings(), "[view]\nSOURCENAME=CICA\n"));
    QCOMPARE(readIniKey(fx.settings(), "View", "sourceName"), QString("CICA"));
    // The caller's spelling is used for matching and not stored: [view] and SOURCENAME stay as the
    // file has them, and no second section or key is added.
    QVERIFY(writeIniKey(fx.settings(), "VIEW", "sourcename", "Other"));
    QCOMPARE(readAll(fx.settings()), QByteArray("[view]\nSOURCENAME=Other\n"));
}

void SettingsTest::oddFileIsNeitherWaitedOnNorReplaced_data()
{
    // The shared helper has to supply the kind column that the test fetches, along with its rows.
    oddfiles::addRows();
}

void SettingsTest::oddFileIsNeitherWaitedOnNorReplaced()
{
    QFETCH(oddfiles::Kind, kind);
    Fixture fx;
    // Puts the odd file in place of the settings file. The same helper confirms at the end that
    // the reads and the refused writes left it alone.
    QVERIFY(oddfiles::make(kind, fx.settings()));
    // Each call comes back at once, with nothing read and nothing written.
    QCOMPARE(readIniKey(fx.settings(), "View", "sourceName"), QString());
    QVERIFY(!writeViewINI(fx.settings(), "View", "CICA/Windows", "CICA Windows Internet Site"));
    QVERIFY(!writeImportINI(fx.settings(), "Import", "True", "CICA/Windows", "250", "CICA"));
    // Starting from "stale" shows that the read overwrites both outputs even when it can read
    // nothing.
    QString name = "stale", description = "stale";
    readViewINI(fx.settings(), "View", name, description);
    QCOMPARE(QStringList({name, description}), QStringList({"", ""}));
    QVERIFY(oddfiles::unchanged(kind, fx.settings()));
}

void SettingsTest::viewSectionRoundTrips_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::newRow("delivered") << "CICA/Windows" << "CICA Windows Internet Site";
    QTest::newRow("operators") << "a,b..c d%*" << "\"Quoted\", 100% *";
    QTest::newRow("non-ASCII") << "Ærø" << "Ünïcode 日本";
    // With empty values, the "stale" starting text in the test tells a real read from outputs left
    // untouched.
    QTest::newRow("blank") << "" << "";
}

void SettingsTest::viewSectionRoundTrips()
{
    QFETCH(QString, name);
    QFETCH(QString, description);
    Fixture fx;
    QVERIFY(writeViewINI(fx.settings(), "View", name, description));
    QString readName = "stale", readDescription = "stale";
    readViewINI(fx.settings(), "View", readName, readDescription);
    QCOMPARE(readName, name);
    QCOMPARE(readDescription, description);
}

// Both sections have a sourceName key, so a write or read that ignored the section would mix up
// the two names. Each section is written again after the other exists, to show that replacing one
// leaves the other intact.
void SettingsTest::sectionsAreIndependent()
{
    Fixture fx;
    QVERIFY(writeImportINI(fx.settings(), "Import", "False", "ImpName", "250", "Import Title"));
    QVERIFY(writeViewINI(fx.settings(), "View", "ViewName", "View Title"));
    QVERIFY(writeViewINI(fx.settings(), "View", "ViewName2", "View Title 2"));

    QString yield, name, nth, title;
    readImportINI(fx.settings(), "Import", yield, name, nth, title);
    QCOMPARE(QStringList({yield, name, nth, title}),
             QStringList({"False", "ImpName", "250", "Import Title"}));

    QVERIFY(writeImportINI(fx.settings(), "Import", "True", "ImpName3", "250", "Import Title 3"));
    QString viewName, viewDescription;
    readViewINI(fx.settings(), "View", viewName, viewDescription);
    QCOMPARE(viewName, QString("ViewName2"));
    QCOMPARE(viewDescription, QString("View Title 2"));
    readImportINI(fx.settings(), "Import", yield, name, nth, title);
    QCOMPARE(QStringList({yield, name, nth, title}),
             QStringList({"True", "ImpName3", "250", "Import Title 3"}));
    // The sections stay in the order they were first written and the keys in the order their
    // writer stores them. A blank line separates the second section from the first, and the
    // rewrites add no further lines.
    QCOMPARE(readAll(fx.settings()),
             QByteArray("[Import]\nYieldStatus=True\nsourceName=ImpName3\nsleepEveryNth=250\n"
                        "dialogTitle=Import Title 3\n\n[View]\nsourceName=ViewName2\n"
                        "sourceDescription=View Title 2\n"));
}

void SettingsTest::viewReadOfImportOnlyFileGivesEmpty()
{
    Fixture fx;
    // The Import section has a sourceName too, so a View read that searched the whole file would
    // return "CICA/Windows" instead of empty text.
    QVERIFY(writeImportINI(fx.settings(), "Import", "True", "CICA/Windows", "250", "CICA"));
    QString name = "stale", description = "stale";
    readViewINI(fx.settings(), "View", name, description);
    QCOMPARE(name, QString());
    QCOMPARE(description, QString());
}

void SettingsTest::importReadOfMissingFileOverwritesEveryOut()
{
    Fixture fx;
    // The outputs start non-empty so that one the function skips would show up as "x".
    QString yield = "x", name = "x", nth = "x", title = "x";
    readImportINI(fx.settings(), "Import", yield, name, nth, title);
    QCOMPARE(QStringList({yield, name, nth, title}), QStringList({"", "", "", ""}));
}

void SettingsTest::writesIntoMissingDirectoryFail_data()
{
    QTest::addColumn<QString>("writer");
    QTest::newRow("one key") << "key";
    QTest::newRow("Import section") << "import";
    QTest::newRow("View section") << "view";
}

void SettingsTest::writesIntoMissingDirectoryFail()
{
    QFETCH(QString, writer);
    Fixture fx;
    // Lets one test body drive all three writers, chosen by the row's name; a name other than
    // "key" or "import" runs the View writer.
    const auto write = [&writer](const QString &file) {
        if (writer == "key")
            return writeIniKey(file, "View", "sourceName", "A");
        if (writer == "import")
            return writeImportINI(file, "Import", "True", "A", "250", "B");
        return writeViewINI(file, "View", "A", "B");
    };
    QVERIFY(!write(fx.dir.filePath("gone/tarnset.ini")));
    // A failed write must not create the missing folder on the way.
    QVERIFY(!QFileInfo::exists(fx.dir.filePath("gone")));
    // An empty path fails in the same way for each writer.
    QVERIFY(!write(QString()));
}

void SettingsTest::everyWriteIsMadeAfterAFailedOne()
{
    Fixture fx;
    // The name cannot be stored (a line break); the keys after it still are.
    QVERIFY(!writeImportINI(fx.settings(), "Import", "True", "bad\nname", "250", "Title"));
    // The refused name leaves no line at all, while the key before it and the two after it are
    // stored. A false result therefore means that at least one key failed, not that the file is
    // unchanged.
    QCOMPARE(readAll(fx.settings()),
             QByteArray("[Import]\nYieldStatus=True\nsleepEveryNth=250\ndialogTitle=Title\n"));
    QVERIFY(!writeViewINI(fx.settings(), "View", "bad\rname", "Description"));
    // The View writer follows the same rule: its description is stored although the name before it
    // was refused.
    QCOMPARE(readIniKey(fx.settings(), "View", "sourceDescription"), QString("Description"));
}

void SettingsTest::sourceFileName_data()
{
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("found") << ":cica:" << "source" << "CICA/Windows" << "cicaindx.txt";
    // The alias and the table name match in any letter case, and the table may be given with its
    // .DB extension.
    QTest::newRow("alias and table in other case") << ":CICA:" << "SOURCE.DB" << "CICA/Windows"
                                                    << "cicaindx.txt";
    QTest::newRow("odd name") << ":cica:" << "source" << "Odd, \"name\"..%*" << "odd index.txt";
    // This source exists but has no index file name, so the caller gets the same empty text as for
    // a source that is not there.
    QTest::newRow("blank import name") << ":cica:" << "source" << "NoIndex" << "";
    QTest::newRow("no such name") << ":cica:" << "source" << "Nobody" << "";
    // The name is compared literally. Treated as an SQL LIKE pattern, "%" would match every
    // source.
    QTest::newRow("no wildcards") << ":cica:" << "source" << "%" << "";
    // Unlike the alias and the table, the source name must match in letter case.
    QTest::newRow("other letter case") << ":cica:" << "source" << "cica/windows" << "";
    QTest::newRow("empty name") << ":cica:" << "source" << "" << "";
    // The private folder has no SOURCE.DB. The lookup gives empty text, as it also does for an
    // unknown alias and for another table.
    QTest::newRow("alias without SOURCE.DB") << ":priv:" << "source" << "CICA/Windows" << "";
    QTest::newRow("unknown alias") << ":work:" << "source" << "CICA/Windows" << "";
    QTest::newRow("other table") << ":cica:" << "ctgry" << "CICA/Windows" << "";
}

void SettingsTest::sourceFileName()
{
    QFETCH(QString, alias);
    QFETCH(QString, table);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    Fixture fx;
    // Fails early if the table could not be filled; otherwise the rows that expect empty text
    // would pass for the wrong reason.
    QVERIFY(fx.fillSources());
    QCOMPARE(getSourceFileName(fx.aliases, alias, table, name), expected);
}

void SettingsTest::sourceFileNameClosesTheTable()
{
    Fixture fx;
    QVERIFY(fx.fillSources());
    // A lookup that finds nothing and one that succeeds may leave the function by different paths,
    // so both are run before the lock is tried.
    QCOMPARE(getSourceFileName(fx.aliases, ":cica:", "source", "Nobody"), QString());
    QCOMPARE(getSourceFileName(fx.aliases, ":cica:", "source", "CICA/Windows"), QString("cicaindx.txt"));
    // Nothing holds the file any more: another program gets it for itself at once.
    Database other;
    // Opened without the create flag, so a missing SOURCE.DB fails here instead of being made
    // anew.
    QVERIFY(other.open(fx.aliases.cica() + "/SOURCE.DB", SQLITE_OPEN_READWRITE));
    // With no waiting time a lock still held makes the next statement fail at once, rather than
    // being hidden by a retry.
    sqlite3_busy_timeout(other.handle(), 0);
    // SQLite grants an exclusive transaction only while no other connection holds a lock on the
    // file, so success shows that the lookups have let go of it.
    QVERIFY(other.exec("BEGIN EXCLUSIVE"));
    QVERIFY(other.exec("COMMIT"));
}

void SettingsTest::sourceFileNameOfDamagedTableIsEmptyAndFileKept()
{
    Fixture fx;
    const QString path = fx.aliases.cica() + "/SOURCE.DB";
    // Plain text lacks the header SQLite expects, so the file exists but cannot be read as a
    // table.
    const QByteArray garbage = "This is no database, only text.\n";
    QVERIFY(writeFile(path, garbage));
    QCOMPARE(getSourceFileName(fx.aliases, ":cica:", "source", "CICA/Windows"), QString());
    // The lookup must not repair, empty or recreate a file it cannot read.
    QCOMPARE(readAll(path), garbage);
}

// These tests show no windows, so they run without a GUI application, unlike the widget tests,
// which use QTEST_MAIN.
QTEST_GUILESS_MAIN(SettingsTest)
#include "tst_settings.moc"
