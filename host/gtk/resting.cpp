#include "resting.h"

#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>
#include <gdk/gdkx.h>

#include <optional>
#include <vector>

#include "sight.h"

namespace tetsumado::gtk {

namespace {

// DPMS is polled: the extension sends no event when the monitors power down.
constexpr unsigned dpmsPollSeconds = 2;

struct watchedView {
  GtkWidget* Window;
  GtkWidget* View;
  sightFacts Facts;
};

std::vector<watchedView*>& watched() {
  static std::vector<watchedView*> all;
  return all;
}

// An unmapped view is what WebKit reads as a hidden page: it stops the page's frames and paints
// nothing until the view is mapped again.
void apply(watchedView& watch) {
  const bool seen = pageSeen(watch.Facts);
  if (gtk_widget_get_child_visible(watch.View) != seen) gtk_widget_set_child_visible(watch.View, seen);
}

gboolean onVisibility(GtkWidget*, GdkEventVisibility* event, gpointer data) {
  auto* watch = static_cast<watchedView*>(data);
  watch->Facts.FullyCovered = event->state == GDK_VISIBILITY_FULLY_OBSCURED;
  apply(*watch);
  return FALSE;
}

std::optional<dpmsReading> readDpms() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return std::nullopt;
  Display* x = gdk_x11_display_get_xdisplay(display);
  int eventBase = 0, errorBase = 0;
  dpmsReading reading;
  if (!DPMSQueryExtension(x, &eventBase, &errorBase)) return reading;
  reading.Capable = DPMSCapable(x);
  CARD16 level = 0;
  BOOL enabled = False;
  if (reading.Capable && DPMSInfo(x, &level, &enabled)) {
    reading.Enabled = enabled;
    reading.Level = level;
  }
  return reading;
}

gboolean pollDpms(gpointer) {
  const auto reading = readDpms();
  const bool lit = !reading || monitorsLit(*reading);
  for (watchedView* watch : watched()) {
    watch->Facts.DisplaysLit = lit;
    apply(*watch);
  }
  return G_SOURCE_CONTINUE;
}

void startDpmsPoll() {
  static const bool started = [] {
    const auto reading = readDpms();
    // A server without the extension never powers a monitor down: nothing to poll.
    if (reading && reading->Capable) g_timeout_add_seconds(dpmsPollSeconds, pollDpms, nullptr);
    return true;
  }();
  (void)started;
}

}  // namespace

void restWhileUnseen(GtkWidget* window, GtkWidget* view) {
  auto* watch = new watchedView{window, view, {}};  // lives as long as the process
  watched().push_back(watch);
  gtk_widget_add_events(window, GDK_VISIBILITY_NOTIFY_MASK);
  g_signal_connect(window, "visibility-notify-event", G_CALLBACK(onVisibility), watch);
  startDpmsPoll();
}

}  // namespace tetsumado::gtk
