// The GTK + WebKitGTK host: the main window, the qimo://app scheme served from
// the asset table, a persistent profile and the bridge.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "app/shell.h"
#include "app/window_placement.h"

namespace qimo::platform {

struct WebKitHostOptions {
  // Test hook (set only by the test-hooks build): a script run in the shell's
  // own pages that may print lines and take snapshots through "qimoProbe".
  std::string probe_script;
};

class WebKitHost : public app::WindowHost, private ipc::PageSink {
 public:
  explicit WebKitHost(WebKitHostOptions options = {});
  ~WebKitHost() override;

  bool create_main_window(const app::MainWindowSpec& spec, std::string& error) override;
  void run_loop() override;
  void quit_loop() override;

  // Closes the window without its hooks (process exit and restart).
  void discard_window();

 private:
  void deliver(const std::string& message_json) override;
  bool showing_own_content() const;
  void serve(WebKitURISchemeRequest* request);
  void on_script_message(WebKitJavascriptResult* result);
  void on_probe_message(WebKitJavascriptResult* result);

  static void serve_cb(WebKitURISchemeRequest* request, gpointer self);
  static void script_message_cb(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                gpointer self);
  static void probe_message_cb(WebKitUserContentManager*, WebKitJavascriptResult* result,
                               gpointer self);
  static gboolean decide_policy_cb(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  // The page's print request (window.print()): the platform's print dialog
  // for the page, as the page's print styles lay it out.
  static void load_changed_cb(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  void keep_top_frame_home(WebKitLoadEvent event);
  static gboolean print_cb(WebKitWebView*, WebKitPrintOperation* operation, gpointer self);
  static void print_failed_cb(WebKitPrintOperation*, GError* error, gpointer);
  static gboolean delete_event_cb(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean configure_cb(GtkWidget*, GdkEventConfigure*, gpointer self);
  static gboolean window_state_cb(GtkWidget*, GdkEventWindowState* event, gpointer self);
  void place_window(const app::WindowSettings& settings);
  void keep_placement() const;
  static void destroy_cb(GtkWidget*, gpointer self);
  static gboolean drain_cb(gpointer self);
  static gboolean quit_cb(gpointer self);

  WebKitHostOptions options_;
  std::unique_ptr<app::MainWindowSpec> spec_;
  std::unique_ptr<assets::DecodedAssets> decoded_assets_;  // of spec_->assets
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  WebKitWebContext* context_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  GMainLoop* loop_ = nullptr;
  std::string caller_token_;        // known only to the bridge in the shell's own top frame
  app::WindowPlacement placement_;  // the last unmaximised frame and the maximised state
};

// Where the window's size, position and maximised state are kept between runs.
std::string placement_file();

// The profile folder: <user data folder>/<identifier>/webview.
std::string profile_folder();

}  // namespace qimo::platform
