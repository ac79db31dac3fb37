// Save as PDF from the report window: the folder and name it suggests, the
// folder it remembers, and the window that keeps its size for the answer.
#include "ReportFixture.h"

#include "browser/ReportPdfPlace.h"
#include "browser/ReportPreview.h"
#include "browser/ReportRenderer.h"
#include "runtime/PlainText.h"
#include "runtime/testing/ScriptedRuntime.h"
#include "widgets/Eliding.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {
const QString source = QStringLiteral("CICA/Windows");
const QDate runDate(2026, 12, 22);
// Differs from runDate on purpose of the checks: the suggested file name must carry the clock's
// date, 2027-01-05, and not the date of the run.
const QDate today(2027, 1, 5);
} // namespace

// Each test, and each row of a _data table, starts with a new fixture and so with no remembered
// folder from another case.
class ReportSaveTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void pdfNames_data();
    void pdfNames();
    void suggestedFolder_data();
    void suggestedFolder();
    void windowKeepsItsWidthForTheAnswer();

private:
    std::unique_ptr<ReportFixture> f;
    std::unique_ptr<AnswerTable> answer;
};

void ReportSaveTest::init()
{
    // The table was built on the old fixture's catalogue, so it is released before that fixture.
    answer.reset();
    f = std::make_unique<ReportFixture>();
    QVERIFY(f->setUp());
    QVERIFY(f->addSource(source, QStringLiteral("CICA Windows Internet Site")));
}

void ReportSaveTest::pdfNames_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "Desktop Utilities" << "newfiles-Desktop Utilities-2027-01-05.pdf";
    // Each forbidden character becomes one underscore and inner blanks stay: the slash, the colon,
    // both asterisks and the question mark give five underscores.
    QTest::newRow("separators and wildcards")
        << "Win/DOS: *all*?" << "newfiles-Win_DOS_ _all__-2027-01-05.pdf";
    // Outer blanks are trimmed before the dot is looked at; otherwise the dot would not be the
    // leading character and would stay.
    QTest::newRow("blanks around, a leading dot") << "  .profile " << "newfiles-_profile-2027-01-05.pdf";
    QTest::newRow("line break and tab") << "a\nb\tc" << "newfiles-a_b_c-2027-01-05.pdf";
    // Runs are not merged: the quote, pipe and angle bracket between x and y give three
    // underscores, the bracket and backslash before z give two.
    QTest::newRow("quotes, pipe, angle brackets, backslash")
        << "\"x\"|<y>\\z" << "newfiles-_x___y__z-2027-01-05.pdf";
    // An empty category drops its hyphen too, so the name has no double one.
    QTest::newRow("no category") << "" << "newfiles-2027-01-05.pdf";
}

void ReportSaveTest::pdfNames()
{
    QFETCH(QString, category);
    QFETCH(QString, name);
    QCOMPARE(reportPdfName(category, today), name);
}

void ReportSaveTest::suggestedFolder_data()
{
    // Folders: "docs" (the documents folder), "saved" (where the first save
    // goes); a name left out is not created.
    QTest::addColumn<bool>("documentsExists");
    QTest::addColumn<bool>("savedStays");
    QTest::addColumn<QString>("first");  // folder of the first suggestion
    QTest::addColumn<QString>("second"); // after saving into "saved"
    QTest::newRow("documents, then the last folder") << true << true << "docs" << "saved";
    QTest::newRow("no documents folder: the private one") << false << true << "priv" << "saved";
    // The remembered folder is used only while it exists; after that the suggestion falls back to
    // the documents folder.
    QTest::newRow("last folder removed since") << true << false << "docs" << "docs";
}

void ReportSaveTest::suggestedFolder()
{
    QFETCH(bool, documentsExists);
    QFETCH(bool, savedStays);
    QFETCH(QString, first);
    QFETCH(QString, second);
    const QString docs = f->path("docs");
    const QString saved = f->path("saved");
    if (documentsExists)
        QVERIFY(QDir().mkpath(docs));
    QVERIFY(QDir().mkpath(saved));
    // Turns the short names of the data table into real paths; "priv" is the fixture's private
    // folder, the rest lie under its path().
    const auto folder = [&](const QString &key) { return key == "priv" ? f->priv() : f->path(key); };

    ScriptedRuntime scripted;
    scripted.clock.setToday(today);
    // Set even where the folder was not created, so the preview has to find out for itself that it
    // does not exist.
    scripted.dialogs.documents = docs;
    Runtime runtime = scripted.runtime();
    // Kept in the member so that the table outlives the renderer and the preview, which are
    // destroyed at the end of the test.
    answer = f->desktopAnswer(source, 20, ReportSelection::AllFiles);
    ReportRenderer renderer(*answer, ReportSelection::AllFiles, runDate);
    QVERIFY(renderer.paginate(a4()));
    ReportPreview preview(runtime, renderer, f->priv());
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    auto *save = preview.findChild<QPushButton *>("savePdfButton");
    QVERIFY(save);

    const QString name = QStringLiteral("newfiles-Desktop Utilities-2027-01-05.pdf");
    const QString chosen = saved + "/chosen.pdf";
    // The answer is queued before the click, because the chooser is asked while the click is
    // handled.
    scripted.dialogs.fileAnswers << chosen;
    QTest::mouseClick(save, Qt::LeftButton);
    // Comparing the whole list also shows that the chooser was opened exactly once.
    QCOMPARE(scripted.dialogs.fileQuestions, QStringList{QDir(folder(first)).filePath(name)});
    // QFileInfo gives size 0 for a missing file, so this covers both a file not written and an
    // empty one.
    QVERIFY(QFileInfo(chosen).size() > 0);

    if (!savedStays)
        QVERIFY(QDir(saved).removeRecursively());
    // A cancelled chooser saves nothing and forgets nothing.
    QTest::keyClick(&preview, Qt::Key_S, Qt::ControlModifier);
    // No answers are queued for these two, so both are cancelled. The second must suggest the same
    // path as the first, which shows that cancelling left the remembered folder alone.
    QTest::keyClick(&preview, Qt::Key_S, Qt::ControlModifier);
    // mid(1) leaves out the question from the first save.
    QCOMPARE(scripted.dialogs.fileQuestions.mid(1),
             QStringList(2, QDir(folder(second)).filePath(name)));
    scripted.dialogs.verifyDone();
}

void ReportSaveTest::windowKeepsItsWidthForTheAnswer()
{
    ScriptedRuntime scripted;
    Runtime runtime = scripted.runtime();
    answer = f->desktopAnswer(source, 20, ReportSelection::AllFiles);
    ReportRenderer renderer(*answer, ReportSelection::AllFiles, runDate);
    QVERIFY(renderer.paginate(a4()));
    ReportPreview preview(runtime, renderer, f->priv());
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    const QSize before = preview.size();

    // The folders and file name add 137 characters to the private path, too long to show in full
    // without widening the window.
    const QString deep = f->priv() + "/" + QString(30, 'd') + "/" + QString(40, 'e');
    QVERIFY(QDir().mkpath(deep));
    const QString pdf = deep + "/" + QString(60, 'r') + ".pdf";
    QVERIFY(preview.saveAsPdf(pdf));
    // Layout changes are posted as events; without handling them here the size would be compared
    // before the window had a chance to grow.
    QApplication::processEvents();
    QCOMPARE(preview.size(), before);
    // The smallest size counts as well, since a layout that needed more width would push the
    // window wider.
    QVERIFY(preview.minimumSizeHint().width() <= before.width());
    auto *message = preview.findChild<ElidingLabel *>("messageLabel");
    QVERIFY(message);
    // text() keeps the whole message; only what is drawn is shortened.
    QCOMPARE(message->text(), "Saved as " + QDir::toNativeSeparators(pdf));
    // Shortened in the middle: the start and the file's name show.
    const QString shown = message->shownText();
    QVERIFY2(shown.size() < message->text().size() && shown.startsWith("Saved as")
                 && shown.endsWith(".pdf") && shown.contains(QChar(0x2026)),
             qPrintable(shown));
    // The tooltip carries the full message, so the complete path can still be read.
    QCOMPARE(message->toolTip(), plainToolTip(message->text()));
}

QTEST_MAIN(ReportSaveTest)
#include "tst_reportsave.moc"
