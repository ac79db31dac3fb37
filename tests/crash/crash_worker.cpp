// The program the storage crash test kills.
//   crash_worker deliver CICA_DIR PRIV_DIR
//     the first start's delivery of the catalogue.
//   crash_worker clean CICA_DIR PRIV_DIR BUTTON SHIFT
//     the menu's Clean Previous Ver. on the source of that button, with
//     Shift when SHIFT is 1, every question answered Yes.
// With TARNWICK_CRASH_AT_COMMIT=N in the environment it kills itself with
// SIGKILL just before its Nth commit of any table reaches the file; with
// TARNWICK_CRASH_AFTER_RENAME=N just after its Nth file was moved into place.
// A run that ends prints "commits N", "renames N" and every box it showed;
// every run prints "start" before it begins its work.
#include "catalogue/files/TableFilesCatalogue.h"
#include "catalogue/Delivery.h"
#include "menu/MenuCommands.h"
#include "runtime/testing/ScriptedRuntime.h"

#include <QCoreApplication>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <dlfcn.h>

using namespace tarnwick;

namespace {

std::atomic<int> commits = 0;
std::atomic<int> renames = 0;
int crashAt = 0;
int crashAfterRename = -1;

int beforeCommit(void *)
{
    if (++commits == crashAt)
        std::raise(SIGKILL);
    return 0;
}

int hookConnection(sqlite3 *db, char **, const sqlite3_api_routines *)
{
    sqlite3_commit_hook(db, &beforeCommit, nullptr);
    return SQLITE_OK;
}

void say(const QString &text)
{
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

struct YesDialogs final : Dialogs {
    void stop(const QString &title, const QString &text) override { say("stop " + title + ": " + text); }
    void information(const QString &title, const QString &text) override
    {
        say("information " + title + ": " + text);
    }
    bool question(const QString &title, const QString &) override
    {
        say("question " + title);
        return true;
    }
};

struct NoForms final : FormLauncher {
    bool openImport() override { return false; }
    bool openBrowser(const QString &) override { return false; }
};

struct NoWindow final : MenuWindow {
    void hideWindow() override {}
    void showWindow() override {}
    void closeWindow() override {}
};

int clean(const Configuration &config, const QString &button, bool shift)
{
    YesDialogs dialogs;
    testing::RecordingSound sound;
    testing::RecordingLauncher launcher;
    testing::FakeClock clock;
    StatusLine status;
    testing::RecordingWaitCursor cursor;
    Runtime rt{dialogs, sound, launcher, clock, status, cursor};
    NoForms forms;
    NoWindow window;
    MenuCommands commands(rt, config, forms, window);
    commands.open();
    commands.choice().setValue(button);
    commands.cleanReleased(shift);
    commands.cleanPreviousVersion();
    return 0;
}

} // namespace

// Stands in for the C library's, which Qt moves files with.
extern "C" int renameat2(int fromDir, const char *from, int toDir, const char *to, unsigned int flags)
{
    using Rename = int (*)(int, const char *, int, const char *, unsigned int);
    static const auto real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "renameat2"));
    const int rc = real(fromDir, from, toDir, to, flags);
    if (++renames == crashAfterRename)
        std::raise(SIGKILL);
    return rc;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    crashAt = qEnvironmentVariableIntValue("TARNWICK_CRASH_AT_COMMIT");
    bool given = false;
    crashAfterRename = qEnvironmentVariableIntValue("TARNWICK_CRASH_AFTER_RENAME", &given);
    if (!given)
        crashAfterRename = -1;
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(&hookConnection));
    const QStringList args = app.arguments().mid(1);
    Configuration config;
    config.aliases = Aliases(args.value(1), args.value(2));
    say(QStringLiteral("start"));
    int rc = 2;
    if (args.value(0) == u"deliver" && args.size() == 3) {
        const Outcome delivered = deliverCatalogue(config.aliases);
        rc = delivered ? 0 : 1;
        if (rc)
            say("error " + delivered.error);
    } else if (args.value(0) == u"clean" && args.size() == 5) {
        rc = clean(config, args[3], args[4] == u"1");
    } else {
        std::fprintf(stderr, "usage: crash_worker deliver CICA_DIR PRIV_DIR\n"
                             "       crash_worker clean CICA_DIR PRIV_DIR BUTTON SHIFT\n");
        return 2;
    }
    say(QStringLiteral("commits %1").arg(commits.load()));
    say(QStringLiteral("renames %1").arg(renames.load()));
    return rc;
}
