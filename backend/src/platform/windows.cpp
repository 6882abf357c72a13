// The Windows side: console control events instead of signals, UTF-16 calls
// underneath UTF-8 text, %LOCALAPPDATA%\com.qimo.erp, and access lists.
#include <windows.h>
// after windows.h
#include <aclapi.h>
#include <sddl.h>

#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "platform/platform.h"

namespace qimo::platform {

namespace fs = std::filesystem;

namespace {

// The first call only measures and the second one fills. The length is passed explicitly instead
// of -1, so no terminating zero is counted and the result holds just the text: the two UTF-8 bytes
// of "é" give a string of size 1. Empty text returns early because the call treats a length of 0
// as an error.
std::wstring wide(const std::string& text) {
  if (text.empty()) return {};
  int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

// The same two-step conversion the other way. The two trailing null arguments are required: with
// CP_UTF8 the call fails if a default character is given.
std::string narrow(const std::wstring& text) {
  if (text.empty()) return {};
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                 nullptr, nullptr);
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

// For memory that Windows allocates on the caller's behalf, here the SID text and the security
// descriptor, which has to go back through LocalFree and not delete.
struct LocalFreeDeleter {
  void operator()(void* memory) const { LocalFree(memory); }
};
// unique_ptr skips the deleter for null only, so a CreateFileW result must be compared with
// INVALID_HANDLE_VALUE before it is wrapped.
struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

// The handler is a plain function pointer and cannot capture anything, so the callback waits here,
// shared between on_stop_request and on_console_event.
std::function<void()>& stop_action() {
  static std::function<void()> action;
  return action;
}

// Windows runs this on a thread of its own, so the stop action must be able to run beside the main
// thread. TRUE marks the event as handled; after Ctrl+C or Ctrl+Break this keeps the default
// handler from ending the process at once.
BOOL WINAPI on_console_event(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: {
      // One flag serves all five events: Ctrl+C followed by closing the console runs the action
      // once, and the second event waits until the first call has returned.
      static std::once_flag once;
      std::call_once(once, [] {
        if (stop_action()) stop_action()();
      });
      return TRUE;
    }
    default:
      return FALSE;
  }
}

// "S-1-5-21-..." of the user this process runs as.
std::wstring current_user_sid() {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) {
    throw std::runtime_error("cannot read this user's identity");
  }
  UniqueHandle token(raw);
  DWORD size = 0;
  // This call is meant to fail: with no buffer it only reports the size needed, since a SID varies
  // in length.
  GetTokenInformation(raw, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  if (!GetTokenInformation(raw, TokenUser, buffer.data(), size, &size)) {
    throw std::runtime_error("cannot read this user's identity");
  }
  wchar_t* text = nullptr;
  if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
    throw std::runtime_error("cannot read this user's identity");
  }
  std::unique_ptr<wchar_t, LocalFreeDeleter> owned(text);
  // The text is copied into the returned wstring before `owned` frees it.
  return text;
}

}  // namespace

void prepare_process() {
  // Arabic messages reach the console as they are.
  SetConsoleOutputCP(CP_UTF8);
}

void on_stop_request(std::function<void()> stop) {
  // The action is stored before the handler is registered, so an event cannot arrive and find it
  // empty.
  stop_action() = std::move(stop);
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

std::optional<std::string> env(const char* name) {
  const wchar_t* value = _wgetenv(wide(name).c_str());
  if (!value) return std::nullopt;
  return narrow(value);
}

std::string default_data_dir() {
  // A variable that is set but empty counts as unset; the last fallback is relative to the working
  // directory.
  if (auto local = env("LOCALAPPDATA"); local && !local->empty()) return *local + "\\com.qimo.erp";
  if (auto profile = env("USERPROFILE"); profile && !profile->empty()) {
    return *profile + "\\AppData\\Local\\com.qimo.erp";
  }
  return "com.qimo.erp";
}

std::string default_web_dist() {
  std::wstring module(MAX_PATH, L'\0');
  for (;;) {
    // A path that does not fit is cut, and the returned length then equals the buffer size. A path
    // of 300 characters first gives 260, which is not below 260, so the buffer doubles to 520; the
    // next call gives 300 and the string is trimmed to that.
    DWORD length = GetModuleFileNameW(nullptr, module.data(), static_cast<DWORD>(module.size()));
    if (length == 0) return "web";
    if (length < module.size()) {
      module.resize(length);
      break;
    }
    module.resize(module.size() * 2);
  }
  return utf8_of(fs::path(module).parent_path() / L"web");
}

void restrict_folder_to_owner(const fs::path&) {
  // The folder lies in the user's own profile, whose access list already
  // keeps other users out; the secret file in it gets its own list.
}

void write_private_file(const fs::path& file, const std::string& content) {
  // Full access for this user only; "P" stops entries inherited from the folder.
  std::wstring sddl = L"D:P(A;;FA;;;" + current_user_sid() + L")";
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                            &descriptor, nullptr)) {
    throw std::runtime_error("cannot protect " + utf8_of(file));
  }
  std::unique_ptr<void, LocalFreeDeleter> owned(descriptor);
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
  // The list is handed over at creation, so a new file never exists with wider access. WRITE_DAC
  // is needed for SetSecurityInfo below, and share mode 0 keeps others from opening the file while
  // it is being written.
  HANDLE raw = CreateFileW(file.c_str(), GENERIC_WRITE | WRITE_DAC, 0, &attributes, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (raw == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot write " + utf8_of(file));
  UniqueHandle handle(raw);
  // An existing file keeps its old list on CREATE_ALWAYS: set it again.
  BOOL present = FALSE, defaulted = FALSE;
  // Points into `descriptor`, so it is not freed separately and is valid only while `owned` lives.
  PACL dacl = nullptr;
  GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
  if (SetSecurityInfo(raw, SE_FILE_OBJECT,
                      DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                      nullptr, dacl, nullptr) != ERROR_SUCCESS) {
    throw std::runtime_error("cannot protect " + utf8_of(file));
  }
  DWORD written = 0;
  // The content goes in last, once the access list is in place, and a short write counts as a
  // failure.
  if (!WriteFile(raw, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) ||
      written != content.size()) {
    throw std::runtime_error("cannot write " + utf8_of(file));
  }
}

namespace {
HANDLE handle_of(std::intptr_t value) {
  return reinterpret_cast<HANDLE>(value);
}

// The first byte of the file stands for the whole folder.
bool lock_byte(std::intptr_t handle, bool alone) {
  // A zeroed OVERLAPPED means offset 0. The byte need not exist, so an empty lock file works.
  // LOCKFILE_FAIL_IMMEDIATELY turns a conflict into false instead of a wait.
  OVERLAPPED at{};
  DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (alone ? LOCKFILE_EXCLUSIVE_LOCK : 0);
  return LockFileEx(handle_of(handle), flags, 0, 1, 0, &at) != 0;
}

// The range must be the same one that lock_byte took: one byte at offset 0.
void unlock_byte(std::intptr_t handle) {
  OVERLAPPED at{};
  UnlockFileEx(handle_of(handle), 0, 1, 0, &at);
}
}  // namespace

FolderLock::FolderLock(const fs::path& file) {
  // Sharing is wide open so that every process can open the file; only the byte lock decides who
  // holds the folder. Opening takes no lock yet.
  HANDLE raw = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (raw == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + utf8_of(file));
  handle_ = reinterpret_cast<std::intptr_t>(raw);
}

FolderLock::~FolderLock() {
  CloseHandle(handle_of(handle_));
}

// Windows cannot turn a lock into another kind: the old one goes first and
// comes back when the new one is refused.
bool FolderLock::hold_shared() {
  if (state_ == State::kShared) return true;
  if (state_ == State::kAlone) unlock_byte(handle_);
  if (lock_byte(handle_, false)) {
    state_ = State::kShared;
    return true;
  }
  // If the old lock cannot be regained either, state_ drops to kNone so that shared() does not
  // report a hold that is gone.
  if (state_ == State::kAlone && !lock_byte(handle_, true)) state_ = State::kNone;
  return false;
}

bool FolderLock::hold_alone() {
  if (state_ == State::kAlone) return true;
  // An exclusive lock is refused over this handle's own shared one, so that goes first. With a
  // second service also holding shared, the exclusive try fails, the shared lock is taken back and
  // the answer is false.
  if (state_ == State::kShared) unlock_byte(handle_);
  if (lock_byte(handle_, true)) {
    state_ = State::kAlone;
    return true;
  }
  if (state_ == State::kShared && !lock_byte(handle_, false)) state_ = State::kNone;
  return false;
}

void FolderLock::release() {
  if (state_ != State::kNone) unlock_byte(handle_);
  state_ = State::kNone;
}

std::optional<std::string> shop_database_unavailable_reason() {
  return "نسخة ويندوز من الخدمة تحفظ بياناتها في ملف SQLite على هذا الجهاز فقط؛ "
         "لا يمكنها الاتصال بقاعدة بيانات PostgreSQL لأن مكتبة libpq لم تُبنَ لويندوز بعد. "
         "احذف المتغير QIMO_DATABASE_URL، أو شغّل الخدمة على جهاز لينكس متصل بقاعدة المحل.";
}

}  // namespace qimo::platform
