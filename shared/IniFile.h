#pragma once

// The INI read-key/write-key pair under the settings library lives in the
// catalogue, where the configuration file is read with the same rules.
#include "catalogue/IniFile.h"
