/*
 * Asks GNOME Shell, in a chain of asynchronous session bus calls, to close its overview if it is
 * open. leaveDesktopOverview requests the bus, onBus reads OverviewActive, onOverviewRead sets it
 * to false only when it reads true, and onLeft logs the outcome. Each step starts the next from
 * its callback, so a failure before the write ends the chain silently.
 */
#include "desktop_overview.h"

#include <gio/gio.h>

#include <string>

#include "desktop_blanking.h"
#include "event_log.h"

namespace tetsumado::gtk {

namespace {

constexpr const char* shellName = "org.gnome.Shell";
constexpr const char* shellPath = "/org/gnome/Shell";

void onLeft(GObject* bus, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  if (GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error)) {
    g_variant_unref(reply);
    logEvent("the desktop's overview was open: the shell was asked to leave it");
  } else {
    logEvent(std::string("the desktop's overview is open, and the shell did not leave it: ") + error->message);
    g_error_free(error);
  }
}

void onOverviewRead(GObject* bus, GAsyncResult* result, gpointer) {
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr);
  if (!reply) return;  // no GNOME Shell
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  // The reply type (v) admits any content, so the boolean type is checked first; anything else
  // counts as closed.
  const bool open = value && g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
  if (value) g_variant_unref(value);
  g_variant_unref(reply);
  if (!open) return;
  g_dbus_connection_call(G_DBUS_CONNECTION(bus), shellName, shellPath, "org.freedesktop.DBus.Properties", "Set",
                         g_variant_new("(ssv)", shellName, "OverviewActive", g_variant_new_boolean(FALSE)), nullptr,
                         G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, onLeft, nullptr);
}

void onBus(GObject*, GAsyncResult* result, gpointer) {
  GDBusConnection* bus = g_bus_get_finish(result, nullptr);
  if (!bus) return;  // the process's shared connection, kept for its life
  // NO_AUTO_START keeps the question from launching a shell where none runs.
  g_dbus_connection_call(bus, shellName, shellPath, "org.freedesktop.DBus.Properties", "Get",
                         g_variant_new("(ss)", shellName, "OverviewActive"), G_VARIANT_TYPE("(v)"),
                         G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, onOverviewRead, nullptr);
}

}  // namespace

void leaveDesktopOverview() {
  // Later calls find the static already set and do nothing, even if no bus was offered the first
  // time.
  static const bool asked = [] {
    if (sessionBusOffered()) g_bus_get(G_BUS_TYPE_SESSION, nullptr, onBus, nullptr);
    return true;
  }();
  (void)asked;
}

}  // namespace tetsumado::gtk
