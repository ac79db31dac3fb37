// What the Sources window lets through as a source, and what it says at
// which field when it does not.
#include "menu/SourceRules.h"

#include <QTest>

using namespace tarnwick;

Q_DECLARE_METATYPE(tarnwick::SourceField)

namespace {

SourceEntry valid()
{
    return {"Hobbes/OS2", "Hobbes OS/2 Archive", "hobbes.nmsu.edu", "hobbes.txt", "ls-lR", "500",
            "https://hobbes.nmsu.edu/pub/ls-lR.gz"};
}

std::vector<SourceRecord> others()
{
    SourceRecord cica;
    cica.id = 1;
    cica.sourceName = "CICA/Windows";
    cica.sourceDescription = "CICA Windows Internet Site";
    SourceRecord simtel;
    simtel.id = 2;
    simtel.sourceName = "SimTel/Win3";
    simtel.sourceDescription = "SimTel Windows Archive";
    return {cica, simtel};
}

void set(SourceEntry &e, SourceField field, const QString &value)
{
    switch (field) {
    case SourceField::Name:
        e.name = value;
        break;
    case SourceField::Description:
        e.description = value;
        break;
    case SourceField::InternetAddress:
        e.internetAddress = value;
        break;
    case SourceField::ImportName:
        e.importName = value;
        break;
    case SourceField::Routine:
        e.routine = value;
        break;
    case SourceField::Interleave:
        e.interleave = value;
        break;
    case SourceField::ListingAddress:
        e.listingAddress = value;
        break;
    }
}

} // namespace

class SourceRulesTest : public QObject {
    Q_OBJECT

private slots:
    void oneFieldAtATime_data();
    void oneFieldAtATime();
    void renamingASourceWithRows();
    void everyProblemAtOnce();
};

void SourceRulesTest::oneFieldAtATime_data()
{
    QTest::addColumn<SourceField>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message"); // "" when the entry may be stored

    using F = SourceField;
    QTest::newRow("name: as given") << F::Name << "Hobbes/OS2" << "";
    QTest::newRow("name: 15 characters") << F::Name << "ABCDEFGHIJKLMNO" << "";
    QTest::newRow("name: blank") << F::Name << "" << "Give the source a name.";
    QTest::newRow("name: 16 characters")
        << F::Name << "ABCDEFGHIJKLMNOP" << "A source name has at most 15 characters; this one has 16.";
    QTest::newRow("name: another source's") << F::Name << "SimTel/Win3" << "Another source is named \"SimTel/Win3\".";
    QTest::newRow("name: another's in other case") << F::Name << "simtel/win3" << "";
    QTest::newRow("name: line break") << F::Name << "Two\nLines" << "A name cannot hold a line break.";

    QTest::newRow("description: blank")
        << F::Description << "" << "Give the source a description: the menu shows it.";
    QTest::newRow("description: another source's")
        << F::Description << "CICA Windows Internet Site"
        << "Another source has this description; the menu tells sources apart by it.";
    QTest::newRow("description: line break")
        << F::Description << "Two\r\nLines" << "A description cannot hold a line break.";
    QTest::newRow("InterNet address: blank") << F::InternetAddress << "" << "";
    QTest::newRow("InterNet address: line break")
        << F::InternetAddress << "a\nb" << "An address cannot hold a line break.";

    QTest::newRow("import name: in a folder of :cica:") << F::ImportName << "aminet/INDEX" << "";
    QTest::newRow("import name: blank") << F::ImportName << "" << "Name the index file the import reads in :cica:.";
    const QString outside = "The index file's name is a file name in :cica:, or in a folder inside it.";
    QTest::newRow("import name: absolute") << F::ImportName << "/etc/passwd" << outside;
    QTest::newRow("import name: up and out") << F::ImportName << "../elsewhere.txt" << outside;
    QTest::newRow("import name: backslash") << F::ImportName << "..\\x.txt" << outside;
    QTest::newRow("import name: empty folder") << F::ImportName << "a//b" << outside;
    QTest::newRow("import name: the files' table")
        << F::ImportName << "files.db" << "\"files.db\" is a name of the catalogue's own table file FILES.DB.";
    QTest::newRow("import name: a side file of SOURCE.DB")
        << F::ImportName << "SOURCE.DB-journal"
        << "\"SOURCE.DB-journal\" is a name of the catalogue's own table file SOURCE.DB.";
    QTest::newRow("import name: the extras' table")
        << F::ImportName << "SOURCEX.DB" << "\"SOURCEX.DB\" is a name of the catalogue's own table file SOURCEX.DB.";
    QTest::newRow("import name: the import's lock")
        << F::ImportName << "tarnwick-import.lock" << "\"tarnwick-import.lock\" is the name of the import's lock file.";

    const QString routine =
        "The import routine is 1 to 6, or one of ls-lR, aminet, master-index, cpan and files.bbs.";
    QTest::newRow("routine: 1") << F::Routine << "1" << "";
    QTest::newRow("routine: 6") << F::Routine << "6" << "";
    QTest::newRow("routine: format in other case") << F::Routine << "FILES.BBS" << "";
    QTest::newRow("routine: master-index") << F::Routine << "master-index" << "";
    QTest::newRow("routine: 7") << F::Routine << "7" << routine;
    QTest::newRow("routine: 01") << F::Routine << "01" << routine;
    QTest::newRow("routine: blank") << F::Routine << "" << routine;
    QTest::newRow("routine: unknown format") << F::Routine << "zip" << routine;

    const QString interleave = "Lines per step is a whole number from 1 to 32767.";
    QTest::newRow("interleave: 1") << F::Interleave << "1" << "";
    QTest::newRow("interleave: 32767") << F::Interleave << "32767" << "";
    QTest::newRow("interleave: 0") << F::Interleave << "0" << interleave;
    QTest::newRow("interleave: negative") << F::Interleave << "-5" << interleave;
    QTest::newRow("interleave: beyond a small integer") << F::Interleave << "32768" << interleave;
    QTest::newRow("interleave: not a number") << F::Interleave << "many" << interleave;
    QTest::newRow("interleave: a fraction") << F::Interleave << "2.5" << interleave;

    const QString scheme = "Tarnwick fetches a listing from an http://, https:// or ftp:// address.";
    const QString password = "The address holds a password: Tarnwick reads an FTP password from ~/.netrc only.";
    QTest::newRow("listing: none") << F::ListingAddress << "" << "";
    QTest::newRow("listing: http") << F::ListingAddress << "http://example.org/ls-lR" << "";
    QTest::newRow("listing: ftp with a user") << F::ListingAddress << "ftp://anonymous@ftp.example.org/INDEX" << "";
    QTest::newRow("listing: scheme in capitals") << F::ListingAddress << "HTTPS://example.org/x" << "";
    QTest::newRow("listing: a file") << F::ListingAddress << "file:///home/me/ls-lR" << scheme;
    QTest::newRow("listing: no scheme") << F::ListingAddress << "example.org/ls-lR" << scheme;
    QTest::newRow("listing: gopher") << F::ListingAddress << "gopher://example.org/1" << scheme;
    QTest::newRow("listing: a space") << F::ListingAddress << "http://example.org/my list" << scheme;
    QTest::newRow("listing: no host") << F::ListingAddress << "http:///ls-lR" << "The address names no host.";
    QTest::newRow("listing: ftp password") << F::ListingAddress << "ftp://me:secret@ftp.example.org/INDEX" << password;
    QTest::newRow("listing: empty password") << F::ListingAddress << "ftp://me:@ftp.example.org/INDEX" << password;
}

void SourceRulesTest::oneFieldAtATime()
{
    QFETCH(SourceField, field);
    QFETCH(QString, value);
    QFETCH(QString, message);
    SourceEntry entry = valid();
    set(entry, field, value);
    const std::vector<FieldProblem> problems = sourceProblems(entry, others());
    if (message.isEmpty()) {
        QVERIFY2(problems.empty(), qPrintable(problems.empty() ? QString() : problems.front().message));
        return;
    }
    QCOMPARE(problems.size(), std::size_t(1));
    QCOMPARE(problems.front().field, field);
    QCOMPARE(problems.front().message, message);
    if (field == SourceField::ListingAddress)
        QCOMPARE(listingAddressProblem(value), message);
}

void SourceRulesTest::renamingASourceWithRows()
{
    const std::vector<FieldProblem> problems = sourceProblems(valid(), others(), true);
    QCOMPARE(problems.size(), std::size_t(1));
    QCOMPARE(problems.front().field, SourceField::Name);
    QCOMPARE(problems.front().message,
             QString("The source has categories and files under its old name: Clean it before renaming it."));
}

void SourceRulesTest::everyProblemAtOnce()
{
    const SourceEntry blank{"", "", "", "", "", "", "ftp://x:y@h/"};
    QList<SourceField> fields;
    for (const FieldProblem &p : sourceProblems(blank, others()))
        fields << p.field;
    QCOMPARE(fields, (QList<SourceField>{SourceField::Name, SourceField::Description, SourceField::ImportName,
                                          SourceField::Routine, SourceField::Interleave, SourceField::ListingAddress}));
}

QTEST_GUILESS_MAIN(SourceRulesTest)
#include "tst_sourcerules.moc"
