#pragma once

// What the fuzzers share: a catalogue in a temporary folder, a way to stop on
// a fault, and the read loop that hands every line of an input on.
#include "catalogue/Aliases.h"
#include "catalogue/files/TableFilesCatalogue.h"
#include "importer/IndexFileReader.h"

#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace tarnwick::fuzz {

[[noreturn]] inline void fail(const char *what, const QString &why)
{
    std::fprintf(stderr, "%s: %s\n", what, qPrintable(why));
    std::abort();
}

struct Harness {
    QTemporaryDir dir;
    std::unique_ptr<TableFilesCatalogue> cat;

    Harness()
    {
        const Aliases aliases(dir.path(), dir.path());
        cat = std::make_unique<TableFilesCatalogue>(aliases);
        for (Table t : {Table::Category, Table::Files})
            if (!cat->create(t) || !cat->open(t))
                fail("catalogue", cat->lastError());
    }
};

// Hands each line to `handle` until the end. False when the input read as
// gzip data the reader found damaged (most gzip data a fuzzer makes is), which
// ends the input as it ends an import; any other read error is a fault.
template <typename Handle>
bool feedLines(IndexFileReader &reader, Handle handle)
{
    QString line;
    do {
        if (!reader.readLine(line)) {
            if (reader.isCompressed())
                return false;
            fail("readLine", reader.lastError());
        }
        handle(line);
    } while (!reader.atEnd());
    return true;
}

} // namespace tarnwick::fuzz
