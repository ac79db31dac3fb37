#pragma once

#include "catalogue/Outcome.h"

#include <QFile>
#include <QString>

namespace tarnwick {

// A named pipe, socket or device in place of one of our files would make
// open() wait for a writer, or hand us bytes that are no file at all.

// "" when `path` is a regular file (after links) or does not exist; else what
// it is, for example "/x/tarnset.ini is a named pipe (FIFO), not a regular file."
QString notRegularFile(const QString &path);

// QFile::open for a file of ours: anything that is not a regular file is
// refused at once, without waiting, saying why. The file is opened from a
// descriptor, so its fileName() is empty afterwards.
Outcome openRegularFile(QFile &file, QIODevice::OpenMode mode);

} // namespace tarnwick
