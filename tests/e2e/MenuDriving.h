#pragma once

#include "E2eFixture.h"

#include "menu/MenuForm.h"
#include "menu/QtFormLauncher.h"
#include "shared/Settings.h"

#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>

namespace e2e {

// The delivered sources the tests use.
inline const QString cicaName = QStringLiteral("CICA/Windows");
inline const QString cicaDescription = QStringLiteral("CICA Windows Internet Site");
inline const QString simtelName = QStringLiteral("SimTel/Win3");
inline const QString simtelDescription = QStringLiteral("SimTel Windows Archive");

inline const QString importQuestionTitle = QStringLiteral("Are you sure?");
// Data Import's question, naming the index file of the source the menu has chosen.
inline QString importQuestion(const Site &site, MenuForm &menu)
{
    const QString name = getSourceFileName(site.config.aliases, QStringLiteral(":cica:"), QStringLiteral("source"),
                                           menu.commands().choice().chosenName());
    return QStringLiteral("Uploading can take a while.  Are you sure you want to do this?\n\nThe index file: ")
        + site.config.aliases.filePath(QStringLiteral(":cica:"), name);
}

// The real menu with the program's own forms behind it, shown and opened;
// `exposed()` waits until it is on the screen.
struct ShownMenu {
    ShownMenu(Runtime &rt, const Configuration &config) : forms(rt, config), menu(rt, config, forms)
    {
        menu.show();
        menu.openMenu();
    }
    bool exposed() { return QTest::qWaitForWindowExposed(&menu); }

    QtFormLauncher forms;
    MenuForm menu;
};

// Clicks the menu's source button btn<n>, as the user chooses a source.
inline void chooseSource(MenuForm &menu, int n)
{
    auto *button = child<QRadioButton>(&menu, qPrintable(QStringLiteral("btn%1").arg(n)));
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

// The import's success box at the site clock's 65 seconds a reading.
inline QString importSuccess()
{
    return QStringLiteral("Refernce Data were imported successfully\n\nImport Time = 00:01:05");
}

// Data Import for the chosen source, Yes, and the import running to its
// success box; `shift` is the modal run. What the import window showed while
// it ran is checked from inside the menu's wait.
inline void importChosen(Site &site, MenuForm &menu, const QString &description, bool shift)
{
    site.scripted.dialogs.expectQuestion(importQuestionTitle, importQuestion(site, menu), true);
    site.scripted.dialogs.expectInformation(QStringLiteral("Import"), importSuccess());
    bool menuHidden = false;
    QString title;
    bool modal = false;
    WindowDriver watch(windowOfClass("tarnwick::ImportForm"), [&](QWidget *form) {
        menuHidden = !menu.isVisible();
        title = form->windowTitle();
        modal = form->isModal();
        QVERIFY(form->findChild<QPushButton *>(QStringLiteral("AbortButton")));
    }, QStringLiteral("the import window"), false);
    click(&menu, "Data_Import_Button", shift ? Qt::ShiftModifier : Qt::NoModifier);
    QVERIFY(watch.ran());
    QVERIFY(menuHidden);
    QCOMPARE(title, description);
    QCOMPARE(modal, shift);
    QVERIFY(menu.isVisible());
    site.scripted.dialogs.verifyDone();
}

// View Resources; `inside` runs on the open browser, which is then closed with OK.
inline void browse(Site &site, MenuForm &menu, const QString &description,
                   const std::function<void(QWidget *)> &inside)
{
    bool menuHidden = false;
    QString title;
    WindowDriver drive(modalNamed(QStringLiteral("browser")), [&](QWidget *browser) {
        menuHidden = !menu.isVisible();
        title = browser->windowTitle();
        inside(browser);
        click(browser, "OK");
    }, QStringLiteral("the browser"), true);
    click(&menu, "ViewResources_Button");
    QVERIFY(drive.ran());
    QVERIFY(menuHidden);
    QCOMPARE(title, description);
    QVERIFY(menu.isVisible());
    // What the browser said stayed with it.
    auto *status = menu.findChild<QStatusBar *>(QStringLiteral("statusBar"));
    QVERIFY(status);
    QCOMPARE(status->currentMessage(), QString());
    site.scripted.dialogs.verifyDone();
}

inline QString cleanTitle(const QString &description)
{
    return QStringLiteral("Empty ") + description + QStringLiteral(" Data?");
}

inline QString cleanQuestion(const QString &description)
{
    return QStringLiteral("This cleans out only ") + description
        + QStringLiteral(" source data.  Are you sure you want to do this?");
}

inline const QString cleanAllTitle = QStringLiteral("Empty Source Database?");
inline const QString cleanAllQuestion =
    QStringLiteral("This cleans out ALL source data.  Are you sure you want to do this?");
inline const QString reminderTitle = QStringLiteral("Reminder!");
inline const QString reminder =
    QStringLiteral("Remember that the database is empty.  You MUST use the import feature to reload data.");
inline const QString categoryDeleteFailed =
    QStringLiteral("The Delete query of the Category Database failed.  Watch out for falling rocks!");
inline const QString filesDeleteFailed =
    QStringLiteral("The Delete query of the Files Database failed.  Watch out for falling rocks!");

} // namespace e2e
