// A few checks for the test programs that run under wine (no test framework is built for
// Windows here). A failed check prints its place and text and marks the run failed.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/windows/win32_text.h"

namespace qimo::win32_test {

inline int failures = 0;

inline void report(bool ok, const char* file, int line, const std::string& what) {
  if (ok) return;
  ++failures;
  std::fprintf(stderr, "%s:%d: FAILED %s\n", file, line, what.c_str());
  std::fflush(stderr);
}

#define CHECK(condition) ::qimo::win32_test::report((condition), __FILE__, __LINE__, #condition)
#define CHECK_EQ(actual, expected)                                                    \
  ::qimo::win32_test::report((actual) == (expected), __FILE__, __LINE__,              \
                             std::string(#actual " == " #expected "\n  actual:   ") + \
                                 ::qimo::win32_test::show(actual) +                   \
                                 "\n  expected: " + ::qimo::win32_test::show(expected))

inline std::string show(const std::string& text) {
  return "\"" + text + "\"";
}
inline std::string show(const char* text) {
  return show(std::string(text));
}
template <typename T>
std::string show(const T& value) {
  if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
    return std::to_string(static_cast<long long>(value));
  } else {
    std::string out = "[";
    for (const auto& item : value) out += (out.size() > 1 ? ", " : "") + show(item);
    return out + "]";
  }
}

using win32::narrow;
using win32::widen;

// This program's folder, where the stand-in programs are built too.
// What a standard handle of this process is: "none", "char", "disk", "pipe" or "unknown".
inline std::string std_handle_kind(DWORD which) {
  HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return "none";
  switch (GetFileType(handle)) {
    case FILE_TYPE_CHAR:
      return "char";
    case FILE_TYPE_DISK:
      return "disk";
    case FILE_TYPE_PIPE:
      return "pipe";
    default:
      return "unknown";
  }
}

inline std::string own_folder() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring self(path, length);
  return narrow(self.substr(0, self.find_last_of(L'\\')));
}

// A fresh folder under the temp folder, removed with its files when the case ends.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& name) {
    wchar_t temp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temp);
    path_ = narrow(temp) + name + "-" + std::to_string(GetCurrentProcessId());
    remove_tree(widen(path_));
    CreateDirectoryW(widen(path_).c_str(), nullptr);
  }
  ~ScratchFolder() { remove_tree(widen(path_)); }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& path() const { return path_; }

  static void remove_tree(const std::wstring& folder) {
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring full = folder + L"\\" + name;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          remove_tree(full);
        } else {
          SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
          DeleteFileW(full.c_str());
        }
      } while (FindNextFileW(find, &entry));
      FindClose(find);
    }
    RemoveDirectoryW(folder.c_str());
  }

 private:
  std::string path_;
};

// What a stand-in program wrote about itself: "key=value" lines; keys repeat (arg, env).
using Record = std::multimap<std::string, std::string>;

inline std::vector<std::string> values(const Record& record, const std::string& key) {
  std::vector<std::string> out;
  for (auto [it, end] = record.equal_range(key); it != end; ++it) out.push_back(it->second);
  return out;
}

inline std::string value(const Record& record, const std::string& key) {
  auto found = record.find(key);
  return found == record.end() ? std::string("<missing>") : found->second;
}

// Waits up to `seconds` for the stand-in's record (it renames it into place when complete).
inline Record wait_for_record(const std::string& path, int seconds = 30) {
  for (int waited = 0; waited < seconds * 10; ++waited) {
    if (FILE* file = _wfopen(widen(path).c_str(), L"rb")) {
      Record record;
      std::string text;
      char buffer[4096];
      for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
      std::fclose(file);
      for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        const size_t equals = line.find('=');
        if (equals != std::string::npos)
          record.emplace(line.substr(0, equals), line.substr(equals + 1));
        start = end + 1;
      }
      return record;
    }
    Sleep(100);
  }
  return {};
}

// Runs the named case, or every case when no name is given; the exit code tells the outcome.
inline int run_cases(int argc, wchar_t** argv,
                     const std::vector<std::pair<std::string, std::function<void()>>>& cases) {
  const std::string only = argc > 1 ? narrow(argv[1]) : std::string();
  bool ran = false;
  for (const auto& [name, body] : cases) {
    if (!only.empty() && name != only) continue;
    ran = true;
    const int before = failures;
    body();
    std::printf("%s %s\n", failures == before ? "ok  " : "FAIL", name.c_str());
    std::fflush(stdout);
  }
  if (!ran) {
    std::fprintf(stderr, "no case named %s\n", only.c_str());
    return 2;
  }
  return failures ? 1 : 0;
}

}  // namespace qimo::win32_test
