/*
 * Reads the source list built into the program as tab-separated text and returns it as records in
 * file order, or with an error text when the resource cannot be opened.
 */
#include "catalogue/Delivery.h"

#include <QFile>
#include <QStringList>

static void initDeliveredData()
{
    Q_INIT_RESOURCE(data);
}

namespace tarnwick {

DeliveredSources deliveredSources()
{
    // Has to run before the ":/" path is opened: resources linked in from a static library are not
    // registered by themselves.
    initDeliveredData();
    QFile file(QStringLiteral(":/delivered/sources.tsv"));
    DeliveredSources delivered;
    if (!file.open(QIODevice::ReadOnly)) {
        delivered.error = QStringLiteral("The delivered source list is missing from the program.");
        return delivered;
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (qsizetype i = 1; i < lines.size(); ++i) { // line 0 names the columns
        const QStringList f = lines[i].split(QLatin1Char('\t'));
        // A final newline makes split() return one more, empty line; it has a single field and is
        // dropped here.
        if (f.size() < 7)
            continue;
        SourceRecord r;
        r.sourceName = f[0];
        r.sourceDescription = f[1];
        r.selected = f[2];
        r.internetAddress = f[3];
        r.importName = f[4];
        r.importRoutine = f[5];
        // The last column may carry a carriage return, which trimmed() removes before the number
        // is read.
        r.importInterleave = f[6].trimmed().toInt();
        delivered.records.push_back(r);
    }
    return delivered;
}

} // namespace tarnwick
