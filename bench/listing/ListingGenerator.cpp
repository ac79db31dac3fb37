/*
 * Writes a made-up file listing in one of five formats, and beside it a CSV with one row for each
 * file listed. writeListing() opens both files, seeds the random numbers and hands a Writer to the
 * function for the format, which adds listing text with line() and expected rows with row(). The
 * Writer gathers both in memory and writes them out in pieces; writeListing() writes the rest,
 * checks the count of files and sets the listing's modification time. That time is also the one
 * from which the ls-lR dates are counted back.
 */
#include "ListingGenerator.h"

#include <QDate>
#include <QFile>

#include <array>
#include <random>

namespace tarnwick::bench {

namespace {

constexpr std::array months{"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array words{"Small", "fast", "free", "archiver", "game", "editor", "player", "viewer",
                           "for", "with", "sources", "the", "Amiga", "network", "module", "tool"};

// Quotes every field and doubles the quotes inside, so commas need no special case: say "hi"
// becomes "say ""hi""".
QByteArray csvField(const QByteArray &text)
{
    QByteArray quoted = text;
    quoted.replace('"', "\"\"");
    return '"' + quoted + '"';
}

// Holds the two files, the text waiting for each, and the counts. `source` must be set before the
// first row(), which writes it into each row.
struct Writer {
    QFile listing;
    QFile csv;
    QByteArray out;
    QByteArray rows;
    QByteArray source;
    qint64 lines = 0;
    qint64 files = 0;

    // `text` must hold no line feed, or `lines`, which writeListing() returns, would be too low.
    // Empty text makes a blank line, which counts.
    void line(const QByteArray &text)
    {
        out += text;
        out += '\n';
        ++lines;
        flushSometimes();
    }
    void row(const QByteArray &path, const QDate &date, const QByteArray &name, const QByteArray &description)
    {
        // The order is source, path, date, name, a constant 0, description. A date that is not
        // valid gives an empty field.
        rows += csvField(source) + ',' + csvField(path) + ','
            + csvField(date.isValid() ? date.toString(Qt::ISODate).toLatin1() : QByteArray()) + ','
            + csvField(name) + ",0," + csvField(description) + '\n';
        ++files;
    }
    void flushSometimes()
    {
        // Either buffer passing 1 MiB writes out both. row() does not come here itself; its text
        // waits for the next line().
        if (out.size() > (1 << 20) || rows.size() > (1 << 20)) {
            listing.write(out);
            csv.write(rows);
            out.clear();
            rows.clear();
        }
    }
};

QByteArray sentence(std::mt19937 &rng, int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text += ' ';
        // The distribution includes both of its ends, hence the size less one.
        text += words[std::uniform_int_distribution<std::size_t>(0, words.size() - 1)(rng)];
    }
    return text;
}

// Directory blocks of regular files, a directory and a link among them, in
// the order ls lists them (sorted by name, depth first); a fifth of the
// dates give a time in the half year before the listing.
void lsLr(Writer &w, std::mt19937 &rng, qint64 files, int dirs)
{
    const QDate newest = listingTime.date();
    std::uniform_int_distribution<int> old(0, 30 * 365);
    std::uniform_int_distribution<int> recent(1, 180);
    qint64 written = 0;
    for (int d = 0; d < dirs; ++d) {
        // The first directories take the remainder: 10 files in 3 directories make 4, 3 and 3, so
        // the sum is exactly `files`.
        const qint64 inDir = files / dirs + (d < files % dirs ? 1 : 0);
        // Padded with zeros, so that the order of the numbers is also the order of the names.
        const QByteArray dir = "pub/area" + QByteArray::number(d / 100).rightJustified(3, '0') + "/dir"
            + QByteArray::number(d).rightJustified(6, '0');
        w.line("./" + dir + ":");
        w.line("total " + QByteArray::number(inDir * 8));
        // This directory and the link after it get no row: only regular files count.
        w.line("drwxr-xr-x    2 ftp      net          4096 Jun  8  2012 subdir");
        w.line("lrwxrwxrwx    1 root     root            9 Sep 21  2005 latest -> subdir");
        for (qint64 i = 0; i < inDir; ++i, ++written) {
            const bool isRecent = std::uniform_int_distribution<int>(0, 4)(rng) == 0;
            // Recent dates lie 1 to 180 days before the listing, the others 180 to 11130 days.
            const QDate date = isRecent ? newest.addDays(-recent(rng)) : newest.addDays(-180 - old(rng));
            // Every tenth name has blanks in it, so the name has to be read as the whole rest of
            // the line.
            QByteArray name = "file" + QByteArray::number(i) + (i % 10 == 0 ? " with blanks" : "") + ".tar.gz";
            // A recent entry shows a time and no year, which then follows only from the listing's
            // own date. Hours and minutes start at 10 to have two digits without padding; the
            // blank before a year makes both forms five characters wide.
            const QByteArray when = isRecent ? QByteArray::number(std::uniform_int_distribution<int>(10, 23)(rng))
                    + ':' + QByteArray::number(std::uniform_int_distribution<int>(10, 59)(rng))
                                             : ' ' + QByteArray::number(date.year());
            // Every seventh entry has a + after its mode; the others have a blank there, which
            // keeps the columns in line.
            w.line(QByteArray(i % 7 == 0 ? "-rw-r--r--+" : "-rw-r--r-- ") + "   1 ftp      net    "
                   + QByteArray::number(std::uniform_int_distribution<int>(100, 9999999)(rng)).rightJustified(10)
                   + ' ' + months[date.month() - 1] + ' ' + QByteArray::number(date.day()).rightJustified(2) + ' '
                   + when + ' ' + name);
            w.row('/' + dir, date, name, {});
        }
        w.line({});
    }
    (void)written;
}

// One line a file, the directories mixed as a list sorted by name mixes them.
void aminet(Writer &w, std::mt19937 &rng, qint64 files, int dirs)
{
    w.line("|");
    w.line("| Aminet index, created on 9-Aug-2026");
    w.line("|");
    std::uniform_int_distribution<int> dirOf(0, dirs - 1);
    for (qint64 i = 0; i < files; ++i) {
        const int d = dirOf(rng);
        // The number settles both parts, so a sub directory is found under one cat only: 45 gives
        // cat5/sub45.
        const QByteArray dir = "cat" + QByteArray::number(d % 40) + "/sub" + QByteArray::number(d);
        const QByteArray name = "Archive" + QByteArray::number(i) + ".lha";
        const QByteArray description = sentence(rng, std::uniform_int_distribution<int>(3, 9)(rng));
        // Padding does not cut: a longer directory such as cat39/sub1239 pushes the later columns
        // to the right.
        w.line(name.leftJustified(30) + ' ' + dir.leftJustified(10) + ' '
               + (QByteArray::number(std::uniform_int_distribution<int>(1, 999)(rng)) + 'K').rightJustified(5) + ' '
               + QByteArray::number(std::uniform_int_distribution<int>(0, 999)(rng)).rightJustified(3) + ' '
               + description);
        w.row('/' + dir, {}, name, description);
    }
}

// Directory headers, entries with metadata and a paragraph or two.
void masterIndex(Writer &w, std::mt19937 &rng, qint64 files, int dirs)
{
    for (int d = 0; d < dirs; ++d) {
        const qint64 inDir = files / dirs + (d < files % dirs ? 1 : 0);
        const QByteArray dir = "if-archive/games/dir" + QByteArray::number(d);
        w.line("# " + dir + ":");
        w.line({});
        // Text about the directory itself, ahead of its first entry; it goes into no row.
        w.line("Games of the *directory* number " + QByteArray::number(d) + ".");
        w.line({});
        for (qint64 i = 0; i < inDir; ++i) {
            // The numbers start again in each directory, so a name is unique only together with
            // its path.
            const QByteArray name = "game" + QByteArray::number(i) + ".z5";
            w.line("## " + name);
            w.line("tuid: t" + QByteArray::number(i));
            w.line({});
            const QByteArray first = sentence(rng, 6);
            const QByteArray second = sentence(rng, 4);
            w.line("A [" + first + "](https://ifdb.org/x) game.");
            w.line({});
            w.line("_" + second + "_");
            w.line({});
            // The row has the description as plain text: the link's words without its target, no
            // underscores, and the two paragraphs joined by a blank.
            w.row('/' + dir, {}, name, "A " + first + " game. " + second);
        }
        w.line("------------------------------------------------------");
        w.line({});
    }
}

// Package lines sorted by package: each distribution's lines together, its
// author's directory at random; one in four provides a second package.
void cpan(Writer &w, std::mt19937 &rng, qint64 files, int dirs)
{
    w.line("File:         02packages.details.txt");
    w.line("Line-Count:   " + QByteArray::number(files + files / 4));
    w.line("Last-Updated: Sun, 09 Aug 2026 10:17:02 GMT");
    w.line({});
    std::uniform_int_distribution<int> authorOf(0, dirs - 1);
    for (qint64 i = 0; i < files; ++i) {
        const QByteArray author = "AUTHOR" + QByteArray::number(authorOf(rng));
        // The author's directory sits under its first one and two letters: AUTHOR7 gives
        // A/AU/AUTHOR7.
        const QByteArray dir = author.left(1) + '/' + author.left(2) + '/' + author;
        const QByteArray package = "Pkg" + QByteArray::number(i).rightJustified(7, '0');
        const QByteArray version = "1." + QByteArray::number(i % 100);
        const QByteArray name = "Pkg-" + QByteArray::number(i) + "-" + version + ".tar.gz";
        w.line(package.leftJustified(30) + ' ' + version.rightJustified(6) + "  " + dir + '/' + name);
        QByteArray description = package + ' ' + version;
        // The second package names the same distribution, so two lines of the listing stand for
        // one file and one row. For file 4 the description is "Pkg0000004 1.4, Pkg0000004::Util".
        if (i % 4 == 0) {
            w.line(package + "::Util" + QByteArray(24, ' ') + "undef  " + dir + '/' + name);
            description += ", " + package + "::Util";
        }
        w.row("/authors/id/" + dir, {}, name, description);
    }
}

// One directory: classic lines, and dated ones with indented descriptions.
void filesBbs(Writer &w, std::mt19937 &rng, qint64 files)
{
    for (qint64 i = 0; i < files; ++i) {
        // Eight characters and the suffix make 12, so the padding to 13 below leaves one blank
        // before the description.
        const QByteArray name = "F" + QByteArray::number(i).rightJustified(7, '0') + ".ZIP";
        const QByteArray description = sentence(rng, 5);
        if (i % 3 == 0) {
            // 12000 days reach from 1990 into 2022.
            const QDate date = QDate(1990, 1, 1).addDays(std::uniform_int_distribution<int>(0, 12000)(rng));
            w.line(name + "  " + date.toString("MM/dd/yyyy").toLatin1() + " 06:34 PM  "
                   + QByteArray::number(std::uniform_int_distribution<int>(100, 999999)(rng)) + " Bytes");
            w.line("    " + description);
            // The path is empty, as the listing names no directory.
            w.row({}, date, name, description);
        } else {
            w.line(name.leftJustified(13) + description);
            w.row({}, {}, name, description);
        }
    }
}

} // namespace

// Returns the number of lines in the listing. Both files are created before the format is looked
// at, so an unknown format leaves them behind empty.
Outcome<qint64> writeListing(const QString &format, const QString &listingPath, const QString &csvPath,
                             const QString &sourceName, qint64 files, int dirs)
{
    Writer w;
    w.listing.setFileName(listingPath);
    w.csv.setFileName(csvPath);
    w.source = sourceName.toUtf8();
    if (!w.listing.open(QIODevice::WriteOnly) || !w.csv.open(QIODevice::WriteOnly))
        return failure(QStringLiteral("cannot write %1 or %2").arg(listingPath, csvPath));
    // A fixed seed, so that the same arguments give the same listing again with the same standard
    // library.
    std::mt19937 rng(20260809);
    if (format == u"ls-lR")
        lsLr(w, rng, files, dirs);
    else if (format == u"aminet")
        aminet(w, rng, files, dirs);
    else if (format == u"master-index")
        masterIndex(w, rng, files, dirs);
    else if (format == u"cpan")
        cpan(w, rng, files, dirs);
    else if (format == u"files.bbs")
        filesBbs(w, rng, files);
    else
        return failure(QStringLiteral("no such format: %1").arg(format));
    // Whatever came after the last full piece is still in the buffers; a small listing is there as
    // a whole.
    w.listing.write(w.out);
    w.csv.write(w.rows);
    w.listing.close();
    w.csv.close();
    // The count catches a format function that wrote too few files, such as ls-lR with no
    // directories.
    if (w.listing.error() != QFile::NoError || w.csv.error() != QFile::NoError || w.files != files)
        return failure(QStringLiteral("writing %1 failed").arg(listingPath));
    // Done after the close, as a later write would change the time again. ReadWrite keeps the
    // contents, where WriteOnly alone would empty the file.
    QFile stamp(listingPath);
    if (!stamp.open(QIODevice::ReadWrite) || !stamp.setFileTime(listingTime, QFileDevice::FileModificationTime))
        return failure(QStringLiteral("cannot set the time of %1").arg(listingPath));
    return w.lines;
}

} // namespace tarnwick::bench
