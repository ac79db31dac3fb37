// The window's event loop while Find in Catalogue searches and Clean
// deletes, on a catalogue of N files (default 10,000,000) in 20 sources: a
// timer ticks every 5 ms and the longest gap between two ticks is the
// longest the loop was blocked. Run by hand (bench/README.md), never by ctest.
//
//   eventloop_bench [--files N] [--runs R] --workdir DIR
//
// The catalogue is built once into DIR/eventloop-N (as find_bench builds
// it) and reused by later invocations; each invocation copies it once for
// the Cleans, and each run, in a process of its own, cleans the next source
// of that copy. A run opens the real Find window and types each query into
// it key by key (a pause after the first three keys lets a search of them
// start, which the rest of the typing supersedes), waits for the answer,
// then scrolls to the last result the view holds and to the middle one and
// waits for their rows; for the commonest word it then presses Ctrl+End
// until the view holds every result; then it clicks Clean on the real menu
// for one source.

#include "FindCatalogue.h"
#include "FindCorpus.h"
#include "BenchRuns.h"
#include "bench/common/LoopWatch.h"

#include "browser/FindForm.h"
#include "browser/FindResultModel.h"
#include "menu/FormLauncher.h"
#include "menu/MenuForm.h"
#include "runtime/testing/ScriptedRuntime.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace tarnwick;
using namespace tarnwick::bench;

namespace {

// Runs the loop until `done`, looked at every millisecond; false at `ms`.
bool spinUntil(const std::function<bool()> &done, int ms = 600000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        LoopWatch::settle(1);
    }
    return true;
}

// The aliases of a catalogue the benchmark keeps in `folder`.
Aliases catalogueIn(const QString &folder)
{
    return Aliases(QDir(folder).filePath(QStringLiteral("cica")), QDir(folder).filePath(QStringLiteral("priv")));
}

class NoForms final : public FormLauncher {
public:
    bool openImport() override { return true; }
    bool openBrowser(const QString &) override { return true; }
    bool openFind() override { return true; }
};

struct Query {
    const char *key;
    QString text;
    bool onlyNew;
    bool growAll = false; // then Ctrl+End until the view holds every result
};

// Ctrl+End in the results until the view holds every one: the longest
// block while it grows, and that of the last chunk (the view then lays out
// the most rows).
bool growAll(QTableView &table, FindResultModel &model, LoopWatch &watch, const char *key)
{
    table.setFocus();
    watch.start();
    double last = 0;
    int chunks = 0;
    while (model.canFetchMore({})) {
        const int before = model.rowCount();
        QElapsedTimer took;
        took.start();
        QTest::keyClick(&table, Qt::Key_End, Qt::ControlModifier);
        if (!spinUntil([&] { return model.rowCount() > before; }, 10000))
            return false;
        last = double(took.nsecsElapsed()) / 1e6;
        ++chunks;
        LoopWatch::settle(10); // keys come one at a time: the loop runs between them
    }
    const double longest = watch.stop();
    std::printf("%s, grown to %d rows in %d chunks by Ctrl+End: longest block %.1f ms, the last chunk %.1f ms\n",
                key, model.rowCount(), chunks, longest, last);
    printFigure(QStringLiteral("%1_grow_block_ms").arg(QLatin1String(key)), longest);
    printFigure(QStringLiteral("%1_last_chunk_ms").arg(QLatin1String(key)), last);
    return true;
}

bool findScenario(FindForm &form, const Query &query, LoopWatch &watch)
{
    auto *field = form.findChild<QLineEdit *>(QStringLiteral("findText"));
    auto *onlyNew = form.findChild<QCheckBox *>(QStringLiteral("onlyNew"));
    auto *pause = form.findChild<QTimer *>(QStringLiteral("findTypingPause"));
    auto *table = form.findChild<QTableView *>(QStringLiteral("findResults"));
    auto *status = form.findChild<QLabel *>(QStringLiteral("findStatus"));
    FindResultModel &model = form.results();
    // Read from the window itself, so the same command measures a window
    // that searches on its own thread.
    const auto loaded = [&model](int row) {
        return model.index(row, FindResultModel::NameColumn).data().toString() != QStringLiteral("Loading…");
    };
    field->setFocus();
    watch.start();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    if (onlyNew->isChecked() != query.onlyNew)
        onlyNew->click();
    // The pause lets a search of the first keys start before the last key.
    const int paused = std::min<int>(2, int(query.text.size()) - 2);
    for (int i = 0; i < query.text.size(); ++i) {
        QTest::keyClicks(field, query.text.mid(i, 1));
        if (i + 1 < query.text.size())
            LoopWatch::settle(i == paused ? FindForm::typingPause + 100 : 60);
    }
    QElapsedTimer answer;
    answer.start();
    if (!spinUntil([&] { return !pause->isActive() && status->text() != QStringLiteral("Searching…"); }))
        return false;
    const double answerMs = double(answer.nsecsElapsed()) / 1e6;
    const int rows = model.rowCount(); // those the view holds
    if (rows > 0) {
        table->scrollToBottom();
        if (!spinUntil([&] { return loaded(rows - 1); }))
            return false;
        table->scrollTo(model.index(rows / 2, 0));
        if (!spinUntil([&] { return loaded(rows / 2); }))
            return false;
    }
    const double longest = watch.stop();
    std::printf("%s: %d files (%d in the view), answer %.0f ms after the last key, longest block %.1f ms\n",
                query.key, model.resultCount(), rows, answerMs, longest);
    printFigure(QStringLiteral("%1_block_ms").arg(QLatin1String(query.key)), longest);
    printFigure(QStringLiteral("%1_answer_ms").arg(QLatin1String(query.key)), answerMs);
    return !query.growAll || growAll(*table, model, watch, query.key);
}

// The index of the source this run cleans, counted on in the copy.
int nextCleanSource(const QString &copy)
{
    QFile counter(QDir(copy).filePath(QStringLiteral("next-clean")));
    int next = 0;
    if (counter.open(QIODevice::ReadOnly))
        next = counter.readAll().trimmed().toInt();
    counter.close();
    if (counter.open(QIODevice::WriteOnly | QIODevice::Truncate))
        counter.write(QByteArray::number(next + 1));
    return next;
}

bool cleanScenario(const QString &copy, LoopWatch &watch)
{
    const int source = nextCleanSource(copy);
    if (source >= SourceChoice::buttonCount) {
        std::fprintf(stderr, "the copy has no source left to clean: remove %s\n", qPrintable(copy));
        return false;
    }
    testing::ScriptedRuntime scripted;
    Runtime rt = scripted.runtime();
    Configuration config;
    config.aliases = catalogueIn(copy);
    NoForms forms;
    MenuForm menu(rt, config, forms);
    menu.show();
    menu.openMenu();
    if (!QTest::qWaitForWindowExposed(&menu))
        return false;
    auto *button = menu.findChild<QRadioButton *>(QStringLiteral("btn%1").arg(source + 1));
    auto *clean = menu.findChild<QPushButton *>(QStringLiteral("Clean_Button"));
    if (!button || !clean)
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    const QString description = QStringLiteral("Bench source %1").arg(source + 1);
    scripted.dialogs.expectQuestion(QStringLiteral("Empty ") + description + QStringLiteral(" Data?"),
                                    QStringLiteral("This cleans out only ") + description
                                        + QStringLiteral(" source data.  Are you sure you want to do this?"),
                                    true);
    LoopWatch::settle(50);
    QElapsedTimer took;
    watch.start();
    took.start();
    QTest::mouseClick(clean, Qt::LeftButton);
    const double cleanMs = double(took.nsecsElapsed()) / 1e6;
    LoopWatch::settle(20);
    const double longest = watch.stop();
    if (!scripted.dialogs.unmet().isEmpty() || !scripted.dialogs.mismatches().isEmpty()) {
        std::fprintf(stderr, "the Clean showed other boxes: %s\n",
                     qPrintable((scripted.dialogs.unmet() + scripted.dialogs.mismatches()).join('\n')));
        return false;
    }
    std::printf("clean of %s: %s in %.0f ms, longest block %.1f ms\n", qPrintable(FindCorpus::sourceName(source)),
                qPrintable(scripted.status.text()), cleanMs, longest);
    printFigure(QStringLiteral("clean_block_ms"), longest);
    printFigure(QStringLiteral("clean_ms"), cleanMs);
    return true;
}

int oneRun(const QString &built, const QString &copy)
{
    const Query queries[] = {
        {"word", QStringLiteral("windows"), false},
        {"phrase", QStringLiteral("\"screen saver\""), false},
        {"prefix", QStringLiteral("scr*"), false},
        {"only_new", QStringLiteral("windows"), true},
        {"commonest_only_new", QStringLiteral("and"), true},
        // The most results a word has: the view's own bookkeeping of its rows is the most.
        {"commonest", QStringLiteral("and"), false, true},
    };
    testing::ScriptedRuntime scripted;
    Runtime rt = scripted.runtime();
    Configuration config;
    config.aliases = catalogueIn(built);
    LoopWatch watch(5);
    {
        FindForm form(rt, config, nullptr);
        form.show();
        if (!QTest::qWaitForWindowExposed(&form))
            return 1;
        for (const Query &query : queries)
            if (!findScenario(form, query, watch))
                return std::fprintf(stderr, "%s: no answer\n", query.key), 1;
    }
    return cleanScenario(copy, watch) ? 0 : 1;
}

bool copyFolder(const QString &from, const QString &to)
{
    QDir source(from);
    if (!QDir().mkpath(to))
        return false;
    for (const QFileInfo &entry : source.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        const QString target = QDir(to).filePath(entry.fileName());
        if (entry.isDir() ? !copyFolder(entry.filePath(), target) : !QFile::copy(entry.filePath(), target))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() == 3 && args[0] == u"--run")
        return oneRun(args[1], args[2]);
    qint64 files = 10'000'000;
    int runs = 3;
    QString workdir;
    for (int i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--files")
            files = args[i + 1].toLongLong();
        else if (args[i] == u"--runs")
            runs = args[i + 1].toInt();
        else if (args[i] == u"--workdir")
            workdir = args[i + 1];
    }
    if (workdir.isEmpty()) {
        std::fprintf(stderr, "usage: eventloop_bench [--files N] [--runs R] --workdir DIR\n");
        return 2;
    }
    constexpr int sources = 20;
    const QString built = QDir(workdir).filePath(QStringLiteral("eventloop-%1").arg(files));
    const QString done = QDir(built).filePath(QStringLiteral("built"));
    if (!QFile::exists(done)) {
        QDir(built).removeRecursively();
        const Aliases aliases = catalogueIn(built);
        std::printf("building %lld files in %d sources into %s\n", files, sources, qPrintable(built));
        std::fflush(stdout);
        QElapsedTimer took;
        took.start();
        if (const auto builtOk = buildFindCatalogue(aliases, built, sources, files / sources); !builtOk)
            return std::fprintf(stderr, "%s\n", qPrintable(builtOk.error)), 1;
        QFile(done).open(QIODevice::WriteOnly);
        std::printf("built in %.0f s\n", double(took.elapsed()) / 1000);
    } else {
        std::printf("reusing %s\n", qPrintable(built));
    }
    const QString copy = QDir(workdir).filePath(QStringLiteral("eventloop-%1-clean").arg(files));
    QDir(copy).removeRecursively();
    if (!copyFolder(built, copy))
        return std::fprintf(stderr, "cannot copy %s to %s\n", qPrintable(built), qPrintable(copy)), 1;
    std::fflush(stdout);
    const auto figures = runSeparately({QStringLiteral("--run"), built, copy}, runs);
    QDir(copy).removeRecursively();
    if (!figures)
        return std::fprintf(stderr, "%s\n", qPrintable(figures.error)), 1;
    std::printf("\nlongest block of the event loop (ms), min / median / max of %d runs, target 50 ms:\n", runs);
    for (const char *key : {"word", "phrase", "prefix", "only_new", "commonest_only_new", "commonest", "clean"})
        printSummaryLine(*figures, QStringLiteral("%1_block_ms").arg(QLatin1String(key)), QLatin1String(key),
                         QStringLiteral("ms"), 1);
    printSummaryLine(*figures, QStringLiteral("commonest_grow_block_ms"), QStringLiteral("commonest, grown to all"),
                     QStringLiteral("ms"), 1);
    printSummaryLine(*figures, QStringLiteral("commonest_last_chunk_ms"), QStringLiteral("… its last chunk"),
                     QStringLiteral("ms"), 1);
    std::printf("\nanswer after the last key (ms, the typing pause of %d ms included), and the Clean's time:\n",
                FindForm::typingPause);
    for (const char *key : {"word", "phrase", "prefix", "only_new", "commonest_only_new", "commonest"})
        printSummaryLine(*figures, QStringLiteral("%1_answer_ms").arg(QLatin1String(key)), QLatin1String(key),
                         QStringLiteral("ms"), 0);
    printSummaryLine(*figures, QStringLiteral("clean_ms"), QStringLiteral("clean"), QStringLiteral("ms"), 0);
    return 0;
}
