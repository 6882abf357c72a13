#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qimo::updater {

// Verifies a package against a minisign signature.
//   public_key_file: Base64 of the whole public-key file (comment line and key line);
//   signature_file: Base64 of the whole signature file (four lines).
// Accepts the prehashed ("ED", BLAKE2b-512) and the legacy ("Ed") algorithm, checks the key id
// and the global signature over the signature and its trusted comment. Throws UpdaterError, whose
// message always contains "signature", on any failure.
// Returns the trusted comment, which the signature covers.
std::string verify_minisign(std::string_view public_key_file, std::string_view signature_file,
                            std::span<const std::uint8_t> data);

// The file name a trusted comment names ("file:NAME" among its tab-separated fields, as the
// minisign tool writes it), or nothing when it names none.
std::optional<std::string> signed_file_name(std::string_view trusted_comment);

// The version a trusted comment binds ("version:X.Y.Z" among its tab-separated fields, as the
// release tooling writes it beside "file:NAME"), or nothing when it binds none.
std::optional<std::string> signed_version(std::string_view trusted_comment);

// Refuses a package whose trusted comment names another file than `package_file_name`, so that an
// old signed package cannot be served again under a newer version's manifest. A comment that
// names no file is accepted. Throws UpdaterError whose message contains "signature".
void check_signed_file_name(std::string_view trusted_comment, std::string_view package_file_name);

}  // namespace qimo::updater
