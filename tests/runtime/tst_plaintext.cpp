/*
 * Checks that text containing tags, ampersands, line breaks and the [*] mark reaches message
 * boxes, tool tips and window titles letter for letter. For a box, a timer set before the blocking
 * call reads the open box into a SeenBox and clicks an answer, and the test compares the record
 * once the call returns. Tool tips are rendered as HTML and turned back into plain text, while
 * titles are read from the native window handle. The same markup string serves the box and tool
 * tip tests.
 */
#include "runtime/PlainText.h"
#include "runtime/QtRuntime.h"
#include "runtime/testing/ScriptedRuntime.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QWindow>

using namespace tarnwick;

namespace {
// Stored text that Qt would take for markup, with a line break.
const QString markup = QStringLiteral("<b>Bold</b> & <i>Co</i>\nsecond line &amp; <br> [*] \"q\"");

// What a real box showed, read while it is open; then the box is answered.
struct SeenBox {
    bool found = false;
    // Both formats start as AutoText, so one that was never read cannot pass the PlainText checks.
    Qt::TextFormat format = Qt::AutoText;
    Qt::TextFormat labelFormat = Qt::AutoText; // of the label that draws the text
    QString text;
    QString shownTitle;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

// Call this before the blocking box call, with an answer the box really offers. The record is held
// by reference and has to live until the box is closed.
void readAndAnswer(SeenBox &seen, QMessageBox::StandardButton answer)
{
    QTimer::singleShot(0, [&seen, answer] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen.found = true;
        seen.format = box->textFormat();
        seen.text = box->text();
        // The window handle has the title after Qt has dealt with [*], whereas windowTitle() would
        // return the text as it was set.
        seen.shownTitle = box->windowHandle() ? box->windowHandle()->title() : QString();
        seen.icon = box->icon();
        seen.buttons = box->standardButtons();
        // Looks up the label by the object name Qt gives it inside QMessageBox. If it is not
        // found, labelFormat stays AutoText and the test fails.
        if (const auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
            seen.labelFormat = label->textFormat();
        box->button(answer)->click();
    });
}
} // namespace

class PlainTextTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void boxesShowTheirTextLiterally_data();
    void boxesShowTheirTextLiterally();
    void toolTipShowsTheTextLiterally_data();
    void toolTipShowsTheTextLiterally();
    void windowTitleShowsTheTextLiterally();
};

// A fresh ScriptedDialogs expects no box, so what verifyDone() looks for here is a modal window
// left open.
void PlainTextTest::cleanup()
{
    // The boxes here are real ones: no box is scripted, and none may stay open.
    testing::ScriptedDialogs().verifyDone();
}

void PlainTextTest::boxesShowTheirTextLiterally_data()
{
    QTest::addColumn<int>("kind"); // 0 stop, 1 information, 2 question
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("result");
    // Stop and information boxes return no answer, so their expected result is simply the false
    // that the test's variable starts with.
    QTest::newRow("stop") << 0 << int(QMessageBox::Critical) << int(QMessageBox::Ok) << int(QMessageBox::Ok) << false;
    QTest::newRow("information") << 1 << int(QMessageBox::Information) << int(QMessageBox::Ok)
                                 << int(QMessageBox::Ok) << false;
    QTest::newRow("question, Yes") << 2 << int(QMessageBox::Question) << int(QMessageBox::Yes | QMessageBox::No)
                                   << int(QMessageBox::Yes) << true;
    QTest::newRow("question, No") << 2 << int(QMessageBox::Question) << int(QMessageBox::Yes | QMessageBox::No)
                                  << int(QMessageBox::No) << false;
}

void PlainTextTest::boxesShowTheirTextLiterally()
{
    QFETCH(int, kind);
    QFETCH(int, icon);
    QFETCH(int, buttons);
    QFETCH(int, answer);
    QFETCH(bool, result);
    QtDialogs dialogs;
    SeenBox seen;
    readAndAnswer(seen, QMessageBox::StandardButton(answer));
    const QString title = QStringLiteral("Empty <b>Bold</b> [*] Data?");
    bool answered = false;
    if (kind == 0)
        dialogs.stop(title, markup);
    else if (kind == 1)
        dialogs.information(title, markup);
    else
        answered = dialogs.question(title, markup);
    QVERIFY(seen.found);
    QCOMPARE(seen.format, Qt::PlainText);
    // The label does the drawing, so its format is checked as well as the one the box reports.
    QCOMPARE(seen.labelFormat, Qt::PlainText);
    QCOMPARE(seen.text, markup);
    QCOMPARE(seen.shownTitle, title);
    QCOMPARE(int(seen.icon), icon);
    QCOMPARE(int(seen.buttons), buttons);
    QCOMPARE(answered, result);
}

void PlainTextTest::toolTipShowsTheTextLiterally_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("markup and line break") << markup;
    QTest::newRow("plain") << QStringLiteral("CICA Windows Internet Site");
    // HTML normally collapses runs of blanks and tabs into one space, so this row fails if the tip
    // does not preserve them.
    QTest::newRow("blanks kept") << QStringLiteral("two  blanks\tand a tab");
}

void PlainTextTest::toolTipShowsTheTextLiterally()
{
    QFETCH(QString, text);
    const QString tip = plainToolTip(text);
    // A tool tip's text is rich text when it looks like it; this one does,
    // and what it renders is the stored text itself.
    QVERIFY(Qt::mightBeRichText(tip));
    QTextDocument rendered;
    // Rendering undoes the escaping. Had a tag such as <b> been left unescaped, it would become
    // formatting and be absent from the plain text compared next.
    rendered.setHtml(tip);
    QCOMPARE(rendered.toPlainText().replace(QChar::LineSeparator, QLatin1Char('\n')), text);
    // Empty text must stay empty: wrapping it in markup would make Qt pop up a blank tip.
    QCOMPARE(plainToolTip(QString()), QString());
}

void PlainTextTest::windowTitleShowsTheTextLiterally()
{
    QWidget window;
    // Qt reads a single [*] as the place for the modified mark and a doubled one as a literal. To
    // appear as written, the single mark has to be passed as two and the pair as four.
    const QString title = QStringLiteral("<b>Bold</b> & [*] Co [*][*]");
    window.setWindowTitle(plainWindowTitle(title));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.windowHandle()->title(), title);
}

QTEST_MAIN(PlainTextTest)
#include "tst_plaintext.moc"
