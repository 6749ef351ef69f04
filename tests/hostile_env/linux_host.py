#!/usr/bin/env python3
"""The Linux program in a hostile data folder: linux_host.py PROGRAM ENVIRONMENT.

The show (/s) comes up with the train page drawn (from a fallback folder where the data folder takes
no pages), stays up and ends on a key with code 0; the dialog (/c) shows its form and saves where it
can (brightness 100 % and 24-hour, proving the defaults were shown). Where it cannot, the dialog stays
open under a notice that names the folder and the reason, and Escape then ends it with code 0. A
settings.json that was there stays as it was unless a save was made, nothing but whole pages,
settings.json and the log is left in the data folder, and no fallback folder outlives the program."""

import ctypes
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "e2e", "linux"))
sys.path.insert(0, here)
import environments as envs  # noqa: E402
import harness as h  # noqa: E402
import run as linux_cases  # noqa: E402


def send_close(display, window):
    """WM_DELETE_WINDOW, as a window manager's close button sends it (Xvfb here has no manager)."""
    x = ctypes.CDLL("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x.XFlush.argtypes = x.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("l", ctypes.c_long * 5), ("pad", ctypes.c_long * 24)]

    dpy = x.XOpenDisplay(display.encode())
    assert dpy, f"cannot open {display}"
    try:
        event = ClientMessage(type=33, window=window, format=32,
                              message_type=x.XInternAtom(dpy, b"WM_PROTOCOLS", 0))
        event.l[0] = x.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
        x.XSendEvent(dpy, window, 0, 0, ctypes.byref(event))
        x.XFlush(dpy)
    finally:
        x.XCloseDisplay(dpy)


def check_folder(env, saved):
    changed = [p for p in env.changed() if not (saved and p == env.settings)]
    assert not changed, f"changed without a save: {changed}"
    left = envs.leftovers(env)
    assert not left, f"left in the data folder: {left}"


def program_env(scratch, env):
    """Its own temporary folder, so that a fallback folder left behind would be seen."""
    return {"LOCALAPPDATA": env.local, "TMPDIR": scratch.folder("tmp")}


def check_no_fallback_left(scratch):
    left = os.listdir(scratch.path("tmp"))
    assert not left, f"left in the temporary folder: {left}"


def show(scratch, server, env):
    program = h.Program(scratch, server, ["/s"], env=program_env(scratch, env), name="show")
    h.wait_for("the show's window", lambda: program.windows())
    # A settings.json saved earlier still counts where it can be read: the show is dimmed by it.
    kept = env.kept.get(env.settings)
    dim = 35 if kept == ("bytes", envs.SAVED) else 0
    linux_cases.wait_drawn(server, [((0, 0, 1920, 1080), 1)], dim=dim)
    assert program.alive(), f"the show ended by itself with {program.proc.returncode}"
    if env.writable:
        linux_cases.past_grace(program)
        server.press_ending("shift")
        assert program.wait_exit() == 0, f"the show ended with {program.proc.returncode}"
    else:
        linux_cases.end_by_key(server, program, "shift")
    check_folder(env, saved=False)
    check_no_fallback_left(scratch)
    print(f"show: {program.output().strip()}")


NOTICE_TITLE = "Kiriwa Line Tetsumado"
SAVE_FAILED = "tetsumado: notice: Your settings could not be saved in "


def save_refused(scratch, server, env, program, window):
    """The dialog stays open under a notice naming the folder and the reason; once the notice is
    closed, Escape still ends the dialog."""
    h.wait_for("the notice of the failed save", lambda: SAVE_FAILED in program.output())
    line = next(l for l in program.output().splitlines() if l.startswith(SAVE_FAILED))
    print(line)
    assert line.startswith(SAVE_FAILED + env.folder + ": "), line
    notice = h.wait_for("the notice's window", lambda: next(
        (w for w in program.windows() if server.window_name(w["id"]) == NOTICE_TITLE), None))
    assert program.alive(), f"a failed save ended the dialog with {program.proc.returncode}"
    assert window["id"] in [w["id"] for w in program.windows()], "the dialog went away under the notice"
    send_close(server.display, notice["id"])
    h.wait_for("the notice to go", lambda: all(w["id"] != notice["id"] for w in program.windows()))
    server.xdotool("mousemove", str(window["x"] + 300), str(window["y"] + 400))
    server.press_ending("Escape")
    assert program.wait_exit() == 0, f"the dialog ended with {program.proc.returncode}"
    check_folder(env, saved=False)
    check_no_fallback_left(scratch)


def dialog(scratch, server, env):
    program = h.Program(scratch, server, ["/c"], env=program_env(scratch, env), name="dialog")
    window = h.wait_for("the settings dialog", lambda: (program.windows() or [None])[0])
    assert server.window_name(window["id"]) == linux_cases.DIALOG_TITLE
    box = (window["x"] + 24, window["y"] + 24, window["x"] + 36, window["y"] + 70)
    h.wait_for("the settings form", lambda: server.screenshot().share(box, *h.around(linux_cases.GREEN)) > 0.9,
               interval=0.5)
    # Tab to the brightness slider, down seven steps of 5 %, Enter saves.
    server.press_ending("Tab", *["Left"] * 7, "Return")
    if not env.settings_writable:
        save_refused(scratch, server, env, program, window)
        return
    assert program.wait_exit() == 0, f"the dialog ended with {program.proc.returncode}"
    check_no_fallback_left(scratch)
    with open(env.settings, encoding="utf-8") as f:
        assert f.read() == envs.SAVED_BY_DIALOG, "the dialog did not start from 100 % and 24-hour"
    check_folder(env, saved=True)


def main():
    if sys.argv[1:] == ["--list"]:  # CMake registers one test per environment, for both hosts
        print("\n".join(envs.ENVIRONMENTS))
        return 0
    h.set_program(sys.argv[1])
    name = sys.argv[2]

    def case(scratch):
        env = envs.make(name, scratch.path("env"))
        scratch.on_exit(env.close)
        server = h.XServer(scratch, 1920, 1080)
        show(scratch, server, env)
        dialog(scratch, server, env)

    return h.run_case(name, f"hostile-{name}", case, skips=(envs.Unavailable,))


if __name__ == "__main__":
    sys.exit(main())
