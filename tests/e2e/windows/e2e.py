#!/usr/bin/env python3
"""End-to-end checks of Tetsumado.scr under Wine on a private Xvfb display with virtual monitors.

Usage: e2e.py CASE --scr build/windows/Tetsumado.scr --probe .../probe.exe --root REPO

Every wait is for an event (a window listed, a line printed or logged, the process ending) with a
generous deadline; the only timed waits check that a program stays running meanwhile. Input that
must end the show is given until it does: the watcher takes its first reading at a moment no one
outside can see.
"""
import argparse
import fcntl
import os
import re
import select
import subprocess
import sys
import tempfile
import threading
import time

GRACE_S = 1.5  # the watcher's: input while the windows settle is not seen
DEADLINE_S = 60
# A Wine start (up to 20 s on a busy machine) and up to two of the probe's own waits.
RUN_S = 3 * DEADLINE_S
WINESERVER = "/usr/lib/wine/wineserver"


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def text_of(output):
    return output.decode(errors="replace") if isinstance(output, bytes) else output or ""


def command(arguments, env, timeout=DEADLINE_S):
    """Runs a command to its end; one that does not end in time is a Failure that says what it printed.
    Its output goes through files: the Wine processes a program starts keep its output open for as
    long as the server runs."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as errors:
        def printed(file):
            file.seek(0)
            return text_of(file.read())

        try:
            code = subprocess.run(arguments, env=env, stdout=out, stderr=errors, timeout=timeout).returncode
        except subprocess.TimeoutExpired:
            raise Failure(f"{' '.join(arguments)} did not end within {timeout} s; it printed "
                          f"{printed(out)!r}, {printed(errors)!r}") from None
        return subprocess.CompletedProcess(arguments, code, printed(out), printed(errors))


class Session:
    """One Xvfb display with the given virtual monitors, and Wine in our own prefix on it; a case
    that fails has whatever it left running in the prefix ended."""

    def __init__(self, args, width, height, monitors, workarea=None):
        self.args = args
        self.root = args.root
        self.xvfb = None
        self.display = None
        self.log = None
        self.env = dict(os.environ)
        self.prefix = os.path.join(self.root, "build", "wineprefix-e2e-win")
        self.env["TETSUMADO_WINEPREFIX"] = self.prefix
        self.env["WINEPREFIX"] = self.prefix
        self.env["WINEDEBUG"] = "-all"
        try:
            self.start_x(width, height)
            self.prepare(monitors, workarea)
        except BaseException:
            self.close(failed=True)
            raise

    def __enter__(self):
        return self

    def __exit__(self, kind, value, trace):
        self.close(failed=kind is not None)

    def prepare(self, monitors, workarea):
        for monitor in monitors:
            self.x(["xrandr", "--setmonitor"] + monitor)
        if workarea:
            self.x(["xprop", "-root", "-f", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA", workarea])
        # A server left over from an earlier case would keep that case's monitors.
        self.stop_wine(left_over=True)
        self.forget_stand_in()
        # The desktop comes up with one probe (run.sh starts the server first).
        self.probe("windows")

    def forget_stand_in(self):
        """The stand-in runtime a case registers, should that case have been cut short: the others
        run without a runtime. With the server ended, the prefix's registry is all on disk."""
        registry = os.path.join(self.prefix, "system.reg")
        if not os.path.exists(registry):
            return
        with open(registry, encoding="utf-8", errors="replace") as f:
            left = r"\\EdgeUpdate\\ClientState\\{" in f.read()
        if left:
            print("the stand-in runtime was left registered; forgetting it")
            result = self.run("reg", "delete", r"HKLM\Software\Wow6432Node\Microsoft\EdgeUpdate", "/f")
            check(result.returncode == 0, f"cannot forget the stand-in runtime: {result.stdout} {result.stderr}")

    def start_x(self, width, height):
        # Xvfb takes a free display itself (setting aside locks that killed servers left) and writes
        # its number once it accepts clients.
        self.xvfb_errors = tempfile.TemporaryFile()
        number_read, number_written = os.pipe()
        try:
            self.xvfb = subprocess.Popen(
                ["Xvfb", "-displayfd", str(number_written), "-screen", "0", f"{width}x{height}x24", "-nolisten",
                 "tcp", "-noreset"], pass_fds=(number_written,), stdout=subprocess.DEVNULL, stderr=self.xvfb_errors)
            os.close(number_written)
            number = b""
            end = time.monotonic() + DEADLINE_S
            while not number.endswith(b"\n"):
                ready, _, _ = select.select([number_read], [], [], max(0.0, end - time.monotonic()))
                chunk = os.read(number_read, 16) if ready else b""
                if not chunk:
                    self.xvfb_errors.seek(0)
                    raise Failure(f"Xvfb gave no display number: {text_of(self.xvfb_errors.read())}")
                number += chunk
        finally:
            os.close(number_read)
        self.display = ":" + number.decode().strip()
        self.env["DISPLAY"] = self.display

    def x(self, arguments):
        result = command(arguments, self.env)
        check(result.returncode == 0, f"{' '.join(arguments)} failed: {result.stderr}")

    def wine_command(self, program, *arguments):
        return [os.path.join(self.root, "tests", "wine", "run.sh"), program, *arguments]

    def run(self, program, *arguments, timeout=RUN_S):
        return command(self.wine_command(program, *arguments), self.env, timeout)

    def start(self, program, *arguments):
        return Program(subprocess.Popen(self.wine_command(program, *arguments), env=self.env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True))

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

    def log_file(self):
        """The program's log in its data folder (LOCALAPPDATA as Wine sets it)."""
        if self.log is None:
            local = self.run("cmd", "/c", "echo", "%LOCALAPPDATA%").stdout.strip()
            data = self.run("winepath", "-u", local).stdout.strip()
            check(data, f"no Unix path for LOCALAPPDATA {local!r}")
            self.log = os.path.join(data, "TetsumadoSaver", "tetsumado.log")
        return self.log

    def forget_log(self):
        if os.path.exists(self.log_file()):
            os.remove(self.log_file())

    def log_events(self, mode):
        """The log's events of one mode, without time and process id."""
        try:
            with open(self.log_file(), encoding="utf-8") as f:
                return [re.sub(r"^.*? pid \d+ " + mode + ": ", "", line.rstrip("\r\n")) for line in f
                        if f" {mode}: " in line]
        except OSError:
            return []

    def wait_for_event(self, program, mode, pattern, ended):
        """The first logged event matching pattern; the program must run until it comes."""
        end = time.monotonic() + DEADLINE_S
        while time.monotonic() < end:
            found = [e for e in self.log_events(mode) if re.fullmatch(pattern, e)]
            if found:
                return found[0]
            check(program.alive(), f"{ended}: {program.errors} {self.log_events(mode)}")
            time.sleep(0.05)
        raise Failure(f"no log line like {pattern}: {self.log_events(mode)}")

    def stop_wine(self, left_over=False):
        """Waits for the server to end: it does once Wine's programs have. One that does not fails
        the case, unless it is left over from an earlier one."""
        try:
            subprocess.run([WINESERVER, "-w"], env=self.env, timeout=DEADLINE_S)
        except subprocess.TimeoutExpired:
            # A server that does not wind down would hold the next case's monitors; end it.
            self.kill_wine()
            check(left_over, "Wine did not end by itself")

    def kill_wine(self):
        try:
            subprocess.run([WINESERVER, "-k"], env=self.env, stderr=subprocess.DEVNULL, timeout=DEADLINE_S)
            subprocess.run([WINESERVER, "-w"], env=self.env, timeout=DEADLINE_S)
        except subprocess.TimeoutExpired:
            print("the Wine server did not end when told to")

    def close(self, failed=False):
        try:
            if failed:
                self.kill_wine()
            else:
                self.stop_wine()
        finally:
            if self.xvfb:
                self.xvfb.terminate()
                try:
                    self.xvfb.wait(DEADLINE_S)
                except subprocess.TimeoutExpired:
                    self.xvfb.kill()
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
            self.stop()
            raise Failure(f"the program did not end: {self.errors}") from None

    def ended_by(self, act, what):
        """Does act (told how many times it was done before) until the program ends; its exit code."""
        end = time.monotonic() + DEADLINE_S
        done = 0
        while self.alive():
            check(time.monotonic() < end, f"{what} did not end the program: {self.errors}")
            act(done)
            done += 1
            self.stays_running(0.3)
        return self.process.wait()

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
    session.forget_log()
    show = session.start(session.args.scr, "/s")
    # Under Wine, a second program that starts while the show is still starting up can hang, so
    # the windows are looked at only once the show is in its message loop: its last view has
    # failed (no runtime here) and its watcher, started with the first window, is past its grace.
    show.wait_for_errors(len(monitors))
    session.wait_for_event(show, "show", "watching input", "the show ended during the grace")
    check_show_windows(session.wait_for_windows(len(monitors)), monitors)
    return show


def case_show_pointer(session):
    """Two monitors side by side; the pointer rests below them, over no window."""
    session.x(["xdotool", "mousemove", "500", "1150"])
    show = start_show(session, [(0, 0, 1920, 1080), (1920, 0, 3840, 1080)])
    try:
        session.x(["xdotool", "mousemove", "512", "1150"])
        check(show.stays_running(1.0), "a 12-pixel move ended the show")
        # The watcher measures from its first reading, taken just after it logged that it watches:
        # at 500 or, had it been held up past the move, at 512. The pointer goes to and fro between
        # the places 13 pixels from each, 513 and 499, until the show ends.
        code = show.ended_by(lambda done: session.x(["xdotool", "mousemove", "499" if done % 2 else "513", "1150"]),
                             "a 13-pixel move")
        check(code == 0, f"a 13-pixel move ended the show with code {code}")
    finally:
        show.stop()


def case_show_key(session):
    """A 32:9 monitor left of the primary (negative x); a key with the pointer still."""
    session.x(["xdotool", "mousemove", "4000", "1150"])
    show = start_show(session, [(-3840, 0, 0, 1080), (0, 0, 1920, 1080)])
    try:
        # A key before the watcher's first reading counts for nothing: keys until one comes after.
        code = show.ended_by(lambda _: session.x(["xdotool", "key", "a"]), "a key press")
        check(code == 0, f"a key press ended the show with code {code}")
    finally:
        show.stop()


PREVIEW_END_MS = 2000
PREVIEW_TRIES = 3


def case_preview(session):
    # Held to the bound: the program's part of its end, from the parent's going to the log's last
    # line (its write time is the file's); Wine's own teardown comes after. A busy machine can hold
    # up one try; a program slow to see its parent go is slow every time.
    took = []
    while len(took) < PREVIEW_TRIES:
        session.forget_log()
        lines = session.probe("parent", session.windows_path(session.args.scr))
        print(lines)
        client = re.search(r"parent \d+ client (\d+) (\d+)", lines)
        pid = re.search(r"program pid (\d+)", lines)
        child = re.search(r"child (-?\d+) (-?\d+) (-?\d+) (-?\d+) style (\w+)", lines)
        destroyed = re.search(r"destroyed at (\d+) us", lines)
        ended = re.search(r"ended (\d) code (\d+) after (\d+)", lines)
        check(client and pid and child and destroyed and ended, "the probe did not report the preview")
        check(child.group(1, 2, 3, 4) == ("0", "0", client.group(1), client.group(2)),
              "the preview window does not cover the parent's client area")
        check(int(child.group(5), 16) & 0x52000000 == 0x52000000, "the preview window is not a visible child")
        check(ended.group(1) == "1" and ended.group(2) == "0", "the preview did not end with code 0")
        with open(session.log_file(), encoding="utf-8") as f:
            log = f.read()
        check(re.search(rf"^.* pid {pid.group(1)} preview: ends with code 0\r?$", log, re.M),
              f"the preview logged no end: {log}")
        # Nothing writes the log after the preview's end, itself at most: the time is no earlier.
        logged_ms = max(0, os.stat(session.log_file()).st_mtime_ns // 1000 - int(destroyed.group(1))) // 1000
        print(f"the preview logged its end {logged_ms} ms after its parent went, and was gone after "
              f"{ended.group(3)} ms")
        if logged_ms <= PREVIEW_END_MS:
            return
        took.append(logged_ms)
    raise Failure(f"the preview ended {took} ms after its parent, over {PREVIEW_END_MS} ms every time")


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
        found = command(["xdotool", "search", "--sync", "--name", f"^{DIALOG_TITLE}$"], session.env)
        check(found.returncode == 0 and found.stdout.strip(), "no window titled " + DIALOG_TITLE)
        geometry = command(["xdotool", "getwindowgeometry", found.stdout.split()[0]], session.env).stdout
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
        check(dialog.ends() == 0, "closing the dialog did not end it with code 0")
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
        session.forget_log()
        session.env["TETSUMADO_STAND_IN_MODE"] = "first-controller-hangs"
        show = session.start(session.args.scr, "/s")
        del session.env["TETSUMADO_STAND_IN_MODE"]

        def wait_for(pattern):
            return session.wait_for_event(show, "show", pattern, "the show ended")

        drawn = wait_for(r"window \d+: the page drew its first frame")
        hung = wait_for(r"window \d+: no web view after 15 s: the runtime is installed but had not made it")
        print(drawn, hung, sep="\n")
        events = session.log_events("show")
        check(drawn.split(":")[0] != hung.split(":")[0], "the same window drew and hung")
        check(events.index(drawn) < events.index(hung), "the other monitor waited for the hung view")
        check_show_windows(session.wait_for_windows(2), [(0, 0, 1920, 1080), (1920, 0, 3840, 1080)])
        code = show.ended_by(lambda done: session.x(["xdotool", "mousemove_relative", "--", "-40" if done % 2 else "40",
                                                     "0"]), "a 40-pixel move")
        check(code == 0, f"a 40-pixel move ended the show with code {code}")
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
    try:
        with Session(args, width, height, monitors, workarea) as session:
            run(session)
    except Failure as failure:
        print("FAILED:", failure)
        return 1
    print("passed")
    return 0

if __name__ == "__main__":
    sys.exit(main())
