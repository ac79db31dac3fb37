#pragma once

#include <QStringList>

namespace tarnwick::bench {

// The settings of a catalogue server that holds 10,000,000 files, as the
// server benchmarks start their cluster. bench/README.md and the README's
// server section give them as the recommended configuration; keep the three
// in step.
inline QStringList catalogueServerSettings()
{
    return {
        // An eighth of a 16 GB machine's memory (the rest is the system's file
        // cache, effective_cache_size): the hot part of FILES, its key and
        // Find's index stay in the server's own cache.
        QStringLiteral("shared_buffers=2GB"),
        QStringLiteral("effective_cache_size=8GB"),
        QStringLiteral("work_mem=64MB"),
        // Index builds and VACUUM after an import of millions of rows.
        QStringLiteral("maintenance_work_mem=1GB"),
        QStringLiteral("max_parallel_maintenance_workers=4"),
        // An import writes gigabytes of WAL; checkpoints come by time, not by
        // every gigabyte, and spread their writes.
        QStringLiteral("max_wal_size=8GB"),
        QStringLiteral("min_wal_size=1GB"),
        QStringLiteral("checkpoint_timeout=15min"),
        QStringLiteral("checkpoint_completion_target=0.9"),
        QStringLiteral("wal_buffers=64MB"),
        QStringLiteral("wal_compression=lz4"),
        // Solid-state storage.
        QStringLiteral("random_page_cost=1.1"),
        QStringLiteral("effective_io_concurrency=200"),
    };
}

} // namespace tarnwick::bench
