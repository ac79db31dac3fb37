// The source a Find result opens the browser on, read from the configured
// store: the "View" settings name it as View Resources names a source.
#include "menu/FindResultSource.h"
#include "shared/Settings.h"
#include "tests/support/backends/Backends.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tarnwick;

class FindSourceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { TARNWICK_REQUIRE_BACKEND(); }
    void viewSettingsNameTheSource_data();
    void viewSettingsNameTheSource();
};

void FindSourceTest::viewSettingsNameTheSource_data()
{
    QTest::addColumn<QString>("sourceName");
    QTest::addColumn<QString>("description"); // empty: the browser is not opened
    QTest::newRow("delivered source") << "CICA/Windows" << "CICA Windows Internet Site";
    QTest::newRow("another source") << "SimTel/Win3" << "SimTel Windows Archive";
    QTest::newRow("source no longer in SOURCE") << "Hobbes/OS2" << "";
    QTest::newRow("name in other case") << "cica/windows" << "";
}

void FindSourceTest::viewSettingsNameTheSource()
{
    QFETCH(QString, sourceName);
    QFETCH(QString, description);
    QTemporaryDir dir;
    Aliases aliases(dir.filePath(QStringLiteral("cica")), dir.filePath(QStringLiteral("priv")));
    const auto [store, error] = testing::freshCatalogue(aliases, true);
    QVERIFY2(store, qPrintable(error));
    QVERIFY(QDir().mkpath(aliases.priv()));
    // What the menu wrote last stays when the browser is not opened.
    QVERIFY(writeViewINI(aliases.settingsFile(), QStringLiteral("View"), QStringLiteral("Garbo/Windows"),
                         QStringLiteral("Garbo Windows Archive")));

    const std::optional<QString> shown = viewSourceOf(*store, aliases.settingsFile(), sourceName);
    QCOMPARE(shown.value_or(QString()), description);
    QString name;
    QString text;
    readViewINI(aliases.settingsFile(), QStringLiteral("View"), name, text);
    QCOMPARE(name, description.isEmpty() ? QStringLiteral("Garbo/Windows") : sourceName);
    QCOMPARE(text, description.isEmpty() ? QStringLiteral("Garbo Windows Archive") : description);
}

TARNWICK_TEST_ON_EACH_BACKEND(FindSourceTest, QCoreApplication)
#include "tst_menu_findsource.moc"
