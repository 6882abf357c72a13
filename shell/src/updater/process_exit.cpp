#include <cstdio>
#include <cstdlib>

#include "installer_launcher.h"

namespace qimo::updater {

void ImmediateProcessExit::exit_now(int code) {
  // No exit handlers and no window events: the backend service stays up for the new version.
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace qimo::updater
