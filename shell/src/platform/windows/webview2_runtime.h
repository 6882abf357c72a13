// Finding the WebView2 runtime without the SDK's loader library, and starting the creation of its
// environment on the calling thread (a single-threaded COM apartment).
#pragma once

#include <optional>
#include <string>

#include "platform/windows/webview2_com.h"

namespace qimo::webview2 {

// The Evergreen runtime's client id in the EdgeUpdate registry keys (stable channel).
inline constexpr const wchar_t* kRuntimeClientId = L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
// Microsoft's download page of the Evergreen runtime, for a user who has none.
inline constexpr const char* kRuntimeDownloadPage =
    "https://developer.microsoft.com/microsoft-edge/webview2/";

// The installed runtime's version: the `pv` value under the EdgeUpdate client key, per machine
// (HKLM, 32-bit view) first, then per user (HKCU). Nothing when it is missing, empty or
// "0.0.0.0".
std::optional<std::string> installed_runtime_version();

// Compares dotted versions ("120.0.2210.91") part by part; a missing part counts as 0.
bool version_at_least(const std::string& version, const std::string& minimum);

// The user data folder, %LOCALAPPDATA%\com.qimo.erp\WebView2, created when missing.
std::optional<std::wstring> user_data_folder(std::string& error);

// Starts creating the environment: through WebView2Loader.dll's documented export when that file
// is beside the program, otherwise through the installed runtime's own DLL. `handler` runs later
// on this thread's message loop. `how` names the way taken (for the log).
HRESULT create_environment(const std::wstring& data_folder,
                           ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler,
                           std::string& how);

}  // namespace qimo::webview2
