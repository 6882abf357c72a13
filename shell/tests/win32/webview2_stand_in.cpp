// A stand-in for the WebView2 runtime's own library (EBWebView\x64\EmbeddedBrowserWebView.dll),
// registered in a test wine prefix the way the real runtime is found. It implements the
// interfaces of webview2_api.h (our own declarations: this proves our plumbing against them, not
// the real runtime's binary contract) and drives the shell's host through the checks below,
// writing one line per check to the file named by QIMO_WEBVIEW2_REPORT ("ok name" or
// "FAIL name: detail"), then "done". It ends by closing the window.
//
// Every object here is a static instance that lives as long as the process; AddRef and Release
// only count for the host's handlers, which the stand-in keeps the way the runtime does.
// The tables below name only the slots the host calls; the others stay null on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <shlwapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/windows/webview2_api.h"
#include "platform/windows/win32_text.h"

namespace wv = qimo::webview2;
using qimo::win32::narrow;
using qimo::win32::widen;

namespace {

// ---- the report ------------------------------------------------------------------------------

std::wstring report_path() {
  wchar_t path[MAX_PATH];
  // Unset and empty both give a length of 0, and the report then goes to webview2-report.txt in
  // the current folder.
  const DWORD length = GetEnvironmentVariableW(L"QIMO_WEBVIEW2_REPORT", path, MAX_PATH);
  return length ? std::wstring(path, length) : std::wstring(L"webview2-report.txt");
}

void report(const std::string& line) {
  // Opened for appending and closed again for each line, so the lines written so far stay on disk
  // even if the shell ends in the middle of the scenario. Nothing here clears the file: lines from
  // an earlier run stay in front of the new ones.
  if (FILE* file = _wfopen(report_path().c_str(), L"ab")) {
    std::fwrite(line.data(), 1, line.size(), file);
    std::fputc('\n', file);
    std::fclose(file);
  }
}

// The detail appears only on a failure that has one: a passed check writes "ok assets", a failed
// one "FAIL assets: timed out", and one without detail ends after the name.
void check(const std::string& name, bool ok, const std::string& detail = "") {
  report((ok ? "ok " : "FAIL ") + name + (ok || detail.empty() ? "" : ": " + detail));
}

std::string environment(const wchar_t* name) {
  wchar_t value[256];
  const DWORD length = GetEnvironmentVariableW(name, value, 256);
  // For a value that does not fit, GetEnvironmentVariableW returns the size it needs, which is 256
  // or more here, so an overlong value counts as unset and the buffer is not read. The callers
  // take the empty string as "not asked for" and skip their check.
  return length && length < 256 ? narrow(std::wstring(value, length)) : std::string();
}

// ---- the window's place, as the host keeps it: "x y width height maximized" -----------------
// The test asks for a place at the start (QIMO_EXPECTED_PLACEMENT) and may move the window
// before it closes (QIMO_LEAVE_PLACEMENT), which the host must then have kept.

// The normal frame, in workspace coordinates: the screen's, as the test display has no taskbar.
std::string placement_of(HWND window) {
  WINDOWPLACEMENT placement{};
  // GetWindowPlacement needs the structure's size filled in beforehand.
  placement.length = sizeof placement;
  GetWindowPlacement(window, &placement);
  // The normal frame is kept by the system while the window is maximized, so the text holds the
  // size to restore to and the last digit tells the state. A frame from (40, 50) to (1340, 850)
  // gives "40 50 1300 800 0", and "40 50 1300 800 1" once the same window is maximized.
  const RECT& frame = placement.rcNormalPosition;
  return std::to_string(frame.left) + " " + std::to_string(frame.top) + " " +
         std::to_string(frame.right - frame.left) + " " + std::to_string(frame.bottom - frame.top) +
         " " + (IsZoomed(window) ? "1" : "0");
}

// Takes the same five numbers that placement_of writes, so the text in the variable can later be
// compared as it stands with what the host kept. Fewer than five readable numbers are reported as
// a failure and the window stays where it is.
void leave_window_at(HWND window, const std::string& placement) {
  int x = 0, y = 0, width = 0, height = 0, maximized = 0;
  if (std::sscanf(placement.c_str(), "%d %d %d %d %d", &x, &y, &width, &height, &maximized) != 5) {
    check("leave_placement", false, "unreadable " + placement);
    return;
  }
  // Restored first, because the new position and size have to become the normal frame. Maximizing
  // comes last and leaves that frame as it was set.
  ShowWindow(window, SW_RESTORE);
  SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  if (maximized) ShowWindow(window, SW_MAXIMIZE);
}

// Filled in by the entry point below. kept_placement derives its path from it, so it means
// something only after the environment was asked for.
std::wstring data_folder_seen;

// The file the host keeps the place in, beside the web view's user data folder.
std::string kept_placement() {
  // Cuts the last folder name off and keeps the backslash: "C:\a\WebView2" gives
  // "C:\a\window-placement.txt". Without a backslash, npos + 1 wraps to 0 and the bare file name
  // remains.
  const std::wstring file = data_folder_seen.substr(0, data_folder_seen.find_last_of(L'\\') + 1) +
                            L"window-placement.txt";
  // Stays empty when the file cannot be opened. The bytes are taken as they are, with no trimming,
  // so even a line break at the end would make the comparison in close_controller fail.
  std::string text;
  if (FILE* in = _wfopen(file.c_str(), L"rb")) {
    char buffer[256];
    text.assign(buffer, std::fread(buffer, 1, sizeof buffer, in));
    std::fclose(in);
  }
  return text;
}

// ---- work on the host's message loop, as the runtime's events come ---------------------------

// A step runs on a thread timer until it reports itself done (at most `tries` times).
struct Step {
  // Only a timeout reports under this name; what a step finds out is reported by the check calls
  // inside it.
  std::string name;
  // Called again at each tick while it returns false, so a step that polls must return before it
  // reports or posts anything, or it would do so several times.
  std::function<bool()> done;
  int tries = 250;  // about 5 seconds at 20 ms
};
// The front step is the one being worked on, and a step starts only after the one before it is
// done or given up. A deque, because a running step may cause new ones to be appended, and
// push_back leaves the reference that run_steps holds to the front valid.
std::deque<Step> steps;

// The callback gets the identifier of its own timer, the one SetTimer chose, so each timer can end
// itself when it finds the queue empty.
void CALLBACK run_steps(HWND, UINT, UINT_PTR timer, DWORD) {
  if (steps.empty()) {
    KillTimer(nullptr, timer);
    return;
  }
  Step& step = steps.front();
  // The step is removed only after it ran. Steps that the host's calls append meanwhile stand
  // behind it, so pop_front takes off the right one, and the queue is not empty for the timer's
  // next tick.
  if (step.done()) {
    steps.pop_front();
  } else if (--step.tries <= 0) {
    // A step that was given up does not stop the scenario: the next one gets its turn, so the
    // window is still asked to close and the report can reach its end.
    check(step.name, false, "timed out");
    steps.pop_front();
  }
}

// Only queues the step; it runs when a timer from start_steps is ticking.
void then(std::string name, std::function<bool()> done) {
  steps.push_back({std::move(name), std::move(done)});
}

void start_steps() {
  // With no window, SetTimer ignores the identifier passed and makes a new timer, whose callback
  // runs when this thread dispatches its messages. Several timers may therefore serve the one
  // queue. Their callbacks come one after another from the message loop, so the shared state needs
  // no lock.
  SetTimer(nullptr, 0, 20, &run_steps);
}

// ---- IUnknown of the static objects
// ---------------------------------------------------------------

template <typename I>
HRESULT STDMETHODCALLTYPE query(I* self, REFIID iid, void** out) {
  // Each object answers for IUnknown and for its own interface only. No reference is counted,
  // since a static object has nothing to free.
  if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, I::kIid)) {
    *out = self;
    return S_OK;
  }
  *out = nullptr;
  // COM asks for a null result along with E_NOINTERFACE, hence the line before.
  return E_NOINTERFACE;
}
// Serves as both AddRef and Release: the count stays at 1 whatever the host does, so no Release
// can seem to be the last.
template <typename I>
ULONG STDMETHODCALLTYPE one(I*) {
  return 1;
}
template <typename I>
constexpr wv::UnknownSlots<I> kUnknown{&query<I>, &one<I>, &one<I>};

// A host handler kept for later calls.
template <typename H>
H* keep(H* handler) {
  // The reference keeps the host's handler alive after the registering call has returned. It is
  // held to the end of the process, so later steps can call the handler at any time.
  if (handler) wv::as_unknown(handler)->AddRef();
  return handler;
}

template <typename H, typename A, typename B>
void invoke(H* handler, A a, B b) {
  // An event the host registered no handler for is skipped. The callers then see their reset
  // values: no response, not cancelled, not handled.
  if (handler) handler->vtbl->Invoke(handler, a, b);
}

// ---- state the checks read
// ------------------------------------------------------------------------

HWND parent = nullptr;
// Set by navigate and handed back by get_source.
std::wstring source;
std::wstring bridge_script;
// What the host ran in the page, in order. Replies to page messages arrive here, and replied and
// reply_of search it.
std::vector<std::wstring> scripts_run;
std::wstring filter;
// The -1 stands until the host adds a filter.
int filter_context = -1;
// Kept in the order of the host's calls; the check in run_scenario compares the whole list, so an
// extra, missing or reordered setting fails it.
std::vector<std::string> settings_seen;
bool controller_closed = false;
HANDLE service = nullptr;  // the stand-in backend, opened before the window closes

wv::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* environment_done = nullptr;
wv::ICoreWebView2WebResourceRequestedEventHandler* on_resource = nullptr;
wv::ICoreWebView2WebMessageReceivedEventHandler* on_message = nullptr;
wv::ICoreWebView2NavigationStartingEventHandler* on_navigation = nullptr;
wv::ICoreWebView2NewWindowRequestedEventHandler* on_new_window = nullptr;

// ---- responses ---------------------------------------------------------------------------------

struct Response {
  // Must stay the first member: the host is given the address of this field, and args_put_response
  // casts it back to the whole Response.
  wv::ICoreWebView2WebResourceResponse iface;
  int status = 0;
  std::string reason;
  std::string headers;
  std::string body;
};
constexpr wv::ICoreWebView2WebResourceResponse::Vtbl kResponseVtbl{
    kUnknown<wv::ICoreWebView2WebResourceResponse>};
// A deque, so that adding a response does not move the earlier ones. The scenario holds on to the
// pointer for index.html while it makes further requests and compares bodies with it.
std::deque<Response> responses;

std::string read_all(IStream* stream) {
  std::string bytes;
  // No stream means an empty body, which is what the check for a request outside the origin
  // expects.
  if (!stream) return bytes;
  char buffer[65536];
  // A read may return fewer bytes than asked for, so the loop goes on until one returns nothing or
  // fails.
  for (ULONG got = 0; SUCCEEDED(stream->Read(buffer, sizeof buffer, &got)) && got > 0;)
    bytes.append(buffer, got);
  return bytes;
}

// ---- the environment -------------------------------------------------------------------------

wv::ICoreWebView2Controller controller_object{};
// This object, the controller and the settings start without a table, because their tables are
// defined further down. The entry point sets them before the host can get hold of any of the
// three.
wv::ICoreWebView2 view_object{};
wv::ICoreWebView2Settings settings_object{};

HRESULT STDMETHODCALLTYPE
create_controller(wv::ICoreWebView2Environment*, HWND window,
                  wv::ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
  // The later steps measure, move and close the window through this handle.
  parent = window;
  wchar_t title[256] = {};
  GetWindowTextW(window, title, 256);
  check("controller_for_main_window",
        IsWindow(window) && narrow(title) == "QIMO ERP — نظام إدارة المطبعة والورشة",
        "title " + narrow(title));
  // Reads the large icon of the window class, so an icon set on the window alone would not pass.
  check("window_icon_from_resources", GetClassLongPtrW(window, GCLP_HICON) != 0);
  const std::string expected = environment(L"QIMO_EXPECTED_PLACEMENT");
  // Only a run that sets the variable checks the place, and it is read here, before the scenario
  // has had a chance to move the window.
  if (!expected.empty()) {
    check("window_placement", placement_of(window) == expected, placement_of(window));
  }
  keep(handler);
  // The handler is called from a later tick and not from inside this call, so the host sees the
  // method return first. No timer is started here: if the host calls this from its environment
  // handler, the timer whose tick is running finds the new step at its next one.
  then("controller_created", [handler] {
    invoke(handler, S_OK, &controller_object);
    return true;
  });
  return S_OK;
}

HRESULT STDMETHODCALLTYPE create_response(wv::ICoreWebView2Environment*, IStream* content,
                                          int status, LPCWSTR reason, LPCWSTR headers,
                                          wv::ICoreWebView2WebResourceResponse** out) {
  // All that the host passes in is copied and the stream is read to its end now, so the response
  // does not depend on the host's strings or stream after the call.
  Response& response = responses.emplace_back();
  response.iface.vtbl = &kResponseVtbl;
  response.status = status;
  response.reason = narrow(reason ? reason : L"");
  response.headers = narrow(headers ? headers : L"");
  response.body = read_all(content);
  *out = &response.iface;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE browser_version(wv::ICoreWebView2Environment*, LPWSTR* out) {
  static const wchar_t kVersion[] = L"120.0.0.0 (stand-in)";
  *out = static_cast<LPWSTR>(CoTaskMemAlloc(sizeof kVersion));
  // The size above is in bytes and this count in characters, and both include the terminating
  // zero. The memory comes from CoTaskMemAlloc because the caller of a COM method frees a returned
  // string with CoTaskMemFree.
  std::copy(kVersion, kVersion + std::size(kVersion), *out);
  return S_OK;
}

constexpr wv::ICoreWebView2Environment::Vtbl kEnvironmentVtbl{
    kUnknown<wv::ICoreWebView2Environment>, &create_controller, &create_response, &browser_version};
wv::ICoreWebView2Environment environment_object{&kEnvironmentVtbl};

// ---- the controller ----------------------------------------------------------------------------

bool visible = false;
RECT bounds{};

HRESULT STDMETHODCALLTYPE put_visible(wv::ICoreWebView2Controller*, BOOL value) {
  // BOOL is an int, in which any value but 0 means true.
  visible = value != FALSE;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE put_bounds(wv::ICoreWebView2Controller*, RECT value) {
  bounds = value;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE move_focus(wv::ICoreWebView2Controller*, int) {
  return S_OK;
}
HRESULT STDMETHODCALLTYPE parent_moved(wv::ICoreWebView2Controller*) {
  return S_OK;
}
HRESULT STDMETHODCALLTYPE close_controller(wv::ICoreWebView2Controller*) {
  // A repeated close is accepted without another round of checks, so "done" is written once.
  if (controller_closed) return S_OK;
  controller_closed = true;
  // The place was kept before the web view closes.
  const std::string left = environment(L"QIMO_LEAVE_PLACEMENT");
  if (!left.empty()) check("placement_kept", kept_placement() == left, kept_placement());
  // The window-event hook ran before the web view is closed: the service must have ended.
  check("close_stops_service", service && WaitForSingleObject(service, 10'000) == WAIT_OBJECT_0,
        service ? "still running" : "no service was started");
  // Written after the last check, so whoever reads the report can take this line as its end. The
  // wait above may hold the calling thread for up to 10 seconds before it.
  report("done");
  return S_OK;
}
HRESULT STDMETHODCALLTYPE get_view(wv::ICoreWebView2Controller*, wv::ICoreWebView2** out) {
  *out = &view_object;
  return S_OK;
}

constexpr wv::ICoreWebView2Controller::Vtbl kControllerVtbl{
    .unknown = kUnknown<wv::ICoreWebView2Controller>,
    .put_IsVisible = &put_visible,
    .put_Bounds = &put_bounds,
    .MoveFocus = &move_focus,
    .NotifyParentWindowPositionChanged = &parent_moved,
    .Close = &close_controller,
    .get_CoreWebView2 = &get_view};

// ---- settings
// -------------------------------------------------------------------------------------

template <const char* Name>
HRESULT STDMETHODCALLTYPE put_flag(wv::ICoreWebView2Settings*, BOOL value) {
  // The setter gets no hint of which setting it serves, so each table slot has its own instance of
  // the template with the name built in.
  settings_seen.push_back(std::string(Name) + (value ? "=on" : "=off"));
  return S_OK;
}
// Named arrays, since a string literal cannot be a template argument.
constexpr char kDialogs[] = "script_dialogs";
constexpr char kStatusBar[] = "status_bar";
constexpr char kDevTools[] = "dev_tools";
constexpr char kMenus[] = "context_menus";
constexpr char kZoom[] = "zoom";

// Designated initializers must follow the order in which the table's fields are declared, here and
// in the tables below.
constexpr wv::ICoreWebView2Settings::Vtbl kSettingsVtbl{
    .unknown = kUnknown<wv::ICoreWebView2Settings>,
    .put_AreDefaultScriptDialogsEnabled = &put_flag<kDialogs>,
    .put_IsStatusBarEnabled = &put_flag<kStatusBar>,
    .put_AreDevToolsEnabled = &put_flag<kDevTools>,
    .put_AreDefaultContextMenusEnabled = &put_flag<kMenus>,
    .put_IsZoomControlEnabled = &put_flag<kZoom>};

// ---- event arguments
// ------------------------------------------------------------------------------

HRESULT give(LPWSTR* out, const std::wstring& text) {
  *out = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  // One more than size(), so that the terminating zero is copied too. The receiver owns the memory
  // and frees it with CoTaskMemFree.
  std::copy(text.c_str(), text.c_str() + text.size() + 1, *out);
  return S_OK;
}

// A web resource request.
std::wstring request_uri;
// The host's response to the request being made, or null if it gave none. It points into
// responses, so it stays valid after later requests.
Response* answered = nullptr;

HRESULT STDMETHODCALLTYPE request_get_uri(wv::ICoreWebView2WebResourceRequest*, LPWSTR* out) {
  return give(out, request_uri);
}
HRESULT STDMETHODCALLTYPE request_get_method(wv::ICoreWebView2WebResourceRequest*, LPWSTR* out) {
  return give(out, L"GET");
}
constexpr wv::ICoreWebView2WebResourceRequest::Vtbl kRequestVtbl{
    .unknown = kUnknown<wv::ICoreWebView2WebResourceRequest>,
    .get_Uri = &request_get_uri,
    .get_Method = &request_get_method};
wv::ICoreWebView2WebResourceRequest request_object{&kRequestVtbl};

HRESULT STDMETHODCALLTYPE args_get_request(wv::ICoreWebView2WebResourceRequestedEventArgs*,
                                           wv::ICoreWebView2WebResourceRequest** out) {
  *out = &request_object;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE args_put_response(wv::ICoreWebView2WebResourceRequestedEventArgs*,
                                            wv::ICoreWebView2WebResourceResponse* response) {
  // Only responses made by create_response may arrive here, as the cast relies on the interface
  // being the start of a Response.
  answered = reinterpret_cast<Response*>(response);
  return S_OK;
}
constexpr wv::ICoreWebView2WebResourceRequestedEventArgs::Vtbl kResourceArgsVtbl{
    .unknown = kUnknown<wv::ICoreWebView2WebResourceRequestedEventArgs>,
    .get_Request = &args_get_request,
    .put_Response = &args_put_response};
wv::ICoreWebView2WebResourceRequestedEventArgs resource_args{&kResourceArgsVtbl};

// Plays one resource request through the host's handler and returns its answer. The handler must
// put the response before it returns, as nothing here waits for a later one. Clearing the old
// answer first keeps it from passing as the new one.
Response* request(const std::wstring& uri) {
  request_uri = uri;
  answered = nullptr;
  invoke(on_resource, &view_object, &resource_args);
  return answered;
}

// A page message.
std::wstring message_source;
std::wstring message_text;

HRESULT STDMETHODCALLTYPE message_get_source(wv::ICoreWebView2WebMessageReceivedEventArgs*,
                                             LPWSTR* out) {
  return give(out, message_source);
}
HRESULT STDMETHODCALLTYPE message_get_text(wv::ICoreWebView2WebMessageReceivedEventArgs*,
                                           LPWSTR* out) {
  return give(out, message_text);
}
constexpr wv::ICoreWebView2WebMessageReceivedEventArgs::Vtbl kMessageArgsVtbl{
    .unknown = kUnknown<wv::ICoreWebView2WebMessageReceivedEventArgs>,
    .get_Source = &message_get_source,
    .TryGetWebMessageAsString = &message_get_text};
wv::ICoreWebView2WebMessageReceivedEventArgs message_args{&kMessageArgsVtbl};

// Hands the host a page message as if a document at `from` had sent it. The reply does not come
// back from here: it shows up in scripts_run when the host runs a script.
void post_message(const std::wstring& from, const std::string& text) {
  message_source = from;
  message_text = widen(text);
  invoke(on_message, &view_object, &message_args);
}

// A navigation or a new window.
std::wstring navigation_uri;
// This flag and the address above serve both navigations and new windows, so each use sets both
// before it calls the handler.
BOOL navigation_user = FALSE;
bool cancelled = false;
bool handled = false;

HRESULT STDMETHODCALLTYPE navigation_get_uri(wv::ICoreWebView2NavigationStartingEventArgs*,
                                             LPWSTR* out) {
  return give(out, navigation_uri);
}
HRESULT STDMETHODCALLTYPE navigation_get_user(wv::ICoreWebView2NavigationStartingEventArgs*,
                                              BOOL* out) {
  *out = navigation_user;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE navigation_cancel(wv::ICoreWebView2NavigationStartingEventArgs*,
                                            BOOL value) {
  cancelled = value != FALSE;
  return S_OK;
}
constexpr wv::ICoreWebView2NavigationStartingEventArgs::Vtbl kNavigationArgsVtbl{
    .unknown = kUnknown<wv::ICoreWebView2NavigationStartingEventArgs>,
    .get_Uri = &navigation_get_uri,
    .get_IsUserInitiated = &navigation_get_user,
    .put_Cancel = &navigation_cancel};
wv::ICoreWebView2NavigationStartingEventArgs navigation_args{&kNavigationArgsVtbl};

bool navigation_cancelled(const std::wstring& uri, bool user) {
  navigation_uri = uri;
  navigation_user = user;
  // Reset for each navigation, so an earlier cancel does not count; a handler that never calls
  // put_Cancel lets the navigation through.
  cancelled = false;
  invoke(on_navigation, &view_object, &navigation_args);
  return cancelled;
}

HRESULT STDMETHODCALLTYPE window_get_uri(wv::ICoreWebView2NewWindowRequestedEventArgs*,
                                         LPWSTR* out) {
  return give(out, navigation_uri);
}
HRESULT STDMETHODCALLTYPE window_handled(wv::ICoreWebView2NewWindowRequestedEventArgs*,
                                         BOOL value) {
  handled = value != FALSE;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE window_get_user(wv::ICoreWebView2NewWindowRequestedEventArgs*,
                                          BOOL* out) {
  *out = navigation_user;
  return S_OK;
}
constexpr wv::ICoreWebView2NewWindowRequestedEventArgs::Vtbl kWindowArgsVtbl{
    .unknown = kUnknown<wv::ICoreWebView2NewWindowRequestedEventArgs>,
    .get_Uri = &window_get_uri,
    .put_Handled = &window_handled,
    .get_IsUserInitiated = &window_get_user};
wv::ICoreWebView2NewWindowRequestedEventArgs window_args{&kWindowArgsVtbl};

// ---- the scenario, once the host has navigated ------------------------------------------------

bool header_has(const Response* response, const std::string& line) {
  // Both sides are framed with line breaks, so only a whole header line matches, the first and the
  // last included. With headers "A: 1\r\nB: 20", the line "A: 1" is found and "B: 2" is not.
  return response &&
         ("\r\n" + response->headers + "\r\n").find("\r\n" + line + "\r\n") != std::string::npos;
}

bool has_policy(const Response* response) {
  // Only the start of the policy is compared, up to the end of its default-src part; what follows
  // may change without failing the check.
  return response && response->headers.find(
                         "Content-Security-Policy: default-src 'self' "
                         "http://127.0.0.1:3000;") != std::string::npos;
}

std::string describe(const Response* response) {
  if (!response) return "no response";
  return std::to_string(response->status) + " [" + response->headers + "] " +
         std::to_string(response->body.size()) + " bytes";
}

// Plain text search, so an id that begins another one would match both: 1 would be found in 10.
// The ids used below, 8, 9 and 10, do not collide that way.
bool replied(const std::string& id_part) {
  for (const std::wstring& script : scripts_run)
    if (narrow(script).find(id_part) != std::string::npos) return true;
  return false;
}

std::string reply_of(const std::string& id_part) {
  for (const std::wstring& script : scripts_run)
    if (narrow(script).find(id_part) != std::string::npos) return narrow(script);
  return {};
}

std::string caller_token() {
  const std::string script = narrow(bridge_script);
  const std::string marker = "const token = '";
  const size_t at = script.find(marker);
  // An empty result makes the length check in the scenario fail instead of passing a wrong token
  // on.
  if (at == std::string::npos) return {};
  // Takes the text up to the next quote. In "const token = 'ab12'" the marker is 15 characters
  // long, so the token starts at 15, the closing quote is at 19 and the 4 characters between them
  // are returned.
  const size_t start = at + marker.size();
  return script.substr(start, script.find('\'', start) - start);
}

// Builds a message such as {"id":10,"command":"get_backend_status","args":{},"token":"..."}.
// Nothing is escaped, so the command and the token must not contain quotes or backslashes.
std::string call(int id, const std::string& command, const std::string& token) {
  return "{\"id\":" + std::to_string(id) + ",\"command\":\"" + command +
         "\",\"args\":{},\"token\":\"" + token + "\"}";
}

// Queues the whole scenario; none of it runs inside this call. The order matters: the page
// messages need the token from the bridge script, the reply is awaited before the navigation
// checks, and the close comes last because it ends the shell.
void run_scenario() {
  then("own_navigation_allowed", [] {
    check("own_navigation_allowed", !navigation_cancelled(L"http://qimo.localhost/", false));
    return true;
  });
  then("assets", [] {
    RECT client{};
    GetClientRect(parent, &client);
    // The bounds must equal the client area exactly at this moment, and the area must be at least
    // 1280 by 768.
    check("controller_fills_client_area",
          visible && EqualRect(&bounds, &client) && client.right - client.left >= 1280 &&
              client.bottom - client.top >= 768,
          "bounds " + std::to_string(bounds.right - bounds.left) + "x" +
              std::to_string(bounds.bottom - bounds.top));
    check("resource_filter_for_origin",
          filter == L"http://qimo.localhost/*" && filter_context == wv::kResourceContextAll,
          narrow(filter));
    // The context menu setter is recorded as well but not expected, so a host that calls it fails
    // here.
    check("settings",
          settings_seen == std::vector<std::string>{"script_dialogs=on", "status_bar=off",
                                                    "dev_tools=off", "zoom=off"});

    const Response* index = request(L"http://qimo.localhost/index.html");
    check("index_html",
          index && index->status == 200 &&
              header_has(index, "Content-Type: text/html; charset=utf-8") && has_policy(index) &&
              index->body.find("lang=\"ar\"") != std::string::npos,
          describe(index));
    const Response* root = request(L"http://qimo.localhost/");
    // A body equal to that of index.html shows that the bare origin leads to the same document.
    check("root_is_entry_document", root && index && root->body == index->body, describe(root));

    // The entry document's module script: a script chunk of the table.
    std::string chunk;
    if (index) {
      const size_t at = index->body.find("src=\"/assets/");
      if (at != std::string::npos) {
        // Skips the 5 characters of src=" so that the path starts at its slash: src="/assets/a.js"
        // gives "/assets/a.js".
        const size_t start = at + 5;
        chunk = index->body.substr(start, index->body.find('"', start) - start);
      }
    }
    // The query must not keep the asset from being found. If it did, the entry document would come
    // back, which the comparison of the two bodies below would show.
    const Response* script = request(L"http://qimo.localhost" + widen(chunk) + L"?v=1");
    // The chunk is set only when index.html was answered, so testing it first also guards the use
    // of index at the end of the condition.
    check("script_chunk",
          !chunk.empty() && script && script->status == 200 &&
              header_has(script, "Content-Type: text/javascript; charset=utf-8") &&
              has_policy(script) && !script->body.empty() && script->body != index->body,
          chunk + ": " + describe(script));
    // A path without an asset gets the entry document (the lookup's last fallback).
    const Response* unknown = request(L"http://qimo.localhost/orders");
    check("unknown_path_gets_entry_document",
          unknown && index && unknown->status == 200 && unknown->body == index->body,
          describe(unknown));
    // Outside the origin (never sent by the filter, refused all the same).
    const Response* outside = request(L"http://qimo.localhost.example.com/index.html");
    // This host name begins with the whole text of the app's origin, so a comparison of the
    // beginning alone would let it in.
    check("outside_origin_not_found", outside && outside->status == 404 && outside->body.empty(),
          describe(outside));
    return true;
  });
  then("bridge_injected", [] {
    const std::string script = narrow(bridge_script);
    // The placeholder for the token must be gone from the script, replaced by a token of 32
    // characters.
    check("bridge_injected", script.find("__QIMO_IPC__") != std::string::npos &&
                                 script.find("'http://qimo.localhost'") != std::string::npos &&
                                 script.find("__QIMO_CALLER_TOKEN__") == std::string::npos &&
                                 caller_token().size() == 32);
    const std::string token = caller_token();
    // Another origin's message first: dropped, no reply ever.
    post_message(L"https://other.example/", call(8, "get_backend_status", token));
    // Without the bridge's token the granted sets are refused (and the shell goes on).
    post_message(L"http://qimo.localhost/", call(9, "process_exit", "not-the-token"));
    // Sent last of the three, so that its reply can serve as the sign that the two before it had
    // their turn.
    post_message(L"http://qimo.localhost/", call(10, "get_backend_status", token));
    return true;
  });
  then("own_origin_message_answered", [] {
    // The reply is a JSON text inside a string of the script, so its quotes carry backslashes
    // there and the search text has to as well. Until it arrives the step is simply tried again.
    if (!replied("\\\"id\\\":10")) return false;
    const std::string reply = reply_of("\\\"id\\\":10");
    check("own_origin_message_answered",
          reply.find("__QIMO_IPC_RECEIVE__") != std::string::npos &&
              reply.find("RUNNING") != std::string::npos,
          reply);
    // A missing reply can only be judged once something sent later was answered, which is why this
    // stands behind the wait for 10.
    check("other_origin_message_dropped", !replied("\\\"id\\\":8"));
    // Empty if the refused call got no reply at all, and the check then fails: the host has to
    // answer it with ok set to false.
    const std::string refused = reply_of("\\\"id\\\":9");
    check("untrusted_call_refused", refused.find("\\\"ok\\\":false") != std::string::npos, refused);
    return true;
  });
  then("navigation_policy", [] {
    check("other_site_navigation_cancelled", navigation_cancelled(L"https://example.com/", false));
    check("script_navigation_to_file_cancelled",
          navigation_cancelled(L"file:///C:/windows/win.ini", false));
    // A link the user clicked: cancelled here, handed to the default browser.
    check("clicked_link_cancelled", navigation_cancelled(L"https://example.com/help", true));
    navigation_uri = L"https://example.com/popup";
    navigation_user = FALSE;
    handled = false;
    invoke(on_new_window, &view_object, &window_args);
    // Handled tells the runtime that the host took care of the request, so no window is opened;
    // left unset, the runtime would open its own.
    check("new_window_refused", handled);
    return true;
  });
  then("close", [] {
    // The stand-in service the launcher started (its record names its process id).
    wchar_t record[MAX_PATH];
    if (GetEnvironmentVariableW(L"QIMO_STAND_IN_RECORD", record, MAX_PATH)) {
      if (FILE* file = _wfopen(record, L"rb")) {
        char text[4096] = {};
        // One byte less than the zeroed buffer, so the text stays terminated. A longer record may
        // be cut off, as the process id is its first line.
        std::fread(text, 1, sizeof text - 1, file);
        std::fclose(file);
        const char* pid = std::strstr(text, "pid=");
        // The handle is opened while the service still runs and kept for close_controller: an open
        // handle can be waited on after the process has ended. strtoul stops at the line's end, so
        // "pid=1234" gives 1234.
        if (pid) service = OpenProcess(SYNCHRONIZE, FALSE, std::strtoul(pid + 4, nullptr, 10));
      }
    }
    // A wait of 0 only asks: a timeout means the process has not ended. Without this check, a
    // service that had already died would make close_stops_service pass for the wrong reason.
    check("service_running_before_close",
          service && WaitForSingleObject(service, 0) == WAIT_TIMEOUT);
    const std::string leave = environment(L"QIMO_LEAVE_PLACEMENT");
    if (!leave.empty()) leave_window_at(parent, leave);
    // Posted, not sent, so this step returns and leaves the queue before the host starts to close.
    PostMessageW(parent, WM_CLOSE, 0, 0);
    return true;
  });
}

// ---- the web view ------------------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE get_settings(wv::ICoreWebView2*, wv::ICoreWebView2Settings** out) {
  *out = &settings_object;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE get_source(wv::ICoreWebView2*, LPWSTR* out) {
  return give(out, source);
}
HRESULT STDMETHODCALLTYPE navigate(wv::ICoreWebView2*, LPCWSTR uri) {
  source = uri ? uri : L"";
  check("navigates_to_app_origin", source == L"http://qimo.localhost/", narrow(source));
  // A script added after the navigation would miss the first document, so it has to be known by
  // now.
  check("bridge_added_before_navigation", !bridge_script.empty());
  // Each navigation the host starts queues the complete scenario, which therefore counts on a
  // single one.
  run_scenario();
  start_steps();
  return S_OK;
}
// The slot is a template argument, so each event gets its own function that stores into its own
// variable. A second registration for the same event replaces the first.
template <typename H, H** Slot>
HRESULT STDMETHODCALLTYPE add_handler(wv::ICoreWebView2*, H* handler, wv::EventToken* token) {
  *Slot = keep(handler);
  token->value = reinterpret_cast<std::intptr_t>(handler);
  return S_OK;
}
// For events the scenario does not raise: the registration succeeds, but the handler is neither
// kept nor called.
template <typename H>
HRESULT STDMETHODCALLTYPE ignore_handler(wv::ICoreWebView2*, H*, wv::EventToken* token) {
  token->value = 0;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE
add_script(wv::ICoreWebView2*, LPCWSTR script,
           wv::ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) {
  bridge_script = script ? script : L"";
  keep(handler);
  // Completion is reported from a later tick, so a host that waits for it before it navigates is
  // served by the timer started here.
  then("script_added", [handler] {
    invoke(handler, S_OK, L"script-1");
    return true;
  });
  start_steps();
  return S_OK;
}
HRESULT STDMETHODCALLTYPE execute_script(wv::ICoreWebView2*, LPCWSTR script,
                                         wv::ICoreWebView2ExecuteScriptCompletedHandler* done) {
  scripts_run.push_back(script ? script : L"");
  // Completed at once, inside the call. "null" is the JSON result of a script that yields no
  // value.
  invoke(done, S_OK, L"null");
  return S_OK;
}
HRESULT STDMETHODCALLTYPE add_filter(wv::ICoreWebView2*, LPCWSTR uri, int context) {
  filter = uri ? uri : L"";
  filter_context = context;
  return S_OK;
}

using NavigationHandler = wv::ICoreWebView2NavigationStartingEventHandler;
constexpr wv::ICoreWebView2::Vtbl kViewVtbl{
    .unknown = kUnknown<wv::ICoreWebView2>,
    .get_Settings = &get_settings,
    .get_Source = &get_source,
    .Navigate = &navigate,
    .add_NavigationStarting = &add_handler<NavigationHandler, &on_navigation>,
    // Frames navigate through the same handler; the stand-in has no frames.
    .add_FrameNavigationStarting = &ignore_handler<NavigationHandler>,
    .add_ProcessFailed = &ignore_handler<wv::ICoreWebView2ProcessFailedEventHandler>,
    .AddScriptToExecuteOnDocumentCreated = &add_script,
    .ExecuteScript = &execute_script,
    .add_WebMessageReceived =
        &add_handler<wv::ICoreWebView2WebMessageReceivedEventHandler, &on_message>,
    .add_NewWindowRequested =
        &add_handler<wv::ICoreWebView2NewWindowRequestedEventHandler, &on_new_window>,
    .add_WebResourceRequested =
        &add_handler<wv::ICoreWebView2WebResourceRequestedEventHandler, &on_resource>,
    .AddWebResourceRequestedFilter = &add_filter};

}  // namespace

// The runtime's environment-creation entry point, as the host calls it without a loader.
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
    bool, int runtime_kind, PCWSTR data_folder, wv::ICoreWebView2EnvironmentOptions* options,
    wv::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  // These come first, as the steps queued below hand the objects to the host, which calls straight
  // through the tables.
  controller_object.vtbl = &kControllerVtbl;
  view_object.vtbl = &kViewVtbl;
  settings_object.vtbl = &kSettingsVtbl;

  APTTYPE type{};
  APTTYPEQUALIFIER qualifier{};
  // The first single-threaded apartment of a process is reported as the main one, so both types
  // are accepted.
  check("single_threaded_apartment", SUCCEEDED(CoGetApartmentType(&type, &qualifier)) &&
                                         (type == APTTYPE_STA || type == APTTYPE_MAINSTA));
  check("installed_runtime_kind", runtime_kind == wv::kInstalledRuntime);
  data_folder_seen = data_folder ? data_folder : L"";
  const std::string folder = narrow(data_folder_seen);
  // The folder has to exist already, so creating it is up to the host before it asks for the
  // environment.
  check("user_data_folder",
        folder.ends_with("\\com.qimo.erp\\WebView2") && PathIsDirectoryW(data_folder), folder);
  // Null from the start, so that CoTaskMemFree below has nothing to do for a string that was not
  // delivered.
  LPWSTR target = nullptr;
  LPWSTR language = nullptr;
  const bool read =
      options && SUCCEEDED(options->vtbl->get_TargetCompatibleBrowserVersion(options, &target)) &&
      SUCCEEDED(options->vtbl->get_Language(options, &language));
  // The flag from the calls is tested first, then each pointer before its text is read, so options
  // that are missing or fail end in a failed check and not in a crash.
  check("environment_options", read && target && narrow(target) == wv::kMinimumRuntimeVersion &&
                                   language && narrow(language) == "ar");
  CoTaskMemFree(target);
  CoTaskMemFree(language);

  environment_done = keep(handler);
  // From here on the host's own calls drive the sequence: its handler gets the environment from a
  // tick of the message loop, and what it then asks for queues the next steps.
  then("environment_created", [] {
    invoke(environment_done, S_OK, &environment_object);
    return true;
  });
  start_steps();
  return S_OK;
}
