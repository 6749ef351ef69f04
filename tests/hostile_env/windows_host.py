#!/usr/bin/env python3
"""The Windows program under Wine in a hostile data folder:
windows_host.py ENVIRONMENT --scr Tetsumado.scr --probe probe.exe --root REPO

Wine has no WebView2, so each view reports it could not be made, and each window says so instead of
staying black. The show (/s) must still come up, say what is missing, stay up and end on a key with
code 0; the dialog (/c) must come up, show a notice over itself that says what is missing, and end on
WM_CLOSE with code 0. A settings.json that was there stays as it was, and nothing but whole pages,
settings.json and the log is left in the data folder."""

import argparse
import fcntl
import os
import re
import shutil
import sys
import tempfile
import time
import traceback

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "e2e", "windows"))
sys.path.insert(0, here)
import e2e  # noqa: E402
import environments as envs  # noqa: E402

SKIPPED = 77


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def start(session, env, mode):
    """Wine sets LOCALAPPDATA from the prefix for every program it starts; cmd sets it back for
    the one program it starts after."""
    value = f"LOCALAPPDATA={windows_path(env.local)}"
    # Wine quotes an argument only when it holds a space; unquoted, set would keep the space before &&.
    setting = ["set", value, "&&"] if " " in value else ["set", value + "&&"]
    return session.start("cmd", "/c", *setting, windows_path(os.path.abspath(session.args.scr)), mode)


RUNTIME_MISSING = "Kiriwa Line Tetsumado needs the Microsoft Edge WebView2 Runtime."
HOW_TO_GET = ("Install the Evergreen WebView2 Runtime from Microsoft's WebView2 page, then start the screen saver "
              "again.")


def wait_until(what, ready):
    end = time.monotonic() + e2e.DEADLINE_S
    while not ready():
        if time.monotonic() > end:
            raise e2e.Failure(f"gave up waiting for {what}")
        time.sleep(0.2)


def texts(session, kind, count=1):
    """The probe's lines of one kind ("label", "notice-title", "notice-text"), once there are count."""
    found = []

    def seen():
        found[:] = [line.split(" ", 2)[2] for line in session.probe("texts").splitlines()
                    if line.startswith(kind + " ")]
        return len(found) >= count

    wait_until(f"{count} {kind} line(s) from the probe", seen)
    return found


def log_events(env, mode):
    """The events tetsumado.log holds for one mode, without time and process id."""
    with open(os.path.join(env.folder, "tetsumado.log"), encoding="utf-8") as f:
        lines = f.read().splitlines()
    for line in lines:
        e2e.check(re.match(r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d pid \d+ (show|settings): ", line), f"log line {line!r}")
    return [line.split(f" {mode}: ", 1)[1] for line in lines if f" {mode}: " in line]


def check_folder(env):
    print(f"  the data folder holds: {sorted(os.listdir(env.folder)) if os.path.isdir(env.folder) else 'no folder'}")
    changed = env.changed()
    e2e.check(not changed, f"changed, and no save was made: {changed}")
    left = envs.leftovers(env)
    e2e.check(not left, f"left in the data folder: {left}")


def show(session, env):
    program = start(session, env, "/s")
    try:
        program.wait_for_errors(1)
        e2e.check_show_windows(session.wait_for_windows(1), [(0, 0, 1920, 1080)])
        e2e.check(program.stays_running(e2e.GRACE_S + 1.0), f"the show ended by itself: {program.errors}")
        labels = texts(session, "label")
        e2e.check(labels == [RUNTIME_MISSING + "\\n" + HOW_TO_GET], f"the show window says {labels}")
        # A key before the watcher's first reading counts for nothing: keys until one comes after.
        code = program.ended_by(lambda _: session.x(["xdotool", "key", "a"]), "a key press")
        e2e.check(code == 0, f"the show ended with {code}: {program.errors}")
    finally:
        program.stop()
    print(f"show: {program.errors}")
    if env.writable:  # the page written where it belongs shows LOCALAPPDATA reached the program
        e2e.check(os.path.exists(os.path.join(env.folder, "tetsumado.html")), "no page in the data folder")
        events = log_events(env, "show")
        for expected in ('start: tetsumado 1.0.0 (Windows x64 build', "no WebView2 runtime is registered",
                         "no installed WebView2 runtime was found", "monitor 0,0-1920,1080 cars 1 seat 0",
                         "window shows: " + RUNTIME_MISSING, "ends with code 0"):
            e2e.check(any(e.startswith(expected) for e in events), f"the log has no {expected!r}: {events}")
    check_folder(env)


def dialog(session, env):
    program = start(session, env, "/c")
    try:
        found = e2e.command(["xdotool", "search", "--sync", "--name", f"^{e2e.DIALOG_TITLE}$"], session.env)
        e2e.check(found.returncode == 0 and found.stdout.strip(), "no window titled " + e2e.DIALOG_TITLE)
        program.wait_for_errors(1)
        e2e.check(texts(session, "notice-title") == ["Kiriwa Line Tetsumado"], "the notice's title")
        notice = texts(session, "notice-text")[0]
        print(f"notice: {notice}")
        e2e.check(notice.startswith(RUNTIME_MISSING + "\\n" + HOW_TO_GET + "\\n\\nOpen Microsoft's WebView2 page now?"),
                  f"the notice says {notice}")
        # The log is offered only where it could be written.
        log = "\\n\\nDetails are in " + windows_path(os.path.join(env.folder, "tetsumado.log"))
        e2e.check(notice.endswith(log) == env.writable, f"the notice and the log: {notice}")
        closed = session.probe("close")
        e2e.check(re.search(r"closed \d+ 1", closed), f"WM_CLOSE could not be posted to the dialog: {closed}")
        code = program.ends()
        e2e.check(code == 0, f"the dialog ended with {code}: {program.errors}")
    finally:
        program.stop()
    print(f"dialog: {program.errors}")
    check_folder(env)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("environment", choices=sorted(envs.ENVIRONMENTS))
    parser.add_argument("--scr", required=True)
    parser.add_argument("--probe", required=True)
    parser.add_argument("--root", required=True)
    args = parser.parse_args()
    if not (os.path.exists(args.scr) and os.path.exists(args.probe)):
        print("skipped: the Windows build is not there")
        return SKIPPED
    # Wine reads the command line in the locale's encoding: UTF-8 carries any folder name.
    os.environ["LANG"] = "C.UTF-8"
    # The other Windows end-to-end cases share this prefix and server: one case at a time.
    lock = open(os.path.join(args.root, "build", "wineprefix-e2e-win.cases.lock"), "w")
    fcntl.flock(lock, fcntl.LOCK_EX)
    root = tempfile.mkdtemp(prefix=f"tetsumado-hostile-win-{args.environment}-")
    env = None
    try:
        env = envs.make(args.environment, os.path.join(root, "env"))
        with e2e.Session(args, 1920, 1080, []) as session:
            show(session, env)
            dialog(session, env)
    except envs.Unavailable as why:
        print(f"skipped: {why}")
        return SKIPPED
    except e2e.Failure as failure:
        print("FAILED:", failure)
        return 1
    except Exception:
        traceback.print_exc()
        return 1
    finally:
        if env is not None:
            env.close()
        shutil.rmtree(root, ignore_errors=True)
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
