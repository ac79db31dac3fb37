// Arbitrary bytes, read as a listing's lines, through the line routine of
// one of today's formats (FUZZ_FORMAT) into a catalogue in a temporary
// folder. The first byte picks the root and the listing's time; each input's
// rows are rolled back so the tables stay small.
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
    QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);

    TableFilesCatalogue &cat = *harness.cat;
    IndexFileReader reader;
    reader.open(&buffer, QStringLiteral("fuzz input"));
    TableFilesParser parser(cat, QStringLiteral("Living/Archive"), QStringLiteral(FUZZ_FORMAT), defaultArchiveHost());
    if (data[0] & 1)
        parser.setRoot(QStringLiteral("/pub"));
    // Around the turn of a year, leap days included.
    parser.setListingTime(QDateTime(QDate(2024, 1, 1).addDays(data[0] >> 1), QTime(3, 0)));
    Transaction transaction(cat);
    if (!transaction)
        fail("begin", cat.lastError());
    qint64 lines = 0;
    const bool whole = fuzz::feedLines(reader, [&](const QString &line) {
        ++lines;
        if (!parser.handleLine(line))
            fail("handleLine", cat.lastError() + parser.refusal());
    });
    if (!parser.endInput())
        fail("endInput", cat.lastError());
    if (whole && reader.position() != bytes.size())
        fail("position", QString::number(reader.position()));
    if (parser.shapedLines() + parser.oddLines() > lines || parser.oddLines() < 0)
        fail("counts", QStringLiteral("%1 shaped, %2 odd of %3 lines")
                           .arg(parser.shapedLines()).arg(parser.oddLines()).arg(lines));
    if (!CategoryTable(cat).ofSource(QStringLiteral("Living/Archive")))
        fail("categories", cat.lastError());
    transaction.rollback();
    return 0;
}
