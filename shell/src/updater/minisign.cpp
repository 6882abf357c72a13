/*
 * Checks a package against a minisign key and signature and reads fields from the signed comment.
 * Key and signature arrive as Base64 of whole files whose key and signature lines are Base64
 * again, so both are decoded twice. Verification compares key ids, then checks the signature over
 * the package, then the one over the comment. The field readers do no verification themselves and
 * should be given the comment that verify_minisign returns.
 */
#include "minisign.h"

#include <sodium.h>

#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "errors.h"

namespace qimo::updater {
namespace {

// Key and signature lines share one layout: a two-letter algorithm mark, this id, then the key or
// signature bytes.
constexpr size_t kKeyIdBytes = 8;
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";

struct PublicKey {
  std::array<std::uint8_t, kKeyIdBytes> key_id;
  std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> key;
};

// The decoded signature file. The comment is held without its prefix, because the global signature
// covers only the text after it.
struct Signature {
  bool prehashed;
  std::array<std::uint8_t, kKeyIdBytes> key_id;
  std::array<std::uint8_t, crypto_sign_BYTES> signature;
  std::string trusted_comment;
  std::array<std::uint8_t, crypto_sign_BYTES> global_signature;
};

// Callers dereference optionals right after a failed check, so this must not return. Keep the word
// "signature" in each message, as the header promises it.
[[noreturn]] void fail(const std::string& why) {
  throw UpdaterError(why);
}

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  // Room for the longest possible result: 56 characters give 56 / 4 * 3 + 3 = 45 bytes, enough for
  // the 42 of a key line.
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, libsodium stops at a foreign character without failing, so the end is
  // compared with the end of the text. Blanks and line breaks are skipped.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), " \t\r\n", &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(length);
  return out;
}

// The views point into the given text, which must outlive them. A final newline adds no empty
// line, but empty lines in between are kept and count as rows.
std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> result;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    result.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return result;
}

PublicKey read_public_key(std::string_view file_base64) {
  auto file = decode_base64(file_base64);
  if (!file) fail("The pubkey for signature verification is not valid Base64");
  const std::string text(file->begin(), file->end());
  auto rows = lines(text);
  // The key line follows the optional untrusted comment.
  size_t key_row = !rows.empty() && rows[0].starts_with(kUntrustedPrefix) ? 1 : 0;
  if (rows.size() <= key_row) fail("The pubkey for signature verification has no key line");
  auto key = decode_base64(rows[key_row]);
  // The size is 2 + 8 + 32 = 42 bytes and is checked first, so the comparison and copies stay
  // within the buffer.
  if (!key || key->size() != 2 + kKeyIdBytes + crypto_sign_PUBLICKEYBYTES ||
      std::memcmp(key->data(), "Ed", 2) != 0)
    fail("The pubkey for signature verification is not a minisign public key");
  PublicKey result;
  std::memcpy(result.key_id.data(), key->data() + 2, kKeyIdBytes);
  std::memcpy(result.key.data(), key->data() + 2 + kKeyIdBytes, result.key.size());
  return result;
}

// Unlike in the key file, the untrusted comment is required here. Rows after the fourth are
// ignored.
Signature read_signature(std::string_view file_base64) {
  auto file = decode_base64(file_base64);
  if (!file) fail("The signature is not valid Base64");
  const std::string text(file->begin(), file->end());
  auto rows = lines(text);
  if (rows.size() < 4 || !rows[0].starts_with(kUntrustedPrefix) ||
      !rows[2].starts_with(kTrustedPrefix))
    fail("The signature is not a minisign signature file");

  auto body = decode_base64(rows[1]);
  // 2 + 8 + 64 = 74 bytes.
  if (!body || body->size() != 2 + kKeyIdBytes + crypto_sign_BYTES)
    fail("The signature is not a minisign signature: bad signature line");
  Signature sig;
  // The marks differ only in case: "ED" signs a hash of the package, "Ed" the package itself.
  if (std::memcmp(body->data(), "ED", 2) == 0)
    sig.prehashed = true;
  else if (std::memcmp(body->data(), "Ed", 2) == 0)
    sig.prehashed = false;
  else
    fail("The signature uses an unknown algorithm");
  std::memcpy(sig.key_id.data(), body->data() + 2, kKeyIdBytes);
  std::memcpy(sig.signature.data(), body->data() + 2 + kKeyIdBytes, sig.signature.size());
  // Copied, since the rows point into a local string.
  sig.trusted_comment = std::string(rows[2].substr(kTrustedPrefix.size()));

  auto global = decode_base64(rows[3]);
  if (!global || global->size() != crypto_sign_BYTES)
    fail("The signature is not a minisign signature: bad global signature line");
  std::memcpy(sig.global_signature.data(), global->data(), crypto_sign_BYTES);
  return sig;
}

}  // namespace

std::string verify_minisign(std::string_view public_key_file, std::string_view signature_file,
                            std::span<const std::uint8_t> data) {
  // A positive result means libsodium was already initialised, so only a negative one is a
  // failure.
  if (sodium_init() < 0) fail("The signature verification could not start (libsodium)");
  const PublicKey key = read_public_key(public_key_file);
  const Signature sig = read_signature(signature_file);
  // Compared first so that a wrong key gets its own message instead of a plain verification
  // failure.
  if (sig.key_id != key.key_id)
    fail("The signature was made with another key than the configured pubkey");

  bool valid;
  if (sig.prehashed) {
    // The digest must have the full 64 bytes, because the signature was made over exactly that
    // length.
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest;
    crypto_generichash(digest.data(), digest.size(), data.data(), data.size(), nullptr, 0);
    valid = crypto_sign_verify_detached(sig.signature.data(), digest.data(), digest.size(),
                                        key.key.data()) == 0;
  } else {
    valid = crypto_sign_verify_detached(sig.signature.data(), data.data(), data.size(),
                                        key.key.data()) == 0;
  }
  if (!valid) fail("The signature verification failed");

  // The signed message is the 64 signature bytes followed directly by the comment, which ties the
  // comment to this one package signature.
  std::vector<std::uint8_t> global(sig.signature.begin(), sig.signature.end());
  global.insert(global.end(), sig.trusted_comment.begin(), sig.trusted_comment.end());
  if (crypto_sign_verify_detached(sig.global_signature.data(), global.data(), global.size(),
                                  key.key.data()) != 0)
    fail("The signature verification failed: the trusted comment does not match its signature");
  return sig.trusted_comment;
}

namespace {

// The value of the first "NAME:" field of a trusted comment, or nothing.
std::optional<std::string> trusted_field(std::string_view trusted_comment, std::string_view name) {
  // For "timestamp:1<TAB>file:a.exe" the first field does not match and is cut off, then "file:"
  // matches and "a.exe" is returned. A field with nothing after its colon gives an empty string,
  // not nothing.
  while (true) {
    const size_t end = trusted_comment.find('\t');
    const std::string_view field = trusted_comment.substr(0, end);
    if (field.starts_with(name)) return std::string(field.substr(name.size()));
    if (end == std::string_view::npos) return std::nullopt;
    trusted_comment.remove_prefix(end + 1);
  }
}

}  // namespace

std::optional<std::string> signed_file_name(std::string_view trusted_comment) {
  return trusted_field(trusted_comment, "file:");
}

std::optional<std::string> signed_version(std::string_view trusted_comment) {
  return trusted_field(trusted_comment, "version:");
}

void check_signed_file_name(std::string_view trusted_comment, std::string_view package_file_name) {
  const std::optional<std::string> signed_name = signed_file_name(trusted_comment);
  // The names must match exactly, including case.
  if (signed_name && *signed_name != package_file_name)
    fail("The signature was made for the file `" + *signed_name + "`, not for the package `" +
         std::string(package_file_name) + "`");
}

}  // namespace qimo::updater
