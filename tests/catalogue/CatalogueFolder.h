#pragma once

#include "catalogue/Aliases.h"
#include "catalogue/DeliveredCatalogue.h"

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

    // The delivered SOURCE.DB with empty CTGRY.DB and FILES.DB; a warning says
    // why when they cannot be made.
    bool deliver()
    {
        QString error;
        const bool ok = tarnwick::deliverCatalogue(aliases, &error);
        if (!ok)
            qWarning() << error;
        return ok;
    }
};
