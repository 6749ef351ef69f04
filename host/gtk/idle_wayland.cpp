// ext_idle_notifier_v1 and org_kde_kwin_idle: the compositor counts the idle time (and honours
// idle inhibitors for it) and tells us when a spell begins and ends.
#include <glib-unix.h>
#include <wayland-client.h>

#include <string>

#include "event_log.h"
#include "ext-idle-notify-v1-client-protocol.h"
#include "idle-client-protocol.h"
#include "idle_sources.h"

namespace tetsumado::gtk {

namespace {

// Owns the display connection. bind must have returned true before arm is called; after that, one
// of notifier_ and kdeIdle_ is set, according to protocol_, and arm chooses its branch by that.
class waylandReporter : public idleReporter {
 public:
  waylandReporter(wl_display* display, idleSource protocol, idleReports reports)
      : display_(display), protocol_(protocol), reports_(std::move(reports)) {}

  // The source goes before the connection, since disconnecting closes the descriptor that the main
  // context polls.
  ~waylandReporter() override {
    if (watch_) g_source_remove(watch_);
    wl_display_disconnect(display_);
  }

  // Binds what the protocol needs; false when the compositor lacks it.
  bool bind() {
    registry_ = wl_display_get_registry(display_);
    // Static because libwayland keeps the pointer and does not copy the table. The first function
    // runs once for every global the compositor announces.
    static const wl_registry_listener listener = {
        [](void* self, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
          auto* me = static_cast<waylandReporter*>(self);
          const std::string_view offered = interface;
          // The first seat announced is the one whose input counts; later ones are passed over.
          // Everything is bound at version 1, the lowest a global can have.
          if (offered == wl_seat_interface.name && !me->seat_)
            me->seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
          else if (offered == ext_idle_notifier_v1_interface.name && me->protocol_ == idleSource::waylandIdleNotify)
            me->notifier_ = static_cast<ext_idle_notifier_v1*>(
                wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface, 1));
          else if (offered == org_kde_kwin_idle_interface.name && me->protocol_ == idleSource::kdeIdle)
            me->kdeIdle_ = static_cast<org_kde_kwin_idle*>(
                wl_registry_bind(registry, name, &org_kde_kwin_idle_interface, 1));
        },
        [](void*, wl_registry*, std::uint32_t) {}};
    wl_registry_add_listener(registry_, &listener, this);
    // Waits until the compositor has answered everything sent so far. By then the globals have
    // been announced and the listener has filled the fields tested next.
    if (wl_display_roundtrip(display_) < 0) return false;
    if (!seat_ || (!notifier_ && !kdeIdle_)) return false;
    // Added only after the checks, so a probe that fails leaves nothing behind in the main
    // context.
    watch_ = g_unix_fd_add(wl_display_get_fd(display_), static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                           &waylandReporter::readable, this);
    return true;
  }

  // The old object is destroyed before a new one is asked for, and libwayland discards events
  // still queued for a destroyed object, so the last spell cannot report into this one. The new
  // object stays after it fires and goes on to report later spells of the same length.
  void arm(std::uint32_t waitMs) override {
    if (notification_) ext_idle_notification_v1_destroy(notification_);
    if (timeout_) org_kde_kwin_idle_timeout_release(timeout_);
    notification_ = nullptr;
    timeout_ = nullptr;
    if (notifier_) {
      static const ext_idle_notification_v1_listener listener = {
          [](void* self, ext_idle_notification_v1*) { static_cast<waylandReporter*>(self)->reports_.Away(); },
          [](void* self, ext_idle_notification_v1*) { static_cast<waylandReporter*>(self)->reports_.Back(); }};
      notification_ = ext_idle_notifier_v1_get_idle_notification(notifier_, waitMs, seat_);
      ext_idle_notification_v1_add_listener(notification_, &listener, this);
    } else {
      static const org_kde_kwin_idle_timeout_listener listener = {
          [](void* self, org_kde_kwin_idle_timeout*) { static_cast<waylandReporter*>(self)->reports_.Away(); },
          [](void* self, org_kde_kwin_idle_timeout*) { static_cast<waylandReporter*>(self)->reports_.Back(); }};
      timeout_ = org_kde_kwin_idle_get_idle_timeout(kdeIdle_, seat_, waitMs);
      org_kde_kwin_idle_timeout_add_listener(timeout_, &listener, this);
    }
    // Requests are only buffered until now. The main context waits for incoming data alone, so
    // without the flush the compositor might not hear of the new wait.
    wl_display_flush(display_);
  }

 private:
  // Runs when the descriptor has something to say. wl_display_dispatch would block on an empty
  // connection, so it is called from here only; it reads the events and runs the Away and Back
  // listeners.
  static gboolean readable(int, GIOCondition condition, gpointer self) {
    auto* me = static_cast<waylandReporter*>(self);
    if ((condition & (G_IO_HUP | G_IO_ERR)) || wl_display_dispatch(me->display_) < 0) {
      logEvent("the Wayland connection ended");
      // Returning G_SOURCE_REMOVE destroys the source, so the id is forgotten first and the
      // destructor does not remove it a second time.
      me->watch_ = 0;
      me->reports_.Gone();
      return G_SOURCE_REMOVE;
    }
    // Sends whatever requests the listeners made while the events were dispatched.
    wl_display_flush(me->display_);
    return G_SOURCE_CONTINUE;
  }

  wl_display* display_;
  idleSource protocol_;
  idleReports reports_;
  wl_registry* registry_ = nullptr;
  wl_seat* seat_ = nullptr;
  ext_idle_notifier_v1* notifier_ = nullptr;
  org_kde_kwin_idle* kdeIdle_ = nullptr;
  ext_idle_notification_v1* notification_ = nullptr;
  org_kde_kwin_idle_timeout* timeout_ = nullptr;
  guint watch_ = 0;
};

}  // namespace

// The reporter owns the display from its construction on, so when bind fails its destructor closes
// the connection.
std::unique_ptr<idleReporter> waylandIdle(idleSource protocol, idleReports reports) {
  wl_display* display = wl_display_connect(nullptr);
  if (!display) return nullptr;
  auto reporter = std::make_unique<waylandReporter>(display, protocol, std::move(reports));
  if (!reporter->bind()) return nullptr;
  return reporter;
}

}  // namespace tetsumado::gtk
