#include "resting.h"

#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>
#include <gdk/gdkx.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include <algorithm>
#include <optional>
#include <vector>

#include "desktop_blanking.h"
#include "event_log.h"
#include "output_power.h"
#include "sight.h"

namespace tetsumado::gtk {

namespace {

// Neither DPMS nor the Wayland output power tells when monitors power down: both are read every
// few seconds, and only while some watched window is not covered anyway (a covered page rests
// already, so a resting show wakes nobody for this).
constexpr unsigned powerPollSeconds = 2;

// A compositor that blanks its outputs itself (weston) may tell no one, and simply stops asking
// the windows for frames: a window that draws no frame in a whole check while one was asked for
// rests until it draws again. Wayland only, where GDK's frames wait for the compositor's answer.
constexpr unsigned frameCheckSeconds = 2;

struct watchedView {
  GtkWidget* Window;
  GtkWidget* View;
  sightFacts Facts;
  bool OutputLit = true;       // DPMS or the output's own power
  gint64 FramesAtCheck = -1;   // the window's frame count at the last check; -1 before the first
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
  watch.Facts.DisplaysLit = watch.OutputLit && !displaysBlanked();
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
    watch->OutputLit = !monitor || outputPowered(monitor);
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
    watch->OutputLit = lit;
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

void desktopBlankingChanged() {
  for (watchedView* watch : watched()) apply(*watch);
}

bool onWayland() {
#ifdef GDK_WINDOWING_WAYLAND
  GdkDisplay* display = gdk_display_get_default();
  return display && GDK_IS_WAYLAND_DISPLAY(display);
#else
  return false;
#endif
}

gboolean checkFrames(gpointer) {
  for (watchedView* watch : watched()) {
    GdkFrameClock* clock = gtk_widget_get_mapped(watch->Window) ? gtk_widget_get_frame_clock(watch->Window) : nullptr;
    if (!clock) {
      watch->FramesAtCheck = -1;
      continue;
    }
    const gint64 frames = gdk_frame_clock_get_frame_counter(clock);
    if (watch->FramesAtCheck >= 0) {
      const bool composited = frames != watch->FramesAtCheck;
      if (composited != watch->Facts.Composited) {
        logEvent(composited ? "the compositor draws a window again" :
                              "the compositor stopped drawing a window: its page rests");
        watch->Facts.Composited = composited;
        apply(*watch);
      }
    }
    watch->FramesAtCheck = frames;
    // A frame for the next check to find, whatever the page itself asks for.
    gtk_widget_queue_draw(watch->Window);
  }
  return G_SOURCE_CONTINUE;
}

void startPowerReading() {
  static const bool started = [] {
    const auto reading = readDpms();
    // A server without the extension never powers a monitor down: nothing to read.
    if (reading && reading->Capable) source = powerSource::dpms;
    if (!reading) watchOutputPower(outputPowerReady, outputPowerChanged);
    watchDesktopBlanking(desktopBlankingChanged);
    if (onWayland()) g_timeout_add_seconds(frameCheckSeconds, checkFrames, nullptr);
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
