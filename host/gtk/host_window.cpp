#include "host_window.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

#include "geometry.h"

namespace tetsumado::gtk {

namespace {

void blankCursorOn(GtkWidget* widget, gpointer) {
  GdkWindow* window = gtk_widget_get_window(widget);
  if (!window) return;
  GdkCursor* blank = gdk_cursor_new_for_display(gdk_window_get_display(window), GDK_BLANK_CURSOR);
  gdk_window_set_cursor(window, blank);
  g_object_unref(blank);
}

void blankCursorEverywhere(GtkWidget* widget, gpointer data) {
  blankCursorOn(widget, data);
  if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), blankCursorEverywhere, data);
}

void onChildAdded(GtkContainer*, GtkWidget* child, gpointer) {
  hidePointer(child);
}

// What a Wayland compositor leaves free for windows (the monitor less its panels), which it tells
// only to a maximized window: a transparent, undecorated one is maximized once, its first real
// size kept, and it is gone before anything else is shown. Bounded: a compositor that does not
// answer in time leaves GDK's measure.
constexpr gint64 maximizedWaitUs = 1500 * 1000;

gboolean drawNothing(GtkWidget*, cairo_t* cr, gpointer) {
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr, 0, 0, 0, 0);
  cairo_paint(cr);
  return TRUE;
}

gboolean onProbeConfigured(GtkWidget*, GdkEventConfigure* event, gpointer data) {
  auto* found = static_cast<std::optional<GdkRectangle>*>(data);
  if (event->width > 1 && event->height > 1) *found = GdkRectangle{event->x, event->y, event->width, event->height};
  return FALSE;
}

std::optional<GdkRectangle> measureMaximized() {
  GtkWidget* probe = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_decorated(GTK_WINDOW(probe), FALSE);
  gtk_widget_set_app_paintable(probe, TRUE);
  if (GdkVisual* clear = gdk_screen_get_rgba_visual(gtk_widget_get_screen(probe)))
    gtk_widget_set_visual(probe, clear);
  gtk_window_set_default_size(GTK_WINDOW(probe), 1, 1);
  gtk_window_set_title(GTK_WINDOW(probe), "");
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(probe), TRUE);
  gtk_window_set_accept_focus(GTK_WINDOW(probe), FALSE);
  std::optional<GdkRectangle> found;
  g_signal_connect(probe, "draw", G_CALLBACK(drawNothing), nullptr);
  g_signal_connect(probe, "configure-event", G_CALLBACK(onProbeConfigured), &found);
  gtk_window_maximize(GTK_WINDOW(probe));
  gtk_widget_show(probe);
  const gint64 end = g_get_monotonic_time() + maximizedWaitUs;
  GMainContext* context = g_main_context_default();
  while (!found && g_get_monotonic_time() < end) {
    // Wakes the wait within 50 ms to look at the clock.
    g_timeout_add(50, [](gpointer) -> gboolean { return G_SOURCE_REMOVE; }, nullptr);
    g_main_context_iteration(context, TRUE);
  }
  gtk_widget_destroy(probe);
  return found;
}

std::optional<GdkRectangle> maximizedSize() {
  static const std::optional<GdkRectangle> measured = measureMaximized();
  return measured;
}

// A Wayland compositor adds its own caption and borders outside the size asked for, and says
// nothing of their size; a caption of our own keeps the outer size the one asked for. Gives the
// caption's height (logical pixels).
int ownCaption(GtkWidget* window, const std::string& title) {
  GtkWidget* caption = gtk_header_bar_new();
  gtk_header_bar_set_title(GTK_HEADER_BAR(caption), title.c_str());
  gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(caption), TRUE);
  gtk_header_bar_set_decoration_layout(GTK_HEADER_BAR(caption), ":close");
  gtk_widget_show(caption);
  gtk_window_set_titlebar(GTK_WINDOW(window), caption);
  // No shadow around it: GTK counts the shadow, like the caption, in the size asked for.
  static GtkCssProvider* flat = [] {
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, "window.tetsumado decoration { box-shadow: none; margin: 0; }", -1,
                                    nullptr);
    return provider;
  }();
  gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(flat),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  int height = 0;
  gtk_widget_get_preferred_height(caption, nullptr, &height);
  return height;
}

GdkWindow* foreignWindow(std::uint64_t id) {
  if (!onX()) return nullptr;
  return gdk_x11_window_foreign_new_for_display(gdk_display_get_default(), static_cast<Window>(id));
}

// An X server that a Wayland compositor runs for older programs: it names itself by an
// extension, and older ones by their outputs' names.
bool onXWayland() {
  if (!onX()) return false;
  GdkDisplay* display = gdk_display_get_default();
  int opcode = 0, event = 0, error = 0;
  if (XQueryExtension(gdk_x11_display_get_xdisplay(display), "XWAYLAND", &opcode, &event, &error))
    return true;
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    const char* model = gdk_monitor_get_model(gdk_display_get_monitor(display, i));
    if (model && std::string_view(model).starts_with("XWAYLAND")) return true;
  }
  return false;
}

// The index of the GDK monitor that is exactly the rectangle (device pixels), or -1. A monitor
// GDK does not know (part of a split output) has none.
int gdkMonitorAt(const rect& monitor) {
  GdkDisplay* display = gdk_display_get_default();
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    GdkRectangle area;
    gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &area);
    if (toDevicePixels(area) == monitor) return i;
  }
  return -1;
}

}  // namespace

void paintBlack(GtkWidget* window) {
  static GtkCssProvider* black = [] {
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, "window.tetsumado { background-color: #000000; }", -1, nullptr);
    return provider;
  }();
  GtkStyleContext* style = gtk_widget_get_style_context(window);
  gtk_style_context_add_class(style, "tetsumado");
  gtk_style_context_add_provider(style, GTK_STYLE_PROVIDER(black), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

void hidePointer(GtkWidget* widget) {
  g_signal_connect(widget, "realize", G_CALLBACK(blankCursorOn), nullptr);
  g_signal_connect(widget, "map", G_CALLBACK(blankCursorEverywhere), nullptr);
  if (GTK_IS_CONTAINER(widget)) g_signal_connect(widget, "add", G_CALLBACK(onChildAdded), nullptr);
  if (gtk_widget_get_realized(widget)) blankCursorEverywhere(widget, nullptr);
}

bool onX() {
  GdkDisplay* display = gdk_display_get_default();
  return display && GDK_IS_X11_DISPLAY(display);
}

GtkWidget* monitorWindow(const rect& monitor) {
  // Under XWayland the compositor puts every X window it manages on the output that has the
  // focus, full screen or not; a window it does not manage stays exactly where it is put.
  const bool unmanaged = onXWayland();
  GtkWidget* window = gtk_window_new(unmanaged ? GTK_WINDOW_POPUP : GTK_WINDOW_TOPLEVEL);
  paintBlack(window);
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_set_keep_above(GTK_WINDOW(window), TRUE);
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window), TRUE);
  gtk_window_set_skip_pager_hint(GTK_WINDOW(window), TRUE);
  gtk_window_set_resizable(GTK_WINDOW(window), TRUE);
  const GdkRectangle area = toLogicalPixels(monitor);
  gtk_window_move(GTK_WINDOW(window), area.x, area.y);
  gtk_window_set_default_size(GTK_WINDOW(window), area.width, area.height);
  gtk_window_resize(GTK_WINDOW(window), area.width, area.height);

  if (unmanaged) return window;

  // Where the rectangle is one GDK knows as a monitor, the window is made full screen on that
  // monitor, above its panels: on Wayland, where a client cannot place its windows, that is the
  // only way onto a given output. A monitor GDK does not know (part of a split X output) would be
  // filled whole, so it keeps the plain placement.
  const int index = gdkMonitorAt(monitor);
  if (index >= 0)
    gtk_window_fullscreen_on_monitor(GTK_WINDOW(window),
                                     gdk_display_get_default_screen(gdk_display_get_default()), index);
  return window;
}

GtkWidget* embeddedWindow(std::uint64_t parent, int width, int height) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_POPUP);
  paintBlack(window);
  const GdkRectangle area = toLogicalPixels({0, 0, width, height});
  gtk_window_set_default_size(GTK_WINDOW(window), std::max(1, area.width), std::max(1, area.height));
  gtk_widget_realize(window);
  GdkWindow* own = gtk_widget_get_window(window);
  gdk_x11_window_set_frame_sync_enabled(own, FALSE);
  // Over the root window there is nothing to reparent into: the window simply covers the screen.
  if (parent == gdk_x11_window_get_xid(gdk_get_default_root_window())) {
    gtk_window_move(GTK_WINDOW(window), 0, 0);
  } else if (GdkWindow* host = foreignWindow(parent)) {
    gdk_window_reparent(own, host, 0, 0);
  }
  return window;
}

GtkWidget* dialogWindow(int x, int y, int width, int height, const std::string& title, std::uint64_t owner) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  paintBlack(window);
  gtk_window_set_title(GTK_WINDOW(window), title.c_str());
  gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_DIALOG);
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  if (!onX()) ownCaption(window, title);
  const GdkRectangle area = toLogicalPixels({x, y, x + width, y + height});
  gtk_widget_set_size_request(window, area.width, area.height);
  gtk_window_set_default_size(GTK_WINDOW(window), area.width, area.height);
  gtk_window_move(GTK_WINDOW(window), area.x, area.y);
  g_object_set(gtk_widget_get_settings(window), "gtk-application-prefer-dark-theme", TRUE, nullptr);
  gtk_widget_realize(window);
  if (owner != 0) {
    if (GdkWindow* host = foreignWindow(owner)) {
      gdk_window_set_transient_for(gtk_widget_get_window(window), host);
      gtk_window_set_modal(GTK_WINDOW(window), TRUE);
    }
  }
  return window;
}

GtkWidget* deskWindow(int width, int height, const std::string& title) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  paintBlack(window);
  gtk_window_set_title(GTK_WINDOW(window), title.c_str());
  // Never past the area the desktop leaves free: a window larger than the screen loses its edges.
  GdkRectangle primary{0, 0, width, height};
  if (GdkMonitor* monitor = gdk_display_get_primary_monitor(gdk_display_get_default()))
    gdk_monitor_get_geometry(monitor, &primary);
  const rect free = workAreaAt(toDevicePixels(primary).Left, toDevicePixels(primary).Top);
  if (free.width() > 0 && free.height() > 0) {
    width = std::min<int>(width, int(free.width()));
    height = std::min<int>(height, int(free.height()));
  }
  const GdkRectangle logical = toLogicalPixels({0, 0, width, height});
  // On Wayland the caption comes on top of the size asked for.
  const int caption = onX() ? 0 : ownCaption(window, title);
  gtk_window_set_default_size(GTK_WINDOW(window), std::max(1, logical.width),
                              std::max(1, logical.height - caption));
  return window;
}

void showReasonIn(GtkWidget* window, const std::string& text) {
  static GtkCssProvider* light = [] {
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, "label.tetsumado-reason { color: #f4f5f9; font-size: 20px; }",
                                    -1, nullptr);
    return provider;
  }();
  if (GtkWidget* old = gtk_bin_get_child(GTK_BIN(window))) gtk_container_remove(GTK_CONTAINER(window), old);
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_widget_set_margin_start(label, 24);
  gtk_widget_set_margin_end(label, 24);
  GtkStyleContext* style = gtk_widget_get_style_context(label);
  gtk_style_context_add_class(style, "tetsumado-reason");
  gtk_style_context_add_provider(style, GTK_STYLE_PROVIDER(light), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  gtk_container_add(GTK_CONTAINER(window), label);
  gtk_widget_show(label);
}

namespace {

struct noticeWait {
  GMainLoop* Loop;
  int Answer = GTK_RESPONSE_NONE;
};

void onNoticeAnswer(GtkDialog*, int answer, gpointer data) {
  auto* wait = static_cast<noticeWait*>(data);
  wait->Answer = answer;
  g_main_loop_quit(wait->Loop);
}

}  // namespace

bool runNotice(GtkWidget* parent, const std::string& title, const std::string& text, bool askToOpen) {
  GtkWidget* dialog = gtk_message_dialog_new(
      parent ? GTK_WINDOW(parent) : nullptr, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_WARNING,
      askToOpen ? GTK_BUTTONS_YES_NO : GTK_BUTTONS_CLOSE, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  noticeWait wait{g_main_loop_new(nullptr, FALSE)};
  g_signal_connect(dialog, "response", G_CALLBACK(onNoticeAnswer), &wait);
  gtk_widget_show(dialog);
  gtk_window_present(GTK_WINDOW(dialog));
  g_main_loop_run(wait.Loop);
  g_main_loop_unref(wait.Loop);
  gtk_widget_destroy(dialog);
  return wait.Answer == GTK_RESPONSE_YES;
}

unsigned systemDpi() {
  const double logical = gdk_screen_get_resolution(gdk_screen_get_default());
  const double dpi = (logical > 0 ? logical : 96.0) * windowScale();
  return static_cast<unsigned>(std::lround(dpi));
}

int windowScale() {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
  if (!monitor && display && gdk_display_get_n_monitors(display) > 0)
    monitor = gdk_display_get_monitor(display, 0);
  const int scale = monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
  return scale > 0 ? scale : 1;
}

rect toDevicePixels(const GdkRectangle& logical) {
  const int scale = windowScale();
  return {logical.x * scale, logical.y * scale, (logical.x + logical.width) * scale,
          (logical.y + logical.height) * scale};
}

GdkRectangle toLogicalPixels(const rect& device) {
  const int scale = windowScale();
  return {device.Left / scale, device.Top / scale, int(device.width()) / scale, int(device.height()) / scale};
}

rect workAreaAt(int x, int y) {
  GdkDisplay* display = gdk_display_get_default();
  const GdkRectangle point = toLogicalPixels({x, y, x, y});
  GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, point.x, point.y);
  GdkRectangle area{fallbackMonitor.Left, fallbackMonitor.Top, int(fallbackMonitor.width()),
                    int(fallbackMonitor.height())};
  if (monitor) gdk_monitor_get_workarea(monitor, &area);
  if (!onX()) {
    // GDK gives the whole monitor here; the compositor's own measure is no larger, and where it
    // lies within the monitor is the compositor's choice anyway (a Wayland window is placed by it).
    if (const std::optional<GdkRectangle> free = maximizedSize()) {
      area.width = std::min(area.width, free->width);
      area.height = std::min(area.height, free->height);
    }
  }
  return toDevicePixels(area);
}

}  // namespace tetsumado::gtk
