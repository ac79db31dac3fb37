#pragma once

#include "catalogue/files/FileBlocks.h"

#include <memory>
#include <optional>
#include <vector>

namespace tarnwick {

// Other programs write FILES too (the sqlite3 tool, an older Tarnwick), and
// they know nothing of the file blocks. SQLite keeps nothing in FILES.DB that
// every commit changes (in WAL mode not even the header's change counter), so
// nothing stored can tell that blocks are still right; what a connection can
// tell is whether FILES.DB changed since it last looked. Blocks are therefore
// checked against the rows once a connection, and again after every change it
// did not make, before anything relies on them.
namespace fileblocks {

// Moves whenever FILES.DB changes: `others` (SQLite's data_version) when
// another connection commits, `any` at this connection's commits as well.
struct Version {
    qint64 others = 0;
    qint64 any = 0;
    friend bool operator==(const Version &, const Version &) = default;
};
std::optional<Version> version(const Database &db);

// The category's blocks counted from its rows, each of `fill` files (the
// last fewer); a single empty block for a category without rows.
std::optional<std::vector<FileBlock>> fromRows(const Database &db, const QByteArray &source,
                                               const QByteArray &path, qint64 fill);

} // namespace fileblocks

// Whether blocks describe a category's rows: each block's first key is a
// row, and the rows up to the next block's key are as many as it counts, its
// new files as many as it says (Tarnwick keeps both exact). A count a block.
// The statements stay prepared from one category to the next, as long as the
// checker lives (they keep FILES.DB's schema in use).
class FileBlockChecker {
public:
    explicit FileBlockChecker(const Database &db);
    ~FileBlockChecker();
    FileBlockChecker(const FileBlockChecker &) = delete;
    FileBlockChecker &operator=(const FileBlockChecker &) = delete;

    // True for no blocks (there is nothing to trust); nullopt on an error.
    std::optional<bool> matchRows(const QByteArray &source, const QByteArray &path,
                                  const std::vector<FileBlock> &blocks);

private:
    class Counter;
    const Database &db_;
    std::unique_ptr<Counter> counter_;
};

} // namespace tarnwick
