#include "gtk_platform.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "event_log.h"
#include "desktop_overview.h"
#include "host_window.h"
#include "life.h"
#include "resting.h"
#include "show_input.h"
#include "user_texts.h"
#include "web_view.h"
#include "x_session.h"

namespace tetsumado::gtk {

namespace {

// On X11 the window's id, which the XScreenSaver daemon and xdotool also know; elsewhere a
// number of our own.
windowHandle handleOf(GtkWidget* window) {
  GdkWindow* own = gtk_widget_get_window(window);
  if (!own) return 0;
  if (onX()) return static_cast<windowHandle>(gdk_x11_window_get_xid(own));
  static windowHandle last = 0;
  return ++last;
}

// A host window that is destroyed (its parent went away) ends the message loop.
void onDestroy(GtkWidget*, gpointer) {
  gtk_main_quit();
}

gboolean onClose(GtkWidget*, GdkEvent*, gpointer data) {
  static_cast<gtkPlatform*>(data)->quit();
  return TRUE;
}

// Connected to a window that is topmost until the user first activates it; then it lets go.
gboolean dropTopmostOnActivation(GtkWidget* widget, GdkEvent*, gpointer) {
  if (gtk_window_is_active(GTK_WINDOW(widget))) {
    gtk_window_set_keep_above(GTK_WINDOW(widget), FALSE);
    g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(dropTopmostOnActivation),
                                         nullptr);
  }
  return FALSE;
}

// The monitors as RandR 1.5 lists them on X11, else as GDK knows them (device pixels).
std::vector<rect> knownMonitors() {
  std::vector<rect> list = onX() ? randrMonitors() : std::vector<rect>{};
  if (!list.empty()) return list;
  GdkDisplay* display = gdk_display_get_default();
  for (int i = 0; display && i < gdk_display_get_n_monitors(display); ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    list.push_back(toDevicePixels(area));
  }
  return list;
}

// Asks the window manager to hand the foreground to a window of another client.
void activateForeign(windowHandle window) {
  GdkDisplay* display = gdk_display_get_default();
  if (!onX() || window == 0) return;
  Display* x = gdk_x11_display_get_xdisplay(display);
  gdk_x11_display_error_trap_push(display);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = static_cast<Window>(window);
  event.xclient.message_type = XInternAtom(x, "_NET_ACTIVE_WINDOW", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = 2;  // from a pager-like client: the user asked for it
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XRaiseWindow(x, static_cast<Window>(window));
  XFlush(x);
  gdk_x11_display_error_trap_pop_ignored(display);
}

struct pendingSize {
  GtkWidget* Window;
  int Width, Height;  // device pixels
};

gboolean applySize(gpointer data) {
  std::unique_ptr<pendingSize> size(static_cast<pendingSize*>(data));
  const GdkRectangle area = toLogicalPixels({0, 0, size->Width, size->Height});
  gtk_window_resize(GTK_WINDOW(size->Window), std::max(1, area.width), std::max(1, area.height));
  return G_SOURCE_REMOVE;
}

// The daemon may resize the window it gave us; the resize itself, and reading GDK's scale for it,
// belong on the main thread.
void followSize(GtkWidget* window, windowHandle parent) {
  watchForeignWindow(
      parent, [] {},
      [window](int width, int height) {
        g_idle_add(applySize, new pendingSize{window, width, height});
      });
}

// Page messages and view news are acted on from the main loop, not inside WebKit's own signals,
// since acting may show a notice that waits for the user or replace the view.
gboolean runTask(gpointer data) {
  std::unique_ptr<std::function<void()>> task(static_cast<std::function<void()>*>(data));
  (*task)();
  return G_SOURCE_REMOVE;
}

void runSoon(std::function<void()> task) {
  g_idle_add(runTask, new std::function<void()>(std::move(task)));
}

}  // namespace

std::vector<rect> gtkPlatform::monitors() {
  return knownMonitors();
}

rect gtkPlatform::workArea(windowHandle nearWindow) {
  int x = 0, y = 0;
  rect around{};
  if (nearWindow != 0 && onX() && foreignWindowRect(nearWindow, around)) {
    x = int(around.Left + around.width() / 2);
    y = int(around.Top + around.height() / 2);
  } else {
    GdkDisplay* display = gdk_display_get_default();
    if (GdkMonitor* primary = display ? gdk_display_get_primary_monitor(display) : nullptr) {
      GdkRectangle area;
      gdk_monitor_get_geometry(primary, &area);
      const rect device = toDevicePixels(area);
      x = device.Left;
      y = device.Top;
    }
  }
  const std::optional<rect> nearest = nearestTo(knownMonitors(), {x, y});
  if (!nearest) return workAreaAt(x, y);
  // GDK's work area belongs to a whole output; a monitor the user split off keeps its own share,
  // and all of itself when that area misses it.
  return intersection(*nearest, workAreaAt(nearest->Left, nearest->Top)).value_or(*nearest);
}

std::uint32_t gtkPlatform::systemDpi() {
  return gtk::systemDpi();
}

windowHandle gtkPlatform::createWindow(const windowSpec& wanted) {
  GtkWidget* window = nullptr;
  const rect& bounds = wanted.Bounds;
  const int width = int(bounds.width()), height = int(bounds.height());
  switch (wanted.Kind) {
    case windowKind::show:
      window = monitorWindow(bounds);
      break;
    case windowKind::preview:
      window = embeddedWindow(wanted.Parent, width, height);
      break;
    case windowKind::dialog:
      window = dialogWindow(bounds.Left, bounds.Top, width, height, wanted.Title, wanted.Parent);
      // X has no disabled state for a window: the dialog is modal and transient for its owner
      // instead. The owner is handed the foreground again when the process quits.
      if (wanted.Parent != 0) owner_ = wanted.Parent;
      break;
    case windowKind::desk:
      window = deskWindow(width, height, wanted.Title);
      break;
  }
  const bool ownTopLevel = wanted.Kind == windowKind::dialog || wanted.Kind == windowKind::desk;
  if (wanted.TopmostUntilActivated && ownTopLevel) {
    gtk_window_set_keep_above(GTK_WINDOW(window), TRUE);
    g_signal_connect(window, "focus-in-event", G_CALLBACK(dropTopmostOnActivation), nullptr);
  }
  if (wanted.PointerHidden) hidePointer(window);
  if (wanted.Kind == windowKind::show) {
    watchShowWindow(window, bounds);
    leaveDesktopOverview();
  }
  g_signal_connect(window, "destroy", G_CALLBACK(onDestroy), nullptr);
  g_signal_connect(window, "delete-event", G_CALLBACK(onClose), this);
  gtk_widget_realize(window);
  // A preview whose parent is already gone shows nothing while its watcher ends the process.
  if (wanted.Kind != windowKind::preview || isWindow(wanted.Parent)) gtk_widget_show(window);

  const windowHandle handle = handleOf(window);
  windows_[handle] = {window, nullptr, wanted.PointerHidden};
  if (wanted.Kind == windowKind::preview && wanted.FollowsParentSize) followSize(window, wanted.Parent);
  return handle;
}

GtkWidget* gtkPlatform::widgetOf(windowHandle window) const {
  const auto found = windows_.find(window);
  return found == windows_.end() ? nullptr : found->second.Window;
}

// Handles name X windows only on X11; elsewhere no window of another process can be named.
std::optional<rect> gtkPlatform::windowRect(windowHandle window) {
  rect outer{};
  if (window == 0 || !onX() || !foreignWindowRect(window, outer)) return std::nullopt;
  return outer;
}

rect gtkPlatform::clientRect(windowHandle window) {
  int width = 0, height = 0;
  if (window == 0 || !onX() || !foreignWindowSize(window, width, height)) return {};
  return {0, 0, width, height};
}

bool gtkPlatform::isWindow(windowHandle window) {
  if (!onX()) return false;
  int width = 0, height = 0;
  return window != 0 && foreignWindowSize(window, width, height);
}

void gtkPlatform::bringToFront(windowHandle window) {
  if (GtkWidget* own = widgetOf(window)) {
    // The X server's time makes the request newer than any earlier activation; Wayland
    // compositors decide for themselves.
    if (onX())
      gtk_window_present_with_time(GTK_WINDOW(own), gdk_x11_get_server_time(gtk_widget_get_window(own)));
    else
      gtk_window_present(GTK_WINDOW(own));
  } else {
    activateForeign(window);
  }
}

void gtkPlatform::darkCaption(windowHandle window) {
  // A window manager that draws captions with the GTK theme follows the dark variant.
  if (GtkWidget* own = widgetOf(window)) {
    g_object_set(gtk_widget_get_settings(own), "gtk-application-prefer-dark-theme", TRUE, nullptr);
  }
}

void gtkPlatform::newView(windowHandle window, viewSpec wanted) {
  const auto found = windows_.find(window);
  if (found == windows_.end()) {
    wanted.Told({viewEvent::failed, "no such window"});
    return;
  }
  // WebKitGTK has none of the browser's own keys, so a dialog's view is made like any other.
  auto onText = [heard = std::move(wanted.Heard)](std::string_view text) {
    runSoon([heard, text = std::string(text)] { heard(text); });
  };
  auto onFailure = [told = wanted.Told](const std::string& reason) {
    runSoon([told, reason] { told({viewEvent::pageFailed, reason}); });
  };
  // A profile that would not last is kept in memory: WebKit's own processes may still write to it
  // after the process has removed its folder.
  GtkWidget* view =
      gtk::newView(found->second.Window, wanted.ProfileLasts ? wanted.ProfileFolder : std::filesystem::path(),
                   wanted.Address, std::move(onText), std::move(onFailure));
  found->second.View = view;
  if (found->second.PointerHidden) hidePointer(view);
  restWhileUnseen(found->second.Window, view);
  // WebKit makes the view at once; its page comes up from the main loop.
  wanted.Told({viewEvent::ready, ""});
}

void gtkPlatform::reloadView(windowHandle window) {
  const auto found = windows_.find(window);
  if (found != windows_.end() && found->second.View) gtk::reloadView(found->second.View);
}

void gtkPlatform::focusView(windowHandle window) {
  const auto found = windows_.find(window);
  if (found == windows_.end() || !found->second.View) return;
  gtk_window_present(GTK_WINDOW(found->second.Window));
  gtk_widget_grab_focus(found->second.View);
}

void gtkPlatform::showReason(windowHandle window, std::string_view text) {
  const auto found = windows_.find(window);
  if (found == windows_.end()) return;
  showReasonIn(found->second.Window, std::string(text));
  found->second.View = nullptr;
}

void gtkPlatform::showNotice(windowHandle over, const notice& shown) {
  const bool open = runNotice(widgetOf(over), std::string(noticeTitle), shown.Text, !shown.Link.empty());
  if (open) gtk_show_uri_on_window(nullptr, shown.Link.c_str(), GDK_CURRENT_TIME, nullptr);
}

void gtkPlatform::loop() {
  gtk_main();
}

void gtkPlatform::runAfter(std::uint32_t milliseconds, std::function<void()> task) {
  g_timeout_add(milliseconds, runTask, new std::function<void()>(std::move(task)));
}

void gtkPlatform::quit() {
  if (owner_ != 0) activateForeign(owner_);
  endOfProgram(0);
  _exit(0);
}

void gtkPlatform::exitProcess(int code) {
  endOfProgram(code);
  _exit(code);
}

void gtkPlatform::startBackground(std::function<void()> task) {
  std::thread(std::move(task)).detach();
}

point gtkPlatform::pointer() {
  return seenPointer();
}

std::uint64_t gtkPlatform::lastInputTick() {
  return seenInputCount();
}

void gtkPlatform::sleepMs(std::uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// The readings change only with the show windows' events, so there is nothing to poll: the
// watcher sleeps until an event changes them, and a resting show wakes nobody.
void gtkPlatform::waitInput(std::uint32_t) {
  waitForSeenInput();
}

}  // namespace tetsumado::gtk
