#pragma once

#include <QString>

namespace tarnwick {

// Where the Download command fetches a file from and saves it to.

// The file's address: the InterNet Address's scheme (ftp:// when it names
// none) and host, then `path/name` as one literal path, so that a space,
// "#", "?" or "%" in a name is sent encoded and never changes what the
// address means. A root in the address is part of the stored path already.
// Empty when the address names no host that an address can carry.
QString downloadUrl(const QString &address, const QString &pathName, const QString &fileName);

// The name to save the file under in the Downloads folder: the last part of
// the file name, so that nothing in it climbs out of the folder; empty when
// that part names no file ("", "." or "..").
QString downloadFileName(const QString &fileName);

} // namespace tarnwick
