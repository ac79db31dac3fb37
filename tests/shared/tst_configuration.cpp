#include "shared/Configuration.h"
#include "tests/catalogue/OddFiles.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {
// A home folder, data folder and configuration file of the test's own; the
// current folder is the home folder, so anything made relative to it shows.
struct Fixture {
    QTemporaryDir dir;
    QString home = dir.filePath("home");
    QString ini = dir.filePath("home/.config/tarnwick/tarnwick.ini");
    QString oldCurrent = QDir::currentPath();
    Fixture()
    {
        QDir().mkpath(home);
        qputenv("HOME", home.toUtf8());
        qputenv("XDG_DATA_HOME", dir.filePath("data").toUtf8());
        QDir::setCurrent(home);
    }
    ~Fixture() { QDir::setCurrent(oldCurrent); }
    QString path(const QString &relative) const { return dir.filePath(relative); }
    QString defaultCica() const { return path("data/tarnwick/cica"); }
    QString defaultPriv() const { return path("home/.config/tarnwick/priv"); }
    // Every key present: the file is read and left alone.
    QByteArray complete(const QByteArray &aliases) const
    {
        return "[Aliases]\n" + aliases + "[Import]\narchiveHost=host\n[Programs]\nftp=ws_ftp\nviewer=\n";
    }
    QStringList homeEntries() const
    {
        return QDir(home).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
};
} // namespace

class ConfigurationTest : public QObject {
    Q_OBJECT
private slots:
    void valuesAreReadAsWritten_data();
    void valuesAreReadAsWritten();
    void firstStartWritesTheDefaults_data();
    void firstStartWritesTheDefaults();
    void missingKeysAreAddedAndOtherLinesKept_data();
    void missingKeysAreAddedAndOtherLinesKept();
    void relativeAliasIsRefusedNamingTheKey_data();
    void relativeAliasIsRefusedNamingTheKey();
    void emptyAliasMeansTheDefault();
    void oddConfigurationFileIsNotWaitedOn_data();
    void oddConfigurationFileIsNotWaitedOn();
    void unwritableFolderIsReported();
    void catalogueServerNeverKeepsAPassword_data();
    void catalogueServerNeverKeepsAPassword();
    void settingsAreNeverAddedToWhatIsNoIniFileOfTheFolder_data();
    void settingsAreNeverAddedToWhatIsNoIniFileOfTheFolder();
    void linkWithinTheFolderToAnIniFileIsWrittenThrough_data();
    void linkWithinTheFolderToAnIniFileIsWrittenThrough();
};

namespace {
// What /etc/passwd looks like: no line of it is an INI file's.
const QByteArray passwdLike = "root:x:0:0:root:/root:/bin/bash\n"
                              "daemon:x:1:1:daemon:/usr/sbin:/usr/sbin/nologin\n"
                              "anna:x:1000:1000:Anna,,,:/home/anna:/bin/bash\n";
const QString notWritten = "The configuration file @ini could not be written.\n";
const QString linkOut = notWritten + "@ini is a link to @target, outside the folder @folder, and no file is written through such a link.";
const QString notIni = notWritten + "@ini is not an INI file (line %1 is neither a [section], a key=value line nor a comment), "
                       "and nothing is added to it.";
} // namespace

void ConfigurationTest::valuesAreReadAsWritten_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("cica");   // under the test folder; "~" for the home folder
    QTest::addColumn<QString>("priv");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("ftp");
    QTest::addColumn<QString>("viewer");

    const QByteArray rest = "[Import]\narchiveHost=host\n[Programs]\nftp=ws_ftp\nviewer=\n";
    QTest::newRow("comma") << "[Aliases]\ncica=@/a,b\npriv=@/p\n" + rest << "a,b" << "p" << "host"
                           << "ws_ftp" << "";
    QTest::newRow("semicolon") << "[Aliases]\ncica=@/a;b\npriv=@/p\n" + rest << "a;b" << "p"
                               << "host" << "ws_ftp" << "";
    QTest::newRow("backslash") << "[Aliases]\ncica=@/a\\b\\x41\npriv=@/p\n" + rest << "a\\b\\x41"
                               << "p" << "host" << "ws_ftp" << "";
    QTest::newRow("quotes and equals") << "[Aliases]\ncica=@/\"q\" a=b\npriv=@/p\n" + rest
                                       << "\"q\" a=b" << "p" << "host" << "ws_ftp" << "";
    QTest::newRow("comments and odd lines")
        << "# hash comment\n; semicolon comment\njust words\n[Aliases]\n#cica=@/wrong\ncica=@/c\n"
           "no equals here\npriv=@/p\n" + rest
        << "c" << "p" << "host" << "ws_ftp" << "";
    QTest::newRow("names in any case")
        << QByteArray("[aliases]\nCICA=@/c\nPriv=@/p\n[IMPORT]\nARCHIVEHOST=h\n[programs]\nFTP=f\nViewer=v\n")
        << "c" << "p" << "h" << "f" << "v";
    QTest::newRow("blanks around") << "[ Aliases ]\n  cica =  @/c d  \n\tpriv\t=\t@/p\t\n" + rest
                                   << "c d" << "p" << "host" << "ws_ftp" << "";
    QTest::newRow("home folder")
        << QByteArray("[Aliases]\ncica=~\npriv=~/p\n[Import]\narchiveHost=host\n[Programs]\n"
                      "ftp=~/bin/ftp tool\nviewer=~/bin/view\n")
        << "~" << "~/p" << "host" << "~/bin/ftp tool" << "~/bin/view";
    QTest::newRow("CR LF and byte-order mark")
        << "\xEF\xBB\xBF[Aliases]\r\ncica=@/c\r\npriv=@/p\r\n" + QByteArray(rest).replace("\n", "\r\n")
        << "c" << "p" << "host" << "ws_ftp" << "";
    QTest::newRow("lone CR") << "[Aliases]\rcica=@/c\rpriv=@/p\r" + QByteArray(rest).replace("\n", "\r")
                             << "c" << "p" << "host" << "ws_ftp" << "";
    QTest::newRow("first of a repeated key") << "[Aliases]\ncica=@/first\ncica=@/second\npriv=@/p\n" + rest
                                             << "first" << "p" << "host" << "ws_ftp" << "";
    QTest::newRow("non-ASCII") << "[Aliases]\ncica=@/Ærø 日本\npriv=@/p\n" + rest << "Ærø 日本" << "p"
                               << "host" << "ws_ftp" << "";
}

void ConfigurationTest::valuesAreReadAsWritten()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, cica);
    QFETCH(QString, priv);
    QFETCH(QString, host);
    QFETCH(QString, ftp);
    QFETCH(QString, viewer);
    Fixture fx;
    // "@" is the test's folder, "~" the home folder.
    const auto place = [&fx](QString expected) {
        if (expected == "~" || expected.startsWith("~/"))
            return fx.home + expected.mid(1);
        return fx.dir.path() + "/" + expected;
    };
    text.replace("@", fx.dir.path().toUtf8());
    QVERIFY(writeFile(fx.ini, text));

    const Configuration config = loadConfiguration(fx.ini);
    QCOMPARE(config.error, QString());
    QCOMPARE(config.aliases.cica(), place(cica));
    QCOMPARE(config.aliases.priv(), place(priv));
    QCOMPARE(config.archiveHost, host);
    QCOMPARE(config.ftpProgram, ftp.startsWith("~/") ? place(ftp) : ftp);
    QCOMPARE(config.textViewer, viewer.startsWith("~/") ? place(viewer) : viewer);
    QVERIFY(QFileInfo(config.aliases.cica()).isDir());
    // Every key was there: the file is not written.
    QCOMPARE(readAll(fx.ini), text);
    // No literal "~" folder, nothing made relative to the current folder.
    QCOMPARE(fx.homeEntries(), QStringList{".config"} + (priv == "~/p" ? QStringList{"p"} : QStringList{}));
}

void ConfigurationTest::firstStartWritesTheDefaults_data()
{
    QTest::addColumn<QString>("ini"); // under the test folder
    QTest::newRow("in the home folder") << "home/.config/tarnwick/tarnwick.ini";
    QTest::newRow("elsewhere: :priv: beside it") << "config/tarnwick/tarnwick.ini";
}

void ConfigurationTest::firstStartWritesTheDefaults()
{
    QFETCH(QString, ini);
    Fixture fx;
    fx.ini = fx.path(ini);
    const QString priv = QFileInfo(fx.ini).absolutePath() + "/priv";
    const Configuration config = loadConfiguration(fx.ini);
    QCOMPARE(config.error, QString());
    QCOMPARE(config.aliases.cica(), fx.defaultCica());
    QCOMPARE(config.aliases.priv(), priv);
    QCOMPARE(config.archiveHost, QString("ftp.cica.indiana.edu"));
    QCOMPARE(config.ftpProgram, QString("ws_ftp"));
    QCOMPARE(config.textViewer, QString());
    QCOMPARE(readAll(fx.ini), "[Aliases]\ncica=" + fx.defaultCica().toUtf8() + "\npriv=" + priv.toUtf8()
                                  + "\n\n[Import]\narchiveHost=ftp.cica.indiana.edu\n\n[Programs]\n"
                                    "ftp=ws_ftp\nviewer=\n");
    QVERIFY(QFileInfo(fx.defaultCica()).isDir());
    QVERIFY(QFileInfo(priv).isDir());

    // The second start finds everything and writes nothing.
    const QByteArray written = readAll(fx.ini);
    const Configuration again = loadConfiguration(fx.ini);
    QCOMPARE(again.error, QString());
    QCOMPARE(again.aliases.cica(), fx.defaultCica());
    QCOMPARE(readAll(fx.ini), written);

    // A line the user changed in the written file is read as it stands.
    QVERIFY(writeFile(fx.ini, QByteArray(written).replace("ftp=ws_ftp", "ftp=/opt/ftp tool")));
    const Configuration edited = loadConfiguration(fx.ini);
    QCOMPARE(edited.error, QString());
    QCOMPARE(edited.ftpProgram, QString("/opt/ftp tool"));
    QCOMPARE(edited.aliases.cica(), fx.defaultCica());
}

void ConfigurationTest::missingKeysAreAddedAndOtherLinesKept_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after"); // @ is the test folder, ~D the default :priv:
    QTest::newRow("comments kept, keys added to their sections")
        << QByteArray("# my settings\n[aliases]   ; lower case\nCICA = @/c \n; priv below later\n\n"
                      "[Programs]\nviewer=less -R\n")
        << QByteArray("# my settings\n[aliases]   ; lower case\nCICA = @/c \n; priv below later\npriv=~D\n\n"
                      "[Programs]\nviewer=less -R\nftp=ws_ftp\n\n[Import]\narchiveHost=ftp.cica.indiana.edu\n");
    QTest::newRow("CR LF file, no end on the last line")
        << QByteArray("[Aliases]\r\ncica=@/c\r\npriv=@/p\r\n[Import]\r\narchiveHost=h")
        << QByteArray("[Aliases]\r\ncica=@/c\r\npriv=@/p\r\n[Import]\r\narchiveHost=h\r\n\r\n[Programs]\r\n"
                      "ftp=ws_ftp\r\nviewer=\r\n");
}

void ConfigurationTest::missingKeysAreAddedAndOtherLinesKept()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    Fixture fx;
    const QByteArray folder = fx.dir.path().toUtf8();
    before.replace("@", folder);
    after.replace("@", folder).replace("~D", fx.defaultPriv().toUtf8());
    QVERIFY(writeFile(fx.ini, before));
    const Configuration config = loadConfiguration(fx.ini);
    QCOMPARE(config.error, QString());
    QCOMPARE(config.aliases.cica(), fx.path("c"));
    QCOMPARE(readAll(fx.ini), after);
}

void ConfigurationTest::relativeAliasIsRefusedNamingTheKey_data()
{
    QTest::addColumn<QByteArray>("aliases");
    QTest::addColumn<QString>("message"); // @ the configuration file, ~C and ~P the defaults
    QTest::addColumn<bool>("cicaRefused");
    QTest::addColumn<bool>("privRefused");
    QTest::newRow("relative cica") << QByteArray("cica=data\npriv=@/p\n")
                                   << "The alias [Aliases] cica=data in @ is not an absolute path, so ~C is used instead."
                                   << true << false;
    QTest::newRow("option-like priv") << QByteArray("cica=@/c\npriv=-rf\n")
                                      << "The alias [Aliases] priv=-rf in @ is not an absolute path, so ~P is used instead."
                                      << false << true;
    QTest::newRow("dot folder, key in capitals") << QByteArray("cica=@/c\nPRIV=./p\n")
                                                 << "The alias [Aliases] priv=./p in @ is not an absolute path, so ~P is used instead."
                                                 << false << true;
    QTest::newRow("other user's home") << QByteArray("cica=~root/c\npriv=@/p\n")
                                       << "The alias [Aliases] cica=~root/c in @ is not an absolute path, so ~C is used instead."
                                       << true << false;
}

void ConfigurationTest::relativeAliasIsRefusedNamingTheKey()
{
    QFETCH(QByteArray, aliases);
    QFETCH(QString, message);
    QFETCH(bool, cicaRefused);
    QFETCH(bool, privRefused);
    Fixture fx;
    const QByteArray text = fx.complete(aliases.replace("@", fx.dir.path().toUtf8()));
    QVERIFY(writeFile(fx.ini, text));
    const Configuration config = loadConfiguration(fx.ini);
    QCOMPARE(config.error, message.replace("@", fx.ini).replace("~C", fx.defaultCica()).replace("~P", fx.defaultPriv()));
    QCOMPARE(config.aliases.cica(), cicaRefused ? fx.defaultCica() : fx.path("c"));
    QCOMPARE(config.aliases.priv(), privRefused ? fx.defaultPriv() : fx.path("p"));
    // Nothing is made relative to the current folder, and the line stays as written.
    QCOMPARE(fx.homeEntries(), QStringList{".config"});
    QCOMPARE(readAll(fx.ini), text);
}

void ConfigurationTest::emptyAliasMeansTheDefault()
{
    Fixture fx;
    QVERIFY(writeFile(fx.ini, fx.complete("cica=\npriv=  \n")));
    const Configuration config = loadConfiguration(fx.ini);
    QCOMPARE(config.error, QString());
    QCOMPARE(config.aliases.cica(), fx.defaultCica());
    QCOMPARE(config.aliases.priv(), fx.defaultPriv());
}

void ConfigurationTest::oddConfigurationFileIsNotWaitedOn_data()
{
    oddfiles::addRows();
}

void ConfigurationTest::oddConfigurationFileIsNotWaitedOn()
{
    QFETCH(oddfiles::Kind, kind);
    Fixture fx;
    QVERIFY(QDir().mkpath(QFileInfo(fx.ini).absolutePath()));
    QVERIFY(oddfiles::make(kind, fx.ini));
    const Configuration config = loadConfiguration(fx.ini);
    QCOMPARE(config.error, "The configuration file cannot be read, so the defaults are used.\n"
                        + oddfiles::notRegular(kind, fx.ini));
    QCOMPARE(config.aliases.cica(), fx.defaultCica());
    QCOMPARE(config.aliases.priv(), fx.defaultPriv());
    QCOMPARE(config.ftpProgram, QString("ws_ftp"));
    QVERIFY(oddfiles::unchanged(kind, fx.ini));
}

void ConfigurationTest::catalogueServerNeverKeepsAPassword_data()
{
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("toldOfPassword");

    QTest::newRow("none") << QByteArray() << QString() << false;
    QTest::newRow("empty") << QByteArray("[Catalogue]\nserver=\n") << QString() << false;
    QTest::newRow("URI without password")
        << QByteArray("[catalogue]\nSERVER = postgresql://tarnwick@dbhost:5432/tarnwick \n")
        << QString("postgresql://tarnwick@dbhost:5432/tarnwick") << false;
    QTest::newRow("key and value with password")
        << QByteArray("[Catalogue]\nserver=host=dbhost dbname=cat password=S3cr3t-1\n")
        << QString("dbname='cat' host='dbhost'") << true;
    QTest::newRow("URI with password")
        << QByteArray("[Catalogue]\nserver=postgresql://anna:S3cr3t-1@dbhost/cat\n")
        << QString("user='anna' dbname='cat' host='dbhost'") << true;
    QTest::newRow("quoted password with blanks")
        << QByteArray("[Catalogue]\nserver=service=shared password='S3cr3t-1 and more'\n")
        << QString("service='shared'") << true;
}

void ConfigurationTest::catalogueServerNeverKeepsAPassword()
{
    QFETCH(QByteArray, section);
    QFETCH(QString, server);
    QFETCH(bool, toldOfPassword);
    Fixture fx;
    const QByteArray written = fx.complete("cica=" + fx.path("c").toUtf8() + "\npriv=" + fx.path("p").toUtf8() + "\n")
        + section;
    QVERIFY(writeFile(fx.ini, written));
    const Configuration config = loadConfiguration(fx.ini);
    const QString error = config.error;
    QStringList parts = config.aliases.catalogueServer().split(u' ', Qt::SkipEmptyParts);
    QStringList want = server.split(u' ', Qt::SkipEmptyParts);
    parts.sort();
    want.sort();
    QCOMPARE(parts, want);
    QVERIFY(!config.aliases.catalogueServer().contains(QStringLiteral("S3cr3t")));
    QVERIFY(!error.contains(QStringLiteral("S3cr3t")));
    QCOMPARE(error.contains(QStringLiteral("holds a password")), toldOfPassword);
    // The file is left as it was: the key is never added, nor the password taken out.
    QCOMPARE(readAll(fx.ini), written);
}

void ConfigurationTest::unwritableFolderIsReported()
{
    Fixture fx;
    // A file where the configuration folder belongs.
    QVERIFY(writeFile(fx.path("home/.config/tarnwick"), "not a folder"));
    const Configuration config = loadConfiguration(fx.ini);
    QCOMPARE(config.error.section('\n', 0, 0), "The configuration file " + fx.ini + " could not be written.");
    QCOMPARE(config.aliases.cica(), fx.defaultCica());
    QCOMPARE(readAll(fx.path("home/.config/tarnwick")), QByteArray("not a folder"));
}

void ConfigurationTest::settingsAreNeverAddedToWhatIsNoIniFileOfTheFolder_data()
{
    // Paths under the test folder; the configuration folder is
    // home/.config/tarnwick. "link": where tarnwick.ini leads, "" when it is
    // no link; "via": a link in the folder that tarnwick.ini leads through.
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("via");
    QTest::addColumn<QByteArray>("content"); // of the file the link leads to, or of tarnwick.ini; null: none
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("cica"); // under the test folder, "" for the default

    const QString in = "home/.config/tarnwick/";
    QTest::newRow("link out of the folder to a copy of passwd")
        << "etc/passwd" << "" << passwdLike << linkOut << "";
    QTest::newRow("link out of the folder to an INI file")
        << "dotfiles/tarnwick.ini" << "" << QByteArray("[Aliases]\ncica=@/c\n") << linkOut << "c";
    QTest::newRow("link out of the folder to no file yet")
        << "dotfiles/tarnwick.ini" << "" << QByteArray()
        << "The configuration file cannot be read, so the defaults are used.\n@ini: No such file or directory"
        << "";
    QTest::newRow("link in the folder, then out of it")
        << "etc/passwd" << in + "inner.ini" << passwdLike << linkOut << "";
    QTest::newRow("link in the folder to a copy of passwd")
        << in + "passwd" << "" << passwdLike << notIni.arg(1) << "";
    QTest::newRow("a copy of passwd itself") << "" << "" << passwdLike << notIni.arg(1) << "";
    QTest::newRow("one line no setting")
        << "" << "" << QByteArray("[Aliases]\ncica=@/c\n; a comment\n\nthis line is none\n") << notIni.arg(5)
        << "c";
    QTest::newRow("a key without a name") << "" << "" << QByteArray("[Aliases]\ncica=@/c\n = x\n")
                                          << notIni.arg(3) << "c";
}

void ConfigurationTest::settingsAreNeverAddedToWhatIsNoIniFileOfTheFolder()
{
    QFETCH(QString, link);
    QFETCH(QString, via);
    QFETCH(QByteArray, content);
    QFETCH(QString, error);
    QFETCH(QString, cica);
    Fixture fx;
    const QString folder = QFileInfo(fx.ini).absolutePath();
    QVERIFY(QDir().mkpath(folder));
    content.replace("@", fx.dir.path().toUtf8());
    const QString target = link.isEmpty() ? fx.ini : fx.path(link);
    if (!content.isNull())
        QVERIFY(writeFile(target, content));
    if (!via.isEmpty()) {
        QVERIFY(QFile::link(target, fx.path(via)));
        QVERIFY(QFile::link(fx.path(via), fx.ini));
    } else if (!link.isEmpty()) {
        QVERIFY(QFile::link(target, fx.ini));
    }
    const Configuration config = loadConfiguration(fx.ini);
    QCOMPARE(config.error, error.replace("@ini", fx.ini).replace("@target", target).replace("@folder", folder));
    // Left byte for byte as it was, or not made; the link stays a link.
    QCOMPARE(readAll(target), content);
    QCOMPARE(QFileInfo::exists(target), !content.isNull());
    QCOMPARE(QFileInfo(fx.ini).isSymLink(), !link.isEmpty());
    // What could be read is used, the defaults for the rest.
    QCOMPARE(config.aliases.cica(), cica.isEmpty() ? fx.defaultCica() : fx.path(cica));
    QCOMPARE(config.aliases.priv(), fx.defaultPriv());
    QCOMPARE(config.ftpProgram, QString("ws_ftp"));
}

void ConfigurationTest::linkWithinTheFolderToAnIniFileIsWrittenThrough_data()
{
    QTest::addColumn<QString>("target"); // in the configuration folder
    QTest::newRow("beside it") << "shared.ini";
    QTest::newRow("in a folder below") << "profiles/home.ini";
}

void ConfigurationTest::linkWithinTheFolderToAnIniFileIsWrittenThrough()
{
    QFETCH(QString, target);
    Fixture fx;
    const QString file = QFileInfo(fx.ini).absolutePath() + "/" + target;
    const QByteArray before = "# mine\n[Aliases]\ncica=" + fx.path("c").toUtf8() + "\n";
    QVERIFY(writeFile(file, before));
    QVERIFY(QFile::link(file, fx.ini));
    const Configuration config = loadConfiguration(fx.ini);
    QCOMPARE(config.error, QString());
    QCOMPARE(config.aliases.cica(), fx.path("c"));
    QVERIFY(QFileInfo(fx.ini).isSymLink());
    QCOMPARE(readAll(file), before + "priv=" + fx.defaultPriv().toUtf8()
                                + "\n\n[Import]\narchiveHost=ftp.cica.indiana.edu\n\n[Programs]\nftp=ws_ftp\nviewer=\n");
}

QTEST_GUILESS_MAIN(ConfigurationTest)
#include "tst_configuration.moc"
