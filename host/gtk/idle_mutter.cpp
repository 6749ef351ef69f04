// GNOME's idle monitor on the session bus: an idle watch per spell, and a user-active watch (which
// mutter drops once it fires) armed each time the idle one fires.
#include <gio/gio.h>

#include <string>

#include "event_log.h"
#include "idle_sources.h"

namespace tetsumado::gtk {

namespace {

constexpr const char* monitorName = "org.gnome.Mutter.IdleMonitor";
constexpr const char* monitorPath = "/org/gnome/Mutter/IdleMonitor/Core";

// Holds one reference to the bus and at most one watch of each sort, an id of 0 meaning that there
// is none. Both callbacks get a bare pointer to this object, so neither may still be connected
// once it is gone.
class mutterReporter : public idleReporter {
 public:
  mutterReporter(GDBusConnection* bus, idleReports reports) : bus_(bus), reports_(std::move(reports)) {
    fired_ = g_dbus_connection_signal_subscribe(bus_, monitorName, monitorName, "WatchFired", monitorPath, nullptr,
                                                G_DBUS_SIGNAL_FLAGS_NONE, &mutterReporter::watchFired, this, nullptr);
    closed_ = g_signal_connect(bus_, "closed", G_CALLBACK(+[](GDBusConnection*, gboolean, GError*, gpointer self) {
                                 logEvent("the session bus closed");
                                 static_cast<mutterReporter*>(self)->reports_.Gone();
                               }),
                               this);
  }
  // The callbacks go first, while the bus is still held, and the reference taken over from the
  // constructor's caller goes last.
  ~mutterReporter() override {
    g_signal_handler_disconnect(bus_, closed_);
    g_dbus_connection_signal_unsubscribe(bus_, fired_);
    g_object_unref(bus_);
  }

  // Both watches are dropped first, so that a user-active watch left from the last spell cannot
  // report Back in the new one. When the new watch is refused, idleWatch_ stays 0.
  void arm(std::uint32_t waitMs) override {
    remove(idleWatch_);
    remove(activeWatch_);
    // The cast matters: g_variant_new reads a 64-bit value from its variable arguments for "t",
    // and waitMs has only 32 bits.
    idleWatch_ = add("AddIdleWatch", g_variant_new("(t)", static_cast<guint64>(waitMs)));
  }

 private:
  // Waits for the reply, because watchFired can recognise a watch only by the id in it. Naming the
  // reply type makes GLib turn any other shape into an error, so the unpacking below can rely on
  // "(u)".
  std::uint32_t add(const char* method, GVariant* parameters) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(bus_, monitorName, monitorPath, monitorName, method, parameters,
                                                  G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    if (!reply) {
      logEvent(std::string("mutter's ") + method + " failed: " + error->message);
      g_error_free(error);
      return 0;
    }
    std::uint32_t id = 0;
    g_variant_get(reply, "(u)", &id);
    g_variant_unref(reply);
    return id;
  }
  // Takes the field itself so that it can be cleared at once, without waiting for an answer. A
  // signal already on its way for the old id then matches neither field.
  void remove(std::uint32_t& id) {
    if (id == 0) return;
    g_dbus_connection_call(bus_, monitorName, monitorPath, monitorName, "RemoveWatch", g_variant_new("(u)", id),
                           nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
    id = 0;
  }

  static void watchFired(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
                         gpointer self) {
    auto* me = static_cast<mutterReporter*>(self);
    std::uint32_t id = 0;
    g_variant_get(parameters, "(u)", &id);
    // 0 is what an unarmed field holds, so it must not get as far as the comparisons.
    if (id == 0) return;
    if (id == me->idleWatch_) {
      // Armed before Away is called, so that a handler that calls arm finds this watch in its
      // field and removes it.
      me->activeWatch_ = me->add("AddUserActiveWatch", nullptr);
      me->reports_.Away();
    } else if (id == me->activeWatch_) {
      me->activeWatch_ = 0;  // mutter has dropped it
      me->reports_.Back();
    }
  }

  GDBusConnection* bus_;
  idleReports reports_;
  guint fired_ = 0;
  gulong closed_ = 0;
  std::uint32_t idleWatch_ = 0;
  std::uint32_t activeWatch_ = 0;
};

}  // namespace

// Asks the bus itself whether the monitor's name is taken, which does not start the service. The
// reference from sessionBus passes to the reporter, or is dropped here when there is no monitor.
std::unique_ptr<idleReporter> mutterIdle(idleReports reports) {
  GDBusConnection* bus = sessionBus();
  if (!bus) return nullptr;
  GVariant* owner = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", monitorName),
                                                G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  // A gboolean, not a bool: "(b)" writes a whole int through the pointer.
  gboolean has = FALSE;
  if (owner) {
    g_variant_get(owner, "(b)", &has);
    g_variant_unref(owner);
  }
  if (!has) {
    g_object_unref(bus);
    return nullptr;
  }
  return std::make_unique<mutterReporter>(bus, std::move(reports));
}

GDBusConnection* sessionBus() {
  const char* runtime = g_getenv("XDG_RUNTIME_DIR");
  // Either the address is given outright or the usual socket exists: with XDG_RUNTIME_DIR at
  // /run/user/1000 that is /run/user/1000/bus.
  const bool told = g_getenv("DBUS_SESSION_BUS_ADDRESS") ||
                    (runtime && g_file_test((std::string(runtime) + "/bus").c_str(), G_FILE_TEST_EXISTS));
  if (!told) return nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  // GLib ends the process by default when this shared connection closes. Turned off, the closed
  // handler gets to report Gone.
  if (bus) g_dbus_connection_set_exit_on_close(bus, FALSE);
  return bus;
}

}  // namespace tetsumado::gtk
