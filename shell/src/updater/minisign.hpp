#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace qimo::updater {

// Verifies a package against a minisign signature.
//   publicKeyFile: Base64 of the whole public-key file (comment line and key line);
//   signatureFile: Base64 of the whole signature file (four lines).
// Accepts the prehashed ("ED", BLAKE2b-512) and the legacy ("Ed") algorithm, checks the key id
// and the global signature over the signature and its trusted comment. Throws UpdaterError, whose
// message always contains "signature", on any failure.
void verifyMinisign(std::string_view publicKeyFile, std::string_view signatureFile,
                    std::span<const std::uint8_t> data);

}  // namespace qimo::updater
