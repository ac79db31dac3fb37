// The menu at start on a catalogue server that refuses the login: its box
// says why in plain words, and where the password is looked for.
#include "MenuFixture.h"

#include "catalogue/ServerAddress.h"
#include "catalogue/server/Pg.h"
#include "menu/MenuForm.h"
#include "tests/support/pg/PgTestServer.h"

#include <QApplication>
#include <QRadioButton>

#include <memory>

using namespace menutest;
using tarnwick::pg::testing::PgTestServer;

class MenuServerLoginTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PgTestServer> server_;
    pg::Connection admin_;
    QTemporaryDir home_;

private slots:
    void initTestCase()
    {
        TARNWICK_START_PG_TEST_SERVER(server_, admin_);
        QVERIFY2(admin_.run("CREATE ROLE menu_user LOGIN PASSWORD 'Right-0ne' IN ROLE password_login"),
                 qPrintable(admin_.lastError()));
        // libpq finds no password of its own: no ~/.pgpass, no PGPASSWORD.
        qunsetenv("PGPASSWORD");
        qputenv("PGPASSFILE", home_.filePath(QStringLiteral("pgpass")).toUtf8());
    }

    void refusedLoginNamesThePasswordSources_data()
    {
        QTest::addColumn<QString>("password"); // added to the connection string; empty: none
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("advice");

        QTest::newRow("no password") << QString() << QStringLiteral("fe_sendauth: no password supplied")
                                     << QStringLiteral("The server asks for a password and none was found: put it "
                                                       "in ~/.pgpass (a line host:port:database:user:password, "
                                                       "mode 0600) or in PGPASSWORD.");
        QTest::newRow("wrong password")
            << QStringLiteral("Wr0ng-one") << QStringLiteral("password authentication failed for user \"menu_user\"")
            << QStringLiteral("The server refused the password: check the one in ~/.pgpass or in PGPASSWORD.");
    }

    void refusedLoginNamesThePasswordSources()
    {
        QFETCH(QString, password);
        QFETCH(QString, refusal);
        QFETCH(QString, advice);

        Fixture s;
        QString server = server_->connectionString(PgTestServer::database, QStringLiteral("menu_user"));
        if (!password.isEmpty())
            server += QStringLiteral(" password=") + password;
        s.config.aliases.setCatalogueServer(server);
        MenuForm form(s.rt, s.config, s.forms);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        s.scripted.dialogs.expectStop(
            QStringLiteral("Error!"),
            QStringLiteral("Unable to open file :cica:source\n\nThe catalogue server (%1): cannot connect: "
                           "connection to server on socket \"%2/.s.PGSQL.%3\" failed: %4\n%5")
                .arg(describeConnectionString(server), server_->socketDirectory())
                .arg(server_->port())
                .arg(refusal, advice));
        form.openMenu();
        QVERIFY(s.scripted.dialogs.verifyDone());
        for (int n = 1; n <= 6; ++n)
            QVERIFY(!form.findChild<QRadioButton *>(QStringLiteral("btn%1").arg(n))->isVisible());
    }
};

QTEST_MAIN(MenuServerLoginTest)
#include "tst_menu_serverlogin.moc"
