// The Win32 + WebView2 host: the main window, the http://qimo.localhost origin answered from the
// asset table, the bridge and the navigation policy. The COM calls go through our own
// declarations (webview2_api.h).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/shell.h"
#include "app/window_placement.h"
#include "platform/windows/webview2_com.h"

namespace qimo::platform {

// The application origin on Windows; never changes between versions, since the page's storage
// (sign-in, outbox, cache) is keyed on it.
inline constexpr const char* kWindowsAppOrigin = "http://qimo.localhost";

struct WebView2HostOptions {
  // Hands an address to the user's default browser (ShellExecuteW when not set).
  std::function<void(const std::string& uri)> open_outside;
};

class WebView2Host : public app::WindowHost, private ipc::PageSink {
 public:
  explicit WebView2Host(WebView2HostOptions options = {});
  ~WebView2Host() override;

  bool create_main_window(const app::MainWindowSpec& spec, std::string& error) override;
  void run_loop() override;
  void quit_loop() override;

  // Closes the window without its hooks (process exit and restart).
  void discard_window();
  // A step of the web view failed: it was logged and shown to the user, and the window closed.
  bool failed() const { return failed_; }

 private:
  static LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void start_environment();
  HRESULT on_environment(HRESULT result, webview2::ICoreWebView2Environment* environment);
  HRESULT on_controller(HRESULT result, webview2::ICoreWebView2Controller* controller);
  HRESULT set_up_view();
  void on_resource_requested(webview2::ICoreWebView2WebResourceRequestedEventArgs* args);
  void on_message(webview2::ICoreWebView2WebMessageReceivedEventArgs* args);
  void on_navigation(webview2::ICoreWebView2NavigationStartingEventArgs* args);
  void on_new_window(webview2::ICoreWebView2NewWindowRequestedEventArgs* args);
  void deliver(const std::string& message_json) override;
  bool showing_own_content() const;
  void fit_to_window();
  // Shows the window where it was left, fitted to its monitor's work area, or centred there the
  // first time (app/window_placement).
  void place_window(const std::optional<app::WindowPlacement>& kept);
  // Writes the window's place for the next start (as the window closes).
  void keep_placement() const;
  // Logs the failed step with its HRESULT, tells the user in Arabic and closes the window.
  void fail(const char* step, HRESULT result);
  void open_outside(const std::string& uri);

  WebView2HostOptions options_;
  std::unique_ptr<app::MainWindowSpec> spec_;
  std::unique_ptr<assets::DecodedAssets> decoded_assets_;
  HWND window_ = nullptr;
  DWORD ui_thread_ = 0;
  std::wstring data_folder_;
  std::wstring placement_file_;
  bool placing_ = false;  // our own move: the monitor's suggested size does not apply
  std::string caller_token_;
  bool failed_ = false;
  webview2::ComRef<webview2::ICoreWebView2Environment> environment_;
  webview2::ComRef<webview2::ICoreWebView2Controller> controller_;
  webview2::ComRef<webview2::ICoreWebView2> view_;
};

// The Arabic, right-to-left message box of the shell (owner may be null).
void show_error_box(HWND owner, const std::wstring& text);

// The message for a machine without a usable WebView2 runtime.
std::wstring missing_runtime_text();

}  // namespace qimo::platform
