/*
 * Builds a small catalogue of table files that looks like a real archive's, for benchmarks to work
 * on. It makes the folders, delivers an empty catalogue into them, opens its three tables and
 * enters three categories. Then, in one transaction, it adds a handful of files written out by
 * hand and as many generated ones as asked for, drawn from a seeded number sequence. Both kinds go
 * through one helper, which sets the seen mark by listing a file twice, as a repeated import
 * would. The first error ends the build and is returned, with the transaction left uncommitted.
 */
#include "SampleCatalogue.h"

#include "catalogue/files/TableFilesCatalogue.h"
#include "catalogue/files/CategoryTable.h"
#include "catalogue/Delivery.h"
#include "catalogue/files/FileTable.h"
#include "catalogue/Transaction.h"

#include <QDir>

#include <array>

namespace tarnwick::bench {

namespace {
const QString source = QStringLiteral("CICA/Windows");

// A fixed sequence, so every run builds the same catalogue.
struct Sequence {
    quint32 state = 12345;
    // Gives a number from 0 to bound - 1; bound must be above zero. The state wraps at 32 bits,
    // and the lowest 8 bits are shifted away because they repeat after few steps in a generator of
    // this kind. From 12345 the state becomes 3554416254, shifted 13884438, and modulo 16 that is
    // 6, so the first generated file is dskmgr0.zip.
    int next(int bound)
    {
        state = state * 1103515245u + 12345u;
        return int((state >> 8) % quint32(bound));
    }
};

// Names and descriptions are drawn separately, so a clock file may well be described as a font
// viewer.
const std::array<const char *, 16> stems = {
    "clock", "wallpapr", "desktop", "iconedit", "taskbar", "scrnsave", "dskmgr", "launch",
    "winclip", "barmenu", "stickies", "calendar", "toolbox", "fontview", "winpad", "colors"};
const std::array<const char *, 16> things = {
    "Analog clock for the desktop", "Tiled wallpaper collection", "Icon editor with 256 colours",
    "Replacement task switcher", "Screen saver with flying toasters", "Program manager replacement",
    "Quick launch bar", "Clipboard viewer and history", "Menu bar for running programs",
    "Sticky notes on the desktop", "Calendar and appointment reminder", "Collection of small tools",
    "TrueType font viewer", "Notepad replacement with tabs", "Desktop colour scheme editor",
    "Virtual desktops for Windows 3.1"};
const std::array<const char *, 8> tails = {
    "", ", version 2.0", " (shareware)", ", needs VBRUN300.DLL",
    ", with source code in Pascal and a long manual describing every option",
    " - freeware", ", update of the earlier release", " for Windows 3.1 and WfW 3.11"};

// One hand-written row. The texts are Latin-1 literals, converted when the row is added, and seen
// is 0 or 1.
struct SampleFile {
    const char *path;
    QDate date;
    const char *name;
    int seen;
    const char *description;
};
} // namespace

// desktopFiles counts only the generated files, all put in the desktop category; the hand-written
// ones come on top, so 0 still gives a usable catalogue.
Done buildSampleCatalogue(const Aliases &aliases, int desktopFiles)
{
    QDir().mkpath(aliases.cica());
    QDir().mkpath(aliases.priv());
    if (const auto delivered = deliverCatalogue(aliases); !delivered)
        return failure(delivered.error);
    TableFilesCatalogue catalogue(aliases);
    for (Table table : {Table::Source, Table::Category, Table::Files}) {
        if (!catalogue.open(table))
            return failure(catalogue.lastError());
    }
    CategoryTable categories(catalogue);
    FileTable files(catalogue);
    const QString desktop = QStringLiteral("/ftp/pub/win3/desktop");
    categories.put({source, QStringLiteral("Desktop Utilities"), desktop, QStringLiteral("12/18/95 10:00")});
    categories.put({source, QStringLiteral("Games"), QStringLiteral("/ftp/pub/win3/games"),
                    QStringLiteral("12/14/95 09:20")});
    categories.put({source, QStringLiteral("Utilities"), QStringLiteral("/ftp/pub/win3/util"),
                    QStringLiteral("12/16/95 21:40")});

    // One transaction around all the files spares a commit for each, and it tests false if it
    // could not begin. The categories above are entered before it.
    Transaction transaction(catalogue);
    if (!transaction)
        return failure(catalogue.lastError());
    const SampleFile delivered[] = {
        {"/ftp/pub/win3/desktop", {1995, 3, 1}, "wallpapr.zip", 1, "Tiled wallpaper collection, 40 patterns"},
        {"/ftp/pub/win3/desktop", {1995, 7, 4}, "clock20.zip", 1, "Analog clock for the desktop, version 2.0"},
        {"/ftp/pub/win3/desktop", {1995, 11, 2}, "icnmgr31.zip", 0, "Icon manager: sort icons into groups"},
        {"/ftp/pub/win3/desktop", {1995, 12, 18}, "deskmn22.zip", 0, "Desktop menu launcher, version 2.2"},
        {"/ftp/pub/win3/games", {1995, 9, 12}, "mines2.zip", 1, "Minesweeper clone with sound"},
        {"/ftp/pub/win3/games", {1995, 10, 15}, "cards11.zip", 1, "Solitaire collection, eleven games"},
        {"/ftp/pub/win3/games", {1995, 11, 30}, "chess4.zip", 0, "Chess with a 3D board"},
        {"/ftp/pub/win3/util", {1993, 2, 1}, "pkz204g.exe", 1, "PKZIP archiver, DOS version 2.04g"},
        {"/ftp/pub/win3/util", {1995, 4, 15}, "unzip51.zip", 0, "Free unzipper, version 5.1"},
    };
    // A new record must come back as Added, so a duplicate of a row already there fails the build.
    // For a seen file the same record is given a second time and must come back as Marked; an
    // unseen one is given once.
    auto add = [&](const QString &path, const QDate &date, const QString &name, int seen,
                   const QString &description) {
        const FileRecord record{source, path, date, name, std::nullopt, description};
        if (files.markOrAdd(record) != FileTable::Mark::Added)
            return false;
        return seen == 0 || files.markOrAdd(record) == FileTable::Mark::Marked;
    };
    for (const SampleFile &file : delivered) {
        if (!add(QString::fromLatin1(file.path), file.date, QString::fromLatin1(file.name), file.seen,
                 QString::fromLatin1(file.description))) {
            return failure(catalogue.lastError());
        }
    }
    Sequence random;
    // Every file takes five draws: name, day, description, its ending and the seen mark. One draw
    // more or less changes all the files after it. The days run in steps of 9 from 4 January 1993,
    // at most 9 * 119 = 1071 days on, which is 11 December 1995.
    for (int i = 0; i < desktopFiles; ++i) {
        // The counter keeps generated names apart when a stem is drawn again, as in clock7.zip and
        // clock12.zip.
        const QString name = QStringLiteral("%1%2.zip")
                                 .arg(QLatin1String(stems[size_t(random.next(int(stems.size())))]))
                                 .arg(i);
        // An index lists many files a day: about 40 upload days a year.
        const QDate date = QDate(1993, 1, 4).addDays(9 * random.next(120));
        const QString description =
            QLatin1String(things[size_t(random.next(int(things.size())))])
            + QLatin1String(tails[size_t(random.next(int(tails.size())))]);
        // About one file in four stays unseen, when the draw from 0 to 3 is 0.
        if (!add(desktop, date, name, random.next(4) == 0 ? 0 : 1, description))
            return failure(catalogue.lastError());
    }
    if (!transaction.commit())
        return failure(catalogue.lastError());
    return done();
}

} // namespace tarnwick::bench
