#pragma once

#include "catalogue/Aliases.h"
#include "catalogue/files/TableFilesCatalogue.h"
#include "catalogue/Delivery.h"
#include "catalogue/Schema.h"

#include <QDebug>
#include <QDir>
#include <QTemporaryDir>

// A test's own :cica: and :priv: folders, both made, in a temporary folder.
struct CatalogueFolder {
    QTemporaryDir dir;
    tarnwick::Aliases aliases{dir.filePath("cica"), dir.filePath("priv")};

    CatalogueFolder()
    {
        QDir().mkpath(aliases.cica());
        QDir().mkpath(aliases.priv());
    }

    // A file in :cica: by the name the user finds it under.
    QString path(const QString &name) const { return aliases.cica() + u'/' + name; }
    QString path(tarnwick::Table table) const { return path(fileName(table)); }
    static QString fileName(tarnwick::Table table)
    {
        static const QString names[] = {"SOURCE.DB", "CTGRY.DB", "FILES.DB", "SOURCEX.DB"};
        return names[int(table)];
    }

    // The delivered SOURCE.DB with empty CTGRY.DB and FILES.DB; a warning says
    // why when they cannot be made.
    bool deliver()
    {
        const tarnwick::Outcome delivered = tarnwick::deliverCatalogue(aliases);
        if (!delivered)
            qWarning() << delivered.error;
        return delivered.ok;
    }
};

// The delivered catalogue with the tables a test names open; a warning says
// what failed.
struct OpenCatalogue : CatalogueFolder {
    tarnwick::TableFilesCatalogue cat{aliases};

    bool open(std::initializer_list<tarnwick::Table> tables)
    {
        if (!deliver())
            return false;
        for (tarnwick::Table table : tables) {
            if (!cat.open(table)) {
                qWarning() << cat.lastError();
                return false;
            }
        }
        return true;
    }
};
