#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qimo::updater {

// Verifies a package against a minisign signature.
//   publicKeyFile: Base64 of the whole public-key file (comment line and key line);
//   signatureFile: Base64 of the whole signature file (four lines).
// Accepts the prehashed ("ED", BLAKE2b-512) and the legacy ("Ed") algorithm, checks the key id
// and the global signature over the signature and its trusted comment. Throws UpdaterError, whose
// message always contains "signature", on any failure.
// Returns the trusted comment, which the signature covers.
std::string verifyMinisign(std::string_view publicKeyFile, std::string_view signatureFile,
                           std::span<const std::uint8_t> data);

// The file name a trusted comment names ("file:NAME" among its tab-separated fields, as the
// minisign tool writes it), or nothing when it names none.
std::optional<std::string> signedFileName(std::string_view trustedComment);

// Refuses a package whose trusted comment names another file than `packageFileName`, so that an
// old signed package cannot be served again under a newer version's manifest. A comment that
// names no file is accepted. Throws UpdaterError whose message contains "signature".
void checkSignedFileName(std::string_view trustedComment, std::string_view packageFileName);

}  // namespace qimo::updater
