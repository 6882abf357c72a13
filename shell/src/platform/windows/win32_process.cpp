/*
 * Starts child processes, asks whether a service answers on a loopback port, and wraps a few file,
 * path and shell calls. Text comes in as UTF-8, is widened for the Win32 calls and narrowed on the
 * way back. Spawning merges the overrides into the inherited environment, starts the program with
 * its output discarded, and hands the new process's handles to a child object that can be polled
 * or terminated later. Failures come back as false, an empty optional or the system's error text.
 */
#include "platform/windows/win32_process.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
// winsock2.h before windows.h.
#include <winsock2.h>
// windows.h after winsock2.h.
#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

#include <algorithm>
#include <map>
#include <vector>

#include "launcher/launcher.h"
#include "platform/windows/win32_text.h"

namespace qimo::platform {

namespace {

using win32::narrow;
using win32::widen;

// FormatMessageW allocates the text itself, so the buffer goes back through LocalFree. A code
// without a system text, say 99999, becomes "error 99999 (os error 99999)".
std::string system_error_text(DWORD code) {
  wchar_t* buffer = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the call wants the address of the pointer, hence the cast.
  // FORMAT_MESSAGE_IGNORE_INSERTS leaves marks such as %1 alone, since no arguments are passed for
  // them.
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = length ? std::wstring(buffer, length) : L"error " + std::to_wstring(code);
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r')) text.pop_back();
  return narrow(text) + " (os error " + std::to_string(code) + ")";
}

// Owns one kernel handle.
class Handle {
 public:
  explicit Handle(HANDLE handle = nullptr) : handle_(handle) {}
  ~Handle() {
    // Null and INVALID_HANDLE_VALUE both stand for "no handle"; CreateFileW reports failure with
    // the latter.
    if (handle_ && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  // A copy would close the same handle a second time.
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// Takes over both handles of the PROCESS_INFORMATION, so the caller must not close them.
// Destroying the object closes the handles but leaves the process running.
class Win32Child : public launcher::ChildProcess {
 public:
  explicit Win32Child(const PROCESS_INFORMATION& info)
      : process_(info.hProcess), thread_(info.hThread), pid_(info.dwProcessId) {}
  unsigned long pid() const override { return pid_; }
  // The handle keeps the process object, so this never reaches another process.
  void terminate() override { TerminateProcess(process_.get(), 1); }
  // A process without a console window of ours has no gentle request to end.
  bool request_stop() override { return false; }
  std::optional<launcher::ExitStatus> exit_status() override {
    // A wait of zero only polls. The code is read after the process has ended, because a running
    // one reports STILL_ACTIVE (259), which could also be a real exit code.
    if (WaitForSingleObject(process_.get(), 0) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(process_.get(), &code);
    return launcher::ExitStatus{false, static_cast<int>(code)};
  }

 private:
  Handle process_;
  Handle thread_;
  DWORD pid_;
};

// The inherited environment with the overrides, as a sorted Unicode block.
std::vector<wchar_t> environment_block(const launcher::EnvironmentOverrides& overrides) {
  auto upper = [](std::wstring name) {
    std::transform(name.begin(), name.end(), name.begin(), ::towupper);
    return name;
  };
  // Names compare without case on Windows; keep the spelling first seen.
  std::map<std::wstring, std::wstring> variables;  // upper name -> "Name=value"
  if (wchar_t* strings = GetEnvironmentStringsW()) {
    // The system's block is a run of null-terminated strings closed by an empty one, so each step
    // skips the text and its terminator.
    for (const wchar_t* entry = strings; *entry; entry += wcslen(entry) + 1) {
      std::wstring text = entry;
      const auto equals = text.find(L'=', 1);  // "=C:=C:\..." entries start with '='
      if (equals == std::wstring::npos) continue;
      variables[upper(text.substr(0, equals))] = text;
    }
    FreeEnvironmentStringsW(strings);
  }
  // Overrides go in last and replace the whole entry under the same upper-case key: PATH from the
  // overrides takes the place of an inherited Path.
  for (const auto& [name, value] : overrides) {
    variables[upper(widen(name))] = widen(name) + L"=" + widen(value);
  }
  std::vector<wchar_t> block;
  for (const auto& [key, entry] : variables) {
    block.insert(block.end(), entry.begin(), entry.end());
    block.push_back(L'\0');
  }
  // A second null ends the block: A=1 and B=2 become "A=1\0B=2\0\0".
  block.push_back(L'\0');
  return block;
}

}  // namespace

// One deadline of 1500 ms covers connecting and reading together. Failing to connect or to send
// the whole request means false; after that, whatever was received is judged, even if the time ran
// out.
bool Win32ServiceProbe::answers_as_service(int port) {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
  // Created only after WSAStartup has succeeded, so its WSACleanup is the matching call on every
  // return below; the socket is closed before that.
  struct Session {
    SOCKET socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ~Session() {
      if (socket != INVALID_SOCKET) closesocket(socket);
      WSACleanup();
    }
  } s;
  if (s.socket == INVALID_SOCKET) return false;
  // A blocking connect or recv could outlast the deadline; this way the waiting happens in select.
  u_long non_blocking = 1;
  ioctlsocket(s.socket, FIONBIO, &non_blocking);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<u_short>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const ULONGLONG deadline = GetTickCount64() + 1500;
  // Waits for the socket to be readable or writable until the deadline.
  auto ready = [&](bool write) {
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) return false;
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s.socket, &set);
    // Winsock reports a failed connect in the exception set, so watching it ends the wait early;
    // the FD_ISSET test then gives false.
    fd_set failed = set;
    // The remaining time is split into seconds and microseconds: 1250 ms becomes 1 and 250000.
    timeval wait{static_cast<long>((deadline - now) / 1000),
                 static_cast<long>((deadline - now) % 1000 * 1000)};
    return select(0, write ? nullptr : &set, write ? &set : nullptr, &failed, &wait) > 0 &&
           FD_ISSET(s.socket, &set);
  };
  if (connect(s.socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
      (WSAGetLastError() != WSAEWOULDBLOCK || !ready(true)))
    return false;
  const std::string request = launcher::service_probe_request(port);
  if (send(s.socket, request.data(), static_cast<int>(request.size()), 0) !=
      static_cast<int>(request.size()))
    return false;
  std::string answer;
  char buffer[4096];
  // The size is tested before each read, so the answer can pass 64 KiB by up to 4095 bytes.
  while (answer.size() < 64 * 1024 && ready(false)) {
    const int n = recv(s.socket, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    answer.append(buffer, static_cast<size_t>(n));
  }
  return launcher::is_service_answer(answer);
}

bool Win32FileProbe::exists(const std::string& path) {
  // A folder has attributes too and counts as existing.
  return GetFileAttributesW(widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

launcher::SpawnResult Win32Spawner::spawn(const std::string& path,
                                          const launcher::EnvironmentOverrides& overrides) {
  // TRUE makes the NUL handle inheritable; without it the child could not use it for its output.
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Handle null_device(CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 &inheritable, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (null_device.get() == INVALID_HANDLE_VALUE)
    return {nullptr, system_error_text(GetLastError())};

  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = null_device.get();
  startup.hStdError = null_device.get();

  std::wstring application = widen(path);
  // No arguments: the command line is the quoted program name alone.
  std::wstring command_line = L"\"" + application + L"\"";
  std::vector<wchar_t> environment = environment_block(overrides);
  PROCESS_INFORMATION info{};
  // CreateProcessW may write into the command line, so it gets a mutable buffer.
  // CREATE_UNICODE_ENVIRONMENT has to match the wchar_t block, which would otherwise be read as
  // ANSI text.
  const BOOL started = CreateProcessW(application.c_str(), command_line.data(), nullptr, nullptr,
                                      TRUE, CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT,
                                      environment.data(), nullptr, &startup, &info);
  if (!started) return {nullptr, system_error_text(GetLastError())};
  return {std::make_unique<Win32Child>(info), {}};
}

std::optional<std::string> current_executable() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    // A path that does not fit is cut and the returned length equals the buffer size, so only a
    // smaller length proves it complete. Otherwise the buffer doubles, from 260 to 520 and so on.
    DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::nullopt;
    if (length < buffer.size()) {
      buffer.resize(length);
      return narrow(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
}

launcher::CandidateBases candidate_bases() {
  launcher::CandidateBases bases;
  bases.separator = '\\';
  if (auto self = current_executable()) {
    const auto slash = self->find_last_of("\\/");
    // "C:\App\shell.exe" gives "C:\App"; without a usable separator both folders keep their
    // defaults.
    if (slash != std::string::npos && slash > 0) {
      bases.executable_folder = self->substr(0, slash);
      bases.resource_folder = bases.executable_folder;
    }
  }
  return bases;
}

std::optional<std::string> shell_open(const std::string& file, const std::string& parameters) {
  std::wstring wide_file = widen(file);
  std::wstring wide_parameters = widen(parameters);
  HINSTANCE result =
      ShellExecuteW(nullptr, L"open", wide_file.c_str(),
                    wide_parameters.empty() ? nullptr : wide_parameters.c_str(), nullptr, SW_SHOW);
  // The HINSTANCE is only a number here: values above 32 mean success.
  if (reinterpret_cast<INT_PTR>(result) <= 32) return system_error_text(GetLastError());
  return std::nullopt;
}

}  // namespace qimo::platform
