/*
 * Writes repeatable index listings and drives the two rounds over them. write() picks words from
 * vocabulary() by the weights in cumulative(), with a generator seeded from the source, category
 * and file number but not the round, so a file listed twice comes out the same. runRounds() writes
 * a listing, has it imported and removes it, source by source, then calls the catch-up, and stops
 * at the first step that fails. Vocabulary and weights are built on first use and kept for the
 * life of the process.
 */
#include "FindCorpus.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <random>
#include <vector>

namespace tarnwick::bench {

namespace {
constexpr std::array syllables{"ka", "lo", "mi", "tre", "vo", "sen", "dar", "pli", "qu", "ro",
                               "ne", "xi", "ba", "tor", "fen", "gal", "hu", "jo", "wes", "zim"};
constexpr std::array stems{"desk", "clk", "wall", "font", "wav", "midi", "prn", "gif", "term", "zip",
                           "icon", "word", "calc", "edu", "biz", "net", "snd", "cal", "arc", "lock",
                           "util", "view", "edit", "tool", "vbrun"};
// write() draws an index from 0 to 4 for these, so a change in their number must be made there
// too.
constexpr std::array extensions{".zip", ".exe", ".txt", ".lzh", ".arj"};
constexpr int filesPerCategory = 200;

// SplitMix64: cheap to seed once per file, unlike mt19937's 624 words.
struct FileRandom {
    using result_type = quint64;
    quint64 state;
    // The standard distributions ask a generator for its range; this one fills all 64 bits.
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return ~result_type(0); }
    // Adds a fixed constant to the state and returns a mixed copy of it, so that the neighbouring
    // seeds of neighbouring files still give unlike values.
    result_type operator()()
    {
        quint64 z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
};

// The words by rank, element 0 being rank 1: four fixed words, then made ones of two to four
// syllables. The fixed seed gives the same list on every run with the same standard library.
const std::vector<QByteArray> &vocabulary()
{
    static const std::vector<QByteArray> all = [] {
        std::vector<QByteArray> list{"and", "for", "with", "windows"};
        std::mt19937 rng(20000);
        std::vector<QByteArray> made;
        while (list.size() + made.size() < std::size_t(FindCorpus::words)) {
            QByteArray w;
            const int n = std::uniform_int_distribution<int>(2, 4)(rng);
            for (int i = 0; i < n; ++i)
                w += syllables[std::uniform_int_distribution<std::size_t>(0, syllables.size() - 1)(rng)];
            made.push_back(w);
        }
        // unique() drops only neighbouring equals, hence the sort. The shuffle then undoes the
        // alphabetical order, which would otherwise tie a word's frequency to its spelling.
        std::sort(made.begin(), made.end());
        made.erase(std::unique(made.begin(), made.end()), made.end());
        std::shuffle(made.begin(), made.end(), rng);
        for (const QByteArray &w : made)
            if (w != "screen" && w != "saver" && list.size() < std::size_t(FindCorpus::words))
                list.push_back(w);
        // Dropped duplicates can leave the list short. The fillers, such as "w19990", cannot
        // repeat a made word, since those hold no digits.
        while (list.size() < std::size_t(FindCorpus::words))
            list.push_back("w" + QByteArray::number(qulonglong(list.size())));
        // Index 39 is rank 40. The two words replace whatever stood there, and the loop above
        // skips them so that they occur at no other rank.
        list[39] = "screen";
        list[40] = "saver";
        return list;
    }();
    return all;
}

// Cumulative Zipf weights 1/r.
const std::vector<double> &cumulative()
{
    static const std::vector<double> sums = [] {
        std::vector<double> c(FindCorpus::words);
        double total = 0;
        // With three words the running sums would be 1, 1.5 and 1.83, which the division below
        // turns into about 0.55, 0.82 and 1.
        for (int r = 1; r <= FindCorpus::words; ++r)
            c[std::size_t(r - 1)] = (total += 1.0 / r);
        for (double &v : c)
            v /= total;
        return c;
    }();
    return sums;
}
} // namespace

QString FindCorpus::word(int rank)
{
    // The rank must lie between 1 and `words`, as the element access does not check it.
    return QString::fromLatin1(vocabulary()[std::size_t(rank - 1)]);
}

Done FindCorpus::write(const QString &path, int source, qint64 filesPerSource, int round)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return failure(QStringLiteral("cannot write %1").arg(path));
    const auto &vocab = vocabulary();
    const auto &sums = cumulative();
    std::uniform_real_distribution<double> unit(0, 1);
    const QDate first(1990, 1, 1);
    // At least one category, so that fewer than 200 files still give a listing.
    const qint64 categories = std::max<qint64>(1, filesPerSource / filesPerCategory);
    QByteArray text;
    text += "Archive Last Updated: 12/18/99 10:00\n\n";
    for (qint64 c = 0; c < categories; ++c) {
        // Each file's fate draws from its own generator, so both rounds see the same files.
        const QByteArray path = "/pub/s" + QByteArray::number(source) + "/cat" + QByteArray::number(c);
        text += "** Index of Category " + QByteArray::number(c) + " in ~" + path + "\n";
        // Round 1 is stamped 12/02/99 11:00 and round 2 12/03/99 12:00, so the second listing is
        // the newer.
        text += "** Last Updated: 12/0" + QByteArray::number(1 + round) + "/99 1" + QByteArray::number(round)
            + ":00\n";
        // The first categories take one file more each until the remainder is used up: 1001 files
        // in 5 categories make 201, 200, 200, 200, 200.
        const qint64 inCategory = filesPerSource / categories + (c < filesPerSource % categories ? 1 : 0);
        // For 200 files round 2 runs to 220: numbers 200 to 219 are the new ones.
        const qint64 listed = round == 1 ? inCategory : inCategory + inCategory / 10;
        for (qint64 i = 0; i < listed; ++i) {
            // Source, category and file number sit in separate bits of the seed, so no two files
            // share one while category and file numbers stay below 2^24.
            FileRandom rng{quint64(source) << 48 ^ quint64(c) << 24 ^ quint64(i)};
            // Drawn in both rounds though only round 2 uses it. Skipping it in round 1 would shift
            // every later draw and give the file another name ending, date and description.
            const bool again = std::uniform_int_distribution<int>(0, 9)(rng) != 0;
            if (round == 2 && i < inCategory && !again)
                continue; // no longer listed
            // File 174 takes stem 174 % 25 = 24 and becomes vbrun174 plus an extension. The number
            // keeps names apart within a category.
            QByteArray name = QByteArray(stems[std::size_t(i % qint64(stems.size()))]).left(5)
                + QByteArray::number(i) + extensions[std::uniform_int_distribution<std::size_t>(0, 4)(rng)];
            if (std::uniform_int_distribution<int>(0, 3)(rng) == 0)
                name = name.toUpper();
            // The ten years hold 3652 days, so the largest offset, 3651, is 31 December 1999.
            const QDate date = first.addDays(std::uniform_int_distribution<int>(0, 3651)(rng));
            const int count = std::uniform_int_distribution<int>(3, 12)(rng);
            QByteArray description;
            for (int w = 0; w < count; ++w) {
                // Finds the first sum not below the draw. The first sum is about 0.095, so nearly
                // one draw in ten gives "and". The min() below keeps the index inside the
                // vocabulary.
                const auto at = std::lower_bound(sums.begin(), sums.end(), unit(rng));
                const std::size_t rank = std::min<std::size_t>(std::size_t(at - sums.begin()), vocab.size() - 1);
                if (!description.isEmpty())
                    description += ' ';
                description += vocab[rank];
            }
            if (std::uniform_int_distribution<int>(0, 99)(rng) == 0)
                description += " screen saver";
            // At least three words were drawn, so there is a first character to raise.
            description[0] = char(std::toupper(uchar(description[0])));
            // A name of 12 characters, such as vbrun174.zip, still gets one space before the date.
            text += name.leftJustified(13, ' ') + date.toString("yyMMdd").toLatin1() + ' ' + description + '\n';
            if (text.size() > (1 << 20)) {
                out.write(text);
                text.clear();
            }
        }
        text += '\n';
    }
    out.write(text);
    if (out.error() != QFile::NoError)
        return failure(QStringLiteral("writing %1 failed").arg(path));
    return done();
}

QString FindCorpus::sourceName(int source)
{
    // Counts from 1 and pads to two digits: source 0 is "Archive 01".
    return QStringLiteral("Archive %1").arg(source + 1, 2, 10, QLatin1Char('0'));
}

Done FindCorpus::runRounds(const QString &folder, int sources, qint64 filesPerSource, const Steps &steps)
{
    const auto seconds = [](const QElapsedTimer &timer) { return double(timer.nsecsElapsed()) / 1e9; };
    const QString listing = QDir(folder).filePath(QStringLiteral("listing.txt"));
    for (int round = 1; round <= 2; ++round) {
        double importSeconds = 0;
        for (int s = 0; s < sources; ++s) {
            // Writing the listing stays outside the timer, so only the import itself is counted.
            if (const Done written = write(listing, s, filesPerSource, round); !written)
                return written;
            QElapsedTimer timer;
            timer.start();
            if (const Done imported = steps.import(s, listing); !imported)
                return failure(QStringLiteral("import: %1").arg(imported.error));
            importSeconds += seconds(timer);
            // Every listing uses the same path, so no more than one is on disk at a time.
            QFile::remove(listing);
        }
        QElapsedTimer timer;
        timer.start();
        if (const Done caughtUp = steps.catchUp(); !caughtUp)
            return failure(QStringLiteral("catch-up: %1").arg(caughtUp.error));
        const double catchUpSeconds = seconds(timer);
        // The ratio sets the catch-up against the round's summed imports: 0.5 s after 2 s of
        // imports prints 0.25.
        std::printf("round %d: imports %.2f s, catch-up %.2f s, ratio %.2f\n", round, importSeconds, catchUpSeconds,
                    catchUpSeconds / importSeconds);
        std::fflush(stdout);
    }
    return done();
}

} // namespace tarnwick::bench
