#include "web_view.h"

#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>

#include "event_log.h"
#include "process_failures.h"
#include "user_texts.h"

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

pageSource& memoryPages() {
  static pageSource source;
  return source;
}

// Answers the memory scheme's requests with the page its path names, from the program's own bytes.
void serveMemoryPage(WebKitURISchemeRequest* request, gpointer) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  std::string_view name = path ? path : "";
  while (!name.empty() && name.front() == '/') name.remove_prefix(1);
  const std::optional<std::string_view> bytes = memoryPages() ? memoryPages()(name) : std::nullopt;
  if (!bytes) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no page named %s", path ? path : "");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // The bytes live as long as the program: the stream may read them without a copy.
  GInputStream* stream =
      g_memory_input_stream_new_from_data(bytes->data(), static_cast<gssize>(bytes->size()), nullptr);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(bytes->size()), "text/html");
  g_object_unref(stream);
}

WebKitWebContext* sharedContext(const std::filesystem::path& profileFolder) {
  static WebKitWebContext* context = [&] {
    const std::string data = (profileFolder / "data").string();
    const std::string cache = (profileFolder / "cache").string();
    WebKitWebsiteDataManager* manager =
        profileFolder.empty()
            ? webkit_website_data_manager_new_ephemeral()
            : webkit_website_data_manager_new("base-data-directory", data.c_str(), "base-cache-directory",
                                              cache.c_str(), nullptr);
    WebKitWebContext* made = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
    webkit_web_context_set_cache_model(made, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    if (memoryPages()) {
      webkit_web_context_register_uri_scheme(made, memoryScheme().c_str(), serveMemoryPage, nullptr, nullptr);
      // Like file: pages, these reach nothing on the network and nothing reaches them.
      webkit_security_manager_register_uri_scheme_as_local(webkit_web_context_get_security_manager(made),
                                                           memoryScheme().c_str());
    }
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
  failureCallback OnFailure;
  processFailures Ends;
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

void diagnose(const std::string& line) {
  std::fprintf(stderr, "tetsumado: %s\n", line.c_str());
  std::fflush(stderr);
  logEvent(line);
}

// The web process is started again for a view whose process ended, as long as the ends do not
// crowd together (process_failures.h); a process that keeps ending leaves the window saying so
// instead of a blank or a program that is gone. Views share their web process, so each view
// counts the ends it saw itself.
void onWebProcessGone(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* state = static_cast<viewState*>(data);
  const bool again = state->Ends.recover(std::uint64_t(g_get_monotonic_time() / 1000));
  const std::string why = reason == WEBKIT_WEB_PROCESS_CRASHED                 ? "crashed"
                          : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "out of memory"
                                                                               : "ended";
  diagnose("the web process ended (" + why + ")");
  if (again) {
    webkit_web_view_reload(view);
    return;
  }
  if (state->OnFailure) state->OnFailure(webProcessEndedReason(state->Ends.recent()));
}

gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
  // A load that a newer one replaced is no failure.
  if (error && g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) return TRUE;
  const std::string reason = error ? error->message : "unknown error";
  diagnose(std::string("could not load ") + (uri ? uri : "?") + ": " + reason);
  auto* state = static_cast<viewState*>(data);
  if (state->OnFailure) state->OnFailure(reason);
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

std::string& memoryScheme() {
  static std::string scheme;
  return scheme;
}

void servePagesFromMemory(const std::string& scheme, pageSource pages) {
  memoryScheme() = scheme;
  memoryPages() = std::move(pages);
}

bool gpuRenderNodePresent() {
  for (int node = 128; node < 192; ++node) {
    const std::string path = "/dev/dri/renderD" + std::to_string(node);
    if (access(path.c_str(), R_OK | W_OK) == 0) return true;
  }
  return false;
}

GtkWidget* newView(GtkWidget* window, const std::filesystem::path& profileFolder, const std::string& address,
                   messageCallback onMessage, failureCallback onFailure) {
  // The first view's web process serves every later one: a second page costs a fraction of a
  // whole process.
  static WebKitWebView* firstView = nullptr;

  auto* state =
      new viewState{std::move(onMessage), std::move(onFailure), {}};  // lives as long as the process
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
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(onWebProcessGone), state);
  g_signal_connect(view, "load-failed", G_CALLBACK(onLoadFailed), state);
  g_signal_connect(view, "notify::zoom-level", G_CALLBACK(keepUnzoomed), nullptr);

  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show(view);
  webkit_web_view_load_uri(webView, address.c_str());
  return view;
}

void reloadView(GtkWidget* view) {
  webkit_web_view_reload(WEBKIT_WEB_VIEW(view));
}

}  // namespace tetsumado::gtk
