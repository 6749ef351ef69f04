"""The Linux host at home on the desktops people run (desktops.py brings each up): it rests when
the desktop blanks, GNOME's overview, windows that fit under the desktop's panels."""

import os
import signal
import subprocess
import threading
import time

import desktops
import harness as h
import run as cases

TICKS = os.sysconf("SC_CLK_TCK")
WINDOW_SECONDS = 4.0  # a CPU measurement's window
REST_SHARE = 0.25  # a resting show costs at most this share of the same show drawing


def cpu_ms_per_s(program, seconds=WINDOW_SECONDS):
    """CPU of the program and its web processes over a window of seconds, ms per second."""
    def total(pids):
        ticks = 0
        for pid in pids:
            try:
                with open(f"/proc/{pid}/stat") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                ticks += int(fields[11]) + int(fields[12])
            except OSError:
                pass
        return ticks

    pids = [program.pid, *program.descendants()]
    start, began = total(pids), time.monotonic()
    time.sleep(seconds)  # the measurement's own window
    end, elapsed = total(pids), time.monotonic() - began
    return (end - start) * 1000 / TICKS / elapsed


def logged(program, line):
    return lambda: cases.logged(program, line)


def layout_of(desk):
    return [((x, y, w, hh), cases.cars_for(w, hh)) for x, y, w, hh in desk.outputs()]


class Probe:
    """The host's web view with the rest page (rest/page.html), resting as the show's windows do,
    on a Wayland desktop: what the page sees, a message a change."""

    def __init__(self, scratch, desk, width=800, height=450):
        page = "file://" + os.path.join(os.path.dirname(os.path.abspath(__file__)), "rest", "page.html")
        helper = os.path.join(os.path.dirname(h.program_path()), "tests", "e2e", "linux", "view_probe")
        self.proc = subprocess.Popen([helper, page, scratch.folder("profile"), str(width), str(height)],
                                     env=desk.env() | {"HOME": scratch.folder("home"), "TETSUMADO_PROBE_ANY_DISPLAY": "1",
                                                       "XDG_RUNTIME_DIR": scratch.folder("run", mode=0o700)},
                                     stdout=subprocess.PIPE, start_new_session=True)
        scratch.on_exit(lambda: (os.killpg(self.proc.pid, signal.SIGKILL), self.proc.wait()))
        self.said = h.Lines(self.proc, self.proc.stdout)
        assert self.said.next("the probe's window").startswith("window:")

    def next_state(self, what):
        line = self.said.next(what).strip()
        assert line.startswith("message:"), f"the probe said {line!r}: {self.proc.poll()}"
        state, frames, _ticks = line.split(":", 1)[1].split()
        return state, int(frames.split("=")[1])


# ---- resting when the desktop blanks -------------------------------------------------------------

def gnome_power_save_rests(scratch):
    """GNOME powers its displays down (PowerSaveMode 3, what its own blanking sets): the show's
    pages rest (black, no frames, a share of the drawing show's CPU), the show goes on, and it
    draws again when the displays are on."""
    desk = desktops.Gnome(scratch)
    program = h.Program(scratch, desk, ["/s"])
    layout = layout_of(desk)
    cases.wait_drawn(desk, layout)
    drawing = cpu_ms_per_s(program)
    desk.power_save_mode(3)
    h.wait_for("the show to hear of it", logged(
        program, "the desktop's display power saving blanked the displays: the pages rest"))
    h.wait_for("both pages to rest", lambda: desk.screenshot().share(
        (0, 0, desk.width, desk.height), *h.around((0, 0, 0))) == 1, interval=0.5)
    resting = cpu_ms_per_s(program)
    still = desk.screenshot().data
    assert resting <= REST_SHARE * drawing, f"resting {resting:.0f} ms/s against {drawing:.0f} drawing"
    assert desk.screenshot().data == still, "a resting page drew"
    assert program.alive(), program.output()
    desk.power_save_mode(0)
    h.wait_for("the show to hear the displays are back", logged(program, "the desktop's display power saving lit "
                                                                        "the displays again"))
    cases.wait_drawn(desk, layout, what="the pages drawn again")
    cases.past_grace(program)
    desk.key("space")
    assert program.wait_exit() == 0
    print(f"GNOME show: {drawing:.0f} ms/s drawing, {resting:.0f} ms/s resting under PowerSaveMode 3")


def gnome_power_save_page_sees(scratch):
    """What the page itself sees through PowerSaveMode 3 and back: hidden, no display frames while
    hidden (at most the one under way), then visible."""
    desk = desktops.Gnome(scratch, monitors=[(1280, 720)])
    probe = Probe(scratch, desk)
    assert probe.next_state("the page's first word")[0] == "visible"
    desk.power_save_mode(3)
    assert probe.next_state("the page told it is hidden")[0] == "hidden"
    desk.power_save_mode(0)
    state, frames = probe.next_state("the page told it is seen again")
    assert state == "visible" and frames <= 1, (state, frames)


def weston_blanking_page_sees(scratch):
    """weston blanks after its idle time and stops answering frame callbacks, telling no one: the
    page reads as hidden and gets no frames until input wakes weston, then it is visible."""
    idle = 4
    desk = desktops.Weston(scratch, idle_time=idle)
    # Input keeps weston awake until the page has said it is drawn; then it is left alone.
    probe = Probe(scratch, desk)
    told = []
    waker_done = threading.Event()

    def keep_awake():
        while not waker_done.is_set():
            desk.pointer_move(1, 0)
            waker_done.wait(0.5)

    waker = threading.Thread(target=keep_awake, daemon=True)
    waker.start()
    try:
        told.append(probe.next_state("the page's first word"))
    finally:
        waker_done.set()
        waker.join()
    assert told[0][0] == "visible", told
    assert probe.next_state("the page told it is hidden once weston blanks")[0] == "hidden"
    desk.pointer_move(2, 0)  # a hand on the mouse wakes the outputs
    state, frames = probe.next_state("the page told it is seen again")
    assert state == "visible" and frames <= 1, (state, frames)


def weston_blanking_rests(scratch):
    """The show on weston, which blanks after its idle time and tells no one: its pages rest (a
    share of the drawing show's CPU); a 2 px move wakes weston and they draw again; a click ends
    the show with 0."""
    desk = desktops.Weston(scratch, idle_time=30)
    program = h.Program(scratch, desk, ["/s"])
    layout = layout_of(desk)
    cases.wait_drawn(desk, layout)
    cases.past_grace(program)
    drawing = cpu_ms_per_s(program)

    def count(line):
        return [e for _, e in cases.log_events(program)].count(line)

    h.wait_for("weston to blank and both pages to rest",
               lambda: count("the compositor stopped drawing a window: its page rests") == 2)
    resting = cpu_ms_per_s(program)
    assert resting <= REST_SHARE * drawing, f"resting {resting:.0f} ms/s against {drawing:.0f} drawing"
    assert program.alive(), program.output()
    desk.pointer_move(2, 0)  # under the show's threshold: it wakes weston and nothing else
    h.wait_for("both pages to draw again", lambda: count("the compositor draws a window again") == 2)
    cases.wait_drawn(desk, layout, what="the pages drawn again")
    assert program.alive(), program.output()
    desk.click()
    assert program.wait_exit() == 0
    print(f"weston show: {drawing:.0f} ms/s drawing, {resting:.0f} ms/s resting after weston blanked")


def kde_show_follows_dpms(scratch):
    """On KWin the show follows each output's org_kde_kwin_dpms: the protocol is there, so no line
    says the compositor does not tell; KWin's virtual outputs cannot tell their power, and such an
    output counts as on: the show draws on both and ends on a key."""
    desk = desktops.Kde(scratch)
    program = h.Program(scratch, desk, ["/s"])
    cases.wait_drawn(desk, layout_of(desk))
    cases.past_grace(program)
    texts = [e for _, e in cases.log_events(program)]
    assert not [t for t in texts if "does not tell when it powers outputs down" in t or "powered off" in t], texts
    desk.key("space")
    assert program.wait_exit() == 0


# ---- GNOME's Activities overview ----------------------------------------------------------------

def overview_show_ends_on(act):
    def case(scratch):
        """A show started while GNOME's overview is open (as the shell opens it at login) leaves it,
        covers both outputs full screen, draws, and ends on input like any other. Eval only reads."""
        desk = desktops.Gnome(scratch, overview=True)
        h.wait_for("the overview open", lambda: desk.overview_visible() is True)
        program = h.Program(scratch, desk, ["/s"])
        h.wait_for("the show to ask the shell", logged(
            program, "the desktop's overview was open: the shell was asked to leave it"))
        h.wait_for("the overview to close", lambda: desk.overview_visible() is False)
        windows = desk.wait_windows(program.pid, count=2)
        assert [(w["x"], w["y"], w["width"], w["height"], w["fullscreen"]) for w in windows] == [
            (*o, True) for o in desk.outputs()], windows
        try:
            cases.wait_drawn(desk, layout_of(desk))
        except AssertionError as failure:
            # Whether a page rested, was opened again or never drew: the log tells them apart.
            events = [event for _, event in cases.log_events(program)]
            raise AssertionError(f"{failure}; the show logged: {events}") from None
        cases.check_cars(desk, layout_of(desk))
        cases.past_grace(program)
        act(desk)
        assert program.wait_exit() == 0

    return case


# ---- fitting under the desktop's panels -----------------------------------------------------------

def inside(window, area):
    x, y, w, hh = area
    return x <= window["x"] and y <= window["y"] and window["x"] + window["width"] <= x + w and \
        window["y"] + window["height"] <= y + hh


def area_holding(desk, window):
    """The work area of the output that holds the window's top-left corner."""
    for area, (x, y, w, hh) in zip(desk.work_areas(), desk.outputs()):
        if x <= window["x"] < x + w and y <= window["y"] < y + hh:
            return area
    raise AssertionError(f"{window} is on no output of {desk.outputs()}")


def save_on_screen(image, window):
    """The form's Save button, in the line colour, in the footer along the window's bottom."""
    right, bottom = window["x"] + window["width"], window["y"] + window["height"]
    return image.share((right - 140, bottom - 56, right - 10, bottom - 8), *h.around(cases.GREEN)) > 0.25


FITTING = [  # the desktop, the command line, what must show inside the window
    ("GNOME 1366 x 768 with its top bar", lambda s: desktops.Gnome(s, monitors=[(1366, 768)]), ["/c"], "save"),
    ("GNOME 1366 x 768 with its top bar", lambda s: desktops.Gnome(s, monitors=[(1366, 768)]), ["--window"],
     "train"),
    ("weston 1280 x 720 with its panel", lambda s: desktops.Weston(s), ["/c"], "save"),
    ("weston 1280 x 720 with its panel", lambda s: desktops.Weston(s), ["--window"], "train"),
]


def windows_fit(which):
    def case(scratch):
        named, make, args, shown = FITTING[which]
        desk = make(scratch)
        program = h.Program(scratch, desk, args)
        title = cases.DIALOG_TITLE if args == ["/c"] else cases.DESK_TITLE
        (window,) = desk.wait_windows(program.pid, what=f"the window of {args} on {named}", title=title)
        area = area_holding(desk, window)
        assert area[3] < desk.outputs()[0][3], f"{named}: the work area {area} leaves no room for a panel"
        assert inside(window, area), f"{named}: {args} at {window} is not inside the free area {area}"
        box = (window["x"], window["y"], window["x"] + window["width"], window["y"] + window["height"])
        if shown == "save":
            h.wait_for("Save and Cancel on the screen", lambda: save_on_screen(desk.screenshot(), window), interval=0.5)
        else:
            h.wait_for("the train page in it", lambda: desk.screenshot().share(box, *h.around(cases.GREEN)) > 0.002,
                       interval=0.5)
        (again,) = desk.windows(program.pid)
        assert inside(again, area), f"{named}: {args} moved to {again}, out of {area}"
        if shown == "save":
            desk.key("Escape")
            assert program.wait_exit() == 0

    return case


CASES = {
    "gnome_power_save_rests": gnome_power_save_rests,
    "gnome_power_save_page_sees": gnome_power_save_page_sees,
    "weston_blanking_page_sees": weston_blanking_page_sees,
    "weston_blanking_rests": weston_blanking_rests,
    "kde_show_follows_dpms": kde_show_follows_dpms,
    "gnome_overview_show_ends_on_key": overview_show_ends_on(lambda desk: desk.key("space")),
    # A hand's 40 px, in steps: mutter tells a window the pointer has come in at the first motion
    # after the overview closes under it, and only the motion after that is a move.
    "gnome_overview_show_ends_on_move": overview_show_ends_on(
        lambda desk: [desk.pointer_move(5, 0) for _ in range(8)]),
    # For the same reason a click reaches the window once the pointer has moved (under the show's
    # threshold).
    "gnome_overview_show_ends_on_click": overview_show_ends_on(
        lambda desk: (desk.pointer_move(3, 0), desk.pointer_move(3, 0), desk.click())),
    "gnome_dialog_fits": windows_fit(0),
    "gnome_window_mode_fits": windows_fit(1),
    "weston_dialog_fits": windows_fit(2),
    "weston_window_mode_fits": windows_fit(3),
}
