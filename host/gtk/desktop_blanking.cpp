/*
 * Tracks over the session bus whether the desktop has darkened the displays, and calls back when
 * one of three sources changes. Once the connection arrives, onBus subscribes to each source's
 * change signal and watches its bus name; a service that appears is read with an asynchronous
 * call, one that vanishes counts as lit. Readings and signals alike end in set(), the one place
 * that writes the state held in sources. displaysBlanked() merely combines those stored flags, so
 * it never waits on the bus.
 */
#include "desktop_blanking.h"

#include <gio/gio.h>

#include <cstdlib>
#include <string>

#include "event_log.h"

namespace tetsumado::gtk {

namespace {

// The values index sources and travel through GLib's callbacks as integers, so their order has to
// match the table's and the loop in onBus.
enum class darkness { powerSave, gnomeSaver, freedesktopSaver };

struct source {
  const char* Name;        // the service's bus name
  const char* Path;        // its object
  const char* Interface;   // the interface that signals the change
  const char* Said;        // how the log names it
  bool Dark = false;
};

source sources[] = {
    {"org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig", "org.freedesktop.DBus.Properties",
     "the desktop's display power saving"},
    {"org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", "the desktop's screen saver"},
    {"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver",
     "the desktop's screen saver"},
};

void (*whenChanged)() = nullptr;

void set(darkness which, bool dark) {
  source& s = sources[static_cast<int>(which)];
  // Several paths can report the same state, such as a reading followed by a signal; stopping here
  // keeps repeats out of the log and away from the callback.
  if (s.Dark == dark) return;
  // Stored before whenChanged runs, so a callback that asks displaysBlanked() gets the new state.
  s.Dark = dark;
  logEvent(std::string(s.Said) + (dark ? " blanked the displays: the pages rest" : " lit the displays again"));
  whenChanged();
}

// PowerSaveMode: 0 on, 1 standby, 2 suspend, 3 off; -1 where mutter cannot tell.
bool powerSaveDark(GVariant* value) {
  return value && g_variant_is_of_type(value, G_VARIANT_TYPE_INT32) && g_variant_get_int32(value) > 0;
}

void onPowerSaveRead(GObject* bus, GAsyncResult* result, gpointer) {
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr);
  if (!reply) return;
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  set(darkness::powerSave, powerSaveDark(value));
  if (value) g_variant_unref(value);
  g_variant_unref(reply);
}

void onPropertiesChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                         GVariant* parameters, gpointer) {
  const gchar* interface = nullptr;
  GVariant* changed = nullptr;
  // The &s string is borrowed from parameters, while changed is a new reference that has to be
  // released below.
  g_variant_get(parameters, "(&s@a{sv}@as)", &interface, &changed, nullptr);
  if (g_strcmp0(interface, "org.gnome.Mutter.DisplayConfig") == 0) {
    // The signal may carry other properties alone; the lookup then gives null and the state stays.
    // With PowerSaveMode 3 among them, the displays count as dark.
    if (GVariant* value = g_variant_lookup_value(changed, "PowerSaveMode", nullptr)) {
      set(darkness::powerSave, powerSaveDark(value));
      g_variant_unref(value);
    }
  }
  g_variant_unref(changed);
}

void onActiveRead(GObject* bus, GAsyncResult* result, gpointer data) {
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr);
  if (!reply) return;
  gboolean active = FALSE;
  // GetActive is called without an expected reply type, so the shape is checked before unpacking;
  // another shape counts as not active.
  if (g_variant_is_of_type(reply, G_VARIANT_TYPE("(b)"))) g_variant_get(reply, "(b)", &active);
  set(static_cast<darkness>(GPOINTER_TO_INT(data)), active);
  g_variant_unref(reply);
}

void onActiveChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                     gpointer data) {
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
  gboolean active = FALSE;
  g_variant_get(parameters, "(b)", &active);
  set(static_cast<darkness>(GPOINTER_TO_INT(data)), active);
}

void read(GDBusConnection* bus, darkness which) {
  const source& s = sources[static_cast<int>(which)];
  if (which == darkness::powerSave)
    g_dbus_connection_call(bus, s.Name, s.Path, "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", "org.gnome.Mutter.DisplayConfig", "PowerSaveMode"),
                           G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, onPowerSaveRead,
                           nullptr);
  else
    g_dbus_connection_call(bus, s.Name, s.Path, s.Interface, "GetActive", nullptr, nullptr,
                           G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, onActiveRead,
                           GINT_TO_POINTER(static_cast<int>(which)));
}

void onAppeared(GDBusConnection* bus, const gchar*, const gchar*, gpointer data) {
  read(bus, static_cast<darkness>(GPOINTER_TO_INT(data)));
}

// A service that goes away blanks nothing any more.
void onVanished(GDBusConnection*, const gchar*, gpointer data) {
  set(static_cast<darkness>(GPOINTER_TO_INT(data)), false);
}

void onBus(GObject*, GAsyncResult* result, gpointer) {
  GDBusConnection* bus = g_bus_get_finish(result, nullptr);
  if (!bus) return;  // kept for the process's life
  for (int i = 0; i < 3; ++i) {
    const source& s = sources[i];
    const auto which = static_cast<darkness>(i);
    if (which == darkness::powerSave)
      g_dbus_connection_signal_subscribe(bus, s.Name, s.Interface, "PropertiesChanged", s.Path, nullptr,
                                         G_DBUS_SIGNAL_FLAGS_NONE, onPropertiesChanged, nullptr, nullptr);
    else
      g_dbus_connection_signal_subscribe(bus, s.Name, s.Interface, "ActiveChanged", s.Path, nullptr,
                                         G_DBUS_SIGNAL_FLAGS_NONE, onActiveChanged, GINT_TO_POINTER(i), nullptr);
    // Watching comes after subscribing, so a change that happens while the first reading is under
    // way still arrives as a signal. The watch also reports a service that is already running,
    // which brings about that first reading.
    g_bus_watch_name_on_connection(bus, s.Name, G_BUS_NAME_WATCHER_FLAGS_NONE, onAppeared, onVanished,
                                   GINT_TO_POINTER(i), nullptr);
  }
}

}  // namespace

bool sessionBusOffered() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return runtime && *runtime && g_file_test((std::string(runtime) + "/bus").c_str(), G_FILE_TEST_EXISTS);
}

void watchDesktopBlanking(void (*changed)()) {
  // The static initializer runs on the first call alone, so a later call's changed is ignored.
  static const bool started = [changed] {
    // Set before the bus is requested, since set() calls it unconditionally.
    whenChanged = changed;
    if (sessionBusOffered()) g_bus_get(G_BUS_TYPE_SESSION, nullptr, onBus, nullptr);
    return true;
  }();
  (void)started;
}

bool displaysBlanked() {
  // One dark source is enough: if the screen saver ends while PowerSaveMode is still 3, the answer
  // stays true.
  for (const source& s : sources)
    if (s.Dark) return true;
  return false;
}

}  // namespace tetsumado::gtk
