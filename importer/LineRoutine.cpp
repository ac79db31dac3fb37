#include "LineRoutine.h"

#include "catalogue/CatalogueWriter.h"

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

} // namespace tarnwick
