// Find in Catalogue's results opened into the browser, from the window the
// menu's F3 opens and from the browser's own, with the program's own forms.
#include "MenuDriving.h"

#include "browser/BrowserForm.h"
#include "browser/FindForm.h"
#include "catalogue/FindIndexer.h"

#include <QLineEdit>
#include <QSet>
#include <QWindow>

using namespace e2e;

namespace {

// The windows that modality keeps from the user's input at the moment.
class BlockedWindows : public QObject {
public:
    BlockedWindows() { qApp->installEventFilter(this); }
    bool contains(QObject *window) const { return blocked_.contains(window); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::WindowBlocked)
            blocked_.insert(watched);
        else if (event->type() == QEvent::WindowUnblocked || event->type() == QEvent::Destroy)
            blocked_.remove(watched);
        return false;
    }

private:
    QSet<QObject *> blocked_;
};

// Types `text` into Find, searches, and opens the first result with Enter.
void searchAndOpenFirst(QWidget *find, const QString &text)
{
    auto *field = child<QLineEdit>(find, "findText");
    auto *results = child<QTableView>(find, "findResults");
    if (!field || !results)
        return;
    field->setFocus();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
    if (!QTest::qWaitFor([results] { return results->model()->rowCount() >= 1; })) {
        QTest::qFail("nothing found", __FILE__, __LINE__);
        return;
    }
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(results, Qt::Key_Return);
}

// The browser shows clock20.zip as its current file, in its category.
void showsTheFile(QWidget *browser)
{
    auto *list = child<QListWidget>(browser, "Category_List");
    auto *files = child<QTableView>(browser, "FILES");
    QVERIFY(list && files && list->currentItem());
    QCOMPARE(list->currentItem()->text(), QStringLiteral("Desktop Utilities "));
    QCOMPARE(files->currentIndex().data().toString(), QStringLiteral("clock20.zip"));
    QCOMPARE(files->currentIndex().column(), int(FileListModel::FileNameColumn));
    QCOMPARE(browser->windowTitle(), cicaDescription);
}

} // namespace

class E2eFindTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { TARNWICK_REQUIRE_BACKEND(); }
    void init();
    void cleanup();
    void resultFromTheMenusFind();
    void resultFromTheBrowsersFind();

private:
    std::unique_ptr<Site> site_;
    std::unique_ptr<FindIndexer> indexer_;
    std::unique_ptr<ShownMenu> shown_;
};

void E2eFindTest::init()
{
    site_ = std::make_unique<Site>();
    QVERIFY2(site_->delivered, qPrintable(site_->deliveryError));
    // The index kept current beside the menu, as the program keeps it.
    indexer_ = std::make_unique<FindIndexer>(site_->config.aliases);
    indexer_->start();
    shown_ = std::make_unique<ShownMenu>(site_->rt, site_->config);
    shown_->forms.setFindIndexer(indexer_.get());
    shown_->menu.setFindIndexer(indexer_.get());
    QVERIFY(shown_->exposed());
    chooseSource(shown_->menu, 1);
    importChosen(*site_, shown_->menu, cicaDescription, false);
    QVERIFY(indexer_->waitIdle(30000));
}

void E2eFindTest::cleanup()
{
    shown_.reset();
    indexer_.reset();
    site_.reset();
}

void E2eFindTest::resultFromTheMenusFind()
{
    BlockedWindows blocked;
    bool browserRan = false;
    bool findStayed = false;
    WindowDriver drive(modalNamed(QStringLiteral("findInCatalogue")), [&](QWidget *find) {
        // Enter on a result opens the browser on it and waits in there.
        WindowDriver browse(modalNamed(QStringLiteral("browser")), [&](QWidget *browser) {
            browserRan = true;
            showsTheFile(browser);
            QTRY_COMPARE(QApplication::activeWindow(), browser);
            // The browser's own Find answers beside it, while the first waits.
            QTest::keyClick(browser, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
            auto *form = qobject_cast<BrowserForm *>(browser);
            QVERIFY(form);
            QPointer<FindForm> second = form->findWindow();
            QVERIFY(second && second != find);
            QVERIFY(QTest::qWaitForWindowExposed(second));
            QVERIFY(!blocked.contains(second));
            QVERIFY(blocked.contains(find));
            click(browser, "OK");
            QTRY_VERIFY(!second);
        }, QStringLiteral("the browser"), true);
        searchAndOpenFirst(find, QStringLiteral("clock20"));
        QVERIFY(browse.ran());
        findStayed = find->isVisible();
        QTest::keyClick(find, Qt::Key_Escape);
    }, QStringLiteral("Find in Catalogue"), true);
    // The keys reach the active window.
    shown_->menu.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&shown_->menu));
    QTest::keyClick(&shown_->menu, Qt::Key_F3);
    QVERIFY(drive.ran());
    QVERIFY(browserRan);
    QVERIFY(findStayed);
    QVERIFY(shown_->menu.isVisible());
    QCOMPARE(site_->scripted.sound.events(), QStringList{});
}

void E2eFindTest::resultFromTheBrowsersFind()
{
    BlockedWindows blocked;
    browse(*site_, shown_->menu, cicaDescription, [&](QWidget *window) {
        auto *browser = qobject_cast<BrowserForm *>(window);
        QVERIFY(browser);
        browser->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(browser));
        QTest::keyClick(browser, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        QPointer<FindForm> find = browser->findWindow();
        QVERIFY(find);
        QVERIFY(QTest::qWaitForWindowExposed(find));
        QVERIFY(!blocked.contains(find));
        searchAndOpenFirst(find, QStringLiteral("clock20"));
        showsTheFile(browser);
        // The browser comes to the front over Find, which stays open and
        // usable: no child of the browser, which a window manager would keep
        // above it.
        QTRY_COMPARE(QApplication::activeWindow(), browser);
        QVERIFY(find->isVisible());
        QVERIFY(find->windowHandle());
        QVERIFY(find->windowHandle()->transientParent() != browser->windowHandle());
        QVERIFY(!blocked.contains(find));
        // Esc in Find closes Find, and only Find.
        find->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), find.data());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!find);
        QVERIFY(browser->isVisible());
        QVERIFY(!browser->findWindow());
    });
    QCOMPARE(site_->scripted.sound.events(), QStringList{});
}

TARNWICK_TEST_ON_EACH_BACKEND(E2eFindTest, QApplication)
#include "tst_e2e_find.moc"
