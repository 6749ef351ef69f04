#include "resting.h"

#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "output_power.h"
#include "sight.h"

namespace tetsumado::gtk {

namespace {

// Neither DPMS nor the Wayland output power tells when monitors power down: both are read every
// few seconds, and only while some watched window is not covered anyway (a covered page rests
// already, so a resting show wakes nobody for this).
constexpr unsigned powerPollSeconds = 2;

struct watchedView {
  GtkWidget* Window;
  GtkWidget* View;
  sightFacts Facts;
};

std::vector<watchedView*>& watched() {
  static std::vector<watchedView*> all;
  return all;
}

enum class powerSource { none, dpms, outputPower };
powerSource source = powerSource::none;
guint pollTimer = 0;

// An unmapped view is what WebKit reads as a hidden page: it stops the page's frames and paints
// nothing until the view is mapped again.
void apply(watchedView& watch) {
  const bool seen = pageSeen(watch.Facts);
  if (gtk_widget_get_child_visible(watch.View) != seen) gtk_widget_set_child_visible(watch.View, seen);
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

// Each window's page follows the power of the output it is on.
void outputPowerChanged() {
  GdkDisplay* display = gdk_display_get_default();
  for (watchedView* watch : watched()) {
    GdkWindow* own = gtk_widget_get_window(watch->Window);
    GdkMonitor* monitor = own ? gdk_display_get_monitor_at_window(display, own) : nullptr;
    watch->Facts.DisplaysLit = !monitor || outputPowered(monitor);
    apply(*watch);
  }
}

void readPower() {
  if (source == powerSource::outputPower) {
    readOutputPower();  // answered through outputPowerChanged
    return;
  }
  const auto reading = readDpms();
  const bool lit = !reading || monitorsLit(*reading);
  for (watchedView* watch : watched()) {
    watch->Facts.DisplaysLit = lit;
    apply(*watch);
  }
}

gboolean pollPower(gpointer) {
  readPower();
  return G_SOURCE_CONTINUE;
}

void updatePoll() {
  const bool wanted = source != powerSource::none &&
                      std::any_of(watched().begin(), watched().end(),
                                  [](const watchedView* watch) { return !watch->Facts.FullyCovered; });
  if (wanted && pollTimer == 0) {
    readPower();
    pollTimer = g_timeout_add_seconds(powerPollSeconds, pollPower, nullptr);
  } else if (!wanted && pollTimer != 0) {
    g_source_remove(pollTimer);
    pollTimer = 0;
  }
}

void outputPowerReady() {
  source = powerSource::outputPower;
  updatePoll();
}

gboolean onVisibility(GtkWidget*, GdkEventVisibility* event, gpointer data) {
  auto* watch = static_cast<watchedView*>(data);
  watch->Facts.FullyCovered = event->state == GDK_VISIBILITY_FULLY_OBSCURED;
  apply(*watch);
  updatePoll();
  return FALSE;
}

void startPowerReading() {
  static const bool started = [] {
    const auto reading = readDpms();
    // A server without the extension never powers a monitor down: nothing to read.
    if (reading && reading->Capable) source = powerSource::dpms;
    if (!reading) watchOutputPower(outputPowerReady, outputPowerChanged);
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
  startPowerReading();
  updatePoll();
}

}  // namespace tetsumado::gtk
