// The menu's Help: the catalogue named on the status line, About, the user
// guide behind F1, and the source labels drawn in one size.
#include "MenuScreen.h"

#include "menu/UserGuide.h"
#include "widgets/Eliding.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QToolButton>

using namespace menutest;

class MenuHelpTest : public QObject {
    Q_OBJECT

private slots:
    void catalogueIsNamedWithoutPassword_data();
    void catalogueIsNamedWithoutPassword();
    void aboutWithoutSettingsFile();
    void answerEndsBeforeHelp_data();
    void answerEndsBeforeHelp();
    void f1AndHelpOpenTheGuide_data();
    void f1AndHelpOpenTheGuide();
    void guideHoldsTheReadmesUserSections();
    void sourceLabelsShareOneSize_data();
    void sourceLabelsShareOneSize();
};

namespace {
QStringList headings(const QString &markdown)
{
    QStringList out;
    static const QRegularExpression heading(QStringLiteral("^#{1,6} .*$"), QRegularExpression::MultilineOption);
    for (auto it = heading.globalMatch(markdown); it.hasNext();)
        out << it.next().captured();
    return out;
}

QAction *helpEntry(Screen &s, const QString &name)
{
    auto *button = s.find<QToolButton>(QStringLiteral("helpButton"));
    return button && button->menu() ? button->menu()->findChild<QAction *>(name) : nullptr;
}
} // namespace

void MenuHelpTest::catalogueIsNamedWithoutPassword_data()
{
    QTest::addColumn<QString>("server"); // empty: the table files in :cica:
    QTest::addColumn<QString>("named");  // after "Catalogue: "
    QTest::addColumn<QString>("secret"); // never shown
    QTest::newRow("folder") << "" << "folder %cica%" << "";
    QTest::newRow("keywords") << "host=db.example.org port=5433 dbname=tarnwick user=ann password=s3cret"
                              << "server, database tarnwick on db.example.org:5433 as ann" << "s3cret";
    QTest::newRow("URI") << "postgresql://bob:hunter2@pg.lan/cat"
                         << "server, database cat on pg.lan as bob" << "hunter2";
    QTest::newRow("quoted password with blanks") << "dbname=c password='a b c'" << "server, database c" << "a b c";
}

void MenuHelpTest::catalogueIsNamedWithoutPassword()
{
    QFETCH(QString, server);
    QFETCH(QString, named);
    QFETCH(QString, secret);
    Fixture base;
    base.config.aliases.setCatalogueServer(server);
    named.replace(QStringLiteral("%cica%"), QDir::toNativeSeparators(base.config.aliases.cica()));
    const QString catalogue = QStringLiteral("Catalogue: ") + named;
    MenuForm form(base.rt, base.config, base.forms);
    auto *note = form.findChild<QLabel *>(QStringLiteral("catalogueNote"));
    QVERIFY(note);
    QCOMPARE(note->text(), catalogue);
    // A command's answer has the whole line; the name comes back once it is cleared.
    QVERIFY(!note->isHidden());
    base.rt.status.show(QStringLiteral("Clean removed 1,200 files and 3 categories of CICA Windows Internet Site."));
    QVERIFY(note->isHidden());
    base.rt.status.clear();
    QVERIFY(!note->isHidden());

    auto *button = form.findChild<QToolButton *>(QStringLiteral("helpButton"));
    QVERIFY(button && button->menu());
    QAction *about = button->menu()->findChild<QAction *>(QStringLiteral("aboutAction"));
    QVERIFY(about);
    base.scripted.dialogs.expectInformation(
        QStringLiteral("About Tarnwick"),
        QStringLiteral("Tarnwick " TARNWICK_VERSION "\n\n%1\nSettings file: %2")
            .arg(catalogue, QDir::toNativeSeparators(base.config.configFile)));
    about->trigger();
    base.scripted.dialogs.verifyDone();
    if (!secret.isEmpty()) {
        QVERIFY(!note->text().contains(secret));
        QVERIFY(!note->toolTip().contains(secret));
        QVERIFY(!base.scripted.dialogs.shown().constLast().text.contains(secret));
    }
}

void MenuHelpTest::aboutWithoutSettingsFile()
{
    Fixture base;
    base.config.configFile.clear();
    MenuForm form(base.rt, base.config, base.forms);
    base.scripted.dialogs.expectInformation(
        QStringLiteral("About Tarnwick"),
        QStringLiteral("Tarnwick " TARNWICK_VERSION "\n\nCatalogue: folder %1\nSettings file: none, the built-in "
                       "settings are used")
            .arg(QDir::toNativeSeparators(base.config.aliases.cica())));
    form.commands().about();
}

void MenuHelpTest::answerEndsBeforeHelp_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("whole");
    QTest::newRow("short") << "Clean removed 1 file and 1 category of SimTel Windows Archive." << true;
    QTest::newRow("too long for the line")
        << "Clean removed 1,234,567 files and 8,901 categories of " + QString(120, QLatin1Char('X')) + "." << false;
}

// Shortened in the middle where it must be, never drawn under the Help button.
void MenuHelpTest::answerEndsBeforeHelp()
{
    QFETCH(QString, answer);
    QFETCH(bool, whole);
    Screen s;
    QVERIFY(s.show(Fixture::three()));
    s.rt.status.show(answer);
    auto *bar = s.find<ElidingStatusBar>(QStringLiteral("statusBar"));
    auto *help = s.find<QToolButton>(QStringLiteral("helpButton"));
    QVERIFY(bar && help && help->isVisible());
    QVERIFY(s.find<QLabel>(QStringLiteral("catalogueNote"))->isHidden());
    QTRY_VERIFY(help->geometry().left() > bar->width() / 2);
    const QString shown = bar->shownText();
    QCOMPARE(shown == answer, whole);
    QVERIFY(bar->fontMetrics().horizontalAdvance(shown) < help->geometry().left());
}

void MenuHelpTest::f1AndHelpOpenTheGuide_data()
{
    QTest::addColumn<bool>("key"); // F1, or Help's User Guide
    QTest::newRow("F1") << true;
    QTest::newRow("Help entry") << false;
}

void MenuHelpTest::f1AndHelpOpenTheGuide()
{
    QFETCH(bool, key);
    Screen s;
    QVERIFY(s.show(Fixture::three()));
    QVERIFY(!s.form.findChild<QTextBrowser *>(QStringLiteral("userGuide")));
    for (int time = 0; time < 2; ++time) { // a second time shows the same window
        if (key) {
            QTest::keyClick(&s.form, Qt::Key_F1);
        } else {
            QAction *guide = helpEntry(s, QStringLiteral("userGuideAction"));
            QVERIFY(guide);
            guide->trigger();
        }
        const QList<QTextBrowser *> windows = s.form.findChildren<QTextBrowser *>(QStringLiteral("userGuide"));
        QCOMPARE(windows.size(), 1);
        QVERIFY(windows.front()->isVisible());
        QVERIFY(windows.front()->isWindow());
        const QString shown = windows.front()->toPlainText();
        QVERIFY2(shown.contains(QStringLiteral("Clean Previous Ver.")), qPrintable(shown.left(200)));
    }
    QVERIFY(s.scripted.dialogs.shown().isEmpty());
    QVERIFY(s.forms.calls.isEmpty());
}

// The shipped guide is the README up to its sections for developers.
void MenuHelpTest::guideHoldsTheReadmesUserSections()
{
    QFile readme(QStringLiteral(TARNWICK_SOURCE_DIR "/README.md"));
    QVERIFY(readme.open(QIODevice::ReadOnly));
    const QStringList all = headings(QString::fromUtf8(readme.readAll()));
    const qsizetype tests = all.indexOf(QStringLiteral("## Tests"));
    QVERIFY(tests > 2);
    const QString text = userGuideText();
    QCOMPARE(headings(text), all.mid(0, tests));
    // No picture the help window would show broken.
    QVERIFY(!text.contains(QStringLiteral("![")));
    QVERIFY(text.contains(QStringLiteral("Clean Previous Ver.")));
}

void MenuHelpTest::sourceLabelsShareOneSize_data()
{
    QTest::addColumn<QStringList>("descriptions");
    QTest::addColumn<bool>("smaller"); // drawn below the window's size
    QTest::newRow("all short") << QStringList({"CICA", "SimTel", "Garbo"}) << false;
    QTest::newRow("one long") << QStringList({"CICA", "A Rather Long Archive Description", "Garbo"}) << true;
    QTest::newRow("last long") << QStringList({"CICA", "SimTel", "Garbo", "Hobbes", "Another Very Long Archive Name"})
                               << true;
}

void MenuHelpTest::sourceLabelsShareOneSize()
{
    QFETCH(QStringList, descriptions);
    QFETCH(bool, smaller);
    Screen s;
    QList<Source> sources;
    for (qsizetype i = 0; i < descriptions.size(); ++i)
        sources << Source{QStringLiteral("S%1").arg(i), descriptions.at(i), i == 0 ? "Yes" : "No"};
    QVERIFY(s.show(sources));
    const qreal full = s.find<QWidget>(QStringLiteral("sourceButtons"))->font().pointSizeF();
    const qreal size = s.source(1)->font().pointSizeF();
    for (qsizetype i = 0; i < descriptions.size(); ++i) {
        QRadioButton *button = s.source(int(i) + 1);
        QCOMPARE(button->font().pointSizeF(), size);
        QCOMPARE(button->text(), descriptions.at(i));
    }
    QCOMPARE(size < full, smaller);
    QVERIFY(size >= full * 0.75);
}

QTEST_MAIN(MenuHelpTest)
#include "tst_menu_help.moc"
