/*
 * Puts an installer's bytes on disk, checks them there and starts the installer through the shell.
 * prepare creates a folder with a restricted access list, writes and locks the file inside it, and
 * returns an object whose start launches the command. The read handle travels along that path into
 * the object, so the file stays closed to writers from the check until the object is destroyed.
 * Failures surface as UpdaterError.
 */
#include "windows_installer_launcher.h"

#include "windows_install_files.h"
// windows.h first
#include <sddl.h>
#include <shellapi.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>

#include "../platform/windows/win32_text.h"
#include "errors.h"

namespace qimo::updater {
namespace {

using windows_install::UniqueHandle;

// Call this directly after the failing Windows call, before another one can overwrite the thread's
// last error.
[[noreturn]] void fail_with_last_error(const std::string& what) {
  throw UpdaterError(what + " (Windows error " + std::to_string(GetLastError()) + ")");
}

using win32::narrow;
using win32::widen;

// For memory that Windows hands out to be released with LocalFree: the SID text, the security
// descriptor and the argument list.
struct LocalFreer {
  void operator()(void* memory) const { LocalFree(memory); }
};

// "D:P(A;OICI;FA;;;<current user>)(A;OICI;FA;;;SY)": no inherited entries, only us and the system.
std::wstring private_folder_acl() {
  HANDLE raw_token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw_token))
    fail_with_last_error("could not read the process token");
  UniqueHandle token(raw_token);
  DWORD size = 0;
  // This first call has no buffer and is expected to fail; it only sets `size`, which depends on
  // the length of the user's SID.
  GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  std::unique_ptr<BYTE[]> buffer = std::make_unique<BYTE[]>(size);
  if (!GetTokenInformation(token.get(), TokenUser, buffer.get(), size, &size))
    fail_with_last_error("could not read the current user");
  LPWSTR sid_text = nullptr;
  // The Sid pointer leads into `buffer`, which must stay alive until the text is made.
  if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.get())->User.Sid, &sid_text))
    fail_with_last_error("could not read the current user");
  std::unique_ptr<wchar_t, LocalFreer> sid(sid_text);
  return L"D:P(A;OICI;FA;;;" + std::wstring(sid.get()) + L")(A;OICI;FA;;;SY)";
}

}  // namespace

namespace windows_install {

std::wstring create_private_folder() {
  wchar_t temp[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
  // A length above MAX_PATH is the size Windows would have needed, and `temp` then holds no usable
  // path.
  if (length == 0 || length > MAX_PATH) fail_with_last_error("could not find the temp folder");

  PSECURITY_DESCRIPTOR raw_descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
          private_folder_acl().c_str(), SDDL_REVISION_1, &raw_descriptor, nullptr))
    fail_with_last_error("could not build the installer folder's access list");
  std::unique_ptr<void, LocalFreer> descriptor(raw_descriptor);
  // Holds a bare pointer, so `descriptor` must outlive the loop below. Passing the list at
  // creation means the folder exists at no moment with wider access.
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.get(), FALSE};

  std::random_device random;
  for (int attempt = 0; attempt < 16; ++attempt) {
    wchar_t name[32];
    swprintf(name, 32, L"qimo-update-%08x%08x", random(), random());
    // GetTempPathW ends its path with a backslash, so the name follows directly.
    std::wstring folder = std::wstring(temp) + name;
    if (CreateDirectoryW(folder.c_str(), &attributes)) return folder;
    // Only a name that is already taken is worth another of the 16 tries; any other error would
    // repeat and is reported at once.
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  fail_with_last_error("could not create a folder for the installer");
}

UniqueHandle write_and_lock(const std::wstring& path, const std::vector<std::uint8_t>& bytes) {
  {
    // Without security attributes of its own the file inherits the folder's entries. CREATE_NEW
    // fails if the name exists, and share mode 0 keeps others out while writing.
    UniqueHandle out(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (out.get() == INVALID_HANDLE_VALUE)
      fail_with_last_error("could not create the installer file");
    size_t written = 0;
    while (written < bytes.size()) {
      DWORD chunk = 0;
      // WriteFile takes a 32-bit count, so larger installers go out in pieces of at most 1 GiB.
      const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - written, 1u << 30));
      if (!WriteFile(out.get(), bytes.data() + written, want, &chunk, nullptr))
        fail_with_last_error("could not write the installer");
      written += chunk;
    }
  }
  // The writing handle had to be closed first, because sharing for reading only conflicts with an
  // open writer. The file is unlocked between the two handles, so its content is compared only
  // after this one is held.
  UniqueHandle in(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (in.get() == INVALID_HANDLE_VALUE) fail_with_last_error("could not reopen the installer");
  // The extra byte reveals a file that has grown: with 10 verified bytes, a longer file reads as
  // 11 and fails the size test, while a buffer of 10 would miss it.
  std::vector<std::uint8_t> check(bytes.size() + 1);
  size_t read = 0;
  // `chunk` starts at 1 just to enter the loop; a read of zero bytes marks the end of the file.
  for (DWORD chunk = 1; chunk > 0 && read < check.size(); read += chunk) {
    const DWORD want = static_cast<DWORD>(std::min<size_t>(check.size() - read, 1u << 30));
    if (!ReadFile(in.get(), check.data() + read, want, &chunk, nullptr))
      fail_with_last_error("could not read the installer back");
  }
  if (read != bytes.size() || !std::equal(bytes.begin(), bytes.end(), check.begin()))
    throw UpdaterError("the installer file was changed before it could be started");
  return in;
}

// The full path keeps the program from being looked up through the search path.
std::string msiexec_path() {
  wchar_t system[MAX_PATH + 1];
  const UINT length = GetSystemDirectoryW(system, MAX_PATH + 1);
  if (length == 0 || length > MAX_PATH) fail_with_last_error("could not find the system folder");
  return narrow(std::wstring(system) + L"\\msiexec.exe");
}

}  // namespace windows_install

std::vector<std::string> own_arguments() {
  int count = 0;
  std::unique_ptr<LPWSTR, LocalFreer> words(CommandLineToArgvW(GetCommandLineW(), &count));
  std::vector<std::string> arguments;
  // Word 0 is the program itself. If the command line could not be split, `words` is null and the
  // list stays empty.
  for (int i = 1; words && i < count; ++i) arguments.push_back(narrow(words.get()[i]));
  return arguments;
}

namespace {

// The written file, held open without write or delete sharing until the installer has started.
class WindowsPreparedInstaller final : public PreparedInstaller {
 public:
  WindowsPreparedInstaller(UniqueHandle lock, std::wstring folder, InstallerCommand command)
      : lock_(std::move(lock)), folder_(std::move(folder)), command_(std::move(command)) {}
  void start() override {
    const std::wstring program = widen(command_.program);
    const std::wstring parameters = widen(join_windows_arguments(command_.arguments));
    // ShellExecuteW signals success with a value above 32; smaller ones are its error codes, such
    // as 2 for a file not found. `lock_` is still held when this returns.
    const HINSTANCE result = ShellExecuteW(nullptr, L"open", program.c_str(), parameters.c_str(),
                                           folder_.c_str(), SW_SHOWNORMAL);
    if (reinterpret_cast<INT_PTR>(result) <= 32)
      throw UpdaterError("could not start the installer (ShellExecute code " +
                         std::to_string(reinterpret_cast<INT_PTR>(result)) + ")");
  }

 private:
  UniqueHandle lock_;
  std::wstring folder_;
  InstallerCommand command_;
};

}  // namespace

std::unique_ptr<PreparedInstaller> WindowsInstallerLauncher::prepare(
    const Installer& installer, const std::vector<std::string>& shell_arguments) {
  using namespace windows_install;
  std::wstring folder = create_private_folder();
  const std::wstring path = folder + L"\\" + widen(installer.file_name);
  UniqueHandle lock = write_and_lock(path, installer.bytes);
  // `path` is a string of its own, so moving `folder` leaves it intact. The system's msiexec is
  // looked up only when no replacement was given.
  return std::make_unique<WindowsPreparedInstaller>(
      std::move(lock), std::move(folder),
      installer_command(installer.kind, narrow(path), shell_arguments,
                        msiexec_.empty() ? msiexec_path() : msiexec_));
}

}  // namespace qimo::updater
