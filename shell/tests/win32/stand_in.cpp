// Stands in for the backend and for an installer under wine: writes what it was started with
// (arguments, folder, environment, standard handles) to the file named by QIMO_STAND_IN_RECORD,
// then waits to be ended (at most a minute, so that a failed test leaves nothing behind) or, with
// QIMO_STAND_IN_EXIT_CODE set, ends with that code.
#include <cstdio>
#include <string>

#include "check.h"

using qimo::win32_test::narrow;
using qimo::win32_test::std_handle_kind;

namespace {

bool writes(DWORD which) {
  const char line[] = "stand-in\n";
  DWORD written = 0;
  return WriteFile(GetStdHandle(which), line, sizeof line - 1, &written, nullptr) &&
         written == sizeof line - 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  wchar_t target[32768];
  if (!GetEnvironmentVariableW(L"QIMO_STAND_IN_RECORD", target, 32768)) return 3;

  std::string text;
  auto add = [&](const std::string& key, const std::string& value) {
    text += key + "=" + value + "\n";
  };
  add("pid", std::to_string(GetCurrentProcessId()));
  wchar_t buffer[MAX_PATH];
  add("module", narrow(std::wstring(buffer, GetModuleFileNameW(nullptr, buffer, MAX_PATH))));
  add("cwd", narrow(std::wstring(buffer, GetCurrentDirectoryW(MAX_PATH, buffer))));
  add("command_line", narrow(GetCommandLineW()));
  for (int i = 1; i < argc; ++i) add("arg", narrow(argv[i]));
  if (wchar_t* strings = GetEnvironmentStringsW()) {
    for (const wchar_t* entry = strings; *entry; entry += wcslen(entry) + 1)
      add("env", narrow(entry));
    FreeEnvironmentStringsW(strings);
  }
  add("stdin", std_handle_kind(STD_INPUT_HANDLE));
  add("stdout", std_handle_kind(STD_OUTPUT_HANDLE));
  add("stderr", std_handle_kind(STD_ERROR_HANDLE));
  add("stdout_writes", writes(STD_OUTPUT_HANDLE) ? "yes" : "no");
  add("stderr_writes", writes(STD_ERROR_HANDLE) ? "yes" : "no");

  // Written aside and moved into place, so that the test reads it whole.
  const std::wstring final_path = target;
  const std::wstring part = final_path + L".part";
  if (FILE* file = _wfopen(part.c_str(), L"wb")) {
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    MoveFileExW(part.c_str(), final_path.c_str(), MOVEFILE_REPLACE_EXISTING);
  }
  // A service that ends on its own, e.g. when its port is taken.
  wchar_t code[16];
  if (GetEnvironmentVariableW(L"QIMO_STAND_IN_EXIT_CODE", code, 16)) return _wtoi(code);
  Sleep(60'000);
  return 0;
}
