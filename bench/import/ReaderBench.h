#pragma once

#include "Outcome.h"

#include <QString>

namespace tarnwick::bench {

struct ReadTime {
    double seconds = 0;
    qint64 lines = 0;
};

// The seconds to read every line of an index through IndexFileReader alone,
// and how many lines it read.
Outcome<ReadTime> readSeconds(const QString &indexPath);

// A gzip copy of a file, as gzip(1) makes one by default (level 6).
Done gzipCopy(const QString &from, const QString &to);

} // namespace tarnwick::bench
