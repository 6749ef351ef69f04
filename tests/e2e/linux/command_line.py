#!/usr/bin/env python3
"""The Linux program's own command-line answers, without a display: command_line.py PROGRAM.

--help prints the usage and --version the version, to standard output with code 0; a two-dash
option the program does not know prints the usage to standard error with code 2; none of them
needs a display or writes anything into the data folder. The modes, with no display, name what is
missing and end with 1."""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import DEADLINE  # noqa: E402


def main():
    program = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory(prefix="tetsumado-command-line-") as scratch:
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env |= {"LOCALAPPDATA": scratch, "HOME": scratch}
        cases = [
            (["--help"], 0, "Usage: tetsumado [/s | /c | /p WINDOW]\n", "stdout"),
            (["--version"], 0, "tetsumado 1.0.0 (Linux build", "stdout"),
            (["--root", "--version"], 0, "tetsumado 1.0.0 (Linux build", "stdout"),
            (["--frobnicate"], 2, "Usage: tetsumado [/s | /c | /p WINDOW]\n", "stderr"),
            (["--root", "--fps"], 2, "Usage: tetsumado [/s | /c | /p WINDOW]\n", "stderr"),
            (["--idle", "--idle-seconds", "0"], 2, "Usage: tetsumado [/s | /c | /p WINDOW]\n", "stderr"),
            (["--idle", "--idle-seconds=soon"], 2, "Usage: tetsumado [/s | /c | /p WINDOW]\n", "stderr"),
        ]
        for args, code, start, stream in cases:
            done = subprocess.run([program, *args], env=env, capture_output=True, text=True, timeout=DEADLINE)
            said = getattr(done, stream)
            other = done.stderr if stream == "stdout" else done.stdout
            print(f"{' '.join(args)}: code {done.returncode}, {stream} starts {said[:40]!r}")
            if done.returncode != code:
                failures.append(f"{args}: code {done.returncode}, not {code}")
            if not said.startswith(start):
                failures.append(f"{args}: {stream} is {said!r}")
            if other:
                failures.append(f"{args}: the other stream holds {other!r}")
        if "TetsumadoSaver" in " ".join(os.listdir(scratch)):
            failures.append("a data folder was made")
        # The usage names every form and where the data folder is.
        usage = subprocess.run([program, "--help"], env=env, capture_output=True, text=True,
                               timeout=DEADLINE).stdout
        for needed in ("/s", "/c", "/p WINDOW", "--root", "--window-id", "--dim", "--clock", "--version", "--idle",
                       "--idle-minutes", "--idle-seconds",
                       "~/.local/share/TetsumadoSaver", "tetsumado.log"):
            if needed not in usage:
                failures.append(f"the usage does not mention {needed}")
    # With no display at all, each mode says what is missing, once, and ends with 1.
    with tempfile.TemporaryDirectory(prefix="tetsumado-no-display-") as scratch:
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "GDK_BACKEND")}
        env |= {"LOCALAPPDATA": scratch, "HOME": scratch}
        hack = "there is no X display (DISPLAY is not set), and the XScreenSaver hack (--root, --window-id, " \
               "XSCREENSAVER_WINDOW) draws only on X11"
        cases = [
            (["/s"], {}, "no display to show on: neither WAYLAND_DISPLAY nor DISPLAY is set"),
            (["/c"], {}, "no display to show on: neither WAYLAND_DISPLAY nor DISPLAY is set"),
            (["--root"], {}, hack),
            (["-root"], {"GDK_BACKEND": "wayland", "DISPLAY": ":0"},
             hack.replace("DISPLAY is not set", "GDK_BACKEND=wayland rules X11 out")),
            (["/p", "1234"], {}, "there is no X display (DISPLAY is not set), and /p WINDOW names an X window"),
            (["--idle", "--idle-seconds", "5"], {}, "the session offers no idle time to watch (no Wayland idle "
             "protocol, no GNOME idle monitor, no X display)"),
        ]
        for args, extra, text in cases:
            done = subprocess.run([program, *args], env=env | extra, capture_output=True, text=True, timeout=DEADLINE)
            print(f"{' '.join(args)} without a display: code {done.returncode}, stderr {done.stderr!r}")
            if done.returncode != 1 or done.stderr != f"tetsumado: {text}\n" or done.stdout:
                failures.append(f"{args} without a display: code {done.returncode}, {done.stderr!r}")
    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
