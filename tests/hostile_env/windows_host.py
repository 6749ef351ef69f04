#!/usr/bin/env python3
"""The Windows program under Wine in a hostile data folder:
windows_host.py ENVIRONMENT --scr Tetsumado.scr --probe probe.exe --root REPO

Wine has no WebView2, so each view reports it could not be made and its window stays black. The show
(/s) must still come up, stay up and end on a key with code 0; the dialog (/c) must come up and end
on WM_CLOSE with code 0. A settings.json that was there stays as it was, and nothing but whole pages
and settings.json is left in the data folder."""

import argparse
import fcntl
import os
import re
import shutil
import subprocess
import sys
import tempfile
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
        session.x(["xdotool", "key", "a"])
        code = program.ends()
        e2e.check(code == 0, f"the show ended with {code}: {program.errors}")
    finally:
        program.stop()
    print(f"show: {program.errors}")
    if env.writable:  # the page written where it belongs shows LOCALAPPDATA reached the program
        e2e.check(os.path.exists(os.path.join(env.folder, "tetsumado.html")), "no page in the data folder")
    check_folder(env)


def dialog(session, env):
    program = start(session, env, "/c")
    try:
        found = subprocess.run(["timeout", str(e2e.DEADLINE_S), "xdotool", "search", "--sync", "--name",
                                f"^{e2e.DIALOG_TITLE}$"], env=session.env, capture_output=True, text=True)
        e2e.check(found.returncode == 0 and found.stdout.strip(), "no window titled " + e2e.DIALOG_TITLE)
        program.wait_for_errors(1)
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
        session = e2e.Session(args, 1920, 1080, [])
        try:
            show(session, env)
            dialog(session, env)
        finally:
            session.close()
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
