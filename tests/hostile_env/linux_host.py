#!/usr/bin/env python3
"""The Linux program in a hostile data folder: linux_host.py PROGRAM ENVIRONMENT.

The show (/s) comes up, stays up and ends on a key with code 0; the dialog (/c) comes up and either
saves (where it can: brightness 100 % and 24-hour, proving the defaults were shown) or is closed by
its window's close button with code 0. A settings.json that was there stays as it was unless a save
was made, and nothing but whole pages and settings.json is left in the data folder."""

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


def show(scratch, server, env):
    program = h.Program(scratch, server, ["/s"], env={"LOCALAPPDATA": env.local}, name="show")
    h.wait_for("the show's window", lambda: program.windows())
    if env.writable:
        linux_cases.wait_drawn(server, [((0, 0, 1920, 1080), 1)])
    linux_cases.past_grace()
    assert program.alive(), f"the show ended by itself with {program.proc.returncode}"
    server.press_ending("shift")
    assert program.wait_exit() == 0, f"the show ended with {program.proc.returncode}"
    check_folder(env, saved=False)


def dialog(scratch, server, env):
    program = h.Program(scratch, server, ["/c"], env={"LOCALAPPDATA": env.local}, name="dialog")
    window = h.wait_for("the settings dialog", lambda: (program.windows() or [None])[0])
    assert server.window_name(window["id"]) == linux_cases.DIALOG_TITLE
    if not env.writable:
        # No page could be written, so nothing in the window answers keys; its close button still ends it.
        linux_cases.past_grace()
        assert program.alive(), f"the dialog ended by itself with {program.proc.returncode}"
        send_close(server.display, window["id"])
        assert program.wait_exit() == 0, f"the dialog ended with {program.proc.returncode}"
        check_folder(env, saved=False)
        return
    box = (window["x"] + 24, window["y"] + 24, window["x"] + 36, window["y"] + 70)
    h.wait_for("the settings form", lambda: server.screenshot().fraction(
        box, lambda r, g, b: h.near((r, g, b), linux_cases.GREEN)) > 0.9, interval=0.5)
    # Tab to the brightness slider, down seven steps of 5 %, Enter saves.
    server.press_ending("Tab", *["Left"] * 7, "Return")
    assert program.wait_exit() == 0, f"the dialog ended with {program.proc.returncode}"
    if os.path.isdir(env.settings):
        check_folder(env, saved=False)  # the save could not replace a folder
        return
    with open(env.settings, encoding="utf-8") as f:
        assert f.read() == envs.SAVED_BY_DIALOG, "the dialog did not start from 100 % and 24-hour"
    check_folder(env, saved=True)


def main():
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
