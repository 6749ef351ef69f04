#include "show_input.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>

#include "host_window.h"
#include "input_watch.h"

namespace tetsumado::gtk {

namespace {

// Both halves in one word, so that a reader on another thread never sees half a move.
std::atomic<std::uint64_t> packedPointer{0};
std::atomic<std::uint64_t> inputCount{0};

// Counts the changes of the two readings, for the one thread that waits on them.
struct changeNews {
  std::mutex Lock;
  std::condition_variable Changed;
  std::uint64_t Count = 0;
  std::uint64_t Waited = 0;  // the count when the waiter last returned
};

changeNews& news() {
  static changeNews* const shared = new changeNews;  // used until the process ends
  return *shared;
}

void tellChanged() {
  changeNews& n = news();
  {
    const std::lock_guard<std::mutex> hold(n.Lock);
    ++n.Count;
  }
  n.Changed.notify_one();
}

std::uint64_t pack(point at) {
  return (std::uint64_t(std::uint32_t(at.X)) << 32) | std::uint32_t(at.Y);
}

struct showState {
  std::map<GdkWindow*, rect> Monitors;  // each show window's toplevel GdkWindow
  pointerTrail Trail;
};

showState& state() {
  static showState* const shared = new showState;  // used until the process ends
  return *shared;
}

// The event's position in the toplevel's coordinates, through the view's own child windows.
bool toplevelPosition(const GdkEvent* event, GdkWindow* top, double& x, double& y) {
  if (!gdk_event_get_coords(event, &x, &y)) return false;
  for (GdkWindow* w = event->any.window; w && w != top; w = gdk_window_get_parent(w))
    gdk_window_coords_to_parent(w, x, y, &x, &y);
  return true;
}

void note(const GdkEvent* event) {
  GdkWindow* window = event->any.window;
  if (!window) return;
  GdkWindow* top = gdk_window_get_toplevel(window);
  showState& shows = state();
  const auto found = shows.Monitors.find(top);
  if (found == shows.Monitors.end()) return;
  switch (event->type) {
    case GDK_KEY_PRESS:
    case GDK_BUTTON_PRESS:
    case GDK_SCROLL:
    case GDK_TOUCH_BEGIN:
      inputCount.fetch_add(1);
      tellChanged();
      return;
    case GDK_LEAVE_NOTIFY:
      // Into one of the window's own children is no leaving; anything else may come back elsewhere.
      if (event->crossing.mode == GDK_CROSSING_NORMAL && event->crossing.detail != GDK_NOTIFY_INFERIOR)
        shows.Trail.lost();
      return;
    case GDK_ENTER_NOTIFY:
      if (event->crossing.mode != GDK_CROSSING_NORMAL) return;
      break;
    case GDK_MOTION_NOTIFY:
      break;
    default:
      return;
  }
  double x = 0, y = 0;
  if (!toplevelPosition(event, top, x, y)) return;
  const int scale = windowScale();
  const rect& monitor = found->second;
  shows.Trail.seen(reinterpret_cast<std::uintptr_t>(top),
                   {std::int32_t(monitor.Left + std::int64_t(x * scale)),
                    std::int32_t(monitor.Top + std::int64_t(y * scale))});
  const std::uint64_t packed = pack(shows.Trail.where());
  if (packedPointer.exchange(packed) != packed) tellChanged();
}

void onEvent(GdkEvent* event, gpointer) {
  note(event);
  gtk_main_do_event(event);
}

}  // namespace

void watchShowWindow(GtkWidget* window, const rect& monitor) {
  static const bool installed = [] {
    gdk_event_handler_set(onEvent, nullptr, nullptr);
    return true;
  }();
  (void)installed;
  gtk_widget_add_events(window, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_SCROLL_MASK |
                                    GDK_SMOOTH_SCROLL_MASK | GDK_KEY_PRESS_MASK | GDK_ENTER_NOTIFY_MASK |
                                    GDK_LEAVE_NOTIFY_MASK | GDK_TOUCH_MASK);
  gtk_widget_realize(window);
  state().Monitors[gtk_widget_get_window(window)] = monitor;
}

point seenPointer() {
  const std::uint64_t packed = packedPointer.load();
  return {std::int32_t(std::uint32_t(packed >> 32)), std::int32_t(std::uint32_t(packed))};
}

std::uint64_t seenInputCount() {
  return inputCount.load();
}

void waitForSeenInput() {
  changeNews& n = news();
  std::unique_lock<std::mutex> hold(n.Lock);
  n.Changed.wait(hold, [&n] { return n.Count != n.Waited; });
  n.Waited = n.Count;
}

}  // namespace tetsumado::gtk
