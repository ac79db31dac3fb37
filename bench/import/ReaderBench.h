#pragma once

#include <QString>

#include <optional>

namespace tarnwick::bench {

// The seconds to read every line of an index through IndexFileReader alone,
// and how many lines it read; nullopt with `error` when it cannot.
std::optional<double> readSeconds(const QString &indexPath, qint64 *lines, QString *error);

// A gzip copy of a file, as gzip(1) makes one by default (level 6).
bool gzipCopy(const QString &from, const QString &to, QString *error);

} // namespace tarnwick::bench
