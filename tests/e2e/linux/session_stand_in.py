#!/usr/bin/python3
"""Stands in for a desktop's session services on a private session bus, for the idle watch's
tests: org.gnome.SessionManager (its idle inhibit flag), org.freedesktop.ScreenSaver (its lock
state, and Inhibit) and the portal's Inhibit. Prints which names it serves (a name the desktop
already owns stays the desktop's), "ready", then one line per Inhibit call any program makes ("inhibit NAME"); reads "inhibited on|off" and "locked on|off" on standard input and
answers and signals from then on as a desktop would. Debian's python3-gi, so /usr/bin/python3."""

import sys

from gi.repository import Gio, GLib

XML = """
<node>
  <interface name="org.gnome.SessionManager">
    <method name="IsInhibited"><arg type="u" direction="in"/><arg type="b" direction="out"/></method>
    <method name="Inhibit"><arg type="s" direction="in"/><arg type="u" direction="in"/>
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="u" direction="out"/></method>
    <signal name="InhibitorAdded"><arg type="o"/></signal>
    <signal name="InhibitorRemoved"><arg type="o"/></signal>
  </interface>
  <interface name="org.freedesktop.ScreenSaver">
    <method name="GetActive"><arg type="b" direction="out"/></method>
    <method name="Inhibit"><arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="u" direction="out"/></method>
    <signal name="ActiveChanged"><arg type="b"/></signal>
  </interface>
  <interface name="org.freedesktop.portal.Inhibit">
    <method name="Inhibit"><arg type="s" direction="in"/><arg type="u" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
  </interface>
</node>"""

SERVICES = [("org.gnome.SessionManager", "/org/gnome/SessionManager", "org.gnome.SessionManager"),
            ("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver"),
            ("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Inhibit")]
state = {"inhibited": False, "locked": False}


def say(line):
    print(line, flush=True)


def call(connection, sender, path, interface, method, parameters, invocation):
    if method == "Inhibit":
        say(f"inhibit {interface}")
        invocation.return_value(GLib.Variant("(o)", ("/inhibit/1",)) if interface.endswith("portal.Inhibit")
                                else GLib.Variant("(u)", (1,)))
    elif method == "IsInhibited":
        flags = parameters.unpack()[0]
        invocation.return_value(GLib.Variant("(b)", (bool(flags & 8) and state["inhibited"],)))
    elif method == "GetActive":
        invocation.return_value(GLib.Variant("(b)", (state["locked"],)))


def main():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    node = Gio.DBusNodeInfo.new_for_xml(XML)
    for name, path, interface in SERVICES:
        bus.register_object(path, node.lookup_interface(interface), call)
        reply = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                              GLib.Variant("(su)", (name, 4)), None, Gio.DBusCallFlags.NONE, -1)
        # A name the desktop itself owns stays the desktop's.
        say(f"{'serving' if reply.unpack()[0] == 1 else 'left to the desktop'} {name}")
    say("ready")

    def command(channel, condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        what, value = line.split()
        state[what] = value == "on"
        if what == "inhibited":
            bus.emit_signal(None, "/org/gnome/SessionManager", "org.gnome.SessionManager",
                            "InhibitorAdded" if state[what] else "InhibitorRemoved", GLib.Variant("(o)", ("/i/1",)))
        else:
            bus.emit_signal(None, "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged",
                            GLib.Variant("(b)", (state[what],)))
        say(f"{what} {value}")
        return True

    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, command)
    loop = GLib.MainLoop()
    loop.run()


if __name__ == "__main__":
    main()
