#pragma once
// One WebKitGTK view per host window. All views of the process share one web process and the
// profile folder the first of them names, paint black until the page does, and offer the page
// nothing beyond the page itself: no context menu, no developer tools, no zoom.
#include <gtk/gtk.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tetsumado::gtk {

// Receives each message the page's top frame posts with window.chrome.webview.postMessage, as
// UTF-8; anything but a string arrives as empty text.
using messageCallback = std::function<void(std::string_view)>;

// Receives why a view's page cannot be shown: it failed to load (the engine's own words), or its
// web process kept ending. Called from inside the view's signal: the view is still in use.
using failureCallback = std::function<void(const std::string& reason)>;

// profileFolder holds the web views' data and cache (empty: they keep it in memory); the first
// call fixes it for the process.
// The view fills window (a GtkWindow with no child yet) and starts loading address.
GtkWidget* newView(GtkWidget* window, const std::filesystem::path& profileFolder, const std::string& address,
                   messageCallback onMessage, failureCallback onFailure = {});

// Opens the view's page again.
void reloadView(GtkWidget* view);

// The program's own bytes of the page with this name, if it has one.
using pageSource = std::function<std::optional<std::string_view>(std::string_view name)>;
// Serves pages under scheme (scheme:///<name>) from pages; effective for views made afterwards.
void servePagesFromMemory(const std::string& scheme, pageSource pages);
std::string& memoryScheme();

// Whether WebKit may use the GPU: only where there is a render node. Without one its GL path
// pushes whole frames through the X server and costs several times the CPU.
bool gpuRenderNodePresent();

}  // namespace tetsumado::gtk
