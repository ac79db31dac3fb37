#pragma once

#include "catalogue/Aliases.h"
#include "catalogue/CatalogueStore.h"
#include "catalogue/CatalogueWriter.h"
#include "shared/Configuration.h"
#include "catalogue/files/FileTable.h"
#include "importer/IndexImport.h"
#include "tests/support/backends/Backends.h"

#include <QBuffer>
#include <QDateTime>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace tarnwick::testing {

// A real archive's sample beside these tests.
inline QString living(const QString &name)
{
    return QStringLiteral(QT_TESTCASE_SOURCEDIR "/living/") + name;
}

// An empty catalogue on the backend the tests run on, and imports of
// today's listings into it as the form makes them.
struct ListingFixture {
    QString source = QStringLiteral("Living/Archive");
    QTemporaryDir dir;
    Aliases aliases{dir.filePath("cica"), dir.filePath("priv")};
    std::unique_ptr<CatalogueStore> cat;
    std::unique_ptr<CatalogueWriter> writer;
    // What the last import's routine counted.
    qint64 odd = -1;
    qint64 shaped = -1;
    IndexImport::Stop stop = IndexImport::Stop::None;
    QString problem;

    ListingFixture()
    {
        auto [store, error] = freshCatalogue(aliases, false);
        if (!store)
            qFatal("%s", qPrintable(error));
        cat = std::move(store);
        if (!cat->open(Table::Category) || !cat->open(Table::Files))
            qFatal("%s", qPrintable(cat->lastError()));
        writer = cat->newWriter();
    }

    // True when the import went through to the end of the lines.
    bool run(IndexImport &import, int linesPerStep = 100)
    {
        const IndexImport::StepResult result = import.run(linesPerStep);
        stop = result.stop;
        problem = result.problem;
        odd = import.parser().oddLines();
        shaped = import.parser().shapedLines();
        return import.finish() && result.ok();
    }

    bool import(const QStringList &lines, const QString &routine, const QString &address = {},
                const QDateTime &listingTime = {}, int linesPerStep = 100)
    {
        QByteArray bytes = lines.isEmpty() ? QByteArray() : (lines.join(u'\n') + u'\n').toUtf8();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        IndexImport import(*writer, source, routine, defaultArchiveHost());
        import.setSourceAddress(address);
        import.setListingTime(listingTime);
        import.open(&buffer, QStringLiteral("the lines"));
        return run(import, linesPerStep);
    }

    bool importFile(const QString &path, const QString &routine, const QString &address = {})
    {
        IndexImport import(*writer, source, routine, defaultArchiveHost());
        import.setSourceAddress(address);
        if (!import.open(path))
            return false;
        return run(import);
    }

    // "Category Name|Path Name|Date Time Modified", in key order.
    QStringList categories()
    {
        QStringList rows;
        if (const auto records = cat->categoriesOf(source))
            for (const CategoryRecord &r : *records)
                rows << r.categoryName + u'|' + r.pathName + u'|' + r.dateTimeModified;
        return rows;
    }

    // "Path Name|Date|File Name|Seen In Last Upload|Description" of the
    // given paths and the categories' paths, in key order; `complete` tells
    // whether they are all of FILES.DB.
    QStringList files(QStringList paths, bool *complete)
    {
        for (const QString &row : categories())
            paths << row.section(u'|', 1, 1);
        paths.sort();
        paths.removeDuplicates();
        QStringList rows;
        for (const QString &path : paths)
            if (const auto records = cat->filesOf(source, path))
                for (const FileRecord &r : *records)
                    rows << r.pathName + u'|' + dateKey(r.date) + u'|' + r.fileName + u'|'
                                + (r.seenInLastUpload ? QString::number(*r.seenInLastUpload) : QString())
                                + u'|' + r.description;
        *complete = cat->fileCount().value_or(-1) == rows.size();
        return rows;
    }

    // The paths of "Path|..." rows.
    static QStringList pathsOf(const QStringList &rows)
    {
        QStringList paths{QString()};
        for (const QString &row : rows)
            paths << row.section(u'|', 0, 0);
        return paths;
    }
};

} // namespace tarnwick::testing
