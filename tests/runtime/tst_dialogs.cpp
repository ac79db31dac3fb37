// Where the real boxes stand: over the window they belong to, centred on it.
#include "runtime/QtRuntime.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace tarnwick;

namespace {
// Filled in while the box is open and read by the test after it has closed. If no message box was
// active when the timer fired, found stays false, and the tests check it before they trust the
// other fields.
struct Placed {
    bool found = false;
    QWidget *parent = nullptr;
    QPoint centre;
};

// Reads where the next box stands once it is shown, then answers it.
void readPlaceAndAnswer(Placed &placed)
{
    // A box call blocks until it is answered, so this has to be scheduled before the call; the
    // zero timer then fires inside the box's own event loop. The Placed object is captured by
    // reference and must outlive that call.
    QTimer::singleShot(0, [&placed] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        placed.found = true;
        placed.parent = box->parentWidget();
        placed.centre = box->frameGeometry().center();
        // Clicks No where the box offers it and Ok otherwise, which is why the question in
        // boxStandsOverItsOwner() is expected to return false.
        box->button(box->standardButtons() & QMessageBox::No ? QMessageBox::No : QMessageBox::Ok)->click();
    });
}

// The caller owns the window, which is already shown on return.
std::unique_ptr<QWidget> window(const char *name, QRect geometry)
{
    auto w = std::make_unique<QWidget>();
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(geometry);
    w->show();
    return w;
}
} // namespace

class DialogsTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void boxStandsOverItsOwner_data();
    void boxStandsOverItsOwner();
    void ownersComeAndGo();
};

// Runs after each test row. The stray box is closed before the failure is reported, so the next
// row does not find it as the active modal widget.
void DialogsTest::cleanup()
{
    if (QWidget *stray = QApplication::activeModalWidget()) {
        stray->close();
        QFAIL("a box was left open");
    }
}

void DialogsTest::boxStandsOverItsOwner_data()
{
    QTest::addColumn<int>("kind"); // 0 stop, 1 information, 2 question
    QTest::newRow("stop") << 0;
    QTest::newRow("information") << 1;
    QTest::newRow("question") << 2;
}

void DialogsTest::boxStandsOverItsOwner()
{
    QFETCH(int, kind);
    // The other window is the active one: a box must not follow it.
    auto owner = window("owner", QRect(40, 60, 500, 360));
    // By these rectangles the centres are 289,239 and 769,519, so a box that followed the wrong
    // window would miss the tolerance by hundreds of pixels.
    auto other = window("other", QRect(620, 420, 300, 200));
    other->activateWindow();
    QtDialogs dialogs;
    BoxOwner scope(dialogs, owner.get());
    Placed placed;
    readPlaceAndAnswer(placed);
    if (kind == 0)
        dialogs.stop(QStringLiteral("Title"), QStringLiteral("Text"));
    else if (kind == 1)
        dialogs.information(QStringLiteral("Title"), QStringLiteral("Text"));
    else
        QVERIFY(!dialogs.question(QStringLiteral("Title"), QStringLiteral("Text")));
    QVERIFY(placed.found);
    QCOMPARE(placed.parent, owner.get());
    const QPoint offset = placed.centre - owner->frameGeometry().center();
    // The Manhattan length adds both distances: 2 across and 2 down still passes, 3 across and 2
    // down does not.
    QVERIFY2(offset.manhattanLength() <= 4,
             qPrintable(QStringLiteral("box centre %1,%2 is %3,%4 off the window's centre")
                            .arg(placed.centre.x()).arg(placed.centre.y()).arg(offset.x()).arg(offset.y())));
}

void DialogsTest::ownersComeAndGo()
{
    QtDialogs dialogs;
    QCOMPARE(dialogs.owner(), nullptr);
    auto menu = window("menu", QRect(10, 10, 300, 200));
    BoxOwner menuScope(dialogs, menu.get());
    {
        auto browser = window("browser", QRect(50, 50, 400, 300));
        BoxOwner browserScope(dialogs, browser.get());
        // Owners nest, and the one added last is current.
        QCOMPARE(dialogs.owner(), browser.get());
        {
            // A window destroyed before its scope ends owns nothing any more.
            auto report = std::make_unique<QWidget>();
            // Added directly and not through a BoxOwner, because the window has to be destroyed
            // while it is still registered.
            dialogs.addOwner(report.get());
            QCOMPARE(dialogs.owner(), report.get());
            report.reset();
            QCOMPARE(dialogs.owner(), browser.get());
        }
    }
    // Locals go in reverse order, so browserScope ends before its window is destroyed, and the
    // menu is the owner again.
    QCOMPARE(dialogs.owner(), menu.get());
    Placed placed;
    readPlaceAndAnswer(placed);
    // A real box confirms that owner() and the parent actually used agree after these changes.
    dialogs.information(QStringLiteral("Title"), QStringLiteral("Text"));
    QVERIFY(placed.found);
    QCOMPARE(placed.parent, menu.get());
}

QTEST_MAIN(DialogsTest)
#include "tst_dialogs.moc"
