/*
 * Generates a listing and the table rows expected from it side by side, from one seeded random
 * generator. Each file line is made up once and added to both texts, so the two files agree row by
 * row. Every choice draws from the same generator, so adding, dropping or moving a draw changes
 * all that comes after it for a given seed. Both texts are collected in memory and written out
 * together in pieces.
 */
#include "IndexGenerator.h"

#include <QDate>
#include <QFile>

#include <array>
#include <random>

namespace tarnwick::bench {

namespace {

// The number of entries in these lists enters into each draw, so a longer or shorter list gives
// other files for the same seed.
constexpr std::array topics{"Desktop Utilities", "Games", "Fonts", "Sound Tools", "Printing",
                            "Graphics Viewers", "Communications", "Programming Tools",
                            "Disk Utilities", "Screen Savers", "Icons", "Word Processing",
                            "Spreadsheet Add-ins", "Education", "Business", "Networking",
                            "Multimedia", "Clocks and Calendars", "Compression", "Security"};
// No stem has more than four letters, which the length of the file names relies on.
constexpr std::array stems{"desk", "clk", "wall", "font", "wav", "midi", "prn", "gif", "term",
                           "zip", "icon", "word", "calc", "edu", "biz", "net", "snd", "cal",
                           "arc", "lock", "util", "view", "edit", "tool"};
// Each is four characters with its dot, the last part of a name of at most 12.
constexpr std::array extensions{".zip", ".exe", ".txt", ".lzh", ".arj"};
constexpr std::array adjectives{"Small", "Fast", "Free", "Shareware", "Handy", "Simple",
                                "Colourful", "Improved", "Tiny", "Complete", "Friendly"};
constexpr std::array nouns{"desktop utility", "analog clock", "wallpaper collection",
                           "font manager", "wave file editor", "MIDI player", "print spooler",
                           "GIF viewer", "terminal program", "unzipper", "icon editor",
                           "text editor", "calculator", "spelling tutor", "address book",
                           "network monitor", "sound recorder", "calendar", "archiver",
                           "password keeper"};
// The empty entry leaves about one description in seven without an ending. Some endings hold
// commas, which is one reason the CSV fields are quoted.
constexpr std::array extras{"", " for Windows 3.1", ", version 2.0", " with sources",
                            " (needs VBRUN300.DLL)", ", updated", " and more"};

// Both bounds of the distribution are included, hence N - 1: five items give an index from 0 to 4.
template <typename T, std::size_t N>
const T &pick(std::mt19937 &rng, const std::array<T, N> &items)
{
    return items[std::uniform_int_distribution<std::size_t>(0, N - 1)(rng)];
}

// A quote inside the text is doubled, as CSV wants it, and an empty text becomes a pair of quotes.
QByteArray csvField(const QByteArray &text)
{
    QByteArray quoted = text;
    quoted.replace('"', "\"\"");
    return '"' + quoted + '"';
}

} // namespace

Done writeIndex(const QString &indexPath, const QString &csvPath, const QString &sourceName, qint64 fileLines,
                int categories, quint32 seed, bool appendCsv)
{
    // Rounds up to get the largest group: 10 lines in 3 groups give 12 / 3 = 4. This is checked
    // before the files are opened, so a refused call leaves existing files as they were.
    if (categories > 0 && (fileLines + categories - 1) / categories > maxGroupFiles)
        return failure(QStringLiteral("at most %1 file lines a group").arg(maxGroupFiles));
    QFile index(indexPath);
    QFile csv(csvPath);
    // The index is always started anew; only the CSV can be continued.
    if (!index.open(QIODevice::WriteOnly) || !csv.open(appendCsv ? QIODevice::Append : QIODevice::WriteOnly))
        return failure(QStringLiteral("cannot write %1 or %2").arg(indexPath, csvPath));
    std::mt19937 rng(seed);
    const QByteArray source = sourceName.toUtf8();
    const QDate first(1990, 1, 1);
    // This is 2190, and dayOf includes both ends, so the dates run from the first day of 1990
    // through the last of 1995.
    const int days = int(first.daysTo(QDate(1995, 12, 31)));
    std::uniform_int_distribution<int> dayOf(0, days);

    QByteArray out;
    QByteArray rows;
    out += "Archive Last Updated: 12/18/95 10:00\n\n";
    qint64 written = 0;
    // Ten lines in three groups become 4, 3 and 3, which add up to the total again.
    for (int c = 0; c < categories; ++c) {
        // Spread the lines evenly; the first groups take the remainder.
        const qint64 inGroup = fileLines / categories + (c < fileLines % categories ? 1 : 0);
        const QByteArray topic = pick(rng, topics);
        const QByteArray category = topic + ' ' + QByteArray::number(c + 1);
        // The group number keeps paths apart when the same stem is drawn twice: desk in the
        // twelfth group gives /ftp/pub/win3/desk0012. The heading puts a ~ before the path, the
        // CSV does not.
        const QByteArray path = "/ftp/pub/win3/" + QByteArray(pick(rng, stems))
            + QByteArray::number(c + 1).rightJustified(4, '0');
        const QDate updated = first.addDays(dayOf(rng));
        out += "** Index of " + category + " in ~" + path + '\n';
        // Hours and minutes start at 10, so they have two digits without padding.
        out += "** Last Updated: " + updated.toString("MM/dd/yy").toLatin1() + ' '
            + QByteArray::number(std::uniform_int_distribution<int>(10, 23)(rng)) + ":"
            + QByteArray::number(std::uniform_int_distribution<int>(10, 59)(rng)) + '\n';
        for (qint64 i = 0; i < inGroup; ++i, ++written) {
            // Stem and running number keep names unique within the group;
            // past 9999 files the number is written in base 36, past 36^4
            // with five digits after a shorter stem, so names stay within
            // 12 characters.
            const bool huge = inGroup > 36 * 36 * 36 * 36;
            // File 35 is numbered 0035 in a group of up to 9999 and 000z in a larger one, where
            // file 36 is 0010. The parts add up to at most 4 + 4 + 4 characters, or 3 + 5 + 4 in a
            // huge group. Five digits in base 36 reach 60466176 files, which is maxGroupFiles.
            QByteArray name = QByteArray(pick(rng, stems)).left(huge ? 3 : 4)
                + QByteArray::number(i, inGroup > 9999 ? 36 : 10).rightJustified(huge ? 5 : 4, '0')
                + pick(rng, extensions);
            // About one name in four is in capitals. The running number has no capitals of its
            // own, so names stay different even when case is ignored.
            if (std::uniform_int_distribution<int>(0, 3)(rng) == 0)
                name = name.toUpper();
            const QDate date = first.addDays(dayOf(rng));
            QByteArray description;
            // About one file in twenty gets no description; its line then ends after the date, and
            // its CSV field is empty.
            if (std::uniform_int_distribution<int>(0, 19)(rng) != 0)
                description = QByteArray(pick(rng, adjectives)) + ' ' + pick(rng, nouns)
                    + pick(rng, extras);
            // Name padded to 13 columns, or a tab after it now and then.
            const bool tab = std::uniform_int_distribution<int>(0, 9)(rng) == 0;
            // Names have at most 12 characters, so padding to 13 leaves at least one space before
            // the date.
            out += tab ? name + '\t' : name.leftJustified(13, ' ');
            out += date.toString("yyMMdd").toLatin1();
            if (!description.isEmpty())
                out += ' ' + description;
            out += '\n';
            // The same date stands as 951218 in the index and as 1995-12-18 here. The fifth field
            // is 0 in every row.
            rows += csvField(source) + ',' + csvField(path) + ','
                + csvField(date.toString(Qt::ISODate).toLatin1()) + ',' + csvField(name) + ",0,"
                + csvField(description) + '\n';
            // Writing out at about 1 MiB of index text keeps memory use level however many lines
            // are asked for. Both texts are emptied together, so neither loses or repeats a line.
            if (out.size() > (1 << 20)) {
                index.write(out);
                csv.write(rows);
                out.clear();
                rows.clear();
            }
        }
        out += '\n';
    }
    index.write(out);
    csv.write(rows);
    // The line count also catches a call with no groups: the loop then writes no file lines, and
    // any fileLines other than 0 is reported as a failure.
    if (index.error() != QFile::NoError || csv.error() != QFile::NoError || written != fileLines)
        return failure(QStringLiteral("writing %1 failed").arg(indexPath));
    return done();
}

} // namespace tarnwick::bench
