"""The Linux host on a real Wayland compositor: headless sway (wlroots) with two outputs, run as an
unprivileged user (sway refuses root). Pictures come from grim, keys from wtype (the virtual-keyboard
protocol), the pointer from the virtual-pointer protocol (virtual_pointer.py). The same compositor's
XWayland serves the X11 cases."""

import time

import desktops
import harness as h
import run as cases
from output_power import PowerProxy, take_power

OUTPUTS = [(1280, 720, 0, 0), (1280, 720, 1280, 0)]  # width, height, x, y
WIDTH, HEIGHT = 2560, 720


class Sway(desktops.Sway):
    def __init__(self, scratch, xwayland=False):
        super().__init__(scratch, xwayland=xwayland, outputs=OUTPUTS)

    def windows(self, pid=None, app_id="tetsumado"):
        """Our windows that sway manages."""
        return super().windows(pid=pid, app_id=app_id)


def layout():
    return [((x, y, w, hh), cases.cars_for(w, hh)) for w, hh, x, y in OUTPUTS]


def start_show(scratch, xwayland=False, sway=None, env=None):
    sway = sway or Sway(scratch, xwayland)
    # Where the pointer rests when the windows come: inside the first output, so that its window
    # sees the pointer come in (a start, not a move).
    sway.pointer.to(640, 360, WIDTH, HEIGHT)
    env = ({"GDK_BACKEND": "x11"} if xwayland else {}) | (env or {})
    program = h.Program(scratch, sway, ["/s"], env=env)
    cases.wait_drawn(sway, layout())
    cases.check_cars(sway, layout())
    assert program.alive(), "the show ended by itself"
    return sway, program


def show_on_both_outputs(scratch):
    sway, program = start_show(scratch)
    windows = sway.windows()
    assert [(w["monitor"], w["fullscreen"]) for w in windows] == [("HEADLESS-1", True), ("HEADLESS-2", True)], \
        windows
    assert "display wayland-" not in program.output()
    assert any(e.startswith("display ") and e.endswith("(Wayland)") for _, e in cases.log_events(program))


def show_small_move_then_larger(scratch):
    sway, program = start_show(scratch)
    cases.past_grace(program)
    sway.pointer.move(5, 0)
    time.sleep(1.0)  # twenty polls of the watcher: the absence of an end can only be waited for
    assert program.alive(), "a 5-pixel move ended the show"
    sway.pointer.move(8, 0)  # 13 pixels from where the pointer was when the watch started
    assert program.wait_exit() == 0


def show_ends_on(act):
    def case(scratch):
        sway, program = start_show(scratch)
        cases.past_grace(program)
        act(sway)
        assert program.wait_exit() == 0

    return case


def dialog_fits_and_escape_ends(scratch):
    sway = Sway(scratch)
    program = h.Program(scratch, sway, ["/c"])
    rect, = sway.wait_windows(program.pid, what="the settings dialog", title=cases.DIALOG_TITLE)
    assert rect["monitor"] == "HEADLESS-1", rect
    assert rect["x"] >= 0 and rect["y"] >= 0 and rect["x"] + rect["width"] <= 1280 and \
        rect["y"] + rect["height"] <= 720, rect
    box = (rect["x"], rect["y"], rect["x"] + rect["width"], rect["y"] + rect["height"])
    h.wait_for("the settings form", lambda: sway.screenshot().share(box, *h.around(cases.GREEN)) > 0.002,
               interval=0.5)
    cases.settings_form_carried(program)
    sway.key("Escape")
    assert program.wait_exit() == 0


def window_mode_draws(scratch):
    sway = Sway(scratch)
    program = h.Program(scratch, sway, ["--window"])
    rect, = sway.wait_windows(program.pid, what="the show's window", title=cases.DESK_TITLE)
    assert rect["monitor"] == "HEADLESS-1" and not rect["fullscreen"], sway.windows()
    box = (rect["x"], rect["y"], rect["x"] + rect["width"], rect["y"] + rect["height"])
    h.wait_for("the train page in it", lambda: sway.screenshot().share(box, *h.around(cases.GREEN)) > 0.002,
               interval=0.5)
    assert program.alive(), program.output()


def show_rests_while_output_off(scratch):
    """The page on an output the compositor has powered down rests (its window shows its black
    background), the other goes on, and both draw again when it powers up; the show goes on
    throughout. Reading the power takes it from no other program."""
    sway = Sway(scratch)
    proxy = PowerProxy(scratch, sway.socket)
    sway, program = start_show(scratch, sway=sway, env={"WAYLAND_DISPLAY": proxy.path})
    # Another program can take an output's power while the show reads it, poll after poll.
    asked = proxy.asked

    def taken_meanwhile():
        answer = take_power(sway.socket)
        assert answer == "on", f"another program asking for the output's power got {answer!r}"
        return proxy.asked >= asked + 2 * len(OUTPUTS)

    h.wait_for("the show to read the outputs' power twice", taken_meanwhile)

    def logged(line):
        return lambda: any(e == line for _, e in cases.log_events(program))

    (first, _), (second, cars) = layout()
    box = (first[0], first[1], first[0] + first[2], first[1] + first[3])
    proxy.off.add(0)  # sway lists HEADLESS-1 first; the log line below says which the program took
    h.wait_for("the first output read as off", logged("output 1280 x 720 at 0, 0 powered off"))
    h.wait_for("its page to rest", lambda: sway.screenshot().share(box, *h.around((0, 0, 0))) == 1, interval=0.5)
    image = sway.screenshot()
    assert all(cases.header_drawn(image, p) for p in cases.panels(second, cars)), "the page on the output on stopped"
    assert program.alive(), program.output()
    proxy.off.clear()
    h.wait_for("the first output read as on", logged("output 1280 x 720 at 0, 0 powered on"))
    cases.wait_drawn(sway, layout())
    # Another program holding an output's power leaves the show unanswered there, once said.
    answer, holder = take_power(sway.socket, keep=True)
    scratch.on_exit(holder.close)
    assert answer == "on", answer
    refused = "the compositor did not tell the power of output 1280 x 720 at 0, 0"
    h.wait_for("the show's refused reading", logged(refused))
    asked = proxy.asked
    h.wait_for("two more readings", lambda: proxy.asked >= asked + 2 * len(OUTPUTS))
    assert [e for _, e in cases.log_events(program)].count(refused) == 1 and program.alive(), program.output()


def show_without_output_power(scratch):
    """A compositor that does not tell the outputs' power (GNOME, KDE): one line, and the show."""
    sway = Sway(scratch)
    proxy = PowerProxy(scratch, sway.socket)
    proxy.hide_manager = True
    sway, program = start_show(scratch, sway=sway, env={"WAYLAND_DISPLAY": proxy.path})

    def told():
        return [e for _, e in cases.log_events(program) if "does not tell when it powers outputs down" in e]

    h.wait_for("the line that the compositor does not tell", told)
    assert len(told()) == 1 and proxy.asked == 0 and program.alive(), (told(), program.output())


X_ONLY = [
    (["--root"], {}, "the XScreenSaver hack"),
    (["--window-id", "0x400007"], {}, "the XScreenSaver hack"),
    (["-root"], {"XSCREENSAVER_WINDOW": "0x400007"}, "the XScreenSaver hack"),
    (["/p", "4194311"], {}, "/p WINDOW names an X window"),
]


def x_only_modes_refuse(scratch):
    sway = Sway(scratch)
    for args, env, named in X_ONLY:
        program = h.Program(scratch, sway, args, env=env, name="refused")
        assert program.wait_exit() == 1, (args, program.output())
        said = program.output()
        assert said == f"tetsumado: there is no X display (DISPLAY is not set), and {said.split(', and ')[1]}" \
            and named in said and said.endswith("\n") and said.count("\n") == 1, (args, said)


def xwayland_show_ends_on(act):
    def case(scratch):
        sway, program = start_show(scratch, xwayland=True)
        assert any(e.startswith("display :") and e.endswith("(X11)") for _, e in cases.log_events(program))
        cases.past_grace(program)
        act(sway)
        assert program.wait_exit() == 0

    return case


ENDERS = {
    "key": lambda sway: sway.key("space"),
    "click": lambda sway: sway.pointer.click(),
    "wheel": lambda sway: sway.pointer.wheel(),
}

CASES = {
    "wayland_show_on_both_outputs": show_on_both_outputs,
    "wayland_show_small_move_then_larger": show_small_move_then_larger,
    **{f"wayland_show_ends_on_{name}": show_ends_on(act) for name, act in ENDERS.items()},
    "wayland_show_rests_while_output_off": show_rests_while_output_off,
    "wayland_show_without_output_power": show_without_output_power,
    "wayland_dialog_fits_and_escape_ends": dialog_fits_and_escape_ends,
    "wayland_window_mode_draws": window_mode_draws,
    "wayland_x_only_modes_refuse": x_only_modes_refuse,
    "xwayland_show_ends_on_key": xwayland_show_ends_on(ENDERS["key"]),
    # Sway tells XWayland nothing of a pointer that rests where an unmanaged window appears: the
    # X side learns of it at the first motion, as with a real hand on a mouse.
    "xwayland_show_ends_on_click": xwayland_show_ends_on(lambda sway: (sway.pointer.move(1, 0), sway.pointer.click())),
}
