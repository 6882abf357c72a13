// The Windows release's own layers, run under wine by tests/windows/release.test.mjs:
//   checks.exe minisign <public key file> <signature file> <data file>
//   checks.exe trust <certificate.der>          adds an authority to this machine's root store
//   checks.exe download <https url> <out file> [stall seconds] [timeout ms]
//   checks.exe private-file <file>              writes it, then reads its access list back
// Each prints one line (the result or the failure's text) and exits 0 on success, 1 otherwise.
#include <windows.h>
// after windows.h
#include <aclapi.h>
#include <sddl.h>
#include <sodium.h>
#include <wincrypt.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "updater/errors.h"
#include "updater/minisign.h"
#include "updater/winhttp_http_client.h"

namespace {

namespace fs = std::filesystem;
using qimo::platform::path_from_utf8;

// The first call only measures. With a length of -1 the count includes the terminating null, so
// L"é" gives 3 and the string is made 2 bytes long; the second call's null then lands on the
// string's own terminator. A failed conversion measures 0 and yields an empty string.
std::string utf8(const wchar_t* text) {
  int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size > 0 ? size - 1 : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  return out;
}

// Binary mode keeps line endings as they are on disk, so signatures are checked over the exact
// bytes. A file that cannot be opened reads as empty and raises nothing here.
std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string base64(const std::string& bytes) {
  // The encoded length counts a trailing null: 3 bytes of input give 5, and the resize below cuts
  // that to the 4 real characters.
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);
  return out;
}

int minisign(const fs::path& key, const fs::path& signature, const fs::path& data) {
  std::string bytes = read_text(data);
  // The key and signature files are encoded whole, while the data goes in as a view into bytes,
  // which must stay alive during the call. A rejection has to arrive as an exception, since
  // returning at all prints "verified".
  std::string comment = qimo::updater::verify_minisign(
      base64(read_text(key)), base64(read_text(signature)),
      {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  std::cout << "verified: " << comment << std::endl;
  return 0;
}

int trust(const fs::path& certificate) {
  std::string der = read_text(certificate);
  HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0,
                                   CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
  if (!store) throw std::runtime_error("cannot open the root store");
  // Replacing an existing entry lets the same certificate be added again on a later run.
  BOOL added = CertAddEncodedCertificateToStore(
      store, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
      static_cast<DWORD>(der.size()), CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
  // Closed before the result is tested, so the handle is released on the failure path too.
  CertCloseStore(store, 0);
  if (!added) throw std::runtime_error("cannot add the certificate");
  std::cout << "trusted" << std::endl;
  return 0;
}

int download(const std::string& url, const fs::path& out, int stall_seconds, int timeout_ms) {
  qimo::updater::WinHttpClient client;
  qimo::updater::HttpRequest request{url, {{"Accept", "application/octet-stream"}}, {}, {}, {}};
  // Zero or less leaves the request's own default in place, which is what wmain passes for an
  // omitted argument.
  if (stall_seconds > 0) request.stall_timeout = std::chrono::seconds(stall_seconds);
  if (timeout_ms > 0) request.timeout = std::chrono::milliseconds(timeout_ms);
  // Opened before the request, so the output file is created or emptied even when the download
  // then fails.
  std::ofstream file(out, std::ios::binary);
  long status = 0;
  size_t received = 0;
  // The status is only reported, not judged: if get returns normally after a 404, the line shows
  // 404 and the exit code is still 0.
  client.get(request, {[&](const qimo::updater::HttpResponseHead& head) {
                         status = head.status;
                         return true;
                       },
                       [&](std::span<const std::uint8_t> piece) {
                         file.write(reinterpret_cast<const char*>(piece.data()),
                                    static_cast<std::streamsize>(piece.size()));
                         received += piece.size();
                       }});
  std::cout << "status " << status << ", " << received << " bytes" << std::endl;
  return 0;
}

// Writes the file as the service writes admin-password.txt, then prints its access list in SDDL.
int private_file(const fs::path& file) {
  qimo::platform::write_private_file(file, "secret\n");
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  PACL dacl = nullptr;
  // dacl points into descriptor, so it is never freed itself and must not be used once descriptor
  // is released.
  if (GetNamedSecurityInfoW(file.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
    throw std::runtime_error("cannot read the access list");
  wchar_t* text = nullptr;
  ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1,
                                                       DACL_SECURITY_INFORMATION, &text, nullptr);
  HANDLE token = nullptr;
  OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
  // Holds a TOKEN_USER followed by the SID it points to. A SID takes at most 68 bytes, so 256 is
  // ample. The buffer must outlive the conversion below.
  std::vector<unsigned char> user(256);
  DWORD size = static_cast<DWORD>(user.size());
  GetTokenInformation(token, TokenUser, user.data(), size, &size);
  CloseHandle(token);
  wchar_t* sid = nullptr;
  ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &sid);
  std::cout << "acl " << (text ? utf8(text) : "") << " user " << (sid ? utf8(sid) : "")
            << " entries " << (dacl ? dacl->AceCount : 0) << std::endl;
  LocalFree(text);
  LocalFree(sid);
  LocalFree(descriptor);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  SetConsoleOutputCP(CP_UTF8);
  // sodium_init returns 1 when already initialised, so only a negative value is a failure.
  if (sodium_init() < 0) return 2;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(utf8(argv[i]));
  try {
    if (args.size() == 4 && args[0] == "minisign")
      return minisign(path_from_utf8(args[1]), path_from_utf8(args[2]), path_from_utf8(args[3]));
    if (args.size() == 2 && args[0] == "trust") return trust(path_from_utf8(args[1]));
    // A timeout that is not a number makes std::stoi throw, which ends in the catch below with
    // exit code 1.
    if (args.size() >= 3 && args[0] == "download")
      return download(args[1], path_from_utf8(args[2]), args.size() > 3 ? std::stoi(args[3]) : 0,
                      args.size() > 4 ? std::stoi(args[4]) : 0);
    if (args.size() == 2 && args[0] == "private-file") return private_file(path_from_utf8(args[1]));
  } catch (const std::exception& error) {
    std::cout << "failed: " << error.what() << std::endl;
    return 1;
  }
  // Reached when no command matches its argument count; exit code 2 keeps this apart from a failed
  // check.
  std::cerr << "usage: checks.exe minisign|trust|download|private-file ..." << std::endl;
  return 2;
}
