#pragma once

#include "Outcome.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace tarnwick::bench {

// Index listings for the Find in Catalogue benchmark: `sources` routine 1
// files of `filesPerSource` file lines each, 200 files a category, dates
// 1990 to 1999, descriptions of 3 to 12 words drawn Zipf-like (exponent 1)
// from 20,000 words ("and" is the commonest, "windows" the fourth, "screen"
// and "saver" the 40th and 41st; one description in a hundred holds
// "screen saver"). `round` 2 is the next listing of the same archive: nine
// files in ten are listed again, and a tenth more are new.
struct FindCorpus {
    static constexpr int words = 20000;
    static QString word(int rank); // rank from 1
    static QString rareWord() { return word(15000); }
    static Done write(const QString &path, int source, qint64 filesPerSource, int round);
    // The name of source `source` (from 0) in the benchmarks' catalogues.
    static QString sourceName(int source);

    // What a benchmark does with a round: import one source's listing, and
    // let the index catch up with every source after the imports.
    struct Steps {
        std::function<Done(int source, const QString &listing)> import;
        std::function<Done()> catchUp;
    };
    // Both rounds, each listing written into `folder` and removed after its
    // import, the imports and the catch-up timed apart and printed a line
    // a round.
    static Done runRounds(const QString &folder, int sources, qint64 filesPerSource, const Steps &steps);
};

} // namespace tarnwick::bench
