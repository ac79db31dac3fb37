// A new user's way to an archive of their own, on each backend: the Sources
// window makes room and adds it, its button on the menu is chosen, and its
// listing, downloaded by hand, is imported from the file through the real
// import form.
#include "MenuDriving.h"

#include "menu/SourcesForm.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

using namespace e2e;

class E2eSourcesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { TARNWICK_REQUIRE_BACKEND(); }
    void addAnArchiveAndImportItsListing();
};

void E2eSourcesTest::addAnArchiveAndImportItsListing()
{
    Site site;
    QVERIFY2(site.delivered, qPrintable(site.deliveryError));
    ShownMenu shown(site.rt, site.config);
    MenuForm &menu = shown.menu;
    QVERIFY(shown.exposed());

    QTest::keyClick(&menu, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    auto *sources = qobject_cast<SourcesForm *>(menu.sourcesWindow());
    QVERIFY(sources && sources->isVisible());
    // The menu has room for six: one that is not used makes way.
    sources->findChild<QListWidget *>(QStringLiteral("Source_List"))->setCurrentRow(2);
    site.scripted.dialogs.expectQuestion(
        QStringLiteral("Remove Source?"),
        QStringLiteral("This removes the source Garbo Windows Collection (Garbo/Windows).  Are you sure you want to "
                       "do this?"),
        true);
    click(sources, "Remove_Source_Button");
    click(sources, "New_Source_Button");
    const std::pair<const char *, QString> fields[] = {
        {"Source_Name", QStringLiteral("CPAN")},
        {"Source_Description", QStringLiteral("Comprehensive Perl Archive")},
        {"InterNet_Address", QStringLiteral("www.cpan.org")},
        {"Import_Name", QStringLiteral("02packages.details.txt")},
        {"Import_Interleave", QStringLiteral("500")},
        {"Listing_Address", QStringLiteral("https://www.cpan.org/modules/02packages.details.txt.gz")},
    };
    for (const auto &[name, text] : fields)
        sources->findChild<QLineEdit *>(QLatin1String(name))->setText(text);
    sources->findChild<QComboBox *>(QStringLiteral("Import_Routine"))->setCurrentText(QStringLiteral("cpan"));
    click(sources, "Save_Source_Button");
    sources->close();

    chooseSource(menu, 6);
    QCOMPARE(child<QRadioButton>(&menu, "btn6")->text(), QStringLiteral("Comprehensive Perl Archive"));
    const QString downloads = site.dir.filePath(QStringLiteral("Downloads"));
    QVERIFY(QDir().mkpath(downloads));
    const QString listing = downloads + QStringLiteral("/02packages.details.txt");
    QVERIFY(QFile::copy(QStringLiteral(QT_TESTCASE_SOURCEDIR "/../../data/cpan/02packages.details.txt"), listing));
    site.scripted.dialogs.downloads = downloads;
    site.scripted.dialogs.openAnswers = {listing};
    const QString index = site.config.aliases.filePath(QStringLiteral(":cica:"), QStringLiteral("02packages.details.txt"));
    site.scripted.dialogs.expectQuestion(
        importQuestionTitle,
        QStringLiteral("Uploading can take a while.  Are you sure you want to do this?\n\nThe index file: ") + index,
        true);
    site.scripted.dialogs.expectInformation(QStringLiteral("Import"), importSuccess());
    QTest::keyClick(&menu, Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
    site.scripted.dialogs.verifyDone();
    QCOMPARE(site.scripted.dialogs.openFolders, QStringList{downloads});
    const QStringList rows = site.rowCounts();
    QCOMPARE(rows.size(), 1);
    QVERIFY2(rows.first().startsWith(QStringLiteral("CPAN: ")) && rows.first().endsWith(QStringLiteral("/5/5")),
             qPrintable(rows.first()));
}

TARNWICK_TEST_ON_EACH_BACKEND(E2eSourcesTest, QApplication)
#include "tst_e2e_sources.moc"
