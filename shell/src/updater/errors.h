#pragma once

#include <stdexcept>
#include <string>

namespace qimo::updater {

// Every updater failure carries the text that reaches the page unchanged.
class UpdaterError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace qimo::updater
