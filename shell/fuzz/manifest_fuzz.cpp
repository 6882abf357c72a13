// Fuzzes the update manifest reader: any body either reads into a manifest or
// is refused with UpdaterError, and a manifest that reads selects its package
// the same way.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "errors.hpp"
#include "manifest.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view body(reinterpret_cast<const char*>(data), size);
  try {
    qimo::updater::Manifest manifest = qimo::updater::readManifest(body);
    try {
      (void)qimo::updater::selectPackage(manifest, {"linux-x86_64", "windows-x86_64"});
    } catch (const qimo::updater::UpdaterError&) {
    }
  } catch (const qimo::updater::UpdaterError&) {
  }
  (void)qimo::updater::isRfc3339(body);
  return 0;
}
