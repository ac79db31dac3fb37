#pragma once

#include "catalogue/files/TableFilesCatalogue.h"
#include "catalogue/files/CategoryTable.h"
#include "catalogue/Delivery.h"
#include "catalogue/files/FileTable.h"
#include "catalogue/files/FindIndexSync.h"
#include "catalogue/FindSearch.h"
#include "catalogue/Transaction.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <set>
#include <vector>

namespace findtest {

using namespace tarnwick;

struct Row {
    QString source;
    QString path;
    QString date; // yyyy-MM-dd, or "" for the blank date
    QString name;
    QString description;
    bool fresh = false; // never seen by a later import

    FileRecord record() const
    {
        FileRecord r;
        r.sourceName = source;
        r.pathName = path;
        r.date = date.isEmpty() ? QDate() : QDate::fromString(date, Qt::ISODate);
        r.fileName = name;
        r.description = description;
        return r;
    }
};

// A small catalogue with known answers: two sources, three categories.
inline const QString cica = QStringLiteral("CICA/Windows");
inline const QString simtel = QStringLiteral("SimTel/Win3");
inline const QString util = QStringLiteral("/ftp/pub/win3/util");
inline const QString games = QStringLiteral("/ftp/pub/win3/games");
inline const QString desktop = QStringLiteral("/pub/win3/desktop");

// New rows are the ones no later import found again.
inline const std::vector<Row> standardRows = {
    {cica, util, "1995-06-01", "vbrun300.zip", "Visual Basic runtime library", true},
    {cica, util, "1995-05-01", "screen.zip", "Screen saver with flying toasters", false},
    {cica, util, "1994-01-01", QStringLiteral("écran.zip"), QStringLiteral("Économiseur d'écran"), false},
    {cica, util, "1993-03-03", "wintalk.exe", "Talk for Windows", true},
    {cica, games, "1995-07-01", "chess.zip", "Chess game (needs VBRUN300.DLL)", false},
    {cica, games, "", "readme.txt", "Read me first", true},
    {simtel, desktop, "1995-08-01", "ssaver22.zip", "Screen savers collection", true},
    {simtel, desktop, "1992-02-02", "vbrun100.zip", "VB runtime 1.0", false},
};

inline const QStringList screens{"ssaver22.zip", "screen.zip"};

// The delivered catalogue in a folder of its own, with rows put straight into
// CTGRY.DB and FILES.DB, and the index kept by hand.
struct FindFixture {
    QTemporaryDir dir;
    Aliases aliases{dir.filePath(QStringLiteral("cica")), dir.filePath(QStringLiteral("priv"))};

    FindFixture()
    {
        QDir().mkpath(aliases.priv());
        if (!deliverCatalogue(aliases).ok)
            qWarning("the catalogue could not be delivered");
    }

    QString indexFile() const { return FindIndex::path(aliases); }

    // New rows are added; rows not fresh are then found again, as a second
    // import does. Each path gets a category named after its last part.
    bool add(const std::vector<Row> &rows)
    {
        TableFilesCatalogue cat(aliases);
        if (!cat.open(Table::Files) || !cat.open(Table::Category))
            return false;
        Transaction transaction(cat);
        if (!transaction)
            return false;
        FileTable files(cat);
        CategoryTable categories(cat);
        for (const Row &row : rows) {
            const FileRecord record = row.record();
            if (files.markOrAdd(record) == FileTable::Mark::Failed)
                return false;
            if (!row.fresh && files.markOrAdd(record) == FileTable::Mark::Failed)
                return false;
            const QString category = row.path.section(QLatin1Char('/'), -1);
            if (!categories.put({row.source, category, row.path, QString()}))
                return false;
        }
        return transaction.commit();
    }

    // SQL straight on FILES.DB, for what no import does.
    bool exec(const QString &sql)
    {
        TableFilesCatalogue cat(aliases);
        return cat.open(Table::Files) && cat.database().exec(sql.toUtf8().constData());
    }

    // One pass for every source the tables or the index have.
    bool catchUp(FindIndexSync::Stats *stats = nullptr, int rowsPerCommit = 0)
    {
        Database db;
        bool remade = false;
        FindIndexSync sync(db);
        if (!sync.open(aliases, &remade)) {
            qWarning() << sync.lastError();
            return false;
        }
        sync.setRowsPerCommit(rowsPerCommit);
        const auto tables = sync.tableCounts();
        const auto index = sync.indexCounts();
        if (!tables || !index)
            return false;
        std::set<QString> sources;
        for (const auto &entry : *tables)
            sources.insert(entry.first);
        for (const auto &entry : *index)
            sources.insert(entry.first);
        FindIndexSync::Stats total;
        for (const QString &source : sources) {
            if (!sync.catchUp(source)) {
                qWarning() << sync.lastError();
                return false;
            }
            total.added += sync.lastStats().added;
            total.marksChanged += sync.lastStats().marksChanged;
            total.rebuilt = total.rebuilt || sync.lastStats().rebuilt;
        }
        if (stats)
            *stats = total;
        return true;
    }

    // The names of every hit, in the order of the search.
    static QStringList names(FindSearch &search)
    {
        QStringList out;
        const auto hits = search.hits(0, 100000);
        if (!hits)
            return {QStringLiteral("<error: %1>").arg(search.lastError())};
        for (const FindHit &hit : *hits) {
            const auto row = search.row(hit);
            out << (row ? row->fileName : QStringLiteral("<no row>"));
        }
        return out;
    }

    QStringList find(const QString &text, const FindFilter &filter = {})
    {
        const std::unique_ptr<FindSearch> searchMade = newFindSearch(aliases);
        FindSearch &search = *searchMade;
        if (!search.run(text, filter))
            return {QStringLiteral("<error: %1>").arg(search.lastError())};
        return names(search);
    }
};

} // namespace findtest
