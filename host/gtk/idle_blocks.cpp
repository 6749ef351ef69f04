/*
 * Gathers what should hold back an idle start: an inhibitor, a locked session, or a focused
 * full-screen window. Changes arrive as D-Bus signals and as X property events on a connection of
 * its own, and both end in the same callback, which carries no details; the caller learns the
 * state by calling now(). That asks the buses afresh, but for the full-screen check it reads the
 * window that the X events keep up to date, so the main loop must run for that answer to stay
 * current. A missing bus or display counts as no block.
 */
#include "idle_blocks.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gio/gio.h>
#include <glib-unix.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "event_log.h"
#include "idle_sources.h"

namespace tetsumado::gtk {

namespace {

// Calls a method that answers one value; nothing when the name has no owner or the call fails.
GVariant* callForValue(GDBusConnection* bus, const char* name, const char* path, const char* interface,
                       const char* method, GVariant* parameters, const char* replyType) {
  // The parameters arrive as a floating variant that the call would have consumed; without a bus
  // they are sunk and dropped here so they do not leak.
  if (!bus) {
    if (parameters) g_variant_unref(g_variant_ref_sink(parameters));
    return nullptr;
  }
  // Never start a service just to ask it.
  return g_dbus_connection_call_sync(bus, name, path, interface, method, parameters, G_VARIANT_TYPE(replyType),
                                     G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, nullptr, nullptr);
}

// Takes over the reply and releases it. No reply counts as false, so a service that is not running
// blocks nothing.
bool answersTrue(GVariant* reply) {
  if (!reply) return false;
  gboolean value = FALSE;
  g_variant_get(reply, "(b)", &value);
  g_variant_unref(reply);
  return value;
}

// The subscriptions and the X watch hold a bare pointer to this object, so it must stay at one
// address until the destructor has removed them.
class sessionBlocks : public blockWatch {
 public:
  explicit sessionBlocks(std::function<void()> changed) : changed_(std::move(changed)) {
    session_ = sessionBus();
    system_ = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr);
    // GIO's shared bus connections end the process by default when the bus closes; this keeps it
    // running.
    for (GDBusConnection* bus : {session_, system_})
      if (bus) g_dbus_connection_set_exit_on_close(bus, FALSE);
    if (session_) {
      follow(session_, "org.gnome.ScreenSaver", "org.gnome.ScreenSaver", "ActiveChanged", nullptr);
      follow(session_, "org.freedesktop.ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged", nullptr);
      follow(session_, "org.gnome.SessionManager", "org.gnome.SessionManager", "InhibitorAdded", nullptr);
      follow(session_, "org.gnome.SessionManager", "org.gnome.SessionManager", "InhibitorRemoved", nullptr);
      // Many objects can send PropertiesChanged, so this one is narrowed to a path; the signals
      // above are taken from any path.
      follow(session_, "org.gnome.SessionManager", "org.freedesktop.DBus.Properties", "PropertiesChanged",
             "/org/gnome/SessionManager");
    }
    if (system_) {
      loginSession_ = findLoginSession();
      if (!loginSession_.empty())
        follow(system_, "org.freedesktop.login1", "org.freedesktop.DBus.Properties", "PropertiesChanged",
               loginSession_.c_str());
    }
    watchX();
  }
  ~sessionBlocks() override {
    // The watch goes before the display, because closing the display closes the descriptor it
    // polls. Likewise the subscriptions go before the references that keep their buses alive.
    if (xWatch_) g_source_remove(xWatch_);
    if (x_) XCloseDisplay(x_);
    for (const auto& [bus, id] : subscriptions_) g_dbus_connection_signal_unsubscribe(bus, id);
    if (session_) g_object_unref(session_);
    if (system_) g_object_unref(system_);
  }

  // Blocks the caller: up to four calls in turn, each waiting at most 2 seconds, so 8 seconds at
  // worst.
  idleBlocks now() override {
    idleBlocks blocks;
    // 8: the session manager's "idle" inhibit flag (a video, a presentation).
    blocks.Inhibited = answersTrue(callForValue(session_, "org.gnome.SessionManager", "/org/gnome/SessionManager",
                                                "org.gnome.SessionManager", "IsInhibited", g_variant_new("(u)", 8u),
                                                "(b)"));
    // The first yes settles it, and the calls after it are not made.
    blocks.Locked = lockedHint() ||
                    answersTrue(callForValue(session_, "org.gnome.ScreenSaver", "/org/gnome/ScreenSaver",
                                             "org.gnome.ScreenSaver", "GetActive", nullptr, "(b)")) ||
                    answersTrue(callForValue(session_, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                             "org.freedesktop.ScreenSaver", "GetActive", nullptr, "(b)"));
    blocks.FullscreenFocused = fullscreenFocused();
    return blocks;
  }

 private:
  void follow(GDBusConnection* bus, const char* sender, const char* interface, const char* member, const char* path) {
    const guint id = g_dbus_connection_signal_subscribe(
        bus, sender, interface, member, path, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const char*, const char*, const char*, const char*, GVariant*, gpointer self) {
          static_cast<sessionBlocks*>(self)->changed_();
        },
        this, nullptr);
    subscriptions_.emplace_back(bus, id);
  }

  // This process's logind session: by its own pid, else the one XDG_SESSION_ID names.
  std::string findLoginSession() {
    // The lookup by pid fails for a process outside any login session, such as one started by the
    // user's service manager, hence the second try by id.
    GVariant* reply = callForValue(system_, "org.freedesktop.login1", "/org/freedesktop/login1",
                                   "org.freedesktop.login1.Manager", "GetSessionByPID",
                                   g_variant_new("(u)", static_cast<guint32>(getpid())), "(o)");
    const char* id = g_getenv("XDG_SESSION_ID");
    if (!reply && id)
      reply = callForValue(system_, "org.freedesktop.login1", "/org/freedesktop/login1",
                           "org.freedesktop.login1.Manager", "GetSession", g_variant_new("(s)", id), "(o)");
    if (!reply) return {};
    const char* path = nullptr;
    // "&o" only borrows the text from the reply, so it is copied before the reply is released.
    g_variant_get(reply, "(&o)", &path);
    std::string found = path;
    g_variant_unref(reply);
    return found;
  }

  bool lockedHint() {
    if (loginSession_.empty()) return false;
    GVariant* reply = callForValue(system_, "org.freedesktop.login1", loginSession_.c_str(),
                                   "org.freedesktop.DBus.Properties", "Get",
                                   g_variant_new("(ss)", "org.freedesktop.login1.Session", "LockedHint"), "(v)");
    if (!reply) return false;
    // Get wraps the property in a variant of its own. The inner value is a new reference, released
    // separately, and its type is checked because the "(v)" reply type says nothing about it.
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    const bool locked = g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
    g_variant_unref(value);
    g_variant_unref(reply);
    return locked;
  }

  // X11 (or XWayland): the root's _NET_ACTIVE_WINDOW, and that window's _NET_WM_STATE.
  void watchX() {
    if (!g_getenv("DISPLAY")) return;
    // Event masks belong to a client connection, so selecting events on this one leaves the masks
    // of other connections alone.
    x_ = XOpenDisplay(nullptr);
    if (!x_) return;
    activeAtom_ = XInternAtom(x_, "_NET_ACTIVE_WINDOW", False);
    stateAtom_ = XInternAtom(x_, "_NET_WM_STATE", False);
    fullscreenAtom_ = XInternAtom(x_, "_NET_WM_STATE_FULLSCREEN", False);
    // Selected before the first read, so a focus change in between is reported rather than lost.
    XSelectInput(x_, DefaultRootWindow(x_), PropertyChangeMask);
    followActive();
    xWatch_ = g_unix_fd_add(ConnectionNumber(x_), static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                            &sessionBlocks::xReadable, this);
  }

  // None when the property is missing or not a single 32-bit item, which Xlib hands back as an
  // unsigned long.
  Window activeWindow() {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window active = None;
    if (XGetWindowProperty(x_, DefaultRootWindow(x_), activeAtom_, 0, 1, False, AnyPropertyType, &type, &format, &count,
                           &after, &data) == Success &&
        data && count == 1 && format == 32)
      active = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
    if (data) XFree(data);
    return active;
  }

  // Follows the focused window's state changes too (a video going full screen).
  void followActive() {
    const Window active = activeWindow();
    // With the focus unchanged, the event masks are already right.
    if (active == followed_) return;
    if (followed_ != None) XSelectInput(x_, followed_, NoEventMask);
    followed_ = active;
    if (followed_ != None) XSelectInput(x_, followed_, PropertyChangeMask);
  }

  bool fullscreenFocused() {
    if (!x_ || followed_ == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool fullscreen = false;
    if (XGetWindowProperty(x_, followed_, stateAtom_, 0, 64, False, AnyPropertyType, &type, &format, &count, &after,
                           &data) == Success &&
        data && format == 32) {
      const auto* atoms = reinterpret_cast<const unsigned long*>(data);
      // The property lists all of the window's states at once, so full screen may stand anywhere
      // among the up to 64 atoms read.
      for (unsigned long i = 0; i < count; ++i) fullscreen = fullscreen || atoms[i] == fullscreenAtom_;
    }
    if (data) XFree(data);
    return fullscreen;
  }

  static gboolean xReadable(int, GIOCondition condition, gpointer self) {
    auto* me = static_cast<sessionBlocks*>(self);
    if (condition & (G_IO_HUP | G_IO_ERR)) {
      // Returning G_SOURCE_REMOVE destroys the source, so the id is cleared to keep the destructor
      // from removing it again. From then on followed_ no longer changes.
      me->xWatch_ = 0;
      return G_SOURCE_REMOVE;
    }
    bool changed = false;
    // Drains the whole queue: events Xlib has already read no longer make the descriptor readable,
    // so any left here could wait until the next one arrives.
    while (XPending(me->x_)) {
      XEvent event;
      XNextEvent(me->x_, &event);
      if (event.type != PropertyNotify) continue;
      if (event.xproperty.atom == me->activeAtom_) {
        // Moves to the new window before the callback runs, so that now() looks at the right one.
        me->followActive();
        changed = true;
      } else if (event.xproperty.atom == me->stateAtom_) {
        changed = true;
      }
    }
    // One call for the whole batch: a focus change and two state changes read together give a
    // single callback.
    if (changed) me->changed_();
    return G_SOURCE_CONTINUE;
  }

  std::function<void()> changed_;
  GDBusConnection* session_ = nullptr;
  GDBusConnection* system_ = nullptr;
  // The bus pointers here are borrowed; session_ and system_ hold the references.
  std::vector<std::pair<GDBusConnection*, guint>> subscriptions_;
  // Looked up once, in the constructor; empty when logind gave no session, and then the locked
  // hint is not asked for.
  std::string loginSession_;
  Display* x_ = nullptr;
  Atom activeAtom_ = None, stateAtom_ = None, fullscreenAtom_ = None;
  Window followed_ = None;
  guint xWatch_ = 0;
};

}  // namespace

// Connecting to the system bus and finding the login session happen before this returns, so it can
// block too.
std::unique_ptr<blockWatch> watchBlocks(std::function<void()> changed) {
  return std::make_unique<sessionBlocks>(std::move(changed));
}

}  // namespace tetsumado::gtk
