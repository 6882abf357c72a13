#include "platform/linux/webkit_host.h"

#include <cairo.h>

#include <cstddef>
#include <cstdio>
#include <iostream>
#include <optional>

#include "app/navigation.h"
#include "ipc/page_message.h"

namespace qimo {
extern const char kBridgeScript[];
extern const char kWindowIcon[];
extern const std::size_t kWindowIconSize;
}  // namespace qimo

namespace qimo::platform {

namespace {

constexpr const char* kBridgeHandler = "qimo";
constexpr const char* kProbeHandler = "qimoProbe";

std::string own_prefix() {
  return std::string(app::kLinuxAppOrigin) + "/";
}

constexpr const char* kDroppedMessage = "[QIMO Desktop] Dropped a bridge message: ";

// The posted value when it is a string; nothing for any other value.
std::optional<std::string> message_text(WebKitJavascriptResult* result) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!value || !jsc_value_is_string(value)) return std::nullopt;
  g_autofree char* text = jsc_value_to_string(value);
  if (!text) return std::nullopt;
  return std::string(text);
}

void finish_not_found(WebKitURISchemeRequest* request) {
  g_autoptr(GError) error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such asset");
  webkit_uri_scheme_request_finish_error(request, error);
}

// WebKitGTK injects the bridge into the shell's own top frame only (see create_main_window).
std::string bridge_script(const std::string& token) {
  return ipc::fill_bridge_script(kBridgeScript, token, "");
}

void set_window_icon(GtkWindow* window) {
  g_autoptr(GdkPixbufLoader) loader = gdk_pixbuf_loader_new();
  const bool read = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(kWindowIcon),
                                            kWindowIconSize, nullptr) &&
                    gdk_pixbuf_loader_close(loader, nullptr);
  if (GdkPixbuf* icon = read ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr) {
    gtk_window_set_icon(window, icon);
  }
}

}  // namespace

std::string placement_file() {
  const app::Identity identity;
  g_autofree char* file = g_build_filename(
      g_get_user_data_dir(), std::string(identity.identifier).c_str(), "window-state", nullptr);
  return file;
}

namespace {

app::Rect work_area() {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
  if (!monitor && display) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return {0, 0, 1440, 900};
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  return {area.x, area.y, area.width, area.height};
}

std::optional<app::WindowPlacement> kept_placement() {
  g_autofree char* text = nullptr;
  if (!g_file_get_contents(placement_file().c_str(), &text, nullptr, nullptr)) return std::nullopt;
  return app::parse_placement(text);
}

}  // namespace

void WebKitHost::place_window(const app::WindowSettings& settings) {
  const app::SizeLimits limits{settings.width, settings.height, settings.min_width,
                               settings.min_height};
  const app::Rect area = work_area();
  placement_ = app::restored_placement(kept_placement(), area, limits);
  const app::Rect least = app::minimum_size(area, limits);
  GdkGeometry minimum{};
  minimum.min_width = least.width;
  minimum.min_height = least.height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &minimum, GDK_HINT_MIN_SIZE);
  // Also enforced by GTK itself where no window manager reads the hints.
  gtk_widget_set_size_request(GTK_WIDGET(view_), least.width, least.height);
  gtk_window_set_default_size(GTK_WINDOW(window_), placement_.frame.width, placement_.frame.height);
  gtk_window_move(GTK_WINDOW(window_), placement_.frame.x, placement_.frame.y);
  if (placement_.maximized) gtk_window_maximize(GTK_WINDOW(window_));
}

void WebKitHost::keep_placement() const {
  const std::string file = placement_file();
  g_autofree char* folder = g_path_get_dirname(file.c_str());
  g_mkdir_with_parents(folder, 0700);
  const std::string text = app::placement_text(placement_);
  if (!g_file_set_contents(file.c_str(), text.c_str(), -1, nullptr)) {
    std::cerr << "[QIMO Desktop] Could not keep the window's place for the next start.\n";
  }
}

gboolean WebKitHost::configure_cb(GtkWidget* window, GdkEventConfigure*, gpointer self) {
  auto* host = static_cast<WebKitHost*>(self);
  if (!host->placement_.maximized) {
    app::Rect& frame = host->placement_.frame;
    gtk_window_get_position(GTK_WINDOW(window), &frame.x, &frame.y);
    gtk_window_get_size(GTK_WINDOW(window), &frame.width, &frame.height);
  }
  return FALSE;
}

gboolean WebKitHost::window_state_cb(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  auto* host = static_cast<WebKitHost*>(self);
  host->placement_.maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  return FALSE;
}

std::string profile_folder() {
  const app::Identity identity;
  g_autofree char* folder = g_build_filename(
      g_get_user_data_dir(), std::string(identity.identifier).c_str(), "webview", nullptr);
  return folder;
}

WebKitHost::WebKitHost(WebKitHostOptions options) : options_(std::move(options)) {
  loop_ = g_main_loop_new(nullptr, FALSE);
}

WebKitHost::~WebKitHost() {
  discard_window();
  if (content_) g_object_unref(content_);
  if (context_) g_object_unref(context_);
  g_main_loop_unref(loop_);
}

bool WebKitHost::create_main_window(const app::MainWindowSpec& spec, std::string& error) {
  spec_ = std::make_unique<app::MainWindowSpec>(spec);
  if (!decoded_assets_ || !decoded_assets_->holds(spec_->assets)) {
    decoded_assets_ = std::make_unique<assets::DecodedAssets>(spec_->assets);
  }
  const app::WindowSettings& settings = spec.settings;

  // A fixed profile, so the page's storage outlives runs and versions.
  const std::string data = profile_folder();
  const app::Identity identity;
  g_autofree char* cache = g_build_filename(
      g_get_user_cache_dir(), std::string(identity.identifier).c_str(), "webview", nullptr);
  g_autoptr(WebKitWebsiteDataManager) manager =
      settings.private_profile
          ? webkit_website_data_manager_new_ephemeral()
          : webkit_website_data_manager_new("base-data-directory", data.c_str(),
                                            "base-cache-directory", cache, nullptr);
  context_ = webkit_web_context_new_with_website_data_manager(manager);
  if (!context_) {
    error = "cannot create the web view's context";
    return false;
  }
  webkit_web_context_register_uri_scheme(context_, std::string(app::kLinuxAppScheme).c_str(),
                                         &WebKitHost::serve_cb, this, nullptr);

  // The bridge, only in the shell's own pages, before any page script.
  content_ = webkit_user_content_manager_new();
  const std::string own_pattern = own_prefix() + "*";
  const char* own_pages[] = {own_pattern.c_str(), nullptr};
  caller_token_ = ipc::new_caller_token();
  g_autoptr(WebKitUserScript) bridge = webkit_user_script_new(
      bridge_script(caller_token_).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, own_pages, nullptr);
  webkit_user_content_manager_add_script(content_, bridge);
  g_signal_connect(content_, "script-message-received::qimo",
                   G_CALLBACK(&WebKitHost::script_message_cb), this);
  if (!webkit_user_content_manager_register_script_message_handler(content_, kBridgeHandler)) {
    error = "cannot register the bridge";
    return false;
  }
  if (!options_.probe_script.empty()) {
    g_autoptr(WebKitUserScript) probe =
        webkit_user_script_new(options_.probe_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, own_pages, nullptr);
    webkit_user_content_manager_add_script(content_, probe);
    g_signal_connect(content_, "script-message-received::qimoProbe",
                     G_CALLBACK(&WebKitHost::probe_message_cb), this);
    webkit_user_content_manager_register_script_message_handler(content_, kProbeHandler);
  }

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_,
                                       "user-content-manager", content_, nullptr));
  WebKitSettings* view_settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_developer_extras(view_settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(view_settings, FALSE);
  // Scripts get no pop-ups of their own; a clicked link for a new window goes
  // through decide-policy like any other navigation.
  webkit_settings_set_javascript_can_open_windows_automatically(view_settings, FALSE);

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), std::string(settings.title).c_str());
  set_window_icon(GTK_WINDOW(window_));
  gtk_window_set_resizable(GTK_WINDOW(window_), settings.resizable);
  // Sized to the screen it opens on, or where it was left (app/window_placement).
  place_window(settings);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  g_signal_connect(window_, "configure-event", G_CALLBACK(&WebKitHost::configure_cb), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(&WebKitHost::window_state_cb), this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(&WebKitHost::decide_policy_cb), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(&WebKitHost::load_changed_cb), this);
  g_signal_connect(view_, "print", G_CALLBACK(&WebKitHost::print_cb), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(&WebKitHost::delete_event_cb), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(&WebKitHost::destroy_cb), this);

  spec.registry.set_waker([this] { g_idle_add(&WebKitHost::drain_cb, this); });

  webkit_web_view_load_uri(view_, own_prefix().c_str());
  gtk_widget_show_all(window_);
  gtk_window_present(GTK_WINDOW(window_));
  return true;
}

void WebKitHost::run_loop() {
  if (window_) g_main_loop_run(loop_);
}

void WebKitHost::quit_loop() {
  g_idle_add(&WebKitHost::quit_cb, this);
}

void WebKitHost::discard_window() {
  if (!window_) return;
  GtkWidget* window = std::exchange(window_, nullptr);
  view_ = nullptr;
  gtk_widget_destroy(window);
}

bool WebKitHost::showing_own_content() const {
  const char* uri = view_ ? webkit_web_view_get_uri(view_) : nullptr;
  return uri && g_str_has_prefix(uri, own_prefix().c_str());
}

void WebKitHost::deliver(const std::string& message_json) {
  // Replies and channel messages go only to the shell's own page.
  if (!showing_own_content()) return;
  const std::string script = "window.__QIMO_IPC_RECEIVE__ && window.__QIMO_IPC_RECEIVE__(" +
                             ipc::Json(message_json).dump() + ");";
  webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
}

void WebKitHost::serve(WebKitURISchemeRequest* request) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (!g_str_has_prefix(uri, own_prefix().c_str())) return finish_not_found(request);
  g_autofree char* path = g_uri_unescape_string(webkit_uri_scheme_request_get_path(request), "/");
  const assets::AssetEntry* entry = assets::find_asset(spec_->assets, path ? path : "");
  if (!entry) return finish_not_found(request);

  const auto bytes = decoded_assets_->bytes(*entry);
  if (!bytes) return finish_not_found(request);
  // The cache outlives every request of this window, so the stream can borrow its bytes.
  g_autoptr(GBytes) body = g_bytes_new_static(bytes->data(), bytes->size());
  g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(body);
  g_autoptr(WebKitURISchemeResponse) response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(entry->raw_size));
  const std::string type(assets::content_type_for(entry->key));
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  // This call replaces every header, so the content type goes here as well.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  soup_message_headers_append(headers, "Content-Security-Policy",
                              spec_->content_security_policy.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
}

void WebKitHost::on_script_message(WebKitJavascriptResult* result) {
  // Any frame may post here, whatever it likes: what is not a bridge call is
  // dropped with one line and nothing else happens.
  std::string why;
  const std::optional<std::string> text = message_text(result);
  std::optional<ipc::PageMessage> message =
      text ? ipc::decode_page_message(*text, caller_token_, why) : std::nullopt;
  if (!text) why = "not a text";
  if (!message) {
    std::cerr << kDroppedMessage << why << std::endl;
    return;
  }
  // Own content: the shell's page, and the call came from its bridge (not
  // from a frame of another origin posting to the same handler).
  const ipc::Caller caller{std::string(spec_->settings.label),
                           message->from_bridge && showing_own_content()};
  spec_->registry.invoke(caller, message->call);
}

void WebKitHost::on_probe_message(WebKitJavascriptResult* result) {
  const ipc::Json message =
      ipc::Json::parse(message_text(result).value_or(std::string()), nullptr, false);
  if (!message.is_object()) return;
  if (message.contains("print") && message["print"].is_string()) {
    std::cout << "[probe] " << message["print"].get<std::string>() << std::endl;
  }
  if (message.contains("snapshot") && message["snapshot"].is_string()) {
    auto target = std::make_unique<std::string>(message["snapshot"].get<std::string>());
    webkit_web_view_get_snapshot(
        view_, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
        [](GObject* source, GAsyncResult* async, gpointer data) {
          std::unique_ptr<std::string> path(static_cast<std::string*>(data));
          cairo_surface_t* surface =
              webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), async, nullptr);
          const bool saved =
              surface && cairo_surface_write_to_png(surface, path->c_str()) == CAIRO_STATUS_SUCCESS;
          if (surface) cairo_surface_destroy(surface);
          std::cout << "[probe] snapshot " << (saved ? "saved" : "failed") << std::endl;
        },
        target.release());
  }
}

void WebKitHost::serve_cb(WebKitURISchemeRequest* request, gpointer self) {
  static_cast<WebKitHost*>(self)->serve(request);
}

void WebKitHost::script_message_cb(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                   gpointer self) {
  static_cast<WebKitHost*>(self)->on_script_message(result);
}

void WebKitHost::probe_message_cb(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                  gpointer self) {
  static_cast<WebKitHost*>(self)->on_probe_message(result);
}

gboolean WebKitHost::decide_policy_cb(WebKitWebView*, WebKitPolicyDecision* decision,
                                      WebKitPolicyDecisionType type, gpointer) {
  // The window shows the shell's own pages only. A file dropped onto the
  // window, a link or window.open to a web site, or a script sending the page
  // elsewhere would replace the client (and whatever the user was typing).
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // WebKitGTK's decision does not say whether the page itself or a frame in it
  // navigates, and frames the page makes (srcdoc, empty) must load, so the
  // frames' rule applies here.
  const app::NavigationRequest request{uri ? uri : "",
                                       type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION,
                                       webkit_navigation_action_is_user_gesture(action) != FALSE,
                                       /*top_level=*/false};
  const app::NavigationVerdict verdict = app::decide_navigation(request, own_prefix());
  if (verdict == app::NavigationVerdict::kAllow) return FALSE;
  webkit_policy_decision_ignore(decision);
  std::cerr << app::navigation_log_line(request, verdict) << std::endl;
  if (verdict == app::NavigationVerdict::kOpenOutside) {
    g_autoptr(GError) error = nullptr;
    if (!g_app_info_launch_default_for_uri(request.uri.data(), nullptr, &error)) {
      std::cerr << "[QIMO Desktop] The system browser could not be started: "
                << (error ? error->message : "unknown error") << std::endl;
    }
  }
  return TRUE;
}

void WebKitHost::load_changed_cb(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  static_cast<WebKitHost*>(self)->keep_top_frame_home(event);
}

// The view's own address is the top frame's, so here the page itself can be told
// from its frames: an "about:" document let through above for a frame is refused
// for the page. Stopped while it starts, the app's page stays; one that got as far
// as replacing it is sent back to the app.
void WebKitHost::keep_top_frame_home(WebKitLoadEvent event) {
  if (event != WEBKIT_LOAD_STARTED && event != WEBKIT_LOAD_COMMITTED) return;
  const char* uri = webkit_web_view_get_uri(view_);
  const app::NavigationRequest request{uri ? uri : "", /*new_window=*/false,
                                       /*user_gesture=*/false, /*top_level=*/true};
  if (request.uri.empty()) return;
  const app::NavigationVerdict verdict = app::decide_navigation(request, own_prefix());
  if (verdict == app::NavigationVerdict::kAllow) return;
  std::cerr << app::navigation_log_line(request, app::NavigationVerdict::kRefuse) << std::endl;
  if (event == WEBKIT_LOAD_STARTED) {
    webkit_web_view_stop_loading(view_);
  } else {
    webkit_web_view_load_uri(view_, own_prefix().c_str());
  }
}

gboolean WebKitHost::print_cb(WebKitWebView*, WebKitPrintOperation* operation, gpointer self) {
  auto* host = static_cast<WebKitHost*>(self);
  // Only the shell's own page prints (a receipt, say); nothing else is shown here anyway.
  if (!host->showing_own_content() || !host->window_) return TRUE;
  std::cout << "[QIMO Desktop] The page asked to print; opening the print dialog." << std::endl;
  g_signal_connect(operation, "failed", G_CALLBACK(&WebKitHost::print_failed_cb), nullptr);
  // Modal: the page waits, as it does for a browser's print dialog. The job
  // itself runs after the dialog closes and reports through "failed".
  const WebKitPrintOperationResponse response =
      webkit_print_operation_run_dialog(operation, GTK_WINDOW(host->window_));
  std::cout << "[QIMO Desktop] Print dialog closed: "
            << (response == WEBKIT_PRINT_OPERATION_RESPONSE_PRINT ? "printing" : "cancelled")
            << std::endl;
  return TRUE;
}

void WebKitHost::print_failed_cb(WebKitPrintOperation*, GError* error, gpointer) {
  std::cerr << "[QIMO Desktop] Printing failed: " << (error ? error->message : "unknown error")
            << std::endl;
}

gboolean WebKitHost::delete_event_cb(GtkWidget*, GdkEvent*, gpointer self) {
  auto* host = static_cast<WebKitHost*>(self);
  host->keep_placement();
  host->spec_->on_window_event(launcher::WindowEvent::kCloseRequested);
  return FALSE;  // never hold the close back
}

void WebKitHost::destroy_cb(GtkWidget*, gpointer self) {
  auto* host = static_cast<WebKitHost*>(self);
  host->window_ = nullptr;
  host->view_ = nullptr;
  g_main_loop_quit(host->loop_);  // the last window is gone
}

gboolean WebKitHost::drain_cb(gpointer self) {
  auto* host = static_cast<WebKitHost*>(self);
  host->spec_->registry.drain(*host);
  return G_SOURCE_REMOVE;
}

gboolean WebKitHost::quit_cb(gpointer self) {
  g_main_loop_quit(static_cast<WebKitHost*>(self)->loop_);
  return G_SOURCE_REMOVE;
}

}  // namespace qimo::platform
