"""The idle watch (tetsumado --idle) in real sessions: Xvfb's idle counter, a headless sway's
org_kde_kwin_idle, GNOME's idle monitor and KWin's ext_idle_notifier_v1 (desktops.py starts them).
It is told a wait in seconds (--idle-seconds) so that a case waits seconds of real idle time, not
minutes. Another client of the same session (idle_probe) holds an idle inhibitor, or asks for an
idle report of its own; session_stand_in.py stands in for a session manager and screen saver."""

import ctypes
import os
import signal
import subprocess
import time

import desktops
import harness as h
import run as cases
import wayland_case

WAIT_S = 2


def helper_dir():
    """Where the build puts the test helpers (run.py's own copy of the path is its main module's)."""
    return os.path.join(os.path.dirname(h.program_path()), "tests", "e2e", "linux")


def probe(*args):
    return [os.path.join(helper_dir(), "idle_probe"), *args]


def wait_text(seconds):
    """The wait as the watch's log says it."""
    return f"{seconds // 60} min" if seconds % 60 == 0 else f"{seconds} s"


def all_lines(program):
    """Every process's events in the watch's log: (pid, mode, event)."""
    path = os.path.join(program.data, "TetsumadoSaver", "tetsumado.log")
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        return [(int(m.group(1)), m.group(2), m.group(3)) for m in map(cases.LOG_LINE.match, f.read().splitlines())
                if m]


def events(program):
    """The program's own events, none while it has written no line."""
    try:
        return cases.log_events(program)
    except FileNotFoundError:
        return []


def said(watch, line):
    return [e for _, e in events(watch)].count(line)


def shows(watch):
    """The show processes the watch has run, in order, by the log's own lines."""
    return [pid for pid, mode, event in all_lines(watch) if mode == "show" and event.startswith("start: ")]


def show_said(pid, watch, line):
    return any(p == pid and e == line for p, _, e in all_lines(watch))


def running_shows(watch):
    return [p for p in h.descendants_of(watch.pid) if open(f"/proc/{p}/comm").read().strip() == "tetsumado"] \
        if h.process_alive(watch.pid) else []


def start_watch(scratch, server, *extra, env=None, wait_s=WAIT_S, source=None):
    watch = h.Program(scratch, server, ["--idle", "--idle-seconds", str(wait_s), *extra], env=env, name="watch")
    source = source or "the X server's IDLETIME counter"
    h.wait_for("the watch to start watching", lambda: any(
        e.startswith(f"watching {source} for {wait_text(wait_s)} idle") for _, e in events(watch)))
    return watch


def wait_show(watch, server, layout, count):
    h.wait_for(f"show {count} to start", lambda: said(watch, "starting the show") == count and len(shows(watch)) == count)
    cases.wait_drawn(server, layout)
    pid = shows(watch)[-1]
    assert running_shows(watch) and pid in running_shows(watch), (pid, running_shows(watch))
    return pid


def wait_show_ended(watch, count):
    h.wait_for(f"show {count} to end", lambda: any(
        e.startswith("the show ended with code ") for _, e in events(watch)) and
        sum(e.startswith("the show ended") for _, e in events(watch)) == count)
    h.wait_for("no show process left", lambda: not running_shows(watch))


# ---- a desktop's session services, stood in for on a private session bus ------------------------

class SessionServices:
    """A private session bus with session_stand_in.py on it: the session manager's idle inhibit,
    the screen saver's lock state, and every Inhibit call anyone makes."""

    def __init__(self, scratch, address=None):
        """address: a desktop's own session bus; else a private one is started."""
        if address is None:
            socket = scratch.path("session-bus")
            bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", f"--address=unix:path={socket}",
                                    "--print-address=1"], stdout=subprocess.PIPE, start_new_session=True)
            scratch.on_exit(lambda: h._stop(bus))
            address = h.Lines(bus, bus.stdout).next("the session bus").strip()
        self.address = address
        self.proc = subprocess.Popen(["/usr/bin/python3", os.path.join(os.path.dirname(__file__), "session_stand_in.py")],
                                     env={"PATH": os.environ.get("PATH", "/usr/bin:/bin"),
                                          "DBUS_SESSION_BUS_ADDRESS": self.address},
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, start_new_session=True)
        scratch.on_exit(lambda: h._stop(self.proc))
        self.said = h.Lines(self.proc, self.proc.stdout)
        self.inhibits = []
        self.served = []
        while (line := self.said.next("the stand-in services")) != "ready":
            if line.startswith("serving "):
                self.served.append(line.split()[1])

    def env(self):
        return {"DBUS_SESSION_BUS_ADDRESS": self.address}

    def set(self, what, on):
        value = "on" if on else "off"
        self.proc.stdin.write(f"{what} {value}\n".encode())
        self.proc.stdin.flush()
        # Inhibit calls that came in meanwhile are kept; the answer to this line comes after them.
        while (line := self.said.next(f"{what} {value}")) != f"{what} {value}":
            self.inhibits.append(line)


# ---- X11: the X server's IDLETIME counter ------------------------------------------------------

X_LAYOUT = [((0, 0, 1280, 720), cases.cars_for(1280, 720))]


class XssInfo(ctypes.Structure):
    _fields_ = [("window", ctypes.c_ulong), ("state", ctypes.c_int), ("kind", ctypes.c_int),
                ("til_or_since", ctypes.c_ulong), ("idle", ctypes.c_ulong), ("event_mask", ctypes.c_ulong)]


class XIdle:
    """The X server's own idle reading (MIT-SCREEN-SAVER): idle milliseconds and whether its own
    screen saver has come on, on a connection of the test's."""
    SCREEN_SAVER_ON = 1

    def __init__(self, server):
        self.x = ctypes.CDLL("libX11.so.6")
        self.xss = ctypes.CDLL("libXss.so.1")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.xss.XScreenSaverQueryInfo.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XssInfo)]
        self.display = self.x.XOpenDisplay(server.display.encode())
        assert self.display, server.display

    def read(self):
        info = XssInfo()
        assert self.xss.XScreenSaverQueryInfo(self.display, self.x.XDefaultRootWindow(self.display), ctypes.byref(info))
        return info.idle, info.state == self.SCREEN_SAVER_ON


def x11_starts_ends_and_again(scratch):
    server = h.XServer(scratch, 1280, 720)
    watch = start_watch(scratch, server)
    first = wait_show(watch, server, X_LAYOUT, 1)
    # Activity that reaches the X server but not the show's windows: the server's own reset.
    h.wait_for("the show's input watch", lambda: show_said(first, watch, "watching input"))
    h.run(["xset", "s", "reset"], env=server.env())
    wait_show_ended(watch, 1)
    told = [e for _, e in events(watch)]
    assert told.index("the session sees input again") < told.index("ending the show"), told
    # The next spell starts the next show, which also ends on its own input.
    second = wait_show(watch, server, X_LAYOUT, 2)
    assert second != first
    h.wait_for("the second show's input watch", lambda: show_said(second, watch, "watching input"))
    server.press_ending("shift")
    wait_show_ended(watch, 2)
    assert watch.alive(), watch.output()


def x11_dialog_turns_it_on_and_off(scratch):
    """Saving an idle start in the dialog starts the watch at once; saving Off ends it."""
    folder = scratch.folder("data", "TetsumadoSaver")
    settings = os.path.join(folder, "settings.json")
    with open(settings, "w") as f:
        f.write('{"dim": 0, "clock": "24", "idleStart": 7}')
    server, dialog, _ = cases.start_dialog(scratch)

    def watches():
        return sorted({pid for pid, mode, event in all_lines(dialog) if mode == "idle"})

    # The watch leaves the dialog's session: the test ends it if the case fails before it ends.
    scratch.on_exit(lambda: [os.kill(pid, signal.SIGKILL) for pid in watches() if h.process_alive(pid)])
    server.press_ending("Return")
    assert dialog.wait_exit() == 0
    h.wait_for("the watch the save started", lambda: any(
        mode == "idle" and event == "watching the X server's IDLETIME counter for 7 min idle; blocks: none"
        for _, mode, event in all_lines(dialog)))
    (watch,) = watches()
    assert h.process_alive(watch)
    with open(settings, "w") as f:
        f.write('{"dim": 0, "clock": "24", "idleStart": 0}')
    h.wait_for("the watch to end", lambda: not h.process_alive(watch))
    told = [event for pid, _, event in all_lines(dialog) if pid == watch]
    assert told[-2:] == ["idle start was turned off", "ends with code 0"], told


def x11_second_watch_does_nothing(scratch):
    server = h.XServer(scratch, 1280, 720)
    watch = start_watch(scratch, server, wait_s=600)
    # The same session, whoever starts it: the same runtime folder and display.
    again = h.Program(scratch, server, ["--idle"], env={"XDG_RUNTIME_DIR": scratch.path("run")}, name="again")
    assert again.wait_exit() == 0, again.output()
    assert "another idle watch runs in this session: nothing to do" in [e for _, e in events(again)]
    assert not [e for _, e in events(again) if e.startswith("watching ")]
    assert watch.alive() and not running_shows(watch)


def x11_full_screen_window_holds_back(scratch):
    server = h.XServer(scratch, 1280, 720)
    cases.helpers = helper_dir()
    other = cases.Parent(scratch, server, 1280, 720, 0, 0, kind="managed")
    env = server.env()
    h.run(["xprop", "-id", str(other.id), "-f", "_NET_WM_STATE", "32a", "-set", "_NET_WM_STATE",
           "_NET_WM_STATE_FULLSCREEN"], env=env)
    h.run(["xprop", "-root", "-f", "_NET_ACTIVE_WINDOW", "32x", "-set", "_NET_ACTIVE_WINDOW", hex(other.id)], env=env)
    watch = start_watch(scratch, server)
    assert any(e.endswith("blocks: a full-screen window has the focus") for _, e in events(watch))
    h.wait_for("the spell held back", lambda: said(watch, "not starting: a full-screen window has the focus") == 1)
    assert not shows(watch) and not running_shows(watch)
    # The focus moves to no window: the block lifts within the same spell.
    h.run(["xprop", "-root", "-f", "_NET_ACTIVE_WINDOW", "32x", "-set", "_NET_ACTIVE_WINDOW", "0x0"], env=env)
    h.wait_for("the block to lift", lambda: said(watch, "blocks: none") == 1)
    wait_show(watch, server, X_LAYOUT, 1)


def x11_session_idle_goes_on_during_show(scratch):
    """The show holds nothing that keeps the session awake: the X server's idle time grows past
    the watch's wait while the show runs, and its own screen saver timeout still comes."""
    server = h.XServer(scratch, 1280, 720)
    services = SessionServices(scratch)
    timeout_s = 6
    h.run(["xset", "s", str(timeout_s), "0"], env=server.env())
    reading = XIdle(server)
    watch = start_watch(scratch, server, env=services.env())
    pid = wait_show(watch, server, X_LAYOUT, 1)
    h.wait_for("the show's input watch", lambda: show_said(pid, watch, "watching input"))
    idle_then, _ = reading.read()
    h.wait_for("the X server's own screen saver to come on", lambda: reading.read()[1], interval=0.2)
    idle_now, _ = reading.read()
    assert idle_now >= timeout_s * 1000 > idle_then >= WAIT_S * 1000, (idle_then, idle_now)
    assert pid in running_shows(watch), "the show ended by itself"
    assert said(watch, "the session sees input again") == 0
    # Nor did GTK or WebKit ask the desktop's services to keep the session awake.
    services.set("locked", False)
    assert services.inhibits == [], services.inhibits


def x11_inhibited_then_locked(scratch):
    """The session manager's idle inhibit holds the show back until it lifts; a lock that comes
    while the show runs ends it, and no show starts while the session stays locked."""
    server = h.XServer(scratch, 1280, 720)
    services = SessionServices(scratch)
    services.set("inhibited", True)
    watch = start_watch(scratch, server, env=services.env())
    assert any(e.endswith("blocks: inhibited") for _, e in events(watch)), events(watch)
    h.wait_for("the spell held back", lambda: said(watch, "not starting: inhibited") == 1)
    assert not shows(watch)
    services.set("inhibited", False)
    pid = wait_show(watch, server, X_LAYOUT, 1)
    h.wait_for("the show's input watch", lambda: show_said(pid, watch, "watching input"))
    services.set("locked", True)
    wait_show_ended(watch, 1)
    assert said(watch, "blocks: locked") == 1 and said(watch, "ending the show") == 1
    # Locked: the next spell starts nothing; unlocked, the spell after it does.
    h.wait_for("the next spell held back", lambda: said(watch, "not starting: locked") == 1)
    assert len(shows(watch)) == 1
    # The user comes back and unlocks (input first, as typing a password is).
    h.run(["xset", "s", "reset"], env=server.env())
    h.wait_for("the input seen", lambda: said(watch, "the session sees input again") == 1)
    services.set("locked", False)
    wait_show(watch, server, X_LAYOUT, 2)
    assert services.inhibits == [], services.inhibits


def x11_waiting_costs_nothing(scratch):
    """The waiting watch's CPU over a minute: it sleeps on the X connection, no timer of its own."""
    server = h.XServer(scratch, 1280, 720)
    watch = start_watch(scratch, server, wait_s=3600)
    ticks = os.sysconf("SC_CLK_TCK")

    def cpu_s():
        with open(f"/proc/{watch.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / ticks

    before, started = cpu_s(), time.monotonic()
    time.sleep(60)  # the measurement's window: nothing to wait for
    used, spent = cpu_s() - before, time.monotonic() - started
    print(f"the waiting watch used {used:.2f} s of CPU in {spent:.0f} s")
    assert used <= 0.05, f"{used:.2f} s of CPU in {spent:.0f} s"
    threads = len(os.listdir(f"/proc/{watch.pid}/task"))
    assert not running_shows(watch) and threads <= 4, threads


# ---- sway: org_kde_kwin_idle, with idle inhibitors honoured by the compositor -------------------

SWAY_SOURCE = "org_kde_kwin_idle"


def sway_watch(scratch, sway, **kw):
    sway.pointer_to(640, 360)
    return start_watch(scratch, sway, source=SWAY_SOURCE, **kw)


def sway_starts_ends_on_session_activity(scratch):
    sway = wayland_case.Sway(scratch)
    watch = sway_watch(scratch, sway)
    first = wait_show(watch, sway, wayland_case.layout(), 1)
    windows = sway.windows()
    assert [(w["monitor"], w["fullscreen"]) for w in windows] == [("HEADLESS-1", True), ("HEADLESS-2", True)], \
        windows
    h.wait_for("the show's input watch", lambda: show_said(first, watch, "watching input"))
    # A key the compositor keeps for itself, as a lock screen or a shortcut would: the seat saw
    # input, no window did.
    h.run(["swaymsg", "--socket", sway.ipc, "bindsym F12 nop"])
    sway.key("F12")
    wait_show_ended(watch, 1)
    assert said(watch, "the session sees input again") >= 1
    second = wait_show(watch, sway, wayland_case.layout(), 2)
    h.wait_for("the second show's input watch", lambda: show_said(second, watch, "watching input"))
    sway.key("space")
    wait_show_ended(watch, 2)
    assert watch.alive(), watch.output()


def sway_inhibited_holds_back(scratch):
    sway = wayland_case.Sway(scratch)
    holder = subprocess.Popen(probe("inhibit"), env=sway.env(), stdout=subprocess.PIPE,
                              start_new_session=True)
    scratch.on_exit(lambda: h._stop(holder))
    assert h.Lines(holder, holder.stdout).next("the inhibitor") == "inhibiting"
    h.wait_for("the inhibiting window mapped", lambda: sway.windows(app_id="idle-probe"))
    watch = sway_watch(scratch, sway)
    # The absence of a start can only be waited for: three times the wait.
    time.sleep(3 * WAIT_S)
    assert said(watch, "the session is idle") == 0 and not shows(watch), events(watch)
    h._stop(holder)
    wait_show(watch, sway, wayland_case.layout(), 1)


def sway_session_idle_goes_on_during_show(scratch):
    """Another client's idle report still comes while the show runs: the show inhibits nothing."""
    sway = wayland_case.Sway(scratch)
    watch = sway_watch(scratch, sway)
    pid = wait_show(watch, sway, wayland_case.layout(), 1)
    h.wait_for("the show's input watch", lambda: show_said(pid, watch, "watching input"))
    other = subprocess.Popen(probe("idle", "3000"), env=sway.env(), stdout=subprocess.PIPE,
                             start_new_session=True)
    scratch.on_exit(lambda: h._stop(other))
    said_lines = h.Lines(other, other.stdout)
    assert said_lines.next("the other client's idle report armed") == "armed"
    assert said_lines.next("the other client's idle report") == "idle"
    assert pid in running_shows(watch), "the show ended by itself"


# ---- GNOME (Mutter's idle monitor) and KDE Plasma (ext_idle_notifier_v1), headless ---------------

def desktop_layout(desk):
    return [((x, y, w, hh), cases.cars_for(w, hh)) for x, y, w, hh in desk.outputs()]


def gnome_starts_ends_and_again(scratch):
    """On two virtual monitors: the show after the wait, ended by a key (the shell's idle monitor
    reports it too), and again after the next spell; the session's idle time grows during the show
    and another client's idle watch still fires."""
    desk = desktops.Gnome(scratch)
    watch = start_watch(scratch, desk, source="org.gnome.Mutter.IdleMonitor")
    layout = desktop_layout(desk)
    first = wait_show(watch, desk, layout, 1)
    windows = desk.wait_windows(first, count=len(layout))
    assert all(w["fullscreen"] for w in windows), windows
    h.wait_for("the show's input watch", lambda: show_said(first, watch, "watching input"))
    monitor = ("org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core", "org.gnome.Mutter.IdleMonitor")
    fired = []
    desk.user.watch_signal("org.gnome.Mutter.IdleMonitor", "org.gnome.Mutter.IdleMonitor", "WatchFired",
                           "/org/gnome/Mutter/IdleMonitor/Core", lambda args: fired.append(args[0]))
    (idle_then,) = desk.call(*monitor, "GetIdletime", None, reply="(t)")
    (mine,) = desk.call(*monitor, "AddIdleWatch", desktops.GLib.Variant("(t)", (idle_then + 3000,)), reply="(u)")
    desktops.pump_until("another client's idle watch to fire during the show", lambda: mine in fired)
    (idle_now,) = desk.call(*monitor, "GetIdletime", None, reply="(t)")
    assert idle_now >= idle_then + 3000, (idle_then, idle_now)
    assert first in running_shows(watch), "the show ended by itself"
    desk.key("space")
    wait_show_ended(watch, 1)
    h.wait_for("the session's report", lambda: said(watch, "the session sees input again") == 1)
    second = wait_show(watch, desk, layout, 2)
    assert second != first


def gnome_session_manager_inhibit_holds_back(scratch):
    """GNOME without its session manager here: a stand-in answers the shell's session bus as
    org.gnome.SessionManager does; its idle inhibit holds the show back until it lifts."""
    desk = desktops.Gnome(scratch)
    services = SessionServices(scratch, address=desk.env()["DBUS_SESSION_BUS_ADDRESS"])
    assert "org.gnome.SessionManager" in services.served, services.served
    services.set("inhibited", True)
    watch = start_watch(scratch, desk, source="org.gnome.Mutter.IdleMonitor")
    assert any(e.endswith("blocks: inhibited") for _, e in events(watch)), events(watch)
    h.wait_for("the spell held back", lambda: said(watch, "not starting: inhibited") == 1)
    assert not shows(watch)
    services.set("inhibited", False)
    wait_show(watch, desk, desktop_layout(desk), 1)
    assert services.inhibits == [], services.inhibits


def kde_starts_and_inhibited(scratch):
    """On two outputs: a client's idle inhibitor holds the show back; once it goes, the show starts,
    another client's idle report still comes during it, and a key ends it."""
    desk = desktops.Kde(scratch)
    holder = subprocess.Popen(probe("inhibit"), env=desk.env(), stdout=subprocess.PIPE, start_new_session=True)
    scratch.on_exit(lambda: h._stop(holder))
    assert h.Lines(holder, holder.stdout).next("the inhibitor") == "inhibiting"
    watch = start_watch(scratch, desk, source="ext_idle_notifier_v1")
    time.sleep(3 * WAIT_S)  # the absence of a start can only be waited for
    assert said(watch, "the session is idle") == 0 and not shows(watch), events(watch)
    h._stop(holder)
    layout = desktop_layout(desk)
    pid = wait_show(watch, desk, layout, 1)
    assert len(desk.wait_windows(pid, count=len(layout))) == 2
    h.wait_for("the show's input watch", lambda: show_said(pid, watch, "watching input"))
    other = subprocess.Popen(probe("idle", "3000"), env=desk.env(), stdout=subprocess.PIPE, start_new_session=True)
    scratch.on_exit(lambda: h._stop(other))
    lines = h.Lines(other, other.stdout)
    assert lines.next("the other client's idle report armed") == "armed"
    assert lines.next("the other client's idle report") == "idle"
    assert pid in running_shows(watch), "the show ended by itself"
    desk.key("space")
    wait_show_ended(watch, 1)


# ---- installed the way each desktop starts it ---------------------------------------------------

def installed_login_entry_and_unit(scratch):
    """cmake --install (what the package holds too): an XDG autostart entry and a systemd user unit,
    each running the watch from the installed program."""
    stage = scratch.path("stage")
    h.run(["cmake", "--install", os.environ["TETSUMADO_BUILD_DIR"], "--prefix", "/usr"],
          env=os.environ | {"DESTDIR": stage})
    with open(os.path.join(stage, "etc/xdg/autostart/tetsumado-idle.desktop")) as f:
        entry = f.read().splitlines()
    for line in ("[Desktop Entry]", "Type=Application", "Exec=tetsumado --idle", "TryExec=tetsumado",
                 "NoDisplay=true"):
        assert line in entry, (line, entry)
    with open(os.path.join(stage, "usr/lib/systemd/user/tetsumado-idle.service")) as f:
        unit = f.read().splitlines()
    for line in ("ExecStart=/usr/bin/tetsumado --idle", "PartOf=graphical-session.target",
                 "WantedBy=graphical-session.target", "Restart=on-failure"):
        assert line in unit, (line, unit)
    assert os.access(os.path.join(stage, "usr/bin/tetsumado"), os.X_OK)


CASES = {
    "idle_x11_starts_ends_and_again": x11_starts_ends_and_again,
    "idle_x11_second_watch_does_nothing": x11_second_watch_does_nothing,
    "idle_x11_dialog_turns_it_on_and_off": x11_dialog_turns_it_on_and_off,
    "idle_x11_full_screen_window_holds_back": x11_full_screen_window_holds_back,
    "idle_x11_session_idle_goes_on_during_show": x11_session_idle_goes_on_during_show,
    "idle_x11_inhibited_then_locked": x11_inhibited_then_locked,
    "idle_x11_waiting_costs_nothing": x11_waiting_costs_nothing,
    "idle_sway_starts_ends_on_session_activity": sway_starts_ends_on_session_activity,
    "idle_sway_inhibited_holds_back": sway_inhibited_holds_back,
    "idle_sway_session_idle_goes_on_during_show": sway_session_idle_goes_on_during_show,
    "idle_gnome_starts_ends_and_again": gnome_starts_ends_and_again,
    "idle_gnome_session_manager_inhibit_holds_back": gnome_session_manager_inhibit_holds_back,
    "idle_kde_starts_and_inhibited": kde_starts_and_inhibited,
    "idle_installed_login_entry_and_unit": installed_login_entry_and_unit,
}
