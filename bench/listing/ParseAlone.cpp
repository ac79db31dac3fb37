#include "ParseAlone.h"

#include "catalogue/Aliases.h"
#include "catalogue/CatalogueWriter.h"
#include "catalogue/files/TableFilesCatalogue.h"
#include "importer/IndexFileReader.h"
#include "importer/IndexParser.h"
#include "shared/Configuration.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

namespace tarnwick::bench {

namespace {

// Takes the rows and keeps nothing of them but their number; touches each
// text so that none of the routine's work is left unused.
class CountingWriter final : public CatalogueWriter {
public:
    using CatalogueWriter::CatalogueWriter;
    bool putCategory(const CategoryRecord &record) override
    {
        characters += record.categoryName.size() + record.pathName.size();
        return true;
    }
    bool addFile(const FileRecord &record) override
    {
        ++files;
        characters += record.pathName.size() + record.fileName.size() + record.description.size();
        return true;
    }
    qint64 files = 0;
    qint64 characters = 0;
};

} // namespace

Outcome<ParseTime> parseSeconds(const QString &indexPath, const QString &sourceName, const QString &routine)
{
    // The store is never opened: the writer only needs one to stand for.
    const QString nowhere = QDir::tempPath();
    TableFilesCatalogue store(Aliases(nowhere, nowhere));
    CountingWriter writer(store);
    QElapsedTimer timer;
    timer.start();
    IndexParser parser(writer, sourceName, routine, defaultArchiveHost());
    const QFileInfo info(indexPath);
    parser.setListingTime(info.lastModified());
    parser.setListingFolder(info.absolutePath());
    IndexFileReader reader;
    if (!reader.open(indexPath))
        return failure(reader.lastError());
    QString line;
    do {
        if (!reader.readLine(line))
            return failure(reader.lastError());
        if (!parser.handleLine(line))
            return failure(QStringLiteral("the routine refused a line: %1").arg(parser.refusal()));
    } while (!reader.atEnd());
    if (!parser.endInput())
        return failure(QStringLiteral("the routine's end failed: %1").arg(parser.refusal()));
    ParseTime parsed;
    parsed.seconds = timer.nsecsElapsed() / 1e9;
    parsed.files = writer.files;
    return parsed;
}

} // namespace tarnwick::bench
