#pragma once

#include <string>
#include <vector>

#include "updater.hpp"

namespace qimo::updater {

// The configuration built into this executable (endpoint, public key and version come from the
// installation's build settings).
UpdaterConfig builtInUpdaterConfig(std::vector<std::string> shellArguments);

}  // namespace qimo::updater
