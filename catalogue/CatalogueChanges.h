#pragma once

#include "catalogue/Aliases.h"

#include <QString>

namespace tarnwick {

// What a catalogue tells of its writes, to what keeps something derived
// from its rows (the Find index). The store says it itself, so no caller
// has to: a writer (CatalogueWriter) says writing() at its first begin()
// and written() when it goes, a Clean (CatalogueStore::cleanSource(),
// cleanAll()) says clearing() before its deletes and cleared() after them,
// whether they succeeded or not. A source name is empty for "every source"
// (a Clean of all) or "not known" (a writer that wrote no category).
class CatalogueObserver {
public:
    virtual ~CatalogueObserver() = default;
    virtual void writing(const QString &sourceName) = 0;
    virtual void written(const QString &sourceName) = 0;
    virtual void clearing(const QString &sourceName) = 0;
    virtual void cleared(const QString &sourceName) = 0;
};

// The observers of the process, each of one catalogue (its server, or its
// :cica: folder). Called from any thread; an observer is called on the
// thread that wrote, and must not write the catalogue from there.
class CatalogueChanges {
public:
    // Observes the catalogue of `aliases` while it lives.
    class Subscription {
    public:
        Subscription(const Aliases &aliases, CatalogueObserver &observer);
        ~Subscription();
        Subscription(const Subscription &) = delete;
        Subscription &operator=(const Subscription &) = delete;

    private:
        CatalogueObserver &observer_;
    };

    static void writing(const Aliases &aliases, const QString &sourceName);
    static void written(const Aliases &aliases, const QString &sourceName);
    static void clearing(const Aliases &aliases, const QString &sourceName);
    static void cleared(const Aliases &aliases, const QString &sourceName);
};

} // namespace tarnwick
