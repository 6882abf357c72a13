// A bare WebKitGTK window for comparison in bench/: loads one URI with
// default settings and prints "dcl <epoch ms>" at the page's DOMContentLoaded.
// Usage: qimo_bare_webview <uri>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

namespace {

// Measures page loading by injecting a listener whose message travels through the "bench" handler
// to on_message, which prints it. Script and handler are set up before the URI loads, and the main
// loop then runs until the window is destroyed.
constexpr const char* kReport =
    "document.addEventListener('DOMContentLoaded', () =>"
    " window.webkit.messageHandlers.bench.postMessage('dcl ' + Date.now()));";

void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  g_autofree char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
  std::printf("%s\n", text);
  // Piped output is normally block buffered, so without the flush a reader could wait until exit
  // for the line.
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  // GTK removes the options it recognises from argv, so the argument count is checked afterwards.
  gtk_init(&argc, &argv);
  if (argc != 2) return 2;
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // Injection at document start puts the listener in place before DOMContentLoaded can fire; top
  // frame only keeps iframes from reporting too.
  g_autoptr(WebKitUserScript) script =
      webkit_user_script_new(kReport, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  // The signal detail must equal the handler name registered next and used in kReport.
  g_signal_connect(content, "script-message-received::bench", G_CALLBACK(on_message), nullptr);
  webkit_user_content_manager_register_script_message_handler(content, "bench");
  GtkWidget* view = webkit_web_view_new_with_user_content_manager(content);
  WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view));
  // The page's module scripts are files beside it.
  webkit_settings_set_allow_file_access_from_file_urls(settings, TRUE);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "bare web view");
  gtk_window_set_default_size(GTK_WINDOW(window), 1440, 900);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
