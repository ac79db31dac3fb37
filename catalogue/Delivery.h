#pragma once

#include "catalogue/Aliases.h"
#include "catalogue/Outcome.h"
#include "catalogue/Records.h"

#include <QString>

#include <vector>

namespace tarnwick {

// The delivered SOURCE records in table order (from data/); none, with
// `error` set, when the program lacks them.
struct DeliveredSources {
    std::vector<SourceRecord> records;
    QString error;
};
DeliveredSources deliveredSources();

// On first start: when :cica: holds no SOURCE.DB, creates it with the
// delivered sources, places each delivered sample index file under its
// Import Name, with any later listing of the same archive beside it (never
// over an existing file), and creates empty CTGRY.DB and FILES.DB when they
// are missing. An existing file is never overwritten. With a catalogue
// server only the sample index files are placed: the server's tables are
// made by the first connection to it. Fails, saying why, when something
// could not be created.
Outcome deliverCatalogue(const Aliases &aliases);

} // namespace tarnwick
