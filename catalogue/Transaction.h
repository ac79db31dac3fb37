#pragma once

namespace tarnwick {

class CatalogueStore;

// One transaction over the catalogue's tables: begun when made, rolled back
// when it ends without commit() (an early return, an exception). On the table
// files a WAL table commits on its own, so a crash inside a commit may keep
// one table's part of it without the other's (each table stays whole); on a
// server it is one transaction.
//
//     Transaction transaction(catalogue);
//     if (!transaction || !table.put(record))
//         return false;           // rolled back here; lastError() says why
//     return transaction.commit();
class Transaction {
public:
    // On the table files IMMEDIATE: takes the write lock at once, so a second
    // program waits for it (up to the busy timeout) instead of failing half-way.
    explicit Transaction(CatalogueStore &catalogue);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // Begun, and neither committed nor rolled back yet.
    bool isActive() const { return active_; }
    explicit operator bool() const { return active_; }

    // False, with the catalogue's lastError() set, when it did not begin, has
    // ended already, or the commit failed. A failed commit stays open, so the
    // connection's error code can still be read, until rollback() or the end
    // of the guard: the tables then stay as of the last commit.
    bool commit();
    // Keeps the catalogue's lastError(): rolling back follows a failure.
    void rollback();

private:
    CatalogueStore &cat_;
    bool active_ = false;
    bool began_ = false;
};

} // namespace tarnwick
