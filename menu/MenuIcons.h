#pragma once

#include <QIcon>

namespace tarnwick {

// The pictures left of the five command captions, drawn rather than shipped.
enum class MenuIcon { ViewResources, DataImport, TransferLog, Clean, Exit };
QIcon menuIcon(MenuIcon which);

} // namespace tarnwick
