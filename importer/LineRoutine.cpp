#include "LineRoutine.h"

#include "catalogue/CatalogueWriter.h"

#include <algorithm>

namespace tarnwick {

QString ListingRoutine::hostPath(QStringView dir) const
{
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
    categoriesPut_.insert(name);
    return true;
}

bool ListingRoutine::addFile(const QString &path, const QDate &date, QStringView name,
                             const QString &description)
{
    fileNameRead_ = name.toString();
    file_.sourceName = context_.sourceName;
    file_.pathName = path;
    file_.date = date;
    file_.fileName = fileNameRead_;
    file_.description = description;
    return writer_.addFile(file_);
}

namespace {
bool keyOrder(const ListingRoutine::Pending &a, const ListingRoutine::Pending &b)
{
    // The files of a category share one path string mostly: compare() sees
    // that at once.
    if (const int byPath = a.path.compare(b.path))
        return byPath < 0;
    if (a.date != b.date)
        return a.date < b.date;
    return a.name < b.name;
}
} // namespace

bool ListingRoutine::writeSome(size_t count)
{
    for (; count > 0 && next_ < writing_.size(); --count, ++next_) {
        Pending &file = writing_[next_];
        if (!addFile(file.path, file.date, file.name, file.description))
            return false;
        file = {};
    }
    return true;
}

bool ListingRoutine::addFileSorted(const QString &path, const QDate &date, QStringView name,
                                   QString description)
{
    fileNameRead_ = name.toString();
    gathering_.push_back({path, date, fileNameRead_, std::move(description)});
    // Two written for each one gathered: the run being written is done
    // before the next one is full.
    if (!writeSome(2))
        return false;
    if (gathering_.size() < sortedRun)
        return true;
    if (!writeSome(writing_.size()))
        return false;
    std::sort(gathering_.begin(), gathering_.end(), keyOrder);
    writing_.swap(gathering_);
    gathering_.clear();
    next_ = 0;
    return true;
}

bool ListingRoutine::drainSorted()
{
    if (!writeSome(writing_.size()))
        return false;
    writing_.swap(gathering_);
    gathering_.clear();
    next_ = 0;
    std::sort(writing_.begin(), writing_.end(), keyOrder);
    const bool written = writeSome(writing_.size());
    writing_.clear();
    next_ = 0;
    return written;
}

} // namespace tarnwick
