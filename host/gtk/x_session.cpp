/*
 * Answers questions about monitors and foreign windows over short-lived X connections, and watches
 * one window over a connection held by a detached thread. Xlib has a single error handler for the
 * whole process, so each connection opened here is listed in ownDisplays, and the handler uses
 * that list to tell these errors from GDK's. quietOwnConnectionErrors has to run before a window
 * that may be gone is queried, because Xlib's default handler ends the process on a protocol
 * error.
 */
#include "x_session.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

namespace tetsumado::gtk {

namespace {

using errorHandler = int (*)(Display*, XErrorEvent*);
std::atomic<errorHandler> gdkHandler{nullptr};
// Never held across an Xlib call: that call could run onXError, whose isOwn takes this same
// non-recursive lock and would deadlock.
std::mutex ownDisplaysLock;
std::vector<Display*> ownDisplays;

bool isOwn(Display* display) {
  std::lock_guard guard(ownDisplaysLock);
  return std::find(ownDisplays.begin(), ownDisplays.end(), display) != ownDisplays.end();
}

int onXError(Display* display, XErrorEvent* event) {
  // With the error swallowed, the failing call returns zero to its caller, which is how the
  // functions below learn that a window is gone.
  if (isOwn(display)) return 0;
  const auto previous = gdkHandler.load();
  return previous ? previous(display, event) : 0;
}

Display* openOwn() {
  Display* display = XOpenDisplay(nullptr);
  if (display) {
    std::lock_guard guard(ownDisplaysLock);
    ownDisplays.push_back(display);
  }
  return display;
}

void closeOwn(Display* display) {
  if (!display) return;
  {
    std::lock_guard guard(ownDisplaysLock);
    // Unlisted before the close frees it, since a later connection could get the same address and
    // be taken for one of ours.
    std::erase(ownDisplays, display);
  }
  XCloseDisplay(display);
}

}  // namespace

void prepareThreads() {
  XInitThreads();
}

void quietOwnConnectionErrors() {
  gdkHandler = XSetErrorHandler(onXError);
}

std::vector<rect> randrMonitors() {
  std::vector<rect> list;
  Display* display = openOwn();
  if (!display) return list;
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  if (XRRQueryExtension(display, &eventBase, &errorBase) && XRRQueryVersion(display, &major, &minor) &&
      (major > 1 || (major == 1 && minor >= 5))) {
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
    for (int i = 0; monitors && i < count; ++i) {
      const auto& m = monitors[i];
      if (m.width <= 0 || m.height <= 0) continue;
      // Position plus size gives exclusive right and bottom edges: a 1920 × 1080 monitor at 1920,
      // 0 becomes 1920, 0, 3840, 1080.
      list.push_back({m.x, m.y, m.x + m.width, m.y + m.height});
    }
    if (monitors) XRRFreeMonitors(monitors);
  }
  closeOwn(display);
  return withoutContainers(list);
}

bool foreignWindowSize(std::uint64_t window, int& width, int& height) {
  width = height = 0;
  Display* display = openOwn();
  if (!display) return false;
  XWindowAttributes attributes{};
  const bool exists = XGetWindowAttributes(display, static_cast<Window>(window), &attributes) != 0;
  if (exists) {
    width = attributes.width;
    height = attributes.height;
  }
  closeOwn(display);
  return exists;
}

bool foreignWindowRect(std::uint64_t window, rect& outer) {
  Display* display = openOwn();
  if (!display) return false;
  XWindowAttributes attributes{};
  Window child = 0;
  int x = 0, y = 0;
  const bool exists =
      XGetWindowAttributes(display, static_cast<Window>(window), &attributes) != 0 &&
      XTranslateCoordinates(display, static_cast<Window>(window), attributes.root, 0, 0, &x, &y, &child) != 0;
  if (exists) {
    // The translated origin lies inside the border, so the border is added on every side: x 100,
    // width 300 and border 2 give 98 to 402. On failure outer keeps its old value.
    outer = {x - attributes.border_width, y - attributes.border_width,
             x + attributes.width + attributes.border_width, y + attributes.height + attributes.border_width};
  }
  closeOwn(display);
  return exists;
}

void watchForeignWindow(std::uint64_t window, std::function<void()> gone,
                        std::function<void(int, int)> resized) {
  std::thread([window, gone = std::move(gone), resized = std::move(resized)] {
    Display* display = openOwn();
    if (!display) return;
    const auto id = static_cast<Window>(window);
    // Selected before the size is read, so a resize in between still arrives as an event.
    XSelectInput(display, id, StructureNotifyMask);
    XWindowAttributes attributes{};
    int width = 0, height = 0;
    if (XGetWindowAttributes(display, id, &attributes)) {
      width = attributes.width;
      height = attributes.height;
    }
    for (;;) {
      // XPending also flushes requests and finds events Xlib has already read, which poll on the
      // socket would not report.
      while (XPending(display) > 0) {
        XEvent event{};
        XNextEvent(display, &event);
        if (event.type == DestroyNotify && event.xdestroywindow.window == id) gone();
        // ConfigureNotify also comes for moves and restacking, so only a changed size is passed
        // on.
        if (event.type == ConfigureNotify && event.xconfigure.window == id &&
            (event.xconfigure.width != width || event.xconfigure.height != height)) {
          width = event.xconfigure.width;
          height = event.xconfigure.height;
          if (resized) resized(width, height);
        }
      }
      // Half a second at most between looks, in case the destruction was missed.
      pollfd wait{ConnectionNumber(display), POLLIN, 0};
      // poll returns 0 only after 500 ms of silence, so the extra query is skipped while events
      // keep coming.
      if (poll(&wait, 1, 500) == 0 && !XGetWindowAttributes(display, id, &attributes)) gone();
    }
  }).detach();
}

}  // namespace tetsumado::gtk
