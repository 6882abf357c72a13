// Fuzzes the update manifest reader: any body either reads into a manifest or
// is refused with UpdaterError, and a manifest that reads selects its package
// the same way.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "errors.h"
#include "manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view body(reinterpret_cast<const char*>(data), size);
  try {
    qimo::updater::Manifest manifest = qimo::updater::read_manifest(body);
    try {
      (void)qimo::updater::select_package(manifest, {"linux-x86_64", "windows-x86_64"});
    } catch (const qimo::updater::UpdaterError&) {
    }
  } catch (const qimo::updater::UpdaterError&) {
  }
  (void)qimo::updater::is_rfc3339(body);
  return 0;
}
