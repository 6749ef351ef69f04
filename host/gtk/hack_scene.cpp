#include "hack_scene.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <chrono>

namespace tetsumado::gtk {

namespace {

// XScreenSaver starts one process per monitor. They agree on the middle cars through the
// daemon's blank time on the root window, or else the current minute.
std::uint64_t sharedCarSeed() {
  std::uint64_t seed = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::minutes>(std::chrono::system_clock::now().time_since_epoch())
          .count());
  Display* x = gdk_x11_display_get_xdisplay(gdk_display_get_default());
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(x, DefaultRootWindow(x), XInternAtom(x, "_SCREENSAVER_STATUS", False), 0, 2, False,
                         XA_INTEGER, &type, &format, &items, &after, &data) == Success &&
      data && format == 32 && items >= 2) {
    seed = static_cast<std::uint64_t>(reinterpret_cast<long*>(data)[1]);
  }
  if (data) XFree(data);
  return seed;
}

}  // namespace

hackScene sceneFor(const hackLaunch& decision) {
  hackScene scene{.Window = 0, .CarSeed = 0, .Settings = decision.Settings};
  switch (decision.Target) {
    case hackTarget::window:
      scene.Window = decision.Window;
      break;
    case hackTarget::root:
      scene.Window = static_cast<windowHandle>(gdk_x11_window_get_xid(gdk_get_default_root_window()));
      break;
    case hackTarget::windowed:
    case hackTarget::none:
      return scene;
  }
  scene.CarSeed = sharedCarSeed();
  return scene;
}

}  // namespace tetsumado::gtk
