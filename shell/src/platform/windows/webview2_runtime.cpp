/*
 * Locates the installed WebView2 runtime through the registry, prepares the per-user data folder
 * and starts creating the browser environment. create_environment uses WebView2Loader.dll when it
 * lies beside the program, and otherwise loads the runtime's own library from the folder the
 * registry names. Both routes hand over a fresh Options object and the caller's handler, which
 * receives the environment later, so a successful return means only that creation has begun. The
 * file's presence alone decides the route: a loader that is there but fails returns its error,
 * with no second try through the runtime.
 */
#include "platform/windows/webview2_runtime.h"

#include <shlobj.h>

#include <sstream>
#include <vector>

#include "app/settings.h"
#include "platform/windows/win32_text.h"

namespace qimo::webview2 {

namespace {

using win32::narrow;
using win32::widen;

std::wstring client_key(const wchar_t* kind) {
  return std::wstring(L"SOFTWARE\\Microsoft\\EdgeUpdate\\") + kind + L"\\" + kRuntimeClientId;
}

// A string value under HKLM or HKCU; the 32-bit view, where EdgeUpdate keeps its keys.
std::wstring registry_text(HKEY root, const std::wstring& key, const wchar_t* name) {
  DWORD bytes = 0;
  const DWORD flags = RRF_RT_REG_SZ | RRF_SUBKEY_WOW6432KEY;
  // The first call passes no buffer and only learns the size in bytes, terminator included. A
  // missing value, or one of another type, gives an empty string.
  if (RegGetValueW(root, key.c_str(), name, flags, nullptr, nullptr, &bytes) != ERROR_SUCCESS ||
      bytes < sizeof(wchar_t)) {
    return {};
  }
  std::wstring text(bytes / sizeof(wchar_t), L'\0');
  if (RegGetValueW(root, key.c_str(), name, flags, nullptr, text.data(), &bytes) != ERROR_SUCCESS)
    return {};
  // The size counted the terminator, so a two-letter value takes 6 bytes and makes 3 characters.
  // Without this cut the null would stay inside the string, and a path built by appending to it
  // would end there when passed as a C string.
  text.resize(wcsnlen(text.c_str(), text.size()));
  return text;
}

// Splits at the dots, so "120.0.2210.55" gives {120, 0, 2210, 55}. A part that does not start with
// a number, or is too large, counts as 0 instead of throwing.
std::vector<unsigned long> version_parts(const std::string& version) {
  std::vector<unsigned long> parts;
  std::istringstream in(version);
  for (std::string part; std::getline(in, part, '.');) {
    try {
      parts.push_back(std::stoul(part));
    } catch (...) {
      parts.push_back(0);
    }
  }
  return parts;
}

std::wstring program_folder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    // A path that does not fit is cut and the returned length equals the buffer size, so only a
    // smaller length proves the path whole. Otherwise the buffer doubles, from 260 to 520 and on.
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  return path.substr(0, path.find_last_of(L'\\'));
}

bool file_exists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// An exported function of a loaded library, or null.
template <typename Function>
Function export_of(HMODULE module, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Call it directly after the failed function, before another call can replace the thread's error
// code. A code of 0 becomes E_FAIL, because converting it would give S_OK and hide the failure.
HRESULT last_error() {
  const DWORD code = GetLastError();
  return code ? HRESULT_FROM_WIN32(code) : E_FAIL;
}

// Our environment options: the runtime reads them while it creates the environment.
class Options {
 public:
  static ComRef<ICoreWebView2EnvironmentOptions> make() {
    auto* options = new Options();
    return ComRef<ICoreWebView2EnvironmentOptions>(&options->interface_);
  }

 private:
  using Self = ICoreWebView2EnvironmentOptions;
  // The cast holds only while interface_ is the first member and Options has no virtual functions,
  // so that both share one address.
  static Options* self(Self* object) { return reinterpret_cast<Options*>(object); }
  static HRESULT STDMETHODCALLTYPE query(Self* object, REFIID iid, void** out) {
    if (!out) return E_POINTER;
    if (same_iid(iid, IID_IUnknown) || same_iid(iid, Self::kIid)) {
      *out = object;
      add_ref(object);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  static ULONG STDMETHODCALLTYPE add_ref(Self* object) { return ++self(object)->refs_; }
  static ULONG STDMETHODCALLTYPE release(Self* object) {
    // The new count is kept in a local: once it has dropped, another thread's release may delete
    // the object, so refs_ must not be read again.
    const ULONG left = --self(object)->refs_;
    if (left == 0) delete self(object);
    return left;
  }
  // The caller frees the string it gets, as COM getters require, so each call hands out a new copy
  // and never a pointer to our own text.
  static HRESULT give(LPWSTR* out, const std::wstring& text) {
    if (!out) return E_POINTER;
    *out = task_copy(text);
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  static HRESULT STDMETHODCALLTYPE no_arguments(Self*, LPWSTR* out) { return give(out, L""); }
  // The runtime's own pages and dialogs (print preview, context menu) in Arabic.
  static HRESULT STDMETHODCALLTYPE language(Self*, LPWSTR* out) { return give(out, L"ar"); }
  static HRESULT STDMETHODCALLTYPE target_version(Self*, LPWSTR* out) {
    return give(out, widen(kMinimumRuntimeVersion));
  }
  static HRESULT STDMETHODCALLTYPE no_single_sign_on(Self*, BOOL* out) {
    if (!out) return E_POINTER;
    *out = FALSE;
    return S_OK;
  }
  static HRESULT STDMETHODCALLTYPE fixed_text(Self*, LPCWSTR) { return E_NOTIMPL; }
  static HRESULT STDMETHODCALLTYPE fixed_flag(Self*, BOOL) { return E_NOTIMPL; }

  // The order must match the slots of the interface, a getter followed by its setter. The compiler
  // would not notice two text getters swapped, since their signatures are the same.
  static constexpr Self::Vtbl kVtbl{{&query, &add_ref, &release},
                                    &no_arguments,
                                    &fixed_text,
                                    &language,
                                    &fixed_text,
                                    &target_version,
                                    &fixed_text,
                                    &no_single_sign_on,
                                    &fixed_flag};

  Self interface_{&kVtbl};
  std::atomic<ULONG> refs_{1};
};

HRESULT create_with_loader(const std::wstring& loader_path, const std::wstring& data_folder,
                           ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  HMODULE loader = LoadLibraryW(loader_path.c_str());
  if (!loader) return last_error();
  // Stays loaded: the creation finishes later.
  auto create = export_of<CreateEnvironmentWithOptions>(loader, kLoaderExport);
  if (!create) return last_error();
  ComRef<ICoreWebView2EnvironmentOptions> options = Options::make();
  // The null browser folder makes the loader look for the installed runtime itself.
  return create(nullptr, data_folder.c_str(), options.get(), handler);
}

// The installed runtime's folder: the `EBWebView` value under the EdgeUpdate client-state key,
// per user first, then per machine.
std::wstring runtime_folder() {
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    std::wstring folder = registry_text(root, client_key(L"ClientState"), L"EBWebView");
    if (!folder.empty()) return folder;
  }
  return {};
}

HRESULT create_with_runtime(const std::wstring& data_folder,
                            ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler,
                            std::string& how) {
  const std::wstring folder = runtime_folder();
  if (folder.empty()) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  const std::wstring dll = folder + L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";
  // Set before the load, so that a failure can still be reported with the path that was tried.
  how = "the runtime's own library at " + narrow(dll);
  HMODULE runtime = LoadLibraryW(dll.c_str());
  if (!runtime) return last_error();
  auto create = export_of<CreateEnvironmentInternal>(runtime, kRuntimeExport);
  if (!create) return last_error();
  ComRef<ICoreWebView2EnvironmentOptions> options = Options::make();
  return create(true, kInstalledRuntime, data_folder.c_str(), options.get(), handler);
}

}  // namespace

std::optional<std::string> installed_runtime_version() {
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    const std::string version = narrow(registry_text(root, client_key(L"Clients"), L"pv"));
    if (!version.empty() && version != "0.0.0.0") return version;
  }
  return std::nullopt;
}

bool version_at_least(const std::string& version, const std::string& minimum) {
  std::vector<unsigned long> have = version_parts(version);
  std::vector<unsigned long> need = version_parts(minimum);
  const size_t length = std::max(have.size(), need.size());
  have.resize(length);
  need.resize(length);
  return have >= need;
}

std::optional<std::wstring> user_data_folder(std::string& error) {
  PWSTR local = nullptr;
  const HRESULT hr = SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &local);
  if (FAILED(hr)) {
    // The shell requires this release even when the call failed; freeing null does nothing.
    CoTaskMemFree(local);
    error = "cannot find the local application data folder";
    return std::nullopt;
  }
  const app::Identity identity;
  std::wstring folder =
      std::wstring(local) + L"\\" + widen(std::string(identity.identifier)) + L"\\WebView2";
  CoTaskMemFree(local);
  // Creates the missing parent folders too. From the second start on the folder is normally there
  // already, which counts as success.
  const int made = SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
  if (made != ERROR_SUCCESS && made != ERROR_ALREADY_EXISTS) {
    error = "cannot create " + narrow(folder);
    return std::nullopt;
  }
  return folder;
}

HRESULT create_environment(const std::wstring& data_folder,
                           ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler,
                           std::string& how) {
  const std::wstring loader = program_folder() + L"\\WebView2Loader.dll";
  if (file_exists(loader)) {
    how = "WebView2Loader.dll beside the program";
    return create_with_loader(loader, data_folder, handler);
  }
  how = "the installed runtime's own library";
  return create_with_runtime(data_folder, handler, how);
}

}  // namespace qimo::webview2
