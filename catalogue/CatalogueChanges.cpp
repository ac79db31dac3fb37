/*
 * Passes notice of catalogue writes to the observers subscribed to that same catalogue. A
 * Subscription adds an entry to one process-wide list and takes it out when destroyed. The four
 * static functions all go through tell(), which calls the entries with a matching key in the order
 * they subscribed.
 */
#include "catalogue/CatalogueChanges.h"

#include <QDir>

#include <algorithm>
#include <mutex>
#include <vector>

namespace tarnwick {

namespace {
// A catalogue is its server, or else the folder of its table files.
QString catalogueOf(const Aliases &aliases)
{
    if (!aliases.catalogueServer().isEmpty())
        return QStringLiteral("server:") + aliases.catalogueServer();
    // Absolute and cleaned, so "/data/cica/" and "/data/x/../cica" give the same key.
    return QStringLiteral("files:") + QDir::cleanPath(QDir(aliases.cica()).absolutePath());
}

struct Entry {
    QString catalogue;
    // Not owned: the observer must outlive its Subscription.
    CatalogueObserver *observer;
};

struct Registry {
    std::mutex mutex;
    std::vector<Entry> entries;
};

Registry &registry()
{
    // Built by the first caller, even when several threads arrive at once.
    static Registry instance;
    return instance;
}

// The mutex is not recursive, so an observer must not subscribe, unsubscribe or report a change
// from inside its call. A slow observer holds up notices for other catalogues too.
template <class Call>
void tell(const Aliases &aliases, Call call)
{
    const QString catalogue = catalogueOf(aliases);
    Registry &r = registry();
    // Held while telling: an observer that goes waits until it is told no more.
    std::lock_guard lock(r.mutex);
    for (const Entry &entry : r.entries)
        if (entry.catalogue == catalogue)
            call(*entry.observer);
}
} // namespace

CatalogueChanges::Subscription::Subscription(const Aliases &aliases, CatalogueObserver &observer)
    : observer_(observer)
{
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    r.entries.push_back({catalogueOf(aliases), &observer});
}

CatalogueChanges::Subscription::~Subscription()
{
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    std::erase_if(r.entries, [this](const Entry &entry) { return entry.observer == &observer_; });
}

void CatalogueChanges::writing(const Aliases &aliases, const QString &sourceName)
{
    tell(aliases, [&](CatalogueObserver &o) { o.writing(sourceName); });
}

void CatalogueChanges::written(const Aliases &aliases, const QString &sourceName)
{
    tell(aliases, [&](CatalogueObserver &o) { o.written(sourceName); });
}

void CatalogueChanges::clearing(const Aliases &aliases, const QString &sourceName)
{
    tell(aliases, [&](CatalogueObserver &o) { o.clearing(sourceName); });
}

void CatalogueChanges::cleared(const Aliases &aliases, const QString &sourceName)
{
    tell(aliases, [&](CatalogueObserver &o) { o.cleared(sourceName); });
}

} // namespace tarnwick
