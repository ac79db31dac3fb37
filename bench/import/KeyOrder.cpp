/*
 * Sorts a CSV file's records by their first four fields into a second file. writeInKeyOrder()
 * holds the whole input in memory, finds each record's end, has recordKey() build its key, and
 * sorts small entries of offsets while the text stays in place. The output file is opened only
 * after the sort, so a malformed record ends the call before anything is written.
 */
#include "KeyOrder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <string_view>
#include <vector>

namespace tarnwick::bench {

QString keyOrderPath(const QString &csvPath)
{
    const QFileInfo csv(csvPath);
    // Only the last suffix is dropped: "rows.csv" gives "rows-by-key.csv", "a.b.csv" gives
    // "a.b-by-key.csv".
    return csv.dir().filePath(csv.completeBaseName() + QStringLiteral("-by-key.csv"));
}

QByteArray recordKey(const QByteArray &record)
{
    QByteArray key;
    qsizetype i = 0;
    for (int field = 0; field < 4; ++field) {
        if (field > 0) {
            // A record with too few fields ends up here, and so does one with text between a
            // closing quote and the comma.
            if (i >= record.size() || record[i] != ',')
                return {};
            ++i;
        }
        if (i < record.size() && record[i] == '"') {
            // Quoted: up to the quote that is not doubled.
            for (++i;; ++i) {
                if (i >= record.size())
                    return {};
                if (record[i] == '"') {
                    if (i + 1 < record.size() && record[i + 1] == '"') {
                        key += '"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                key += record[i];
            }
        } else {
            while (i < record.size() && record[i] != ',')
                key += record[i++];
        }
        // The NUL keeps the field borders: without it "a","bc" and "ab","c" would give one key. It
        // also makes a good key at least four bytes long, so an empty one can only mean failure.
        key += '\0';
    }
    return key;
}

Done writeInKeyOrder(const QString &csvPath, const QString &sortedPath)
{
    QFile in(csvPath);
    if (!in.open(QIODevice::ReadOnly))
        return failure(QStringLiteral("cannot read %1").arg(csvPath));
    const QByteArray text = in.readAll();
    if (in.error() != QFile::NoError)
        return failure(QStringLiteral("cannot read %1").arg(csvPath));

    // Each record's place in `text` and in `keys`; the keys side by side in
    // one buffer, so that ten million of them cost no allocation each.
    struct Record {
        qsizetype line;
        qsizetype key;
        int lineSize;
        int keySize;
    };
    std::vector<Record> records;
    QByteArray keys;
    for (qsizetype at = 0; at < text.size();) {
        // A record ends at a line end outside quotes.
        qsizetype end = at;
        // A doubled quote flips the state twice and so leaves it as it was.
        for (bool quoted = false; end < text.size() && (quoted || text[end] != '\n'); ++end)
            quoted = text[end] == '"' ? !quoted : quoted;
        // No copy is made: `line` points into `text`, which must outlive it unchanged.
        const QByteArray line = QByteArray::fromRawData(text.constData() + at, end - at);
        const QByteArray key = recordKey(line);
        if (key.isEmpty())
            return failure(QStringLiteral("%1: record %2 has no key of four fields")
                               .arg(csvPath)
                               .arg(records.size() + 1));
        // Offsets, not pointers, because `keys` may move as it grows.
        records.push_back({at, keys.size(), int(end - at), int(key.size())});
        keys += key;
        at = end + 1;
    }
    const auto keyOf = [&](const Record &r) { return std::string_view(keys.constData() + r.key, size_t(r.keySize)); };
    std::stable_sort(records.begin(), records.end(),
                     [&](const Record &a, const Record &b) { return keyOf(a) < keyOf(b); });

    QFile out(sortedPath);
    if (!out.open(QIODevice::WriteOnly))
        return failure(QStringLiteral("cannot write %1").arg(sortedPath));
    QByteArray chunk;
    for (const Record &r : records) {
        // The line end is added here, so a last record that had none gets one.
        chunk.append(text.constData() + r.line, r.lineSize).append('\n');
        if (chunk.size() > (1 << 20)) {
            out.write(chunk);
            chunk.clear();
        }
    }
    out.write(chunk);
    if (!out.flush() || out.error() != QFile::NoError)
        return failure(QStringLiteral("writing %1 failed").arg(sortedPath));
    return done();
}

} // namespace tarnwick::bench
