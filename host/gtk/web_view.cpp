#include "web_view.h"

#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <memory>

namespace tetsumado::gtk {

namespace {

constexpr const char* handlerName = "tetsumado";
// The handler lives only in this script world, so a frame inside the page (the settings page's
// preview) cannot reach it; the top frame's own channel relays to it.
constexpr const char* hostWorld = "tetsumado-host";

constexpr const char* pageChannel = R"js((() => {
  const relay = (text) =>
    document.dispatchEvent(
      new CustomEvent('tetsumado-host-message', { detail: typeof text === 'string' ? text : null }));
  const webview = Object.freeze({ postMessage: (text) => relay(text) });
  Object.defineProperty(window, 'chrome', { value: Object.freeze({ webview }), enumerable: false });
})();)js";

// A text with an unpaired surrogate has no UTF-8 form and one with a NUL does not survive the C
// string it becomes: WebKit would hand on only the part before either, which could read as a
// different, complete message. Such texts arrive as empty text, like anything that is not a string.
constexpr const char* hostRelay = R"js(document.addEventListener('tetsumado-host-message', (event) => {
  const text = event.detail;
  const whole = typeof text === 'string' && !/[\ud800-\udfff]/u.test(text) && !text.includes('\0');
  window.webkit.messageHandlers.tetsumado.postMessage(whole ? text : '');
});)js";

WebKitWebContext* sharedContext(const std::filesystem::path& profileFolder) {
  static WebKitWebContext* context = [&] {
    const std::string data = (profileFolder / "data").string();
    const std::string cache = (profileFolder / "cache").string();
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
    WebKitWebContext* made = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
    webkit_web_context_set_cache_model(made, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    return made;
  }();
  return context;
}

WebKitSettings* lockedDownSettings() {
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  webkit_settings_set_zoom_text_only(settings, FALSE);
  if (!gpuRenderNodePresent()) {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  return settings;
}

struct viewState {
  messageCallback OnMessage;
};

void onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto* state = static_cast<viewState*>(data);
  if (!state->OnMessage) return;
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  std::string text;
  if (value && jsc_value_is_string(value)) {
    gchar* utf8 = jsc_value_to_string(value);
    if (utf8) text = utf8;
    g_free(utf8);
  }
  state->OnMessage(text);
}

gboolean noContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) {
  return TRUE;
}

void onWebProcessGone(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer) {
  std::fprintf(stderr, "tetsumado: the web process ended (%s)\n",
               reason == WEBKIT_WEB_PROCESS_CRASHED ? "crashed" : "out of memory");
  std::fflush(stderr);
  _exit(1);
}

gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer) {
  std::fprintf(stderr, "tetsumado: could not load %s: %s\n", uri, error ? error->message : "unknown error");
  return TRUE;
}

// Zoom only changes through the API or a touch pinch; hold it at 1 either way.
void keepUnzoomed(GObject* view, GParamSpec*, gpointer) {
  auto* webView = WEBKIT_WEB_VIEW(view);
  if (webkit_web_view_get_zoom_level(webView) != 1.0) webkit_web_view_set_zoom_level(webView, 1.0);
}

WebKitUserContentManager* channelFor(viewState* state) {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  g_signal_connect(manager, (std::string("script-message-received::") + handlerName).c_str(),
                   G_CALLBACK(onScriptMessage), state);
  webkit_user_content_manager_register_script_message_handler_in_world(manager, handlerName, hostWorld);
  WebKitUserScript* channel =
      webkit_user_script_new(pageChannel, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  WebKitUserScript* relay = webkit_user_script_new_for_world(hostRelay, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                                             hostWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, relay);
  webkit_user_content_manager_add_script(manager, channel);
  webkit_user_script_unref(relay);
  webkit_user_script_unref(channel);
  return manager;
}

}  // namespace

bool gpuRenderNodePresent() {
  for (int node = 128; node < 192; ++node) {
    const std::string path = "/dev/dri/renderD" + std::to_string(node);
    if (access(path.c_str(), R_OK | W_OK) == 0) return true;
  }
  return false;
}

GtkWidget* newWebView(GtkWidget* window, const std::filesystem::path& profileFolder,
                      const std::string& address, messageCallback onMessage) {
  // The first view's web process serves every later one: a second page costs a fraction of a
  // whole process.
  static WebKitWebView* firstView = nullptr;

  auto* state = new viewState{std::move(onMessage)};  // lives as long as the process
  WebKitUserContentManager* manager = channelFor(state);
  WebKitSettings* settings = lockedDownSettings();
  GtkWidget* view = nullptr;
  if (firstView) {
    view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", firstView, "user-content-manager",
                                   manager, "settings", settings, nullptr));
  } else {
    view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", sharedContext(profileFolder),
                                   "user-content-manager", manager, "settings", settings, nullptr));
    firstView = WEBKIT_WEB_VIEW(view);
  }
  g_object_unref(settings);
  g_object_unref(manager);

  auto* webView = WEBKIT_WEB_VIEW(view);
  const GdkRGBA black{0, 0, 0, 1};
  webkit_web_view_set_background_color(webView, &black);
  g_signal_connect(view, "context-menu", G_CALLBACK(noContextMenu), nullptr);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(onWebProcessGone), nullptr);
  g_signal_connect(view, "load-failed", G_CALLBACK(onLoadFailed), nullptr);
  g_signal_connect(view, "notify::zoom-level", G_CALLBACK(keepUnzoomed), nullptr);

  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show(view);
  webkit_web_view_load_uri(webView, address.c_str());
  return view;
}

}  // namespace tetsumado::gtk
