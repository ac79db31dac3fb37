/*
 * Turns the directories and files a listing names into catalogue rows, either at once through
 * addFile() or in runs sorted by host path. For the sorted way, sortedDirectory() puts the
 * category and gives a number, addFileSorted() gathers files under it while the previous run is
 * being written, and drainSorted() must follow the last file. gathering_ and writing_ hold the two
 * runs, and next_ marks the first file not yet written.
 */
#include "LineRoutine.h"

#include "catalogue/CatalogueWriter.h"

#include <algorithm>

namespace tarnwick {

QString ListingRoutine::hostPath(QStringView dir) const
{
    // With the root "/pub", "./Forth/" becomes "/pub/Forth", "." becomes "/pub", and "/other/"
    // stays outside the root as "/other".
    while (dir.startsWith(u"./"))
        dir = dir.mid(2);
    if (dir == u".")
        dir = {};
    while (dir.endsWith(u'/'))
        dir.chop(1);
    if (dir.startsWith(u'/'))
        return dir.toString();
    if (dir.isEmpty())
        return context_.root;
    return context_.root + u'/' + dir.toString();
}

bool ListingRoutine::useCategory(const QString &name, const QString &path, const QString &modified)
{
    categoryShown_ = name;
    if (categoriesPut_.contains(name))
        return true;
    CategoryRecord record;
    record.sourceName = context_.sourceName;
    record.categoryName = name;
    record.pathName = path;
    record.dateTimeModified = modified;
    if (!writer_.putCategory(record))
        return false;
    // Remembered only once the put went through, so a failed category is tried again with its next
    // file.
    categoriesPut_.insert(name);
    return true;
}

void ListingRoutine::noteFileName(QStringView name)
{
    // resize(0) keeps the string's buffer for the next name, where clear() would give it up.
    fileNameRead_.resize(0);
    fileNameRead_.append(name);
}

bool ListingRoutine::addFile(const QString &path, const QDate &date, QStringView name,
                             const QString &description)
{
    noteFileName(name);
    file_.sourceName = context_.sourceName;
    file_.pathName = path;
    file_.date = date;
    file_.fileName.resize(0);
    file_.fileName.append(name);
    file_.description = description;
    return writer_.addFile(file_);
}

bool ListingRoutine::addFile(const QString &path, const QDate &date, const QString &name,
                             const QString &description)
{
    file_.sourceName = context_.sourceName;
    file_.pathName = path;
    file_.date = date;
    file_.fileName = name;
    file_.description = description;
    return writer_.addFile(file_);
}

namespace {
} // namespace

qint32 ListingRoutine::sortedDirectory(QStringView text, QStringView pathPrefix)
{
    const size_t hash = qHash(text);
    // Two texts can share a hash, so the text itself is compared too.
    if (const qint32 *known =
            directoryIds_.find(hash, [&](qint32 id) { return directories_[size_t(id)].category == text; })) {
        categoryShown_ = directories_[size_t(*known)].category;
        return *known;
    }
    Directory dir;
    dir.category = text.toString();
    dir.path = hostPath(pathPrefix.toString().append(text));
    if (!useCategory(dir.category, dir.path))
        return -1;
    // The number is the index in directories_, taken before the push_back that fills that place.
    const auto id = qint32(directories_.size());
    directoryIds_.insert(hash, id);
    directories_.push_back(std::move(dir));
    return id;
}

// The gathered run becomes the one written, its files in the order of
// their directories' paths, in the order they came within a directory: the
// pages of one directory's files are touched in one go, whatever the order
// among them. The directories are sorted, the files only placed.
void ListingRoutine::sortRun()
{
    std::vector<qint32> used;
    std::vector<qint32> place(directories_.size(), -1);
    for (const Pending &file : gathering_)
        if (place[size_t(file.directory)] < 0) {
            // Only marks the directory as seen; its rank replaces the zero after the sort.
            // Directories known from earlier runs but without files in this one stay at -1.
            place[size_t(file.directory)] = 0;
            used.push_back(file.directory);
        }
    std::sort(used.begin(), used.end(), [this](qint32 a, qint32 b) {
        return directories_[size_t(a)].path < directories_[size_t(b)].path;
    });
    // Where each directory's files begin in the written run.
    std::vector<size_t> begins(used.size() + 1, 0);
    for (size_t i = 0; i < used.size(); ++i)
        place[size_t(used[i])] = qint32(i);
    // Counts go one place further on, so that the sums below turn them into starts: directories
    // with 2 and 3 files give 0, 2, 3 and then 0, 2, 5.
    for (const Pending &file : gathering_)
        ++begins[size_t(place[size_t(file.directory)]) + 1];
    for (size_t i = 1; i < begins.size(); ++i)
        begins[i] += begins[i - 1];
    writing_.clear();
    writing_.resize(gathering_.size());
    // Each start moves on as a file takes its place, which keeps the files of one directory in the
    // order they came.
    for (Pending &file : gathering_)
        writing_[begins[size_t(place[size_t(file.directory)])]++] = std::move(file);
    gathering_.clear();
    next_ = 0;
    // Numbers given out before are void after this, so a caller asks sortedDirectory() again
    // rather than keeping one across addFileSorted(). Files waiting in writing_ carry their own
    // path and need no lookup.
    if (directories_.size() > sortedDirectories) {
        directoryIds_.clear();
        directories_.clear();
    }
}

bool ListingRoutine::writeSome(size_t count)
{
    // A failed file leaves next_ on itself, so it still counts as waiting.
    for (; count > 0 && next_ < writing_.size(); --count, ++next_) {
        Pending &file = writing_[next_];
        if (!addFile(file.path, file.date, file.name, file.description))
            return false;
        file = {};
    }
    return true;
}

bool ListingRoutine::addFileSorted(qint32 directory, const QDate &date, QStringView name,
                                   QString description)
{
    // Noted when the line is read; the addFile() used for the later write leaves the name shown
    // alone.
    noteFileName(name);
    gathering_.push_back(
        {directories_[size_t(directory)].path, directory, date, name.toString(), std::move(description)});
    // Two written for each one gathered: the run being written is done
    // before the next one is full.
    if (!writeSome(2))
        return false;
    if (gathering_.size() < sortedRun)
        return true;
    // sortRun() clears writing_, so nothing unwritten may be left in it. At two files a call, a
    // full run of 65536 is through after 32768 calls, and this normally finds nothing.
    if (!writeSome(writing_.size()))
        return false;
    sortRun();
    return true;
}

bool ListingRoutine::drainSorted()
{
    // The older run goes first, then what was gathered since, sorted as a shorter run; with
    // nothing gathered the second pass writes nothing.
    if (!writeSome(writing_.size()))
        return false;
    sortRun();
    const bool written = writeSome(writing_.size());
    writing_.clear();
    next_ = 0;
    return written;
}

} // namespace tarnwick
