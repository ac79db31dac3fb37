/*
 * Drives the Sources window with keys, clicks and field texts, and reads back both what it shows
 * and what the catalogue holds. start() has to succeed first, because the store and the menu are
 * null until then. After that, the calls that act on widgets reach them through sources(), which
 * opens the window when none is up, while stored(), fillRows() and rowsOf() go straight to the
 * store and leave the window alone. Dialogs expected by a test go into scripted.dialogs, which is
 * checked when the object is destroyed.
 */
#pragma once

#include "menu/FormLauncher.h"
#include "menu/MenuForm.h"
#include "menu/SourcesForm.h"

#include "catalogue/CatalogueStore.h"
#include "runtime/testing/ScriptedRuntime.h"
#include "shared/Configuration.h"
#include "tests/support/backends/Backends.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

namespace sourcestest {

using namespace tarnwick;

// Stands in for the launcher of other windows: it opens nothing, notes each request in order and
// reports success. A browser request is noted with its title, so openBrowser("X") adds "browser
// X".
class NoForms final : public FormLauncher {
public:
    bool openImport() override
    {
        calls << QStringLiteral("import");
        return true;
    }
    bool openBrowser(const QString &title) override
    {
        calls << QStringLiteral("browser ") + title;
        return true;
    }
    QStringList calls;
};

// The real menu over a fresh catalogue with the delivered sources, on the
// backend under test, and the Sources window opened from it.
struct Window {
    QTemporaryDir dir;
    Configuration config;
    testing::ScriptedRuntime scripted;
    // Taken from scripted while the members are initialised, so scripted has to stay declared
    // above it. The menu is declared below all that it is built from and is therefore destroyed
    // before them.
    Runtime rt = scripted.runtime();
    NoForms forms;
    std::unique_ptr<CatalogueStore> store;
    std::unique_ptr<MenuForm> menu;
    QString error;

    bool start()
    {
        Aliases aliases(dir.filePath(QStringLiteral("cica")), dir.filePath(QStringLiteral("priv")));
        auto fresh = testing::freshCatalogue(aliases, true);
        store = std::move(fresh.store);
        error = fresh.error;
        if (!store)
            return false;
        // Set before the menu is built, as the form is handed this configuration.
        config.aliases = aliases;
        menu = std::make_unique<MenuForm>(rt, config, forms);
        menu->show();
        if (!QTest::qWaitForWindowExposed(menu.get()))
            return false;
        menu->openMenu();
        return true;
    }
    ~Window()
    {
        // Closed before the check below, so that a dialog raised by the closing still counts. The
        // menu is null here if start() failed early.
        if (menu && menu->sourcesWindow())
            menu->sourcesWindow()->close();
        scripted.dialogs.verifyDone();
    }

    // Opened with the window's key, as a user would.
    SourcesForm *sources()
    {
        // The key is sent only when no window is up, so repeated calls work on the same window.
        // The cast gives null if the key opened nothing.
        if (!menu->sourcesWindow())
            QTest::keyClick(menu.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        return qobject_cast<SourcesForm *>(menu->sourcesWindow());
    }
    template <typename T = QWidget> T *find(const char *name) { return sources()->findChild<T *>(QLatin1String(name)); }
    void type(const char *field, const QString &text)
    {
        // A line edit of that name is not found as a combo box, so the null result leads to the
        // second branch.
        if (auto *combo = find<QComboBox>(field))
            combo->setCurrentText(text);
        else
            find<QLineEdit>(field)->setText(text);
    }
    void click(const char *button) { QTest::mouseClick(find<QPushButton>(button), Qt::LeftButton); }
    void choose(int row) { find<QListWidget>("Source_List")->setCurrentRow(row); }
    QStringList listed()
    {
        QStringList out;
        auto *list = find<QListWidget>("Source_List");
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    QStringList menuLabels()
    {
        QStringList out;
        // Hidden buttons are left out, so a position in the result need not match a button's
        // number: with btn2 hidden, the text of btn3 comes second.
        for (int n = 1; n <= 6; ++n) {
            auto *b = menu->findChild<QRadioButton *>(QStringLiteral("btn%1").arg(n));
            if (b && b->isVisible())
                out << b->text();
        }
        return out;
    }
    // "name|description|address|import name|routine|interleave|listing address" of every source.
    QStringList stored()
    {
        QStringList out;
        // A failure comes back as a list of one entry, the store's error, so a comparison in a
        // test fails and shows the reason.
        if (!store->open(Table::Source))
            return {store->lastError()};
        const auto all = store->sources();
        if (!all)
            return {store->lastError()};
        for (const SourceRecord &r : *all) {
            // Extras that can't be had leave the seventh field empty, just as an empty listing
            // address does.
            const Lookup<SourceExtras> extras = store->sourceExtras(r.sourceName);
            out << QStringList{r.sourceName, r.sourceDescription, r.internetAddress, r.importName, r.importRoutine,
                               QString::number(r.importInterleave), extras ? extras->listingAddress : QString()}
                       .join(u'|');
        }
        return out;
    }
    // Two categories of two files each for the source.
    bool fillRows(const QString &source)
    {
        if (!store->open(Table::Category) || !store->open(Table::Files))
            return false;
        // Two paths with two names each: four files in two categories, which rowsOf() gives as
        // "2/4".
        for (const QString &path : {QStringLiteral("/pub/a"), QStringLiteral("/pub/b")}) {
            if (!store->putCategory({source, QStringLiteral("Category ") + path, path, QString()}))
                return false;
            for (const QString &name : {QStringLiteral("one.zip"), QStringLiteral("two.zip")}) {
                FileRecord f{source, path, QDate(1995, 3, 1), name, std::nullopt, QStringLiteral("A tool")};
                // Any answer but Added ends the filling with false, so the source should have none
                // of these files beforehand.
                if (store->markOrAdd(f) != FileMark::Added)
                    return false;
            }
        }
        return true;
    }
    // "categories/files" of the source.
    QString rowsOf(const QString &source)
    {
        if (!store->open(Table::Category) || !store->open(Table::Files))
            return store->lastError();
        const auto categories = store->categoriesOf(source);
        if (!categories)
            return store->lastError();
        // Files are counted by way of their categories: one whose category is gone is not counted,
        // and a failed lookup adds nothing.
        qsizetype files = 0;
        for (const CategoryRecord &c : *categories)
            files += qsizetype(store->filesOf(source, c.pathName).value_or(std::vector<FileRecord>{}).size());
        return QStringLiteral("%1/%2").arg(categories->size()).arg(files);
    }
};

} // namespace sourcestest
