/*
 * Puts a thin layer between SQLite and its real VFS: each file object SQLite allocates holds a
 * small header followed by the real VFS's own object. Opening decides once whether a file counts
 * against the budget, writing charges growth to it, and the other calls are forwarded unchanged.
 * The callbacks are static and reach the budget through one shared pointer, so only one object may
 * exist at a time. Build it before the connections it should affect, and close them before it is
 * destroyed.
 */
#pragma once

// An SQLite VFS over the default one whose files under one folder get
// SQLITE_FULL once a budget of growth is spent, as on a full disk: writes
// within a file's size still succeed, a write that would grow it fails, and
// the disk stays full until space is freed. Registered as the default VFS
// for the test's lifetime, so every connection of the program uses it.
#include <sqlite3.h>

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstring>

class FullDiskVfs {
public:
    // The added slash keeps sibling folders out: "/t/cica" becomes "/t/cica/", which
    // "/t/cica2/FILES.DB" does not start with.
    explicit FullDiskVfs(const QString &folder) : folder_(folder.toUtf8() + '/')
    {
        instance_ = this;
        real_ = sqlite3_vfs_find(nullptr);
        // The copy keeps the real VFS's entries for deleting files, full paths, time and so on;
        // only the fields set below differ.
        vfs_ = *real_;
        vfs_.zName = "fulldisk";
        // SQLite allocates this many bytes for each file, which leaves room for the real object
        // right after the header.
        vfs_.szOsFile = int(sizeof(File)) + real_->szOsFile;
        vfs_.xOpen = &open;
        vfs_.pNext = nullptr;
        sqlite3_vfs_register(&vfs_, 1);
    }
    ~FullDiskVfs()
    {
        sqlite3_vfs_unregister(&vfs_);
        instance_ = nullptr;
    }
    FullDiskVfs(const FullDiskVfs &) = delete;
    FullDiskVfs &operator=(const FullDiskVfs &) = delete;

    // Bytes the folder's files may still grow by; -1: no limit.
    void setSpace(qint64 bytes) { space_ = bytes; }
    // Writes that found the disk full.
    int refusedWrites() const { return refused_; }

private:
    // `base` must stay first, since SQLite's pointer to it is cast back to File. `real` points
    // into the same allocation, so it is closed but not freed separately.
    struct File {
        sqlite3_file base;
        sqlite3_file *real;
        bool watched;
    };

    static sqlite3_file *real(sqlite3_file *f) { return reinterpret_cast<File *>(f)->real; }

    static int open(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags, int *outFlags)
    {
        File *f = reinterpret_cast<File *>(file);
        f->real = reinterpret_cast<sqlite3_file *>(f + 1);
        // SQLite passes a null name for some temporary files; those are not watched.
        f->watched = name && std::strncmp(name, instance_->folder_.constData(),
                                          size_t(instance_->folder_.size())) == 0;
        const int rc = instance_->real_->xOpen(instance_->real_, name, f->real, flags, outFlags);
        // With null pMethods SQLite does not call close() on a file that failed to open.
        f->base.pMethods = rc == SQLITE_OK && f->real->pMethods ? &methods_ : nullptr;
        return rc;
    }

    // Only bytes past the current end are charged. With a 4096-byte file and 5000 of space,
    // writing 4096 bytes at offset 0 costs nothing, and writing them at offset 4096 leaves 904.
    // The next such write at the new end is refused whole and drops the space to 0, so even a
    // smaller growth then fails.
    static int write(sqlite3_file *file, const void *data, int amount, sqlite3_int64 offset)
    {
        File *f = reinterpret_cast<File *>(file);
        if (f->watched && instance_->space_ >= 0) {
            sqlite3_int64 size = 0;
            f->real->pMethods->xFileSize(f->real, &size);
            const qint64 growth = offset + amount - size;
            if (growth > 0) {
                if (instance_->space_ < growth) {
                    instance_->space_ = 0; // full, until space is freed
                    ++instance_->refused_;
                    return SQLITE_FULL;
                }
                instance_->space_ -= growth;
            }
        }
        return f->real->pMethods->xWrite(f->real, data, amount, offset);
    }

    static int close(sqlite3_file *f) { return real(f)->pMethods->xClose(real(f)); }
    static int read(sqlite3_file *f, void *d, int n, sqlite3_int64 o) { return real(f)->pMethods->xRead(real(f), d, n, o); }
    // Shrinking a file gives nothing back to the budget; only setSpace() does.
    static int truncate(sqlite3_file *f, sqlite3_int64 n) { return real(f)->pMethods->xTruncate(real(f), n); }
    static int sync(sqlite3_file *f, int flags) { return real(f)->pMethods->xSync(real(f), flags); }
    static int fileSize(sqlite3_file *f, sqlite3_int64 *n) { return real(f)->pMethods->xFileSize(real(f), n); }
    static int lock(sqlite3_file *f, int l) { return real(f)->pMethods->xLock(real(f), l); }
    static int unlock(sqlite3_file *f, int l) { return real(f)->pMethods->xUnlock(real(f), l); }
    static int checkReserved(sqlite3_file *f, int *r) { return real(f)->pMethods->xCheckReservedLock(real(f), r); }
    static int fileControl(sqlite3_file *f, int op, void *arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); }
    static int sectorSize(sqlite3_file *f) { return real(f)->pMethods->xSectorSize(real(f)); }
    static int characteristics(sqlite3_file *f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
    static int shmMap(sqlite3_file *f, int region, int size, int extend, void volatile **p)
    {
        return real(f)->pMethods->xShmMap(real(f), region, size, extend, p);
    }
    static int shmLock(sqlite3_file *f, int offset, int n, int flags) { return real(f)->pMethods->xShmLock(real(f), offset, n, flags); }
    static void shmBarrier(sqlite3_file *f) { real(f)->pMethods->xShmBarrier(real(f)); }
    static int shmUnmap(sqlite3_file *f, int del) { return real(f)->pMethods->xShmUnmap(real(f), del); }
    static int fetch(sqlite3_file *f, sqlite3_int64 o, int n, void **p) { return real(f)->pMethods->xFetch(real(f), o, n, p); }
    static int unfetch(sqlite3_file *f, sqlite3_int64 o, void *p) { return real(f)->pMethods->xUnfetch(real(f), o, p); }

    // The entries must keep the order of sqlite3_io_methods. Version 3 tells SQLite that the
    // shared-memory and fetch calls exist, so the real VFS's files must provide them too, as the
    // forwarders do not check.
    static inline const sqlite3_io_methods methods_ = {
        3, &close, &read, &write, &truncate, &sync, &fileSize, &lock, &unlock, &checkReserved,
        &fileControl, &sectorSize, &characteristics, &shmMap, &shmLock, &shmBarrier, &shmUnmap,
        &fetch, &unfetch};
    static inline FullDiskVfs *instance_ = nullptr;

    QByteArray folder_;
    sqlite3_vfs *real_ = nullptr;
    sqlite3_vfs vfs_{};
    // No limit at first, so tables can be made before a test calls setSpace().
    std::atomic<qint64> space_{-1};
    std::atomic<int> refused_{0};
};
