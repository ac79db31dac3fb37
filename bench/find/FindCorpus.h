#pragma once

#include <QString>
#include <QStringList>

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
    static bool write(const QString &path, int source, qint64 filesPerSource, int round, QString *error);
};

} // namespace tarnwick::bench
