#pragma once

// The file steps of the Windows install step, apart from starting the installer.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qimo::updater::windows_install {

struct HandleCloser {
  void operator()(HANDLE handle) const {
    if (handle && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

// A new folder under the user's temp folder whose access list admits only the current user and
// the system (no inherited entries).
std::wstring create_private_folder();

// Writes the file (it must not exist yet), then reopens it shared for reading only: while the
// returned handle is open nobody can write, rename or delete it. The bytes read back must be the
// verified ones.
UniqueHandle write_and_lock(const std::wstring& path, const std::vector<std::uint8_t>& bytes);

// msiexec.exe in the system folder.
std::string msiexec_path();

}  // namespace qimo::updater::windows_install
