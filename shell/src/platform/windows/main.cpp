// The desktop shell on Windows: a windowed program (no console) with the WebView2 host and the
// Win32 process layer around the same platform-free core as on Linux.
#include <objbase.h>

#include <iostream>
#include <stdexcept>
#include <string>

#include "app/shell.h"
#include "launcher/std_services.h"
#include "platform/windows/webview2_host.h"
#include "platform/windows/webview2_runtime.h"
#include "platform/windows/win32_process.h"
#include "platform/windows/win32_text.h"

namespace {

// Exit codes of the ends that are not the user's own.
constexpr int kFatalExit = 1;
constexpr int kNoRuntimeExit = 2;
constexpr int kWebViewFailedExit = 3;

using qimo::win32::widen;

// Owns the thread's single-threaded COM apartment.
class Apartment {
 public:
  Apartment() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~Apartment() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  Apartment(const Apartment&) = delete;
  Apartment& operator=(const Apartment&) = delete;
  HRESULT result() const { return result_; }

 private:
  HRESULT result_;
};

// The runtime's version when it is installed and new enough for our declarations.
bool runtime_usable() {
  const std::optional<std::string> version = qimo::webview2::installed_runtime_version();
  if (!version) {
    std::cerr << "[QIMO Desktop] The WebView2 runtime is not installed." << std::endl;
    return false;
  }
  if (!qimo::webview2::version_at_least(*version, qimo::webview2::kMinimumRuntimeVersion)) {
    std::cerr << "[QIMO Desktop] The WebView2 runtime " << *version << " is older than "
              << qimo::webview2::kMinimumRuntimeVersion << "." << std::endl;
    return false;
  }
  std::cout << "[QIMO Desktop] WebView2 runtime " << *version << " is installed." << std::endl;
  return true;
}

// Starts the shell's own executable again with the same command line.
void restart() {
  const auto self = qimo::platform::current_executable();
  if (!self) throw std::runtime_error("cannot find the running executable");
  std::wstring command_line = GetCommandLineW();
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(widen(*self).c_str(), command_line.data(), nullptr, nullptr, FALSE, 0,
                      nullptr, nullptr, &startup, &process)) {
    throw std::runtime_error("cannot restart (os error " + std::to_string(GetLastError()) + ")");
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

// The service's port; the test-hooks build takes QIMO_TEST_BACKEND_PORT, so that tests never
// meet a service some other program runs on the real port.
int backend_port() {
#ifdef QIMO_SHELL_TEST_HOOKS
  wchar_t port[16];
  if (GetEnvironmentVariableW(L"QIMO_TEST_BACKEND_PORT", port, 16)) return _wtoi(port);
#endif
  return qimo::launcher::kBackendPort;
}

int run_shell() {
  qimo::platform::Win32FileProbe probe;
  qimo::platform::Win32Spawner spawner;
  qimo::launcher::ThreadSleeper sleeper;
  qimo::launcher::StdLogSink log;
  qimo::platform::Win32ServiceProbe service;
  qimo::app::Shell shell(
      {probe, spawner, sleeper, log, qimo::platform::candidate_bases(), &service, backend_port()});
  qimo::platform::WebView2Host host;
  const qimo::app::ShellEnd end = shell.run(host, qimo::assets::embedded_assets());
  host.discard_window();
  if (host.failed()) return kWebViewFailedExit;
  if (end.kind == qimo::app::ShellEnd::Kind::kRestart) restart();
  return end.code;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  Apartment apartment;
  if (FAILED(apartment.result())) {
    std::cerr << qimo::app::kFatalErrorPrefix << ": cannot enter a single-threaded COM apartment"
              << std::endl;
    return kFatalExit;
  }
  if (!runtime_usable()) {
    qimo::platform::show_error_box(nullptr, qimo::platform::missing_runtime_text());
    return kNoRuntimeExit;
  }
  try {
    const int code = run_shell();
    std::cout.flush();
    std::cerr.flush();
    return code;
  } catch (const std::exception& e) {
    std::cerr << qimo::app::kFatalErrorPrefix << ": " << e.what() << std::endl;
    qimo::platform::show_error_box(
        nullptr, widen("حدث خطأ أثناء تشغيل QIMO ERP ولا يمكن متابعة العمل. أعد تشغيل البرنامج."));
    return kFatalExit;
  }
}
