#pragma once

#include <string>
#include <vector>

#include "updater.h"

namespace qimo::updater {

// The configuration built into this executable (endpoint, public key and version come from the
// installation's build settings).
UpdaterConfig built_in_updater_config(std::vector<std::string> shell_arguments);

}  // namespace qimo::updater
