/*
 * Runs the application's main window on Windows and the web view that fills it. Start-up is a
 * chain of callbacks on the window's thread: window, environment, controller, settings and events,
 * bridge script, and only then the first page. After that, page requests are answered from the
 * decoded assets, page messages go to the command registry, and replies return through a posted
 * drain message. A null window_ tells late callbacks that the window has gone. Work from other
 * threads reaches the host only as posted messages.
 */
#include "platform/windows/webview2_host.h"

#include <shellapi.h>
#include <shlwapi.h>

#include <cctype>
#include <cstdio>
#include <iostream>
#include <memory>

#include "app/navigation.h"
#include "ipc/page_message.h"
#include "platform/windows/webview2_runtime.h"
#include "platform/windows/win32_text.h"

namespace qimo {
// The extern is needed because a const at namespace scope is otherwise local to its own source
// file. The text is a template: set_up_view fills in the caller token and the origin.
extern const char kBridgeScript[];
}  // namespace qimo

namespace qimo::platform {

namespace wv = webview2;
using win32::narrow;
using win32::widen;

namespace {

constexpr const wchar_t* kWindowClass = L"QimoErpMainWindow";
// Messages from WM_APP upwards are free for an application's own use, so these two cannot collide
// with system messages. Their numbers must stay different from each other.
constexpr UINT kDrainMessage = WM_APP + 1;
constexpr UINT kQuitMessage = WM_APP + 2;
constexpr const char* kDroppedMessage = "[QIMO Desktop] Dropped a bridge message: ";

// The closing slash is part of the check. Without it, an address whose host name merely begins
// with the origin's text would also pass as our own.
std::string own_prefix() {
  return std::string(kWindowsAppOrigin) + "/";
}

std::string hresult_text(HRESULT result) {
  char text[16];
  // Always ten characters, for example 0x80004003 for E_POINTER, so 16 bytes leave room for the
  // terminator. The cast is there because HRESULT is signed.
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
  return text;
}

void log_line(const std::string& line) {
  std::cerr << line << std::endl;
}

// Logs a failed call that the host can live with.
bool check(const char* what, HRESULT result) {
  // Success is any non-negative code, so S_FALSE passes as well as S_OK.
  if (SUCCEEDED(result)) return true;
  log_line(std::string("[QIMO Desktop] WebView2: ") + what + " failed (HRESULT " +
           hresult_text(result) + ")");
  return false;
}

// The request's path below the origin: without query and fragment, percent-decoded; nothing
// when the address is not under the origin.
std::optional<std::string> path_of(const std::string& uri) {
  const std::string prefix = own_prefix();
  if (uri.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  // Starting one character early keeps the slash, so the path begins with "/". For the prefix
  // followed by "a/b.js?x=1" this gives "/a/b.js?x=1", and the next step cuts it to "/a/b.js".
  std::string path = uri.substr(prefix.size() - 1);
  // Cut before decoding, so an encoded %3F or %23 stays part of the path and is not taken for a
  // separator.
  path = path.substr(0, path.find_first_of("?#"));
  std::string decoded;
  for (size_t i = 0; i < path.size(); ++i) {
    // An escape counts only when two hex digits follow it: "/a%20b" becomes "/a b", while "/100%"
    // and "/%zz" stay as they are. The casts matter because isxdigit is undefined for negative
    // char values.
    if (path[i] == '%' && i + 2 < path.size() &&
        std::isxdigit(static_cast<unsigned char>(path[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(path[i + 2]))) {
      // stoi cannot throw here, as both digits were checked. Text is decoded once only: "%2541"
      // gives "%41" and not "A".
      decoded += static_cast<char>(std::stoi(path.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      decoded += path[i];
    }
  }
  return decoded;
}

int scaled(int logical, UINT dpi) {
  // The base is 96 DPI: 800 logical pixels at 144 DPI become 1200. MulDiv multiplies in 64 bits
  // and rounds to the nearest pixel.
  return MulDiv(logical, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI);
}

// The outer size of the window whose client area is `width` × `height` logical pixels.
SIZE outer_size(HWND window, int width, int height) {
  const UINT dpi = GetDpiForWindow(window);
  RECT rect{0, 0, scaled(width, dpi), scaled(height, dpi)};
  // The call grows the rectangle outwards by the borders and title bar, so left and top become
  // negative. The size is therefore taken as a difference and not from right and bottom alone.
  // FALSE says the window has no menu.
  AdjustWindowRectExForDpi(&rect, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)), dpi);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

// The window's place is kept in the user's data folder, beside the web view's own folder. All
// of it is in the physical pixels of the screen, as Win32 gives and takes window frames; the
// rule's sizes (logical pixels) are scaled to the monitor's DPI instead. The frame is the whole
// window, title bar and borders included.
constexpr const wchar_t* kPlacementFileName = L"window-placement.txt";

// Turns edges into position and size: left 100, top 50, right 900, bottom 650 becomes 100, 50,
// 800, 600.
app::Rect rect_of(const RECT& rect) {
  return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

// The screen less the taskbar and docked bars, on the monitor the window is on.
app::Rect work_area_of(HWND window) {
  MONITORINFO info{};
  // GetMonitorInfoW fails unless the size of the structure is set first.
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info)) {
    // The fallback is the whole primary screen, so callers always get an area to fit into.
    return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  }
  return rect_of(info.rcWork);
}

// The preferred size is the whole frame; the floor keeps the client area at the minimum inner
// size (where the work area has the room).
app::SizeLimits size_limits(HWND window, const app::WindowSettings& settings) {
  const UINT dpi = GetDpiForWindow(window);
  // The minimum is given for the client area, so the frame is added here. The preferred size below
  // is only scaled, as it already means the whole frame.
  const SIZE least = outer_size(window, settings.min_width, settings.min_height);
  return {scaled(settings.width, dpi), scaled(settings.height, dpi), static_cast<int>(least.cx),
          static_cast<int>(least.cy)};
}

std::wstring placement_file_beside(const std::wstring& data_folder) {
  // The last part of the path is replaced by the file name: "C:\X\data" gives
  // "C:\X\window-placement.txt". A path without any separator leaves the bare file name.
  const size_t slash = data_folder.find_last_of(L"\\/");
  return data_folder.substr(0, slash == std::wstring::npos ? 0 : slash + 1) + kPlacementFileName;
}

using File = std::unique_ptr<FILE, decltype(&std::fclose)>;

// Nothing when there is no file, or it cannot be read or makes no sense: a first opening.
std::optional<app::WindowPlacement> read_placement(const std::wstring& file) {
  const File in(_wfopen(file.c_str(), L"rb"), &std::fclose);
  if (!in) return std::nullopt;
  char text[128];
  const size_t length = std::fread(text, 1, sizeof text, in.get());
  // A completely filled buffer may mean that the file goes on, so it is refused. The longest text
  // accepted is 127 bytes, and its length is passed along because nothing terminates it.
  if (length == sizeof text || std::ferror(in.get())) return std::nullopt;
  return app::parse_placement(std::string_view(text, length));
}

// Written beside and then moved over the old file, so a cut-off write never leaves half a line.
bool write_placement(const std::wstring& file, const std::string& text) {
  const std::wstring fresh = file + L".new";
  FILE* out = _wfopen(fresh.c_str(), L"wb");
  if (!out) return false;
  bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  // fclose stands first in the condition so that it runs even after a failed write. Its result
  // counts too, because buffered bytes may reach the disk only at this point.
  written = std::fclose(out) == 0 && written;
  // The old file is replaced only after a complete write. On failure it stays as it was, and the
  // caller logs the loss.
  return written && MoveFileExW(fresh.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING);
}

// The window's normal (not maximised) frame in screen coordinates, and whether it is maximised
// (or minimised from maximised).
std::optional<app::WindowPlacement> current_placement(HWND window) {
  WINDOWPLACEMENT placement{};
  // GetWindowPlacement fails unless the length is set beforehand.
  placement.length = sizeof placement;
  if (!GetWindowPlacement(window, &placement)) return std::nullopt;
  const bool minimized = IsIconic(window);
  // IsZoomed is false while a window is minimised, so the flag tells whether it would return
  // maximised.
  const bool maximized =
      IsZoomed(window) || (minimized && (placement.flags & WPF_RESTORETOMAXIMIZED) != 0);
  RECT frame = placement.rcNormalPosition;
  // For an ordinary window the visible frame is taken directly: it is already in screen
  // coordinates, and for a window snapped to a screen edge it is where the user sees it.
  if (!maximized && !minimized) {
    GetWindowRect(window, &frame);
  } else {
    // The normal frame is in workspace coordinates: relative to the monitor's work area.
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info)) {
      // With a 40-pixel taskbar at the top, a stored y of 100 means 140 on the screen. With the
      // taskbar at the bottom, both differences are 0 and nothing moves.
      OffsetRect(&frame, info.rcWork.left - info.rcMonitor.left,
                 info.rcWork.top - info.rcMonitor.top);
    }
  }
  return app::WindowPlacement{rect_of(frame), maximized};
}

}  // namespace

void show_error_box(HWND owner, const std::wstring& text) {
  // The call blocks until the box is closed but keeps dispatching window messages meanwhile, so
  // callbacks can run during it. The reading-order and alignment flags suit the Arabic text.
  MessageBoxW(owner, text.c_str(), L"QIMO ERP",
              MB_OK | MB_ICONERROR | MB_RTLREADING | MB_RIGHT | MB_SETFOREGROUND);
}

std::wstring missing_runtime_text() {
  return widen(
      "لا يمكن تشغيل QIMO ERP لأن مكوّن Microsoft Edge WebView2 Runtime غير مثبّت على هذا "
      "الجهاز، أو أن إصداره المثبّت أقدم من المطلوب.\n\n"
      "ثبّت إصدار Evergreen من صفحة التنزيل الرسمية لدى Microsoft:\n" +
      std::string(wv::kRuntimeDownloadPage) + "\n\nثم شغّل البرنامج مرة أخرى.");
}

WebView2Host::WebView2Host(WebView2HostOptions options) : options_(std::move(options)) {}

WebView2Host::~WebView2Host() {
  // The registered handlers hold a bare pointer to this host, so the web view is closed before the
  // members go away.
  discard_window();
}

// True means that the window is up and creation of the web view has been started. Later failures
// no longer reach the caller: fail() reports them and closes the window.
bool WebView2Host::create_main_window(const app::MainWindowSpec& spec, std::string& error) {
  // Kept as a copy because the callbacks and window messages need it long after this call. It has
  // to be set before CreateWindowExW, which already sends messages that read the settings.
  spec_ = std::make_unique<app::MainWindowSpec>(spec);
  // The decoded assets are kept when the window is created again for the same assets, so they need
  // not be built a second time.
  if (!decoded_assets_ || !decoded_assets_->holds(spec_->assets)) {
    decoded_assets_ = std::make_unique<assets::DecodedAssets>(spec_->assets);
  }
  // quit_loop needs this thread when there is no window to post to.
  ui_thread_ = GetCurrentThreadId();
  const std::optional<std::wstring> data = wv::user_data_folder(error);
  if (!data) return false;
  data_folder_ = *data;
  placement_file_ = placement_file_beside(data_folder_);

  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = &WebView2Host::window_proc;
  window_class.hInstance = instance;
  window_class.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  window_class.hIconSm = window_class.hIcon;
  window_class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  // A system colour used as a background brush is given as its index plus one, so that index 0 is
  // not mistaken for no brush.
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  window_class.lpszClassName = kWindowClass;
  // The class stays registered after a window is destroyed, so finding it there when a second
  // window is made is no error.
  if (!RegisterClassExW(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    error = "cannot register the window class";
    return false;
  }
  // Created hidden where it was left (or where the system puts a new window), so that it takes
  // that monitor's DPI; then fitted to the monitor's work area and shown.
  const std::optional<app::WindowPlacement> kept = read_placement(placement_file_);
  const app::Rect start =
      kept ? kept->frame : app::Rect{CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT};
  // The last argument carries this host to WM_NCCREATE, where window_proc ties it to the window.
  // Many messages are handled before the call returns.
  window_ = CreateWindowExW(0, kWindowClass, widen(std::string(spec.settings.title)).c_str(),
                            WS_OVERLAPPEDWINDOW, start.x, start.y, start.width, start.height,
                            nullptr, nullptr, instance, this);
  if (!window_) {
    error = "cannot create the main window";
    return false;
  }
  place_window(kept);
  UpdateWindow(window_);
  SetForegroundWindow(window_);

  // From any thread; a message to a window that is gone is dropped.
  spec.registry.set_waker([target = window_] { PostMessageW(target, kDrainMessage, 0, 0); });
  start_environment();
  return true;
}

void WebView2Host::start_environment() {
  // The runtime takes its own reference to the handler, so the local one may end with this
  // function while creation is still going on.
  auto handler = wv::make_handler<wv::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
      [this](HRESULT result, wv::ICoreWebView2Environment* environment) {
        return on_environment(result, environment);
      });
  std::string how;
  const HRESULT result = wv::create_environment(data_folder_, handler.get(), how);
  std::cout << "[QIMO Desktop] WebView2: creating the environment through " << how << std::endl;
  if (FAILED(result)) fail("creating the environment", result);
}

HRESULT WebView2Host::on_environment(HRESULT result, wv::ICoreWebView2Environment* environment) {
  // Success without an object counts as a failure too and is reported as E_POINTER.
  if (FAILED(result) || !environment) {
    fail("creating the environment", FAILED(result) ? result : E_POINTER);
    // The failure has been dealt with here, so the runtime is told that the callback itself went
    // well.
    return S_OK;
  }
  // The user may have closed the window while the environment was being created. Nothing has been
  // kept yet, so there is nothing to undo.
  if (!window_) return S_OK;
  // The pointer is only lent to the callback. The reference is kept because each answer to a page
  // request is made by the environment.
  environment_ = wv::ComRef<wv::ICoreWebView2Environment>::share(environment);
  wv::TaskString version;
  if (SUCCEEDED(environment->vtbl->get_BrowserVersionString(environment, version.put()))) {
    std::cout << "[QIMO Desktop] WebView2 runtime " << narrow(version.value()) << std::endl;
  }
  auto handler = wv::make_handler<wv::ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
      [this](HRESULT done, wv::ICoreWebView2Controller* controller) {
        return on_controller(done, controller);
      });
  const HRESULT started =
      environment->vtbl->CreateCoreWebView2Controller(environment, window_, handler.get());
  if (FAILED(started)) fail("creating the controller", started);
  return S_OK;
}

HRESULT WebView2Host::on_controller(HRESULT result, wv::ICoreWebView2Controller* controller) {
  if (FAILED(result) || !controller) {
    fail("creating the controller", FAILED(result) ? result : E_POINTER);
    return S_OK;
  }
  if (!window_) {
    // Unlike the environment, a controller is a live web view, so one that comes too late has to
    // be closed and not just ignored.
    controller->vtbl->Close(controller);
    return S_OK;
  }
  controller_ = wv::ComRef<wv::ICoreWebView2Controller>::share(controller);
  const HRESULT set_up = set_up_view();
  if (FAILED(set_up)) fail("setting up the web view", set_up);
  return S_OK;
}

// The order matters: size, settings and handlers come first, then the bridge, and navigation comes
// last, so the first page already finds everything in place. A failure in a step the application
// cannot do without is returned to on_controller; the others are only logged.
HRESULT WebView2Host::set_up_view() {
  wv::ICoreWebView2Controller* controller = controller_.get();
  HRESULT result = controller->vtbl->get_CoreWebView2(controller, view_.put());
  if (FAILED(result)) return result;
  if (!view_) return E_POINTER;
  wv::ICoreWebView2* view = view_.get();
  // Sizes reported before the controller existed were skipped, so the current one is applied now.
  fit_to_window();
  check("showing the web view", controller->vtbl->put_IsVisible(controller, TRUE));

  wv::ComRef<wv::ICoreWebView2Settings> settings;
  if (check("reading the settings", view->vtbl->get_Settings(view, settings.put())) && settings) {
    wv::ICoreWebView2Settings* s = settings.get();
    check("keeping script dialogs", s->vtbl->put_AreDefaultScriptDialogsEnabled(s, TRUE));
    check("hiding the status bar", s->vtbl->put_IsStatusBarEnabled(s, FALSE));
    check("turning off developer tools", s->vtbl->put_AreDevToolsEnabled(s, FALSE));
    // Zoom by keyboard shortcuts (and Ctrl + wheel) is off.
    check("turning off zoom", s->vtbl->put_IsZoomControlEnabled(s, FALSE));
  }

  // The handlers stay for the life of the view, so each registration may overwrite the token of
  // the one before.
  wv::EventToken token{};
  auto resources = wv::make_handler<wv::ICoreWebView2WebResourceRequestedEventHandler>(
      [this](wv::ICoreWebView2*, wv::ICoreWebView2WebResourceRequestedEventArgs* args) {
        if (args) on_resource_requested(args);
        return S_OK;
      });
  result = view->vtbl->add_WebResourceRequested(view, resources.get(), &token);
  if (FAILED(result)) return result;
  // Covers every address under our own origin. Other addresses raise no request event, so
  // on_resource_requested does not see them.
  const std::wstring filter = widen(own_prefix()) + L"*";
  result = view->vtbl->AddWebResourceRequestedFilter(view, filter.c_str(), wv::kResourceContextAll);
  if (FAILED(result)) return result;

  auto messages = wv::make_handler<wv::ICoreWebView2WebMessageReceivedEventHandler>(
      [this](wv::ICoreWebView2*, wv::ICoreWebView2WebMessageReceivedEventArgs* args) {
        if (args) on_message(args);
        return S_OK;
      });
  result = view->vtbl->add_WebMessageReceived(view, messages.get(), &token);
  if (FAILED(result)) return result;

  // One handler object serves both registrations below, so embedded frames follow the same rule as
  // the page itself.
  auto navigations = wv::make_handler<wv::ICoreWebView2NavigationStartingEventHandler>(
      [this](wv::ICoreWebView2*, wv::ICoreWebView2NavigationStartingEventArgs* args) {
        if (args) on_navigation(args);
        return S_OK;
      });
  result = view->vtbl->add_NavigationStarting(view, navigations.get(), &token);
  if (FAILED(result)) return result;
  result = view->vtbl->add_FrameNavigationStarting(view, navigations.get(), &token);
  if (FAILED(result)) return result;

  auto new_windows = wv::make_handler<wv::ICoreWebView2NewWindowRequestedEventHandler>(
      [this](wv::ICoreWebView2*, wv::ICoreWebView2NewWindowRequestedEventArgs* args) {
        if (args) on_new_window(args);
        return S_OK;
      });
  result = view->vtbl->add_NewWindowRequested(view, new_windows.get(), &token);
  if (FAILED(result)) return result;

  auto failures = wv::make_handler<wv::ICoreWebView2ProcessFailedEventHandler>(
      [this](wv::ICoreWebView2*, wv::ICoreWebView2ProcessFailedEventArgs* args) {
        // Starts at -1 so that a kind that could not be read is not mistaken for 0, which closes
        // the application.
        int kind = -1;
        if (args) args->vtbl->get_ProcessFailedKind(args, &kind);
        log_line("[QIMO Desktop] WebView2: a runtime process failed (kind " + std::to_string(kind) +
                 ")");
        // Kind 0: the browser process itself ended; this web view cannot go on.
        if (kind == 0) fail("running the web view", E_ABORT);
        return S_OK;
      });
  check("watching the runtime's processes",
        view->vtbl->add_ProcessFailed(view, failures.get(), &token));

  // The bridge goes in before any page is loaded: navigate once the runtime has taken it.
  caller_token_ = ipc::new_caller_token();
  // The page's script gets the same token that on_message later passes to decode_page_message. A
  // new one is made for each web view that is set up.
  const std::wstring bridge =
      widen(ipc::fill_bridge_script(kBridgeScript, caller_token_, kWindowsAppOrigin));
  auto added =
      wv::make_handler<wv::ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
          [this](HRESULT done, LPCWSTR) {
            // The window can close before this callback comes, so the view is checked again before
            // it is used.
            if (FAILED(done)) {
              fail("adding the bridge", done);
            } else if (view_) {
              const HRESULT navigated =
                  view_->vtbl->Navigate(view_.get(), widen(own_prefix()).c_str());
              if (FAILED(navigated)) fail("opening the application page", navigated);
            }
            return S_OK;
          });
  // A call that cannot even start is returned and reported by on_controller; a later failure goes
  // through the callback above.
  return view->vtbl->AddScriptToExecuteOnDocumentCreated(view, bridge.c_str(), added.get());
}

void WebView2Host::on_resource_requested(wv::ICoreWebView2WebResourceRequestedEventArgs* args) {
  wv::ComRef<wv::ICoreWebView2WebResourceRequest> request;
  if (!check("reading a request", args->vtbl->get_Request(args, request.put())) || !request) return;
  wv::TaskString uri;
  if (!check("reading a request's address", request->vtbl->get_Uri(request.get(), uri.put())))
    return;

  // The answer starts as a 404 and changes only when an asset is found and its bytes can be had. A
  // bad path, an unknown asset and undecodable bytes therefore all get the same answer.
  int status = 404;
  const char* reason = "Not Found";
  std::string headers;
  wv::ComRef<IStream> body;
  const std::optional<std::string> path = path_of(narrow(uri.value()));
  const assets::AssetEntry* entry = path ? assets::find_asset(spec_->assets, *path) : nullptr;
  if (entry) {
    if (const auto bytes = decoded_assets_->bytes(*entry)) {
      // SHCreateMemStream copies the bytes, so they need not outlive this block. The stream comes
      // with one reference, which ComRef takes over.
      body =
          wv::ComRef<IStream>(SHCreateMemStream(bytes->data(), static_cast<UINT>(bytes->size())));
      status = 200;
      reason = "OK";
      // The content security policy travels as a header with each asset that is served, next to
      // its type.
      headers = "Content-Type: " + std::string(assets::content_type_for(entry->key)) +
                "\r\nContent-Security-Policy: " + spec_->content_security_policy;
    }
  }
  wv::ComRef<wv::ICoreWebView2WebResourceResponse> response;
  wv::ICoreWebView2Environment* environment = environment_.get();
  // Without an environment, or when no response can be made, the event is left without one and the
  // runtime carries on with the request.
  if (!environment ||
      !check("making a response", environment->vtbl->CreateWebResourceResponse(
                                      environment, body.get(), status, widen(reason).c_str(),
                                      widen(headers).c_str(), response.put()))) {
    return;
  }
  check("answering a request", args->vtbl->put_Response(args, response.get()));
}

bool WebView2Host::showing_own_content() const {
  // Each doubt counts as no: no view, an unreadable address or a foreign one all give false.
  if (!view_) return false;
  wv::TaskString source;
  if (FAILED(view_->vtbl->get_Source(view_.get(), source.put()))) return false;
  return narrow(source.value()).starts_with(own_prefix());
}

void WebView2Host::on_message(wv::ICoreWebView2WebMessageReceivedEventArgs* args) {
  // Only the shell's own origin may call the shell; anything else is dropped with one line.
  wv::TaskString source;
  // The result needs no check: if the call fails, the sender stays empty and does not pass the
  // origin check below.
  args->vtbl->get_Source(args, source.put());
  const std::string sender = narrow(source.value());
  if (!sender.starts_with(own_prefix())) {
    log_line(kDroppedMessage + std::string("from another origin"));
    return;
  }
  wv::TaskString posted;
  std::string why;
  std::optional<ipc::PageMessage> message;
  if (FAILED(args->vtbl->TryGetWebMessageAsString(args, posted.put()))) {
    why = "not a text";
  } else {
    // The token goes in together with the text, and a refusal leaves its reason in why for the log
    // line.
    message = ipc::decode_page_message(narrow(posted.value()), caller_token_, why);
  }
  if (!message) {
    log_line(kDroppedMessage + why);
    return;
  }
  // The second value needs both the bridge mark and our own page in view. The view is asked again
  // at this point because it may have moved on since the message was posted.
  const ipc::Caller caller{std::string(spec_->settings.label),
                           message->from_bridge && showing_own_content()};
  spec_->registry.invoke(caller, message->call);
}

void WebView2Host::deliver(const std::string& message_json) {
  // Replies and channel messages go only to the shell's own page.
  if (!showing_own_content()) return;
  // The name is tested before the call, so a page that has not defined the receiver ignores the
  // message and raises no script error.
  const std::wstring script = widen("window.__QIMO_IPC_RECEIVE__ && window.__QIMO_IPC_RECEIVE__(" +
                                    ipc::Json(message_json).dump() + ");");
  // The handler captures nothing of the host, so it may still run after the host has gone. It
  // reports how the script ended, while the check below covers only its start.
  auto done =
      wv::make_handler<wv::ICoreWebView2ExecuteScriptCompletedHandler>([](HRESULT result, LPCWSTR) {
        check("handing a reply to the page", result);
        return S_OK;
      });
  check("handing a reply to the page",
        view_->vtbl->ExecuteScript(view_.get(), script.c_str(), done.get()));
}

void WebView2Host::on_navigation(wv::ICoreWebView2NavigationStartingEventArgs* args) {
  wv::TaskString uri;
  // If a call below fails, the address stays empty and the navigation counts as not started by the
  // user.
  BOOL user = FALSE;
  args->vtbl->get_Uri(args, uri.put());
  args->vtbl->get_IsUserInitiated(args, &user);
  const std::string address = narrow(uri.value());
  // The middle value tells the rule whether a new window was asked for: false here, true in
  // on_new_window.
  const app::NavigationRequest request{address, false, user != FALSE};
  const app::NavigationVerdict verdict = app::decide_navigation(request, own_prefix());
  if (verdict == app::NavigationVerdict::kAllow) return;
  // Cancelled before anything else happens, so an address that goes to the system browser does not
  // also load in the view.
  args->vtbl->put_Cancel(args, TRUE);
  log_line(app::navigation_log_line(request, verdict));
  if (verdict == app::NavigationVerdict::kOpenOutside) open_outside(address);
}

void WebView2Host::on_new_window(wv::ICoreWebView2NewWindowRequestedEventArgs* args) {
  // No second web view window, ever: handled without a new window means refused.
  args->vtbl->put_Handled(args, TRUE);
  wv::TaskString uri;
  BOOL user = FALSE;
  args->vtbl->get_Uri(args, uri.put());
  args->vtbl->get_IsUserInitiated(args, &user);
  const std::string address = narrow(uri.value());
  const app::NavigationRequest request{address, true, user != FALSE};
  const app::NavigationVerdict verdict = app::decide_navigation(request, own_prefix());
  // Logged for every verdict, kAllow included, since the request for a window has been refused in
  // any case. Only kOpenOutside has a further effect.
  log_line(app::navigation_log_line(request, verdict));
  if (verdict == app::NavigationVerdict::kOpenOutside) open_outside(address);
}

void WebView2Host::open_outside(const std::string& uri) {
  // A function given in the options takes the place of the system browser.
  if (options_.open_outside) return options_.open_outside(uri);
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(window_, L"open", widen(uri).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  // ShellExecuteW returns a number dressed up as a handle: values above 32 mean success, the
  // others are error codes.
  if (result <= 32) {
    log_line("[QIMO Desktop] The system browser could not be started (ShellExecuteW " +
             std::to_string(result) + ")");
  }
}

void WebView2Host::place_window(const std::optional<app::WindowPlacement>& kept) {
  const app::WindowPlacement placement =
      app::restored_placement(kept, work_area_of(window_), size_limits(window_, spec_->settings));
  const app::Rect& frame = placement.frame;
  // Moving the window to a monitor with another DPI sends WM_DPICHANGED from inside SetWindowPos.
  // The flag makes handle() ignore the suggested frame, which would otherwise scale the restored
  // size a second time.
  placing_ = true;
  SetWindowPos(window_, nullptr, frame.x, frame.y, frame.width, frame.height,
               SWP_NOZORDER | SWP_NOACTIVATE);
  placing_ = false;
  // The frame above stays the normal one a maximised window restores to.
  ShowWindow(window_, placement.maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
}

void WebView2Host::keep_placement() const {
  // Needs the living window, so WM_CLOSE calls this before discard_window. A failure costs only
  // the remembered place and does not stop the close.
  const std::optional<app::WindowPlacement> placement =
      window_ ? current_placement(window_) : std::nullopt;
  if (!placement || !write_placement(placement_file_, app::placement_text(*placement))) {
    log_line("[QIMO Desktop] Could not keep the window's place for the next start.");
  }
}

void WebView2Host::fit_to_window() {
  // WM_SIZE arrives long before the controller does, so a call without one is normal and does
  // nothing.
  if (!controller_ || !window_) return;
  RECT client{};
  GetClientRect(window_, &client);
  check("sizing the web view", controller_->vtbl->put_Bounds(controller_.get(), client));
}

void WebView2Host::fail(const char* step, HRESULT result) {
  check(step, result);
  // Each failure is logged, but the user sees one box only. The flag is set before the box opens
  // because its message loop can run further callbacks that fail as well.
  if (failed_) return;
  failed_ = true;
  show_error_box(window_,
                 widen("تعذّر تشغيل واجهة البرنامج (WebView2). رمز الخطأ: " + hresult_text(result) +
                       "\n\nأعد تشغيل البرنامج. إن تكرر الخطأ فأعد تثبيت Microsoft Edge "
                       "WebView2 Runtime من صفحة Microsoft:\n" +
                       wv::kRuntimeDownloadPage));
  // Closed the normal way, so the backend service is stopped as well.
  if (window_) PostMessageW(window_, WM_CLOSE, 0, 0);
}

void WebView2Host::run_loop() {
  MSG message;
  // GetMessageW gives 0 for WM_QUIT and -1 for an error, so comparing with 0 ends the loop in both
  // cases.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void WebView2Host::quit_loop() {
  // From any thread: the window's own thread ends its loop.
  if (!window_ || !PostMessageW(window_, kQuitMessage, 0, 0)) {
    // Used when there is no window or the post to it failed. The thread ID comes from
    // create_main_window, so that has to have run first.
    PostThreadMessageW(ui_thread_, WM_QUIT, 0, 0);
  }
}

void WebView2Host::discard_window() {
  // Closed while its parent window still exists, and before the references are dropped.
  if (controller_) controller_->vtbl->Close(controller_.get());
  view_.reset();
  controller_.reset();
  environment_.reset();
  // window_ is cleared before DestroyWindow, which sends WM_DESTROY within the call. Handlers
  // running then already see that the window is gone, and a second call of this function finds
  // nothing left to do.
  if (HWND window = std::exchange(window_, nullptr)) DestroyWindow(window);
}

LRESULT CALLBACK WebView2Host::window_proc(HWND window, UINT message, WPARAM wparam,
                                           LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* host =
        static_cast<WebView2Host*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(host));
    // Set here and not only after CreateWindowExW returns, because the messages sent during
    // creation already need it.
    host->window_ = window;
  }
  auto* host = reinterpret_cast<WebView2Host*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // A few messages, such as the first WM_GETMINMAXINFO, come before WM_NCCREATE, when no host is
  // attached yet.
  if (!host) return DefWindowProcW(window, message, wparam, lparam);
  return host->handle(window, message, wparam, lparam);
}

LRESULT WebView2Host::handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_GETMINMAXINFO: {
      // Never below the minimum inner size at this monitor's DPI, where the work area allows.
      const app::Rect least =
          app::minimum_size(work_area_of(window), size_limits(window, spec_->settings));
      auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
      // Only the smallest size for dragging is replaced; the other limits keep the values the
      // system filled in.
      limits->ptMinTrackSize = {least.width, least.height};
      return 0;
    }
    case WM_DPICHANGED: {
      if (placing_) return 0;  // the frame being set is already in the new monitor's pixels
      // The suggested frame keeps the window's apparent size at the new DPI. Setting it leads to
      // WM_SIZE when the size changes, and that resizes the web view.
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(window, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_SIZE:
      fit_to_window();
      if (controller_) {
        // Hides the web view while the window is minimised, so it need not draw, and shows it for
        // any other size change.
        controller_->vtbl->put_IsVisible(controller_.get(), wparam != SIZE_MINIMIZED);
      }
      return 0;
    case WM_MOVE:
      if (controller_) controller_->vtbl->NotifyParentWindowPositionChanged(controller_.get());
      return 0;
    case WM_SETFOCUS:
      // The window itself has nothing to type into, so keyboard focus is passed on to the page.
      if (controller_) controller_->vtbl->MoveFocus(controller_.get(), wv::kMoveFocusProgrammatic);
      return 0;
    case kDrainMessage:
      // The waker posts this message from whichever thread has a reply ready. The registry is
      // given this host to deliver to, so scripts run only on the window's thread.
      spec_->registry.drain(*this);
      return 0;
    case kQuitMessage:
      PostQuitMessage(0);
      return 0;
    case WM_CLOSE:
      // Its place is kept, then the window-event hook runs (it stops the service); the close is
      // never held back.
      keep_placement();
      spec_->on_window_event(launcher::WindowEvent::kCloseRequested);
      // Destroying the window sends WM_DESTROY, which ends the loop. The two steps before it still
      // need the window and spec_ as they were.
      discard_window();
      return 0;
    case WM_DESTROY:
      // Already null when discard_window started this; the line covers a window destroyed in some
      // other way.
      if (window_ == window) window_ = nullptr;
      PostQuitMessage(0);  // the last window is gone
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

}  // namespace qimo::platform
