// Fuzzes the minisign signature parser: the input is split into a public-key
// file, a signature file (both as Base64 text, as the update settings and the
// manifest carry them) and the signed data. Every split either verifies or is
// refused with UpdaterError, never anything else.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "errors.h"
#include "minisign.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  // Two little-endian 16-bit numbers choose where the key and the signature end.
  const std::size_t rest = size - 4;
  const std::size_t keyLength = (data[0] | data[1] << 8) % (rest + 1);
  const std::size_t signatureLength = (data[2] | data[3] << 8) % (rest - keyLength + 1);
  const char* text = reinterpret_cast<const char*>(data + 4);
  const std::string_view key(text, keyLength);
  const std::string_view signature(text + keyLength, signatureLength);
  const std::span<const std::uint8_t> signedData(data + 4 + keyLength + signatureLength,
                                                 rest - keyLength - signatureLength);
  try {
    qimo::updater::verify_minisign(key, signature, signedData);
  } catch (const qimo::updater::UpdaterError&) {
  }
  return 0;
}
