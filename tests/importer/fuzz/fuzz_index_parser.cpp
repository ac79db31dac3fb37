// Arbitrary bytes, read as an index file's lines, through routine 1 or 2 into
// a catalogue in a temporary folder. The first byte picks the routine and the
// archive host; each input's rows are rolled back so the tables stay small.
#include "catalogue/Aliases.h"
#include "catalogue/Catalogue.h"
#include "catalogue/CategoryTable.h"
#include "catalogue/Configuration.h"
#include "catalogue/Transaction.h"
#include "importer/IndexFileReader.h"
#include "importer/IndexParser.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace tarnwick;

namespace {

[[noreturn]] void fail(const char *what, const QString &why)
{
    std::fprintf(stderr, "%s: %s\n", what, qPrintable(why));
    std::abort();
}

struct Harness {
    QTemporaryDir dir;
    std::unique_ptr<Catalogue> cat;

    Harness()
    {
        const Aliases aliases(dir.path(), dir.path());
        cat = std::make_unique<Catalogue>(aliases);
        for (Table t : {Table::Category, Table::Files})
            if (!cat->create(t) || !cat->open(t))
                fail("catalogue", cat->lastError());
    }
};

} // namespace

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

    Catalogue &cat = *harness.cat;
    IndexFileReader reader;
    reader.open(&buffer, QStringLiteral("fuzz input"));
    IndexParser parser(cat, QStringLiteral("CICA/Windows"), routine, host);
    Transaction transaction(cat);
    if (!transaction)
        fail("begin", cat.lastError());
    QString line;
    bool damaged = false;
    do {
        if (!reader.readLine(line)) {
            // Gzip data the fuzzer made is mostly damaged: the reader says so.
            if (reader.isCompressed()) {
                damaged = true;
                break;
            }
            fail("readLine", reader.errorText());
        }
        if (!parser.handleLine(line))
            fail("handleLine", cat.lastError());
    } while (!reader.atEnd());
    if (!damaged && reader.position() != bytes.size())
        fail("position", QString::number(reader.position()));
    if (!CategoryTable(cat).ofSource(QStringLiteral("CICA/Windows")))
        fail("categories", cat.lastError());
    transaction.rollback();
    return 0;
}
