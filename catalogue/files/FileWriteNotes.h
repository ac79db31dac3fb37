#pragma once

#include "catalogue/files/Sqlite.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tarnwick::fileblocks {

// Counting a category's rows to check its blocks (FileBlockCheck.h) takes
// seconds at millions of files. So FILES.DB also keeps triggers that note,
// in a table FILESWRITTEN, the category of every row inserted, changed or
// deleted by a program that runs them: other programs do, and older Tarnwicks.
// Tarnwick's own connections run no triggers (Database::open) and keep the
// blocks as they write. A category with no note needs no count, as long as
// the triggers are there; a noted one is counted, and the note goes once a
// writer has checked or rebuilt its blocks.

// Makes the table and the triggers when they are missing. Made into a file
// whose blocks were kept without them, every category with blocks is noted:
// what another program wrote before cannot be told.
bool keepWriteNotes(Database &db);

// True when the triggers are there and the category has no note; false when
// it has one or the notes are not kept; nullopt when that cannot be read.
std::optional<bool> unwrittenByOthers(const Database &db, const QByteArray &source, const QByteArray &path);

// Takes back the category's note, or those of a source, or all of them.
bool dropWriteNote(const Database &db, const QByteArray &source, const QByteArray &path);
bool dropWriteNotes(const Database &db, const QString &source);
bool dropAllWriteNotes(Database &db);

} // namespace tarnwick::fileblocks
