"""The desktops people run, headless, each as a fresh unprivileged user made for the run, for the
Linux host's end-to-end cases.

    import desktops
    desk = desktops.Gnome(scratch, monitors=[(1280, 720), (1280, 720)])    # or Kde, Weston, Sway
    program = h.Program(scratch, desk, ["/s"])      # desk.env(): its Wayland socket and session bus
    cases.wait_drawn(desk, layout)                  # desk.screenshot(): an h.Image of every output
    desk.windows(program.pid); desk.work_areas()    # Window rectangles; free area per output
    desk.key("space"); desk.pointer_move(40, 0); desk.click(); desk.wheel()
    desk.call(name, path, interface, method, GLib.Variant(...))    # the session bus, as root

Every desktop gives the same calls: env() (for a program run as root, which each desktop lets
in: its Wayland socket and session bus); outputs() and work_areas(), (x, y, width, height) per
output, left to right; screenshot(), all outputs as one h.Image; windows(pid=None), the managed
windows as dicts (x, y, width, height, fullscreen, pid, title, app, monitor, shown);
wait_windows(pid, count); key(name) (names in KEYSYMS); pointer_move(dx, dy), click(), wheel();
call(name, path, interface, method, args=None, reply=None, fds=None) on the session bus, its reply
unpacked; and the attributes width, height (the whole layout), socket (the compositor's Wayland
socket), proc (the compositor) and user (a SessionUser: name, uid, gid, home, runtime,
session_bus, system_bus, env(), as_user(command), spawn(name, command), run(command),
connect(path) as that user, watch_signal(...)). Some add their own: Gnome.eval(js) (unsafe mode,
on by default: a test reads state with it, never drives the program with it),
Gnome.overview_visible(), show_overview(), hide_overview(), power_save_mode(mode=None),
pointer_position(); Kde.script(js); Weston.views(), scene_graph(), parent (the sway it is nested
in); Sway.swaymsg(kind), pointer_to(x, y).

Everything a desktop starts is ended, its user removed and its files deleted when the scratch
closes, whether the case passed or not (Scratch.on_exit). Waits are for events the desktop
reports (a name on the bus, a socket, an answer), each held to harness.DEADLINE.

    python3 desktops.py PROGRAM [gnome|kde|weston|sway]   brings each (or one) up, shows, tears down
"""

import json
import os
import re
import pwd
import secrets
import shutil
import signal
import socket
import struct
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h  # noqa: E402
from virtual_pointer import VirtualPointer, _fixed, _string, _uints  # noqa: E402

try:
    import gi
except ImportError:  # an interpreter of the same version beside Debian's, as pyenv's
    sys.path.append("/usr/lib/python3/dist-packages")
    import gi
gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

PATH = "/usr/local/bin:/usr/bin:/bin"
KEYSYMS = {"space": 0x20, "Escape": 0xFF1B, "Return": 0xFF0D, "Tab": 0xFF09, "shift": 0xFFE1,
           "Shift_L": 0xFFE1, "Left": 0xFF51, "Up": 0xFF52, "Right": 0xFF53, "Down": 0xFF54, "a": 0x61}
EVDEV_KEYS = {"space": 57, "Escape": 1, "Return": 28, "Tab": 15, "shift": 42, "Shift_L": 42,
              "Left": 105, "Up": 103, "Right": 106, "Down": 108, "a": 30}
BTN_LEFT = 0x110
BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <include>/usr/share/dbus-1/session.conf</include>
  <policy context="default"><allow user="root"/></policy>
</busconfig>
"""


def _retrying(command):
    """useradd and userdel refuse while another run holds the password files' lock."""
    end = time.monotonic() + h.DEADLINE
    while True:
        done = subprocess.run(command, capture_output=True, text=True)
        if done.returncode == 0 or time.monotonic() > end:
            return done
        time.sleep(0.2)


def processes_of(uid):
    """Live (not zombie) processes of uid."""
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                if os.stat(f"/proc/{entry}").st_uid == uid and h.process_alive(int(entry)):
                    found.append(int(entry))
            except OSError:
                continue
    return found


class SessionUser:
    """A user made for this run, with a home, a private XDG_RUNTIME_DIR (mode 700) and private
    session and system buses; gone, with every process it ran, when the scratch closes."""

    def __init__(self, scratch, kind):
        self.scratch = scratch
        self.name = f"tsd-{kind[:6]}-{os.getpid()}-{secrets.token_hex(3)}"
        self.home = scratch.folder(f"{kind}-home", mode=0o700)
        self.runtime = scratch.folder(f"{kind}-run", mode=0o700)
        made = _retrying(["useradd", "--system", "--no-create-home", "--home-dir", self.home,
                          "--shell", "/usr/sbin/nologin", self.name])
        if made.returncode != 0:
            raise AssertionError(f"useradd {self.name}: {made.stderr}")
        self.removed = False
        scratch.on_exit(self.remove)
        entry = pwd.getpwnam(self.name)
        self.uid, self.gid = entry.pw_uid, entry.pw_gid
        for folder in (self.home, self.runtime):
            os.chown(folder, self.uid, self.gid)
        self.session_bus = os.path.join(self.runtime, "bus")
        self.system_bus = os.path.join(self.runtime, "system-bus")
        # A session bus that also lets root in: the test and the program under test run as root.
        config = os.path.join(self.home, "bus.conf")
        with open(config, "w") as f:
            f.write(BUS_CONFIG)
        os.chmod(config, 0o644)
        for name, path in (("session-bus", self.session_bus), ("system-bus", self.system_bus)):
            self.spawn(name, ["dbus-daemon", f"--config-file={config}", f"--address=unix:path={path}", "--nofork",
                              "--nopidfile"])
            h.wait_for(f"the {name}", lambda p=path: os.path.exists(p))
        self._bus = None

    def remove(self):
        """Ends its processes and removes it; again at scratch close does nothing."""
        if self.removed:
            return
        self.removed = True
        if self._bus:
            try:
                self._bus.close_sync(None)
            except GLib.Error:
                pass  # its bus was ended first
        # Its processes are all this run's: none outlives the user.
        for _ in range(50):
            left = processes_of(self.uid)
            if not left:
                break
            for pid in left:
                try:
                    os.kill(pid, signal.SIGKILL)
                except OSError:
                    pass
            time.sleep(0.1)
        _retrying(["userdel", self.name])
        for folder in (self.home, self.runtime):
            shutil.rmtree(folder, ignore_errors=True)

    def env(self, extra=None):
        return {"PATH": PATH, "HOME": self.home, "USER": self.name, "LOGNAME": self.name,
                "XDG_RUNTIME_DIR": self.runtime, "DBUS_SESSION_BUS_ADDRESS": f"unix:path={self.session_bus}",
                "DBUS_SYSTEM_BUS_ADDRESS": f"unix:path={self.system_bus}", "LANG": "C.UTF-8"} | (extra or {})

    def as_user(self, command):
        return ["setpriv", f"--reuid={self.uid}", f"--regid={self.gid}", "--clear-groups", *command]

    def spawn(self, name, command, env=None, cwd=None):
        """command as this user, its output in the scratch's NAME.log; ended at scratch close."""
        log = self.scratch.path(f"{name}.log")
        with open(log, "a") as out:
            proc = subprocess.Popen(self.as_user(command), env=self.env(env), stdout=out, stderr=subprocess.STDOUT,
                                    start_new_session=True, cwd=cwd or self.home)
        proc.log = log
        self.scratch.on_exit(lambda: h._stop(proc))
        return proc

    def run(self, command, env=None, check=True):
        return h.run(self.as_user(command), env=self.env(env), check=check)

    def connect(self, path):
        """A connection to the Unix socket at path made as this user, handed back to the test: a
        compositor offers some globals only to clients it can look up, by the process that made
        the connection, so that process stays until the connection is closed."""
        mine, theirs = socket.socketpair()
        code = ("import array, socket, sys\n"
                "s = socket.socket(socket.AF_UNIX); s.connect(sys.argv[1])\n"
                "socket.socket(fileno=int(sys.argv[2])).sendmsg([b'.'], [(socket.SOL_SOCKET, socket.SCM_RIGHTS,"
                " array.array('i', [s.fileno()]))])\n"
                "sys.stdin.read()\n")
        helper = subprocess.Popen(["/usr/bin/python3", "-c", code, path, str(theirs.fileno())], cwd="/",
                                  pass_fds=[theirs.fileno()], user=self.uid, group=self.gid, extra_groups=[],
                                  stdin=subprocess.PIPE, stderr=subprocess.PIPE)
        theirs.close()
        self.scratch.on_exit(lambda: (helper.stdin.close(), helper.wait(h.DEADLINE)))
        mine.settimeout(h.DEADLINE)
        try:
            _, fds, _, _ = socket.recv_fds(mine, 1, 1)
        finally:
            mine.close()
        if not fds:
            helper.kill()
            raise AssertionError(f"could not connect to {path} as {self.name}: {helper.stderr.read().decode()}")
        return socket.socket(socket.AF_UNIX, socket.SOCK_STREAM, fileno=fds[0])

    def bus(self):
        """A connection to the session bus, kept for the run (RemoteDesktop lives with it)."""
        if self._bus is None:
            self._bus = Gio.DBusConnection.new_for_address_sync(
                f"unix:path={self.session_bus}",
                Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
                None, None)
        return self._bus

    def call(self, name, path, interface, method, args=None, reply=None, fds=None, timeout=h.DEADLINE):
        """A method call on the session bus; its reply unpacked into Python values (a tuple)."""
        bus = self.bus()
        ms = int(timeout * 1000)
        if fds is not None:
            fd_list = Gio.UnixFDList.new()
            for fd in fds:
                fd_list.append(fd)
            result, _ = bus.call_with_unix_fd_list_sync(name, path, interface, method, args,
                                                        GLib.VariantType(reply) if reply else None,
                                                        Gio.DBusCallFlags.NONE, ms, fd_list, None)
        else:
            result = bus.call_sync(name, path, interface, method, args, GLib.VariantType(reply) if reply else None,
                                   Gio.DBusCallFlags.NONE, ms, None)
        return result.unpack() if result is not None else None

    def has_name(self, name):
        try:
            return self.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                             "NameHasOwner", GLib.Variant("(s)", (name,)))[0]
        except GLib.Error:
            return False

    def watch_signal(self, sender, interface, member, path, on_signal):
        """on_signal(parameters unpacked) for each matching signal, delivered as the main context
        is iterated (Signals.wait does); gives the subscription id."""
        return self.bus().signal_subscribe(sender, interface, member, path, None, Gio.DBusSignalFlags.NONE,
                                           lambda _c, _s, _p, _i, _m, params: on_signal(params.unpack()))


def pump_until(what, predicate, timeout=h.DEADLINE):
    """Delivers the bus's signals until predicate() holds."""
    context = GLib.MainContext.default()
    return h.wait_for(what, lambda: (any(context.iteration(False) for _ in range(100)), predicate())[1],
                      timeout=timeout, interval=0.05)


def _png_image(scratch, path):
    raw = scratch.path("shot.rgb")
    h.run(["convert", path, "-depth", "8", f"rgb:{raw}"])
    size = h.run(["identify", "-format", "%w %h", path]).stdout.split()
    with open(raw, "rb") as f:
        data = f.read()
    os.unlink(raw)
    return h.Image(int(size[0]), int(size[1]), data)


def _layout(outputs):
    return sorted(outputs, key=lambda o: (o[0], o[1]))


class Desktop:
    """What every desktop below gives; see the module's docstring."""

    kind = "desktop"
    display = None

    def env(self):
        env = {"PATH": PATH, "WAYLAND_DISPLAY": self.socket,
               "DBUS_SESSION_BUS_ADDRESS": f"unix:path={self.user.session_bus}"}
        if self.display:
            env["DISPLAY"] = self.display
        return env

    def call(self, *args, **kwargs):
        return self.user.call(*args, **kwargs)

    def _size_from(self, outputs):
        self.width = max(x + w for x, y, w, hh in outputs)
        self.height = max(y + hh for x, y, w, hh in outputs)

    def wait_windows(self, pid, count=1, what=None, title=None):
        """Once the process has count windows, each shown with a size (and, given title, so titled:
        the window that measures a Wayland desktop's free area comes first, untitled, for a moment)."""
        def placed():
            found = [w for w in self.windows(pid) if w["width"] > 0 and w["height"] > 0 and w.get("shown", True)
                     and (title is None or w.get("title") == title)]
            return found if len(found) == count else None

        return h.wait_for(what or f"{count} window(s) of process {pid}", placed)


# ---- GNOME --------------------------------------------------------------------------------------

UNSAFE_EXTENSION = "tetsumado-test-unsafe@tetsumado.invalid"


class Gnome(Desktop):
    """gnome-shell 43 --headless with one virtual monitor per (width, height), left to right; input
    through one org.gnome.Mutter.RemoteDesktop session held for the run. overview: leave the
    Activities overview open as the shell opens it at login (default: hidden, as a user at the
    desktop). unsafe: the test's Eval and Screenshot (never the program's business)."""

    kind = "gnome"

    def __init__(self, scratch, monitors=((1280, 720), (1280, 720)), overview=False, unsafe=True, xwayland=False,
                 settings=()):
        self.scratch = scratch
        self.user = SessionUser(scratch, self.kind)
        self.unsafe = unsafe
        home = self.user.home
        if unsafe:
            folder = os.path.join(home, ".local", "share", "gnome-shell", "extensions", UNSAFE_EXTENSION)
            os.makedirs(folder)
            with open(os.path.join(folder, "metadata.json"), "w") as f:
                json.dump({"uuid": UNSAFE_EXTENSION, "name": "test access", "description": "Eval for tests",
                           "shell-version": ["43"]}, f)
            with open(os.path.join(folder, "extension.js"), "w") as f:
                f.write("function init() { return { enable() { global.context.unsafe_mode = true; },\n"
                        "  disable() { global.context.unsafe_mode = false; } }; }\n")
            for folder_, _, files in os.walk(os.path.join(home, ".local")):
                os.chown(folder_, self.user.uid, self.user.gid)
                for name in files:
                    os.chown(os.path.join(folder_, name), self.user.uid, self.user.gid)
        chosen = [("org.gnome.desktop.screensaver", "lock-enabled", "false"),
                  ("org.gnome.desktop.session", "idle-delay", "uint32 0"),
                  ("org.gnome.shell", "welcome-dialog-last-shown-version", "'999'"), *settings]
        if unsafe:
            chosen.append(("org.gnome.shell", "enabled-extensions", f"['{UNSAFE_EXTENSION}']"))
        for schema, key, value in chosen:
            self.user.run(["gsettings", "set", schema, key, value])
        command = ["gnome-shell", "--headless", "--wayland", "--wayland-display", "wayland-0"]
        if not xwayland:
            command.append("--no-x11")
        for w, hh in monitors:
            command += ["--virtual-monitor", f"{w}x{hh}"]
        self.socket = os.path.join(self.user.runtime, "wayland-0")
        # gnome-shell 43 headless now and then dies of a segmentation fault while it starts (about
        # one start in fifty on a busy machine), before any client or test has touched it: such a
        # start is made again, once, and said so. Any other end fails the case.
        for attempt in (1, 2):
            self.proc = self.user.spawn("gnome-shell", command, env={"XDG_SESSION_TYPE": "wayland",
                                                                     "GSETTINGS_BACKEND": "dconf"})

            def up():
                if self.proc.poll() is not None:
                    return "ended"
                return os.path.exists(self.socket) and self.user.has_name("org.gnome.Shell") and \
                    self.user.has_name("org.gnome.Mutter.RemoteDesktop")

            if h.wait_for("gnome-shell on the session bus", up) is True:
                break
            log = open(self.proc.log).read()[-3000:]
            if attempt == 2 or self.proc.returncode != -signal.SIGSEGV:
                raise AssertionError(f"gnome-shell ended with {self.proc.returncode}:\n{log}")
            print(f"gnome-shell crashed as it started (signal {signal.SIGSEGV.value}); starting it again")
            if os.path.exists(self.socket):
                os.unlink(self.socket)
        if unsafe:
            h.wait_for("the shell to finish starting", lambda: self.eval("!Main.layoutManager._startingUp") is True)
        # Without unsafe mode nothing reads the layout: monitors go left to right from 0, 0.
        self.outputs_at_start = self.outputs() if unsafe else [
            (sum(w for w, _ in monitors[:i]), 0, w, hh) for i, (w, hh) in enumerate(monitors)]
        self._size_from(self.outputs_at_start)
        self._remote_session()
        if unsafe and not overview:
            self.hide_overview()
        if xwayland:
            self.display = h.wait_for("XWayland's display", lambda: self.eval(
                "imports.gi.GLib.getenv('DISPLAY')") if self.unsafe else ":0")
            self.xauthority = self.eval("imports.gi.GLib.getenv('XAUTHORITY')") if self.unsafe else None

    def env(self):
        env = super().env()
        if getattr(self, "xauthority", None):
            env["XAUTHORITY"] = self.xauthority  # mutter's XWayland lets in only who holds its cookie
        return env

    # The shell's own means, for the test to read what happened.
    def eval(self, js):
        """js evaluated in the shell; its value, which the shell hands back through JSON (None
        where it has none)."""
        ok, text = self.call("org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell", "Eval",
                             GLib.Variant("(s)", (js,)))
        if not ok:
            raise AssertionError(f"Eval refused: {text}")
        return json.loads(text) if text not in ("", "undefined") else None

    def overview_visible(self):
        return self.eval("Main.overview.visible")

    def overview_active(self):
        """What the shell's own OverviewActive property says (no unsafe mode needed)."""
        return self.call("org.gnome.Shell", "/org/gnome/Shell", "org.freedesktop.DBus.Properties", "Get",
                         GLib.Variant("(ss)", ("org.gnome.Shell", "OverviewActive")))[0]

    def hide_overview(self):
        self.eval("Main.overview.hide()")
        h.wait_for("the overview to close", lambda: self.overview_visible() is False and
                   not self.eval("Main.overview.animationInProgress"))

    def show_overview(self):
        self.eval("Main.overview.show()")
        h.wait_for("the overview to open", lambda: self.overview_visible() is True and
                   not self.eval("Main.overview.animationInProgress"))

    def outputs(self):
        return _layout([tuple(m) for m in self.eval(
            "Main.layoutManager.monitors.map(m => [m.x, m.y, m.width, m.height])")])

    def work_areas(self):
        return [tuple(a) for a in sorted(self.eval(
            "Main.layoutManager.monitors.map((m, i) => { const a = Main.layoutManager.getWorkAreaForMonitor(i);"
            " return [a.x, a.y, a.width, a.height]; })"))]

    def windows(self, pid=None):
        found = self.eval(
            "global.get_window_actors().map(a => a.meta_window).filter(w => !w.is_override_redirect()"
            " && w.get_window_type() !== Meta.WindowType.DESKTOP).map(w => { const r = w.get_frame_rect();"
            " return {x: r.x, y: r.y, width: r.width, height: r.height, fullscreen: w.is_fullscreen(),"
            " pid: w.get_pid(), title: w.get_title(), app: w.get_wm_class(), monitor: w.get_monitor(),"
            " shown: a_shown(w)}; })".replace(
                "a_shown(w)", "!w.minimized && w.get_compositor_private().visible"))
        return sorted((w for w in found if pid is None or w["pid"] == pid), key=lambda w: (w["x"], w["y"]))

    def screenshot(self):
        path = os.path.join(self.user.runtime, f"shot-{secrets.token_hex(4)}.png")
        ok, used = self.call("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot",
                             "org.gnome.Shell.Screenshot", "Screenshot", GLib.Variant("(bbs)", (False, False, path)))
        assert ok, "the shell took no screenshot"
        try:
            return _png_image(self.scratch, used)
        finally:
            os.unlink(used)

    # Display power, as the desktop's own blanking sets it: 0 on, 3 off.
    def power_save_mode(self, mode=None):
        prop = ("org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig",
                "org.freedesktop.DBus.Properties")
        if mode is not None:
            self.call(*prop, "Set", GLib.Variant("(ssv)", ("org.gnome.Mutter.DisplayConfig", "PowerSaveMode",
                                                           GLib.Variant("i", mode))))
        return self.call(*prop, "Get", GLib.Variant("(ss)", ("org.gnome.Mutter.DisplayConfig", "PowerSaveMode")))[0]

    # Input: real seat input through RemoteDesktop.
    def _remote_session(self):
        (path,) = self.call("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop",
                            "org.gnome.Mutter.RemoteDesktop", "CreateSession", None, reply="(o)")
        self.remote = path
        self._remote("Start")
        # Mutter makes its virtual keyboard at the first key, which reaches a client only inside
        # wl_keyboard.enter (GTK ignores it there): one key now, at the bare desktop.
        self._key_sym(0xFFE1)

    def _remote(self, method, args=None):
        self.call("org.gnome.Mutter.RemoteDesktop", self.remote, "org.gnome.Mutter.RemoteDesktop.Session",
                  method, args)

    def _key_sym(self, sym):
        for pressed in (True, False):
            self._remote("NotifyKeyboardKeysym", GLib.Variant("(ub)", (sym, pressed)))

    def key(self, name):
        self._key_sym(KEYSYMS[name])

    def pointer_move(self, dx, dy):
        self._remote("NotifyPointerMotionRelative", GLib.Variant("(dd)", (float(dx), float(dy))))

    def click(self, button=BTN_LEFT):
        for pressed in (True, False):
            self._remote("NotifyPointerButton", GLib.Variant("(ib)", (button, pressed)))

    def wheel(self, steps=1):
        self._remote("NotifyPointerAxisDiscrete", GLib.Variant("(ui)", (0, steps)))

    def pointer_position(self):
        return tuple(self.eval("global.get_pointer().slice(0, 2)"))


# ---- KDE Plasma (KWin) --------------------------------------------------------------------------

FAKE_INPUT = "org_kde_kwin_fake_input"
# org_kde_kwin_fake_input requests, in the protocol's order.
AUTHENTICATE, MOTION, BUTTON, AXIS = 0, 1, 2, 3
MOTION_ABSOLUTE, KEYBOARD_KEY = 9, 10


class FakeInput(VirtualPointer):
    """Seat input through org_kde_kwin_fake_input (KWin lets any client have it with
    KWIN_WAYLAND_NO_PERMISSION_CHECKS=1); each call returns once KWin has handled it."""

    def __init__(self, path, user, timeout=h.DEADLINE):  # VirtualPointer's wire, another protocol on it
        self.sock = user.connect(path)
        self.sock.settimeout(timeout)
        self.buffer, self.next_id = b"", 2
        registry = self._new_id()
        self._send(1, 1, _uints(registry))
        seen = {}
        self._round_trip(lambda obj, op, body: obj == registry and op == 0 and self._note_global(body, seen))
        if FAKE_INPUT not in seen:
            self.sock.close()
            raise RuntimeError(f"the compositor offers no {FAKE_INPUT}")
        name, version = seen[FAKE_INPUT]
        self.fake = self._new_id()
        self._send(registry, 0, _uints(name) + _string(FAKE_INPUT) + _uints(min(version, 4), self.fake))
        self._send(self.fake, AUTHENTICATE, _string("tetsumado tests") + _string("input for the test"))
        self._round_trip()

    def move(self, dx, dy):
        self._send(self.fake, MOTION, _fixed(dx) + _fixed(dy))
        self._round_trip()

    def to(self, x, y):
        self._send(self.fake, MOTION_ABSOLUTE, _fixed(x) + _fixed(y))
        self._round_trip()

    def click(self, button=BTN_LEFT):
        for state in (1, 0):
            self._send(self.fake, BUTTON, _uints(button, state))
            self._round_trip()

    def wheel(self, steps=1):
        self._send(self.fake, AXIS, _uints(0) + _fixed(15.0 * steps))
        self._round_trip()

    def key(self, code):
        for state in (1, 0):
            self._send(self.fake, KEYBOARD_KEY, _uints(code, state))
            self._round_trip()


class Kde(Desktop):
    """kwin_wayland --virtual with count outputs of size each, side by side; no plasmashell."""

    kind = "kde"

    def __init__(self, scratch, count=2, size=(1280, 720)):
        self.scratch = scratch
        self.user = SessionUser(scratch, self.kind)
        # Debian's binary carries a file capability a container may refuse; a plain copy starts.
        binary = os.path.join(self.user.home, "kwin_wayland")
        shutil.copy("/usr/bin/kwin_wayland", binary)
        os.chmod(binary, 0o755)
        name = "wayland-kde"
        self.socket = os.path.join(self.user.runtime, name)
        self.proc = self.user.spawn("kwin", [
            binary, "--virtual", "--width", str(size[0]), "--height", str(size[1]), "--output-count", str(count),
            "--no-lockscreen", "--no-global-shortcuts", "--no-kactivities", "--socket", name],
            env={"KWIN_SCREENSHOT_NO_PERMISSION_CHECKS": "1", "KWIN_WAYLAND_NO_PERMISSION_CHECKS": "1",
                 "XDG_SESSION_TYPE": "wayland", "QT_QPA_PLATFORM": "wayland"})

        def up():
            if self.proc.poll() is not None:
                raise AssertionError(f"kwin_wayland ended with {self.proc.returncode}:\n{open(self.proc.log).read()[-3000:]}")
            return os.path.exists(self.socket) and self.user.has_name("org.kde.KWin") and self._scripting()

        h.wait_for("kwin_wayland on the session bus, its scripting in place", up)
        self._scripts = 0
        expected = [(i * size[0], 0, size[0], size[1]) for i in range(count)]
        h.wait_for("its outputs", lambda: self.outputs() == expected)
        self._size_from(expected)
        # The fake-input global comes with a plugin KWin loads after its socket is up.
        self.input = h.wait_for("KWin's fake input", self._fake_input)
        scratch.on_exit(self.input.close)

    def _fake_input(self):
        try:
            return FakeInput(self.socket, self.user)
        except RuntimeError:
            return None

    def _scripting(self):
        try:
            (xml,) = self.call("org.kde.KWin", "/Scripting", "org.freedesktop.DBus.Introspectable", "Introspect")
        except GLib.Error:
            return False
        return "org.kde.kwin.Scripting" in xml

    def script(self, body):
        """body, a KWin script, run once; what it hands to out(value) comes back through JSON."""
        self._scripts += 1
        marker = f"tetsumado-{os.getpid()}-{self._scripts}"
        path = os.path.join(self.user.home, f"{marker}.js")
        with open(path, "w") as f:
            f.write(f"function out(v) {{ print('{marker} ' + JSON.stringify(v)); }}\n{body}\n")
        os.chmod(path, 0o644)
        self.call("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "loadScript",
                  GLib.Variant("(ss)", (path, marker)))
        # Runs the scripts loaded and not yet running: this one (where the script's object lives
        # on the bus differs between KWin versions).
        self.call("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "start")

        def said():
            for line in open(self.proc.log, errors="replace"):
                if f"{path}:" in line:
                    raise AssertionError(f"the KWin script failed: {line.strip()}")
                at = line.find(marker + " ")
                if at >= 0:
                    return [json.loads(line[at + len(marker) + 1:].strip())]
            return None

        value = h.wait_for("the KWin script's answer", said)[0]
        self.call("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "unloadScript",
                  GLib.Variant("(s)", (marker,)))
        return value

    def outputs(self):
        return _layout([tuple(o) for o in self.script(
            "const found = []; for (let i = 0; i < workspace.numScreens; i++) {"
            " const a = workspace.clientArea(KWin.ScreenArea, i, 1); found.push([a.x, a.y, a.width, a.height]); }"
            " out(found);")])

    def work_areas(self):
        return _layout([tuple(o) for o in self.script(
            "const found = []; for (let i = 0; i < workspace.numScreens; i++) {"
            " const a = workspace.clientArea(KWin.MaximizeArea, i, 1); found.push([a.x, a.y, a.width, a.height]); }"
            " out(found);")])

    def windows(self, pid=None):
        found = self.script(
            "out(workspace.clientList().filter(c => c.normalWindow || c.dialog).map(c => ({x: c.frameGeometry.x,"
            " y: c.frameGeometry.y, width: c.frameGeometry.width, height: c.frameGeometry.height,"
            " fullscreen: c.fullScreen, pid: c.pid, title: c.caption, app: c.resourceClass, monitor: c.screen,"
            " shown: !c.minimized})));")
        return sorted((w for w in found if pid is None or w["pid"] == pid), key=lambda w: (w["x"], w["y"]))

    def screenshot(self):
        read_end, write_end = os.pipe()
        chunks = []
        reader = threading.Thread(target=lambda: chunks.extend(iter(lambda: os.read(read_end, 1 << 20), b"")))
        reader.start()
        try:
            (info,) = self.call("org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2",
                                "CaptureWorkspace", GLib.Variant("(a{sv}h)", ({"native-resolution":
                                                                               GLib.Variant("b", True)}, 0)),
                                fds=[write_end])
        finally:
            os.close(write_end)
            reader.join(h.DEADLINE)
            os.close(read_end)
        data = b"".join(chunks)
        width, height, stride = info["width"], info["height"], info["stride"]
        rgb = bytearray(width * height * 3)
        for y in range(height):
            row = data[y * stride:y * stride + width * 4]
            rgb[y * width * 3:(y + 1) * width * 3:3] = row[2::4]
            rgb[y * width * 3 + 1:(y + 1) * width * 3:3] = row[1::4]
            rgb[y * width * 3 + 2:(y + 1) * width * 3:3] = row[0::4]
        return h.Image(width, height, bytes(rgb))

    def key(self, name):
        self.input.key(EVDEV_KEYS[name])

    def pointer_move(self, dx, dy):
        self.input.move(dx, dy)

    def pointer_to(self, x, y):
        self.input.to(x, y)

    def click(self, button=BTN_LEFT):
        self.input.click(button)

    def wheel(self, steps=1):
        self.input.wheel(steps)


# ---- sway (wlroots) -----------------------------------------------------------------------------

SWAY_OUTPUTS = [(1280, 720, 0, 0), (1280, 720, 1280, 0)]  # width, height, x, y


class Sway(Desktop):
    """Headless sway (wlroots 0.15) with its outputs (width, height, x, y); pictures from grim,
    keys from wtype (one virtual keyboard held for the run), the pointer from the virtual-pointer
    protocol. xwayland: its XWayland too, open to root's X clients."""

    kind = "sway"

    def __init__(self, scratch, xwayland=False, outputs=SWAY_OUTPUTS):
        self.scratch = scratch
        self.user = SessionUser(scratch, self.kind)
        self.runtime = self.user.runtime
        self.sway_outputs = sorted(outputs, key=lambda o: (o[2], o[3]))
        self.width = max(x + w for w, hh, x, y in outputs)
        self.height = max(y + hh for w, hh, x, y in outputs)
        config = scratch.path("sway.config")
        with open(config, "w") as f:
            for i, (w, hh, x, y) in enumerate(outputs):
                f.write(f"output HEADLESS-{i + 1} mode {w}x{hh} position {x} {y}\n")
            f.write(f"xwayland {'force' if xwayland else 'disable'}\n")
            f.write("focus_follows_mouse no\n")
            if xwayland:
                # Lets the test's own user in, then tells the X display through a file the test waits for.
                me = pwd.getpwuid(os.geteuid()).pw_name
                f.write(f"exec xhost +si:localuser:{me} && printenv DISPLAY > {self.runtime}/display.tmp && "
                        f"mv {self.runtime}/display.tmp {self.runtime}/display\n")
        os.chmod(config, 0o644)
        self.proc = self.user.spawn("sway", ["sway", "--config", config], env={
            "WLR_BACKENDS": "headless", "WLR_HEADLESS_OUTPUTS": str(len(outputs)), "WLR_LIBINPUT_NO_DEVICES": "1",
            "WLR_RENDERER": "pixman"})

        def socket_made():
            if self.proc.poll() is not None:
                raise AssertionError(f"sway ended with {self.proc.returncode}:\n{open(self.proc.log).read()[-3000:]}")
            names = os.listdir(self.runtime)
            wayland = [n for n in names if n.startswith("wayland-") and not n.endswith(".lock")]
            ipc = [n for n in names if n.startswith("sway-ipc.")]
            return (wayland[0], ipc[0]) if wayland and ipc else None

        wayland, ipc = h.wait_for("sway's sockets", socket_made)
        self.socket = os.path.join(self.runtime, wayland)
        self.ipc = os.path.join(self.runtime, ipc)
        h.wait_for("its outputs in place", lambda: self.sway_output_list() == self.sway_outputs)
        self.display = None
        if xwayland:
            path = os.path.join(self.runtime, "display")
            h.wait_for("XWayland's display", lambda: os.path.exists(path) and open(path).read().strip())
            self.display = open(path).read().strip()
        self.pointer = VirtualPointer(self.socket)
        scratch.on_exit(self.pointer.close)
        # A keyboard that stays, as a real one does: clients bind a keyboard when the seat gains one,
        # too late for the keys of a virtual keyboard that comes and goes with each wtype.
        holder = subprocess.Popen(["wtype", "-s", "2000000000"], env=self.env(), start_new_session=True)
        scratch.on_exit(lambda: h._stop(holder))
        h.wait_for("the seat's keyboard", lambda: any(
            d["type"] == "keyboard" for seat in self.swaymsg("get_seats") for d in seat["devices"]))

    def swaymsg(self, kind):
        return json.loads(h.run(["swaymsg", "--socket", self.ipc, "--raw", "--type", kind]).stdout)

    def sway_output_list(self):
        """(width, height, x, y) of each active output, as sway tells them."""
        return sorted(((o["rect"]["width"], o["rect"]["height"], o["rect"]["x"], o["rect"]["y"])
                       for o in self.swaymsg("get_outputs") if o.get("active")), key=lambda o: (o[2], o[3]))

    def outputs(self):
        return _layout([(x, y, w, hh) for w, hh, x, y in self.sway_output_list()])

    def work_areas(self):
        return _layout([(o["rect"]["x"], o["rect"]["y"], o["rect"]["width"], o["rect"]["height"])
                        for o in self.swaymsg("get_workspaces") if o.get("visible")])

    def windows(self, pid=None, app_id=None):
        found = []

        def walk(node, output):
            if node.get("type") == "output":
                output = node["name"]
            if node.get("pid") and node.get("type") in ("con", "floating_con") and \
                    (pid is None or node["pid"] == pid) and (app_id is None or node.get("app_id") == app_id):
                r = node["rect"]
                found.append({"x": r["x"], "y": r["y"], "width": r["width"], "height": r["height"],
                              "fullscreen": node.get("fullscreen_mode", 0) != 0, "pid": node["pid"],
                              "title": node.get("name"), "app": node.get("app_id"), "monitor": output,
                              "shown": node.get("visible", True)})
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child, output)

        walk(self.swaymsg("get_tree"), None)
        return sorted(found, key=lambda w: (w["x"], w["y"]))

    def screenshot(self):
        shot = self.scratch.path("shot.ppm")
        h.run(["grim", "-t", "ppm", shot], env=self.env())
        with open(shot, "rb") as f:
            data = f.read()
        os.unlink(shot)
        # "P6", width, height, 255, each after white space; one white space byte, then the pixels.
        fields, at = [], 0
        while len(fields) < 4:
            while data[at:at + 1].isspace():
                at += 1
            end = at
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[at:end])
            at = end
        assert fields[0] == b"P6" and fields[3] == b"255", fields
        return h.Image(int(fields[1]), int(fields[2]), data[at + 1:])

    def key(self, name):
        """A key whose press ends the program: wtype's own complaint after that is no verdict."""
        h.run(["wtype", "-k", name], env=self.env(), check=False)

    def pointer_move(self, dx, dy):
        self.pointer.move(dx, dy)

    def pointer_to(self, x, y):
        self.pointer.to(x, y, self.width, self.height)

    def click(self, button=BTN_LEFT):
        self.pointer.click(button)

    def wheel(self, steps=1):
        self.pointer.wheel(steps)


# ---- weston -------------------------------------------------------------------------------------

FULLSCREEN_LAYER = 0xB0000000  # where weston's desktop shell keeps full-screen windows


class Weston(Desktop):
    """weston 10 with its desktop shell (a panel along the top). nested (the default): inside a
    headless sway with two outputs, one weston output over each, input passed on from sway's;
    otherwise its own headless backend with one output of size and no input. idle_time: seconds
    of no input before it blanks its outputs (then it stops painting and answering frame
    callbacks); 0 never."""

    kind = "weston"

    def __init__(self, scratch, nested=True, size=(1280, 720), idle_time=0):
        self.scratch = scratch
        # Nested, it is a client of the parent's session, as its user.
        self.parent = Sway(scratch, outputs=[(size[0], size[1], 0, 0), (size[0], size[1], size[0], 0)]) \
            if nested else None
        self.user = self.parent.user if nested else SessionUser(scratch, self.kind)
        name = "wayland-weston"
        self.socket = os.path.join(self.user.runtime, name)
        ini = os.path.join(self.user.home, "weston.ini")
        with open(ini, "w") as f:
            f.write("[core]\nrequire-input=false\n[shell]\nlocking=false\nanimation=none\nstartup-animation=none\n"
                    "close-animation=none\nfocus-animation=none\n")
        os.chmod(ini, 0o644)
        command = ["weston", f"--socket={name}", "--use-pixman", "--debug", f"--idle-time={idle_time}",
                   f"--config={ini}", "--log=" + os.path.join(self.user.home, "weston-own.log")]
        env = {}
        if nested:
            command += ["--backend=wayland-backend.so", "--sprawl"]
            env["WAYLAND_DISPLAY"] = self.parent.socket
        else:
            command += ["--backend=headless-backend.so", f"--width={size[0]}", f"--height={size[1]}"]
        self.proc = self.user.spawn("weston", command, env=env)

        def up():
            if self.proc.poll() is not None:
                raise AssertionError(f"weston ended with {self.proc.returncode}:\n{open(self.proc.log).read()[-3000:]}")
            return os.path.exists(self.socket)

        h.wait_for("weston's socket", up)
        count = 2 if nested else 1
        # Each output is placed once it is made: until then a second one may still sit over the first.
        def placed():
            found = self.outputs()
            return found if len(found) == count and len({(x, y) for x, y, _, _ in found}) == count else None

        self._size_from(h.wait_for("its outputs, side by side", placed))
        # The shell's panel is up once the shell client has a surface on the top layer.
        h.wait_for("its shell", lambda: "panel" in self.scene_graph())

    def scene_graph(self):
        done = h.run(["timeout", "10", "weston-debug", "scene-graph"], env=self.env(), check=False)
        return done.stdout

    def outputs(self):
        found = []
        for line in self.scene_graph().splitlines():
            text = line.strip()
            if text.startswith("Output ") and "position" not in text:
                found.append({})
            if found and text.startswith("position:"):
                start = text.split(":", 1)[1].split("->")[0].strip(" ()")
                found[-1]["xy"] = tuple(int(v) for v in start.split(","))
            if found and text.startswith("mode:"):
                w, hh = text.split(":", 1)[1].split("@")[0].strip().split("x")
                found[-1]["wh"] = (int(w), int(hh))
        return _layout([(*o["xy"], *o["wh"]) for o in found if "xy" in o and "wh" in o])

    def views(self):
        """Every view of the scene graph: layer position (as weston numbers it), role, pid,
        what the shell calls it, rectangle and output."""
        found, layer = [], None
        for line in self.scene_graph().splitlines():
            text = line.strip()
            matched = re.match(r"Layer \d+ \(pos (0x[0-9a-f]+)\)", text)
            if matched:
                layer = int(matched.group(1), 16)
                continue
            matched = re.match(r"View \d+ \(role ([^,]+), PID (\d+), surface ID \d+, (.*), 0x[0-9a-f]+\):", text)
            if matched:
                found.append({"layer": layer, "role": matched.group(1), "pid": int(matched.group(2)),
                              "what": matched.group(3)})
            elif found and text.startswith("position:"):
                corners = re.findall(r"\((-?[\d.]+), (-?[\d.]+)\)", text)
                (x0, y0), (x1, y1) = ((round(float(a)), round(float(b))) for a, b in corners)
                found[-1] |= {"x": x0, "y": y0, "width": x1 - x0, "height": y1 - y0}
            elif found and text.startswith("outputs:"):
                found[-1]["monitor"] = text.split(":", 1)[1].split()[0] if text != "outputs:" else None
        return found

    def windows(self, pid=None):
        found = []
        for view in self.views():
            if view["role"] == "xdg_toplevel" and "x" in view and (pid is None or view["pid"] == pid):
                title = re.match(r"top-level window '(.*)' of (.*)", view["what"])
                found.append({k: view[k] for k in ("x", "y", "width", "height", "pid")} | {
                    "fullscreen": view["layer"] == FULLSCREEN_LAYER, "title": title and title.group(1),
                    "app": title and title.group(2), "monitor": view.get("monitor"), "shown": True})
        return sorted(found, key=lambda w: (w["x"], w["y"]))

    def work_areas(self):
        """Each output less the shell's panel along its top."""
        views = self.views()
        areas = []
        for x, y, w, hh in self.outputs():
            panel = max((v["height"] for v in views if v["what"].startswith("panel for output") and
                         (v["x"], v["y"]) == (x, y)), default=0)
            areas.append((x, y + panel, w, hh - panel))
        return areas

    def screenshot(self):
        folder = self.scratch.folder(f"weston-shots-{secrets.token_hex(3)}", mode=0o777)
        h.run(["weston-screenshooter"], env=self.env() | {"HOME": folder, "XDG_PICTURES_DIR": folder},
              check=False)
        shots = [n for n in os.listdir(folder) if n.endswith(".png")]
        assert shots, "weston took no screenshot"
        try:
            return _png_image(self.scratch, os.path.join(folder, shots[0]))
        finally:
            shutil.rmtree(folder, ignore_errors=True)

    def _parent(self):
        if not self.parent:
            raise AssertionError("a headless weston has no seat to give input through")
        return self.parent

    def key(self, name):
        self._parent().key(name)

    def pointer_move(self, dx, dy):
        self._parent().pointer_move(dx, dy)

    def pointer_to(self, x, y):
        self._parent().pointer_to(x, y)

    def click(self, button=BTN_LEFT):
        self._parent().click(button)

    def wheel(self, steps=1):
        self._parent().wheel(steps)


# ---- smoke: each desktop up, the show on it, ended by a key, down ---------------------------------

DESKTOPS = {"gnome": Gnome, "kde": Kde, "weston": Weston, "sway": Sway}


def smoke(kind):
    def case(scratch):
        import run as cases
        desk = DESKTOPS[kind](scratch)
        outputs = desk.outputs()
        assert len(outputs) == 2, outputs
        before = desk.screenshot()
        assert (before.width, before.height) == (desk.width, desk.height), (before.width, before.height)
        program = h.Program(scratch, desk, ["/s"])
        layout = [((x, y, w, hh), cases.cars_for(w, hh)) for x, y, w, hh in outputs]
        cases.wait_drawn(desk, layout)
        windows = desk.wait_windows(program.pid, count=len(outputs))
        assert sorted((w["x"], w["y"], w["width"], w["height"]) for w in windows) == outputs, (windows, outputs)
        cases.past_grace(program)
        desk.key("space")
        assert program.wait_exit() == 0
        h._stop(desk.proc)
        desk.user.remove()
        check_gone(desk.user)

    return case


def check_gone(user):
    assert not processes_of(user.uid), "a process of the desktop's user outlived it"
    try:
        pwd.getpwnam(user.name)
        raise AssertionError(f"the user {user.name} is still there")
    except KeyError:
        pass


CASES = {f"desktop_smoke_{kind}": smoke(kind) for kind in DESKTOPS}


if __name__ == "__main__":
    h.set_program(sys.argv[1])
    chosen = sys.argv[2:] or list(DESKTOPS)
    sys.exit(max(h.run_case(f"desktop_smoke_{k}", f"smoke-{k}", CASES[f"desktop_smoke_{k}"]) for k in chosen))
