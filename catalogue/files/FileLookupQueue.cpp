/*
 * Passes the files of smaller categories straight to FileTable and holds back those of large ones.
 * markOrAdd() gathers them in collecting_, close() moves that batch to closed_ and sorts it, and
 * work() goes through closed_ with done_ as its cursor. Having two batches lets new files gather
 * while an older batch is still being looked up.
 */
#include "catalogue/files/FileLookupQueue.h"

#include "catalogue/files/FileBlocks.h"

#include <QElapsedTimer>

#include <algorithm>
#include <limits>

namespace tarnwick {

namespace {
constexpr qint64 blankDay = std::numeric_limits<qint64>::min();
constexpr qint64 dayBuckets = 65536;

// Stable counting sort of `items` by `bucket` (0 to buckets - 1).
template <class Item, class Bucket>
void countingSort(std::vector<Item> &items, size_t buckets, Bucket bucket)
{
    // One slot longer than the buckets, with counts shifted up by one, so that after summing
    // starts[b] is where bucket b begins. Items in buckets 0, 2, 0 of three give 0, 2, 0, 1,
    // summed to 0, 2, 2, 3: the zeros go to places 0 and 1, the other to 2.
    std::vector<size_t> starts(buckets + 1, 0);
    for (const Item &item : items)
        ++starts[bucket(item) + 1];
    for (size_t b = 1; b <= buckets; ++b)
        starts[b] += starts[b - 1];
    std::vector<Item> sorted(items.size());
    for (const Item &item : items)
        sorted[starts[bucket(item)]++] = item;
    items.swap(sorted);
}
} // namespace

void FileLookupQueue::Batch::clear()
{
    files.clear();
    files.shrink_to_fit();
    categories.clear();
    texts.clear();
    texts.squeeze();
}

FileLookupQueue::FileLookupQueue(TableFilesCatalogue &catalogue) : cat_(catalogue), files_(catalogue) {}

// A failed use() counts as not large: the file then goes to files_.markOrAdd(), which calls use()
// again and reports the error.
bool FileLookupQueue::isLarge(const QByteArray &source, const QByteArray &path)
{
    FileBlockKeeper &blocks = cat_.fileBlocks();
    return blocks.use(source, path) && blocks.filesInUse() >= largeCategory_;
}

bool FileLookupQueue::markOrAdd(const FileRecord &r)
{
    if (r.sourceName != source_ || r.pathName != path_) {
        source_ = r.sourceName;
        path_ = r.pathName;
        sourceUtf8_ = source_.toUtf8();
        pathUtf8_ = path_.toUtf8();
        large_ = isLarge(sourceUtf8_, pathUtf8_);
        sinceCheck_ = 0;
    } else if (!large_ && ++sinceCheck_ >= std::min<qint64>(1024, largeCategory_ / 8 + 1)) {
        // A category grows large while it is read; once large, its later
        // files all wait, so two of the same key keep their order.
        large_ = isLarge(sourceUtf8_, pathUtf8_);
        sinceCheck_ = 0;
    }
    if (!large_)
        return files_.markOrAdd(r) != FileTable::Mark::Failed;

    Batch &b = collecting_;
    // Only the last entry is compared, so a category that comes back after another gets a second
    // entry. Its earlier files still go first, as entries are sorted by index.
    if (b.categories.empty() || b.categories.back().first != sourceUtf8_
        || b.categories.back().second != pathUtf8_)
        b.categories.emplace_back(sourceUtf8_, pathUtf8_);
    const QByteArray name = r.fileName.toUtf8();
    const QByteArray description = r.description.toUtf8();
    // texts.size() is the offset of this file's name, so it must be read before the two appends
    // below.
    b.files.push_back(Kept{quint32(b.categories.size() - 1),
                           r.date.isValid() ? r.date.toJulianDay() : blankDay, b.texts.size(),
                           name.size(), description.size()});
    b.texts += name;
    b.texts += description;
    return true;
}

void FileLookupQueue::close()
{
    if (busy() || collecting_.files.empty())
        return;
    closed_ = std::move(collecting_);
    collecting_ = Batch();
    done_ = 0;
    // Category by category, each in date order; files of one date keep the
    // order they came in, so two of the same key are looked up in turn.
    std::vector<Kept> &files = closed_.files;
    qint64 first = std::numeric_limits<qint64>::max();
    for (const Kept &k : files)
        if (k.day != blankDay)
            first = std::min(first, k.day);
    // Blank dates take bucket 0 and the earliest day bucket 1; a day 10 later takes 11. Days 65534
    // or more after the earliest share the last bucket in the order they came.
    countingSort(files, size_t(dayBuckets), [first](const Kept &k) {
        return k.day == blankDay ? size_t(0) : size_t(std::clamp<qint64>(k.day - first + 1, 1, dayBuckets - 1));
    });
    // Sorting by category last works because the sort is stable: the date order survives within
    // each category.
    countingSort(files, closed_.categories.size(), [](const Kept &k) { return size_t(k.category); });
}

void FileLookupQueue::drop()
{
    closed_.clear();
    collecting_.clear();
    done_ = 0;
}

bool FileLookupQueue::work(std::chrono::nanoseconds budget)
{
    QElapsedTimer timer;
    timer.start();
    while (busy()) {
        const Kept &k = closed_.files[done_];
        const auto &[source, path] = closed_.categories[k.category];
        // These point into closed_.texts without a copy, so the batch must stay untouched until
        // the lookup returns.
        const QByteArray name = QByteArray::fromRawData(closed_.texts.constData() + k.text, k.nameBytes);
        const QByteArray description =
            QByteArray::fromRawData(closed_.texts.constData() + k.text + k.nameBytes, k.descriptionBytes);
        const QByteArray date = k.day == blankDay ? QByteArray("") : dateKeyUtf8(QDate::fromJulianDay(k.day));
        if (files_.markOrAdd(source, path, date, name, description) == FileTable::Mark::Failed) {
            drop();
            return false;
        }
        // The clock is read once in 64 lookups, so even a zero budget makes progress.
        if (++done_ % 64 == 0 && std::chrono::nanoseconds(timer.nsecsElapsed()) >= budget)
            break;
    }
    // done_ goes back to 0 together with the clearing; otherwise kept() would subtract it from an
    // empty batch.
    if (!busy()) {
        closed_.clear();
        done_ = 0;
    }
    return true;
}

} // namespace tarnwick
