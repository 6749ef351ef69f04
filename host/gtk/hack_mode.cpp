/*
 * Turns a launch decision into a running page: the settings become query values, the page is
 * written out, and a view is opened on its address until the host's loop returns. With a window of
 * its own that is all. Otherwise a child window is made inside the given or root window, and if
 * that parent matches one monitor exactly, the monitor's cars go into the values first, because
 * the address is built from them as they stand.
 */
#include "hack_mode.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <random>

#include "cars.h"
#include "page_address.h"
#include "x_session.h"

namespace tetsumado::gtk {

namespace {

// XScreenSaver starts one process per monitor. They agree on the middle cars by seeding the
// order with the daemon's blank time on the root window, or else the current minute.
std::array<int, 9> sharedCarOrder() {
  // Whole minutes since the epoch: processes started within the same minute agree, two on either
  // side of a minute's turn do not.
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
    // Xlib returns format 32 items as an array of long, even where long has 64 bits, so index 1 is
    // the second item; the check on items keeps the read inside the data.
    seed = static_cast<std::uint64_t>(reinterpret_cast<long*>(data)[1]);
  }
  if (data) XFree(data);
  std::array<int, 9> order{};
  std::iota(order.begin(), order.end(), 0);
  // The standard fixes this engine's output for a given seed, so the order depends on the seed
  // alone. The first draw below is % 9, for index 8.
  std::mt19937_64 generator(seed);
  // A fixed shuffle, not std::shuffle: every process must draw the same order from the seed.
  for (std::size_t i = order.size() - 1; i > 0; --i) std::swap(order[i], order[generator() % (i + 1)]);
  return order;
}

queryValues hackQuery(gtkPlatform& host, const hackLaunch& decision) {
  settings chosen = host.loadSettings();
  if (decision.Dim) chosen.Dim = *decision.Dim;
  if (decision.Clock) chosen.Clock = *decision.Clock;
  // Runs after the overrides, so that they pass through it like the saved values.
  chosen.clean();
  return chosen.query();
}

std::string joined(const std::vector<int>& numbers) {
  std::string text;
  for (const int number : numbers) text += (text.empty() ? "" : ",") + std::to_string(number);
  return text;
}

}  // namespace

std::optional<monitorCars> shareOfWindow(const rect& window, const std::vector<rect>& monitors,
                                         const std::array<int, 9>& order) {
  for (const monitorCars& share : shareCars(orderMonitors(monitors), order)) {
    if (share.Monitor == window) return share;
  }
  return std::nullopt;
}

void runHack(gtkPlatform& host, const hostPages& pages, const hackLaunch& decision) {
  host.registerClass();
  queryValues values = hackQuery(host, decision);
  const auto page = host.writeAsset("tetsumado.html", pages.Train);

  if (decision.Target == hackTarget::windowed) {
    const windowHandle window = host.createPlainWindow(1280, 720);
    host.newView(window, pageURL(page, "tetsumado.html", values), nullptr);
    host.loop();
    return;
  }

  const windowHandle parent =
      decision.Target == hackTarget::root
          ? static_cast<windowHandle>(gdk_x11_window_get_xid(gdk_get_default_root_window()))
          : decision.Window;
  const rect area = host.clientRect(parent);
  // Without a rectangle or an exact match, the values stay as the settings gave them.
  if (const auto placed = host.windowRect(parent)) {
    if (const auto share = shareOfWindow(*placed, host.monitors(), sharedCarOrder())) {
      values["cars"] = {std::to_string(share->Cars.size())};
      values["carset"] = {joined(share->Cars)};
      values["seat"] = {std::to_string(share->Seat)};
    }
  }
  host.followParentSize();
  const windowHandle window =
      host.createWindow({windowKind::preview, {0, 0, area.Right, area.Bottom}, parent, ""});
  host.startBackground([&host, parent] { watchParent(host, parent); });
  host.newView(window, pageURL(page, "tetsumado.html", values), nullptr);
  host.loop();
}

}  // namespace tetsumado::gtk
