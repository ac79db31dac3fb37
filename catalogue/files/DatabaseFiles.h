#pragma once

#include <QString>

namespace tarnwick {

// SQLite opens a database file and, beside it, its -journal, -wal and -shm
// without a care for what they are: a named pipe there makes open() or
// read() wait for a writer that never comes, and the whole thread with it.

// "" when `file` and each of its side files is a regular file (after links)
// or absent; else what the first odd one is, for example
// "/x/SOURCE.DB-journal is a named pipe (FIFO), not a regular file."
QString databaseFileProblem(const QString &file);

// The file a name given to sqlite3_open_v2 or ATTACH stands for (a path or a
// "file:" URI); "" for an in-memory or temporary database.
QString databaseFileOf(const QString &nameOrUri);

// Puts a check in front of every file SQLite opens for any connection of the
// program, made later too: a path that exists as anything but a regular file
// is refused (SQLITE_CANTOPEN) instead of opened. This is what keeps a side
// file that turns up while a table is open (a hot-journal check reads the
// -journal at the start of every read) from holding the program. Safe to
// call more than once, from any thread.
void guardDatabaseOpens();

// What the check last refused on this thread, "" when the thread's last open
// went through.
QString lastRefusedOpen();

} // namespace tarnwick
