#include <cstdio>
#include <cstdlib>

#include "installer_launcher.hpp"

namespace qimo::updater {

void ImmediateProcessExit::exitNow(int code) {
  // No exit handlers and no window events: the backend service stays up for the new version.
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace qimo::updater
