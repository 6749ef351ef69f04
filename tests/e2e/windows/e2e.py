#!/usr/bin/env python3
"""End-to-end checks of Tetsumado.scr under Wine on a private Xvfb display with virtual monitors.

Usage: e2e.py CASE --scr build/windows/Tetsumado.scr --probe .../probe.exe --root REPO

Every wait is for an event (a window listed, a line printed, the process ending) with a generous
deadline; the only timed wait is the watcher's own 1.5 s grace, waited out while checking that the
show is still running.
"""
import argparse
import fcntl
import os
import re
import subprocess
import sys
import threading
import time

GRACE_S = 1.5
DEADLINE_S = 60


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class Session:
    """One Xvfb display with the given virtual monitors, and Wine in our own prefix on it."""

    def __init__(self, args, width, height, monitors, workarea=None):
        self.args = args
        self.root = args.root
        self.xvfb = None
        self.display = None
        self.env = dict(os.environ)
        self.env["TETSUMADO_WINEPREFIX"] = os.path.join(self.root, "build", "wineprefix-e2e-win")
        self.env["WINEPREFIX"] = self.env["TETSUMADO_WINEPREFIX"]
        self.env["WINEDEBUG"] = "-all"
        self.start_x(width, height)
        try:
            self.prepare(monitors, workarea)
        except BaseException:
            self.close()
            raise

    def prepare(self, monitors, workarea):
        for monitor in monitors:
            self.x(["xrandr", "--setmonitor"] + monitor)
        if workarea:
            self.x(["xprop", "-root", "-f", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA", workarea])
        # A server left over from an earlier case would keep that case's monitors.
        self.stop_wine()
        # Two Wine programs that both find no server may both try to start one and hang; start it
        # first, kept a few seconds past its last client, and bring the desktop up with one probe.
        subprocess.run(["/usr/lib/wine/wineserver", "-p3"], env=self.env, timeout=DEADLINE_S)
        self.probe("windows")

    def start_x(self, width, height):
        for number in range(91, 100):
            if os.path.exists(f"/tmp/.X11-unix/X{number}") or os.path.exists(f"/tmp/.X{number}-lock"):
                continue
            process = subprocess.Popen(
                ["Xvfb", f":{number}", "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp", "-noreset"],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            end = time.monotonic() + 10
            while time.monotonic() < end and process.poll() is None:
                if os.path.exists(f"/tmp/.X11-unix/X{number}"):
                    self.xvfb, self.display = process, f":{number}"
                    self.env["DISPLAY"] = self.display
                    return
                time.sleep(0.02)
            if process.poll() is None:
                process.kill()
            process.wait()
        raise Failure("no free X display between :91 and :99")

    def x(self, command):
        subprocess.run(command, env=self.env, check=True, stdout=subprocess.DEVNULL, timeout=DEADLINE_S)

    def wine_command(self, program, *arguments):
        return [os.path.join(self.root, "tests", "wine", "run.sh"), program, *arguments]

    def run(self, program, *arguments, timeout=DEADLINE_S):
        return subprocess.run(self.wine_command(program, *arguments), env=self.env, capture_output=True, text=True,
                              timeout=timeout)

    def start(self, program, *arguments):
        return Program(subprocess.Popen(self.wine_command(program, *arguments), env=self.env,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True))

    def probe(self, *arguments):
        result = self.run(self.args.probe, *arguments)
        return result.stdout.replace("\r", "")

    def host_windows(self):
        windows = []
        for line in self.probe("windows").splitlines():
            m = re.match(r"window (\d+) rect (-?\d+) (-?\d+) (-?\d+) (-?\d+) style (\w+) exstyle (\w+) owner (\d+)"
                         r" title ?(.*)$", line)
            if m:
                windows.append({"rect": tuple(int(v) for v in m.group(2, 3, 4, 5)), "style": int(m.group(6), 16),
                                "exstyle": int(m.group(7), 16), "title": m.group(9)})
        return windows

    def wait_for_windows(self, count):
        end = time.monotonic() + DEADLINE_S
        while time.monotonic() < end:
            windows = self.host_windows()
            if len(windows) >= count:
                return windows
        raise Failure(f"fewer than {count} host windows appeared")

    def windows_path(self, path):
        return "Z:" + os.path.abspath(path).replace("/", "\\")

    def stop_wine(self):
        try:
            subprocess.run(["/usr/lib/wine/wineserver", "-w"], env=self.env, timeout=DEADLINE_S)
        except subprocess.TimeoutExpired:
            # A server that does not wind down would hold the next case's monitors; end it.
            subprocess.run(["/usr/lib/wine/wineserver", "-k"], env=self.env, timeout=DEADLINE_S)
            raise Failure("Wine did not end by itself")

    def close(self):
        try:
            self.stop_wine()
        finally:
            if self.xvfb:
                self.xvfb.terminate()
                self.xvfb.wait()


class Program:
    """A running Wine program whose standard error is collected as it arrives."""

    def __init__(self, process):
        self.process = process
        self.errors = []
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()

    def read(self):
        for line in self.process.stderr:
            self.errors.append(line.rstrip("\r\n"))

    def alive(self):
        return self.process.poll() is None

    def wait_for_errors(self, count):
        """The web view layer writes one line per view it could not create."""
        end = time.monotonic() + DEADLINE_S
        while time.monotonic() < end:
            if len([e for e in self.errors if e.startswith("tetsumado:")]) >= count:
                return
            check(self.alive(), f"the program ended early: {self.errors}")
            time.sleep(0.02)
        raise Failure(f"no web view diagnostics seen: {self.errors}")

    def stays_running(self, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if not self.alive():
                return False
            time.sleep(0.02)
        return True

    def ends(self, timeout=DEADLINE_S):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            raise Failure("the program did not end")

    def stop(self):
        if self.alive():
            self.process.kill()
            self.process.wait()


SHOW_STYLE = 0x92000000  # WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN
SHOW_EXSTYLE = 0x88  # WS_EX_TOPMOST | WS_EX_TOOLWINDOW
DIALOG_STYLE = 0x12C80000  # WS_VISIBLE | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU
DIALOG_TITLE = "Kiriwa Line Tetsumado Saver"


def check_show_windows(windows, expected):
    rects = sorted(w["rect"] for w in windows)
    check(rects == sorted(expected), f"show windows {rects}, expected {sorted(expected)}")
    for w in windows:
        check(w["style"] & SHOW_STYLE == SHOW_STYLE, f"show window style {w['style']:08x}")
        check(w["exstyle"] & SHOW_EXSTYLE == SHOW_EXSTYLE, f"show window extended style {w['exstyle']:08x}")
        check(w["title"] == "", f"show window title {w['title']!r}")


def start_show(session, monitors):
    show = session.start(session.args.scr, "/s")
    # The watcher starts with the first window, its grace with it; once the last view has failed
    # (no runtime here) and a grace has passed after that, it is surely watching.
    # Under Wine, a second program that starts while the show is still starting up can hang, so
    # the windows are looked at only once the show is in its message loop.
    show.wait_for_errors(len(monitors))
    grace_ends = time.monotonic() + GRACE_S + 1.0
    check_show_windows(session.wait_for_windows(len(monitors)), monitors)
    check(show.stays_running(max(0.0, grace_ends - time.monotonic())), "the show ended during the grace")
    return show


def case_show_pointer(session):
    """Two monitors side by side; the pointer rests below them, over no window."""
    session.x(["xdotool", "mousemove", "500", "1150"])
    show = start_show(session, [(0, 0, 1920, 1080), (1920, 0, 3840, 1080)])
    try:
        session.x(["xdotool", "mousemove_relative", "--", "12", "0"])
        check(show.stays_running(1.0), "a 12-pixel move ended the show")
        session.x(["xdotool", "mousemove_relative", "--", "1", "0"])
        check(show.ends(10) == 0, "a 13-pixel move did not end the show with code 0")
    finally:
        show.stop()


def case_show_key(session):
    """A 32:9 monitor left of the primary (negative x); a key with the pointer still."""
    session.x(["xdotool", "mousemove", "4000", "1150"])
    show = start_show(session, [(-3840, 0, 0, 1080), (0, 0, 1920, 1080)])
    try:
        session.x(["xdotool", "key", "a"])
        check(show.ends(10) == 0, "a key press did not end the show with code 0")
    finally:
        show.stop()


def case_preview(session):
    lines = session.probe("parent", session.windows_path(session.args.scr))
    print(lines)
    client = re.search(r"parent \d+ client (\d+) (\d+)", lines)
    child = re.search(r"child (-?\d+) (-?\d+) (-?\d+) (-?\d+) style (\w+)", lines)
    ended = re.search(r"ended (\d) code (\d+) after (\d+)", lines)
    check(client and child and ended, "the probe did not report the preview")
    check(child.group(1, 2, 3, 4) == ("0", "0", client.group(1), client.group(2)),
          "the preview window does not cover the parent's client area")
    check(int(child.group(5), 16) & 0x52000000 == 0x52000000, "the preview window is not a visible child")
    check(ended.group(1) == "1" and ended.group(2) == "0", "the preview did not end with code 0")
    # About half a second at most; Wine adds its own process teardown on a shared machine.
    check(int(ended.group(3)) <= 2000, f"the preview ended {ended.group(3)} ms after its parent")


def case_preview_without_parent(session):
    for arguments in (["/p", "0"], ["/p"], ["/p5678"], ["/P", "5678"]):
        started = time.monotonic()
        result = session.run(session.args.scr, *arguments)
        check(result.returncode == 0, f"{arguments} ended with {result.returncode}")
        print(f"{' '.join(arguments)}: code 0 after {time.monotonic() - started:.2f} s")
    check(session.host_windows() == [], "a host window is left")


def case_dialog(session):
    dialog = session.start(session.args.scr, "/c")
    try:
        found = subprocess.run(["timeout", str(DEADLINE_S), "xdotool", "search", "--sync", "--name",
                                f"^{DIALOG_TITLE}$"], env=session.env, capture_output=True, text=True)
        check(found.returncode == 0 and found.stdout.strip(), "no window titled " + DIALOG_TITLE)
        geometry = subprocess.run(["xdotool", "getwindowgeometry", found.stdout.split()[0]], env=session.env,
                                  capture_output=True, text=True).stdout
        print(geometry)
        dialog.wait_for_errors(1)
        # 600 x 840 centred on the work area 0, 0 to 1920, 1040.
        check("Position: 660,100" in geometry and "Geometry: 600x840" in geometry, "dialog geometry: " + geometry)
        windows = session.host_windows()
        check(len(windows) == 1, f"{len(windows)} host windows")
        check(windows[0]["rect"] == (660, 100, 1260, 940), f"dialog rectangle {windows[0]['rect']}")
        check(windows[0]["style"] & DIALOG_STYLE == DIALOG_STYLE, f"dialog style {windows[0]['style']:08x}")
        check(windows[0]["title"] == DIALOG_TITLE, "dialog title " + windows[0]["title"])
        closed = session.probe("close")
        print(closed)
        check(re.search(r"closed \d+ 1", closed), "WM_CLOSE could not be posted to the dialog")
        check(dialog.ends(20) == 0, "closing the dialog did not end it with code 0")
    finally:
        dialog.stop()


def case_dialog_owner(session):
    lines = session.probe("owner", session.windows_path(session.args.scr))
    print(lines)
    owner = re.search(r"owner (\d+)", lines)
    described = re.search(r"dialog \d+ rect (-?\d+) (-?\d+) (-?\d+) (-?\d+) style \w+ exstyle \w+ owner (\d+)", lines)
    check(owner and described, "the probe did not report the dialog")
    check(described.group(5) == owner.group(1), "the dialog is not owned by the owner window")
    # The owner (200, 100)-(1000, 700) is centred on 600, 400; the dialog is pushed down to the top.
    check(described.group(1, 2, 3, 4) == ("300", "0", "900", "840"), "dialog rectangle " + described.group(0))
    check("while-open owner-enabled 0" in lines, "the owner was not disabled while the dialog was open")
    check(re.search(r"ended 1 code 0 ", lines), "closing the dialog did not end it with code 0")
    check("after owner-enabled 1 owner-foreground 1" in lines, "the owner was not enabled and in front after")


def case_show_hung_monitor(session):
    """Two monitors and a runtime whose first view never comes: the other monitor's page is not held
    up and draws, the hung one's window says why once its deadline has passed, and the pointer
    still ends the show."""
    check(session.args.control, "no stand-in runtime to register")
    check(session.run(session.args.control, "register").returncode == 0, "cannot register the stand-in runtime")
    show = None
    try:
        local = session.run("cmd", "/c", "echo", "%LOCALAPPDATA%").stdout.strip()
        data = session.run("winepath", "-u", local).stdout.strip()
        log = os.path.join(data, "TetsumadoSaver", "tetsumado.log")
        if os.path.exists(log):
            os.remove(log)
        session.env["TETSUMADO_STAND_IN_MODE"] = "first-controller-hangs"
        show = session.start(session.args.scr, "/s")
        del session.env["TETSUMADO_STAND_IN_MODE"]

        def events():
            try:
                with open(log, encoding="utf-8") as f:
                    return [re.sub(r"^.*? show: ", "", line.rstrip("\r\n")) for line in f if " show: " in line]
            except OSError:
                return []

        def wait_for(pattern):
            end = time.monotonic() + DEADLINE_S
            while time.monotonic() < end:
                found = [e for e in events() if re.fullmatch(pattern, e)]
                if found:
                    return found[0]
                check(show.alive(), f"the show ended: {show.errors} {events()}")
                time.sleep(0.05)
            raise Failure(f"no log line like {pattern}: {events()}")

        drawn = wait_for(r"window \d+: the page drew its first frame")
        hung = wait_for(r"window \d+: no web view after 15 s: the runtime is installed but had not made it")
        print(drawn, hung, sep="\n")
        check(drawn.split(":")[0] != hung.split(":")[0], "the same window drew and hung")
        check(events().index(drawn) < events().index(hung), "the other monitor waited for the hung view")
        check_show_windows(session.wait_for_windows(2), [(0, 0, 1920, 1080), (1920, 0, 3840, 1080)])
        session.x(["xdotool", "mousemove_relative", "--", "40", "0"])
        check(show.ends(10) == 0, "a 40-pixel move did not end the show with code 0")
    finally:
        if show:
            show.stop()
        session.run(session.args.control, "forget")


CASES = {
    # name: (screen width, height, monitors, work area, check)
    "show_pointer": (3840, 1200, [["*A", "1920/508x1080/286+0+0", "screen"], ["B", "1920/508x1080/286+1920+0", "none"]],
                     None, case_show_pointer),
    "show_key": (5760, 1200, [["L", "3840/1016x1080/286+0+0", "screen"], ["*P", "1920/508x1080/286+3840+0", "none"]],
                 None, case_show_key),
    "preview": (1920, 1080, [], None, case_preview),
    "preview_without_parent": (1920, 1080, [], None, case_preview_without_parent),
    "dialog": (1920, 1080, [], "0, 0, 1920, 1040", case_dialog),
    "dialog_owner": (1920, 1080, [], None, case_dialog_owner),
    "show_hung_monitor": (3840, 1200, [["*A", "1920/508x1080/286+0+0", "screen"], ["B", "1920/508x1080/286+1920+0", "none"]],
                          None, case_show_hung_monitor),
}


def main():
    if sys.argv[1:] == ["--list"]:  # CMake registers one test per case from this
        print("\n".join(CASES))
        return 0
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--scr", required=True)
    parser.add_argument("--probe", required=True)
    parser.add_argument("--root", required=True)
    parser.add_argument("--control", help="stand_in_control.exe, which registers the stand-in runtime")
    args = parser.parse_args()
    width, height, monitors, workarea, run = CASES[args.case]
    # Every case shares one Wine prefix and server, and each needs its own monitors: one case at a
    # time, also across separate test runs on the same machine.
    lock = open(os.path.join(args.root, "build", "wineprefix-e2e-win.cases.lock"), "w")
    fcntl.flock(lock, fcntl.LOCK_EX)
    session = Session(args, width, height, monitors, workarea)
    try:
        run(session)
    except Failure as failure:
        print("FAILED:", failure)
        return 1
    finally:
        session.close()
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
