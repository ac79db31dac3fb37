// Arbitrary bytes, read as an index file's lines, through routine 1 or 2 into
// a catalogue in a temporary folder. The first byte picks the routine and the
// archive host; each input's rows are rolled back so the tables stay small.
#include "FuzzHarness.h"

#include "catalogue/files/CategoryTable.h"
#include "shared/Configuration.h"
#include "catalogue/Transaction.h"
#include "tests/support/importer/TableFilesImport.h"

#include <QBuffer>

#include <cstdint>

using namespace tarnwick;
using fuzz::fail;
using fuzz::Harness;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Harness harness;
    if (size == 0)
        return 0;
    const QString routine = data[0] & 1 ? QStringLiteral("2") : QStringLiteral("1");
    const QString host = data[0] & 2 ? QStringLiteral("h.x") : defaultArchiveHost();
    QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);

    TableFilesCatalogue &cat = *harness.cat;
    IndexFileReader reader;
    reader.open(&buffer, QStringLiteral("fuzz input"));
    TableFilesParser parser(cat, QStringLiteral("CICA/Windows"), routine, host);
    Transaction transaction(cat);
    if (!transaction)
        fail("begin", cat.lastError());
    const bool whole = fuzz::feedLines(reader, [&](const QString &line) {
        if (!parser.handleLine(line))
            fail("handleLine", cat.lastError());
    });
    if (whole && reader.position() != bytes.size())
        fail("position", QString::number(reader.position()));
    if (!CategoryTable(cat).ofSource(QStringLiteral("CICA/Windows")))
        fail("categories", cat.lastError());
    transaction.rollback();
    return 0;
}
