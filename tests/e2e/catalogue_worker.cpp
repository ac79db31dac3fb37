// A second Tarnwick on the same catalogue, for the two-process tests.
//   catalogue_worker hold CICA_DIR
//     takes the write lock on CTGRY.DB and FILES.DB, says "holding", and keeps
//     it until a line (or the end) arrives on standard input.
//   catalogue_worker import CICA_DIR INDEX ROUNDS NAME...
//     imports INDEX ROUNDS times, under the names in turn, the way the import
//     form does (work steps, commits by time) but without the import lock, as
//     a program that knows nothing of it would; says "round N NAME done" after
//     each and stops at the next work step once a line (or the end) arrives
//     on standard input.
//   catalogue_worker lockedimport CICA_DIR INDEX NAME
//     takes the catalogue's import lock as the import form does, says
//     "locked", imports INDEX once under NAME and says "imported", or
//     "removed behind: ..." when another program took rows of it away; keeps
//     the lock until a line (or the end) arrives on standard input.
#include "catalogue/files/TableFilesCatalogue.h"
#include "shared/Configuration.h"
#include "catalogue/Transaction.h"
#include "importer/ImportLock.h"
#include "tests/support/importer/TableFilesImport.h"

#include <QCoreApplication>
#include <QStringList>

#include <atomic>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

using namespace tarnwick;

namespace {

constexpr int linesPerStep = 250;

int fail(const QString &text)
{
    std::fprintf(stderr, "catalogue_worker: %s\n", qPrintable(text));
    return 1;
}

void say(const QString &text)
{
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

bool openTables(TableFilesCatalogue &cat, QString *error)
{
    for (Table t : {Table::Category, Table::Files})
        if (!cat.open(t)) {
            *error = cat.lastError();
            return false;
        }
    return true;
}

int hold(const QString &cica)
{
    TableFilesCatalogue cat(Aliases(cica, cica));
    QString error;
    if (!openTables(cat, &error))
        return fail(error);
    Transaction transaction(cat);
    if (!transaction)
        return fail(cat.lastError());
    say(QStringLiteral("holding"));
    std::string line;
    std::getline(std::cin, line);
    transaction.rollback();
    say(QStringLiteral("released"));
    return 0;
}

int import(const QString &cica, const QString &index, int rounds, const QStringList &names)
{
    std::atomic<bool> stop = false;
    std::thread([&stop] {
        std::string line;
        std::getline(std::cin, line);
        stop = true;
    }).detach();

    TableFilesCatalogue cat(Aliases(cica, cica));
    QString error;
    if (!openTables(cat, &error))
        return fail(error);
    for (int round = 0; round < rounds && !stop; ++round) {
        const QString name = names[round % names.size()];
        TableFilesImport import(cat, name, QStringLiteral("1"), defaultArchiveHost());
        if (!import.open(index))
            return fail(import.openError());
        bool done = false;
        while (!done && !stop) {
            const IndexImport::StepResult step = import.step(linesPerStep);
            if (!step.ok())
                return fail(QStringLiteral("round %1: %2").arg(round).arg(step.lastError()));
            done = step.stop == IndexImport::Stop::End;
        }
        if (!import.finish())
            return fail(QStringLiteral("round %1: %2").arg(round).arg(import.lastError()));
        if (done)
            say(QStringLiteral("round %1 %2 done").arg(round).arg(name));
    }
    say(QStringLiteral("stopped"));
    return 0;
}

int lockedImport(const QString &cica, const QString &index, const QString &name)
{
    ImportLock lock(cica);
    if (lock.tryLock(ImportLock::Task::Import, name) != ImportLock::Result::Locked)
        return fail(QStringLiteral("no lock: %1").arg(lock.lastError()));
    say(QStringLiteral("locked"));
    TableFilesCatalogue cat(Aliases(cica, cica));
    QString error;
    if (!openTables(cat, &error))
        return fail(error);
    QString removed;
    {
        TableFilesImport import(cat, name, QStringLiteral("1"), defaultArchiveHost());
        if (!import.open(index))
            return fail(import.openError());
        const IndexImport::StepResult step = import.run(linesPerStep);
        if (!step.ok() || step.stop != IndexImport::Stop::End)
            return fail(step.lastError());
        if (!import.finish())
            return fail(import.lastError());
        removed = import.rowsRemovedBehind();
    }
    say(removed.isEmpty() ? QStringLiteral("imported") : QStringLiteral("removed behind: ") + removed);
    std::string line;
    std::getline(std::cin, line);
    lock.unlock();
    say(QStringLiteral("released"));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == u"hold" && args.size() == 2)
        return hold(args[1]);
    if (args.value(0) == u"lockedimport" && args.size() == 4)
        return lockedImport(args[1], args[2], args[3]);
    bool ok = false;
    const int rounds = args.value(3).toInt(&ok);
    if (args.value(0) == u"import" && args.size() >= 5 && ok)
        return import(args[1], args[2], rounds, args.mid(4));
    std::fprintf(stderr, "usage: catalogue_worker hold CICA_DIR\n"
                         "       catalogue_worker import CICA_DIR INDEX ROUNDS NAME...\n"
                         "       catalogue_worker lockedimport CICA_DIR INDEX NAME\n");
    return 2;
}
