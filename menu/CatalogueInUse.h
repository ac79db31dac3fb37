#pragma once

#include "catalogue/Aliases.h"

#include <QString>

namespace tarnwick {

// Which catalogue the program works on, for the status line and About: the
// :cica: folder, or the server by its database and host. A password in the
// connection string is never part of it.
QString catalogueInUse(const Aliases &aliases);

} // namespace tarnwick
