#pragma once

namespace tarnwick {

class Catalogue;

// One transaction over every table the catalogue has attached: begun when
// made, rolled back when it ends without commit() (an early return, an
// exception). A WAL table commits on its own, so a crash inside a commit may
// keep one table's part of it without the other's (each table stays whole).
//
//     Transaction transaction(catalogue);
//     if (!transaction || !table.put(record))
//         return false;           // rolled back here; lastError() says why
//     return transaction.commit();
class Transaction {
public:
    // IMMEDIATE: takes the write lock at once, so a second program waits for it
    // (up to the busy timeout) instead of failing half-way through.
    explicit Transaction(Catalogue &catalogue);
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
    Catalogue &cat_;
    bool active_ = false;
    bool began_ = false;
};

} // namespace tarnwick
