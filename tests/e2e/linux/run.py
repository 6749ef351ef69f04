#!/usr/bin/env python3
"""End-to-end cases of the Linux host, one per CTest test: run.py PROGRAM CASE [HELPER_DIR];
run.py --list names them all (CMake registers the tests from it)."""

import json
import os
import re
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h  # noqa: E402

GREEN = (0x7C, 0xC2, 0x42)  # the line colour: the header's bar
HEADER_TOP, HEADER_BOTTOM = (0x4A, 0x4D, 0x4B), (0x2E, 0x30, 0x2F)
DIALOG_TITLE = "Kiriwa Line Tetsumado Saver"
DESK_TITLE = "Kiriwa Line Tetsumado"


def _linux_dialog_height():
    """The Linux dialog at 96 DPI: 840 and a form row more for each row only it shows."""
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "host", "core",
                           "settings_table.json")) as f:
        table = json.load(f)
    return 840 + table["dialogRowHeight"] * sum(row.get("dialog") == "linux" for row in table["settings"])


DIALOG_HEIGHT = _linux_dialog_height()
helpers = ""


# ---- what the train page shows, read from the screen ---------------------------------------------

def panels(monitor, cars):
    """Where the 1600 x 900 canvas of each panel sits: (left, top, scale), drift not counted."""
    mx, my, mw, mh = monitor
    each = mw / cars
    scale = min(each / 1600, mh / 900)
    return [(mx + i * each + (each - 1600 * scale) / 2, my + (mh - 900 * scale) / 2, scale) for i in range(cars)]


DRIFT = 5  # screen pixels: the page moves each panel up to 4 pixels against burn-in


def on_screen(panel, box, margin=0):
    """A canvas box on the screen, shrunk by margin pixels on every side."""
    left, top, scale = panel
    x0, y0, x1, y1 = box
    return (left + x0 * scale + margin, top + y0 * scale + margin, left + x1 * scale - margin,
            top + y1 * scale - margin)


def dimmed(colour, dim):
    return tuple(round(c * (100 - dim) / 100) for c in colour)


def header_drawn(image, panel, dim=0):
    """The green bar and the dark header right of it, wherever the page has drifted them."""
    bar = image.share(on_screen(panel, (452, 14, 514, 276), DRIFT), *h.around(dimmed(GREEN, dim)))
    low, high = dimmed(HEADER_BOTTOM, dim), dimmed(HEADER_TOP, dim)
    header_grey = tuple(lo - 6 for lo in low), tuple(hi + 6 for hi in high)
    beside = image.share(on_screen(panel, (514, 20, 550, 270), DRIFT), *header_grey)
    return bar > 0.9 and beside > 0.9


def car_stems(image, panel):
    """Column runs of the car number's lower half: one thin stem for car 1, two alike for car 11."""
    return image.bright_columns(on_screen(panel, (1410, 66, 1598, 92)), 150)


def cars_problem(image, layout):
    """layout: [(monitor, cars)]. Car 1 leftmost, car 11 rightmost, neither in between; what is
    wrong with the picture, or None."""
    all_panels = [p for monitor, cars in layout for p in panels(monitor, cars)]
    first, last = car_stems(image, all_panels[0]), car_stems(image, all_panels[-1])
    if len(first) != 1 or first[0][1] > 20:
        return f"the leftmost panel does not show car 1: {first}"
    if len(all_panels) == 1:
        return None
    stem = first[0][1]

    def is_eleven(runs):
        return len(runs) == 2 and all(abs(w - stem) <= 3 for _, w in runs) and runs[1][0] - runs[0][0] > 2 * stem

    if not is_eleven(last):
        return f"the rightmost panel does not show car 11: {last} (car 1's stem is {stem} px)"
    for p in all_panels[1:-1]:
        runs = car_stems(image, p)
        if not runs or runs == first or is_eleven(runs):
            return f"a middle panel shows car 1 or 11: {runs}"
    return None


def check_cars(server, layout):
    # Pages come up one after another (fonts included), so judge a settled picture.
    problem = []

    def settled():
        problem[:] = [cars_problem(server.screenshot(), layout)]
        return problem[0] is None

    try:
        h.wait_for("the cars in place", settled, interval=0.5)
    except AssertionError:
        raise AssertionError(problem[0])


def wait_drawn(server, layout, dim=0, what="the train page on every panel", changes=0):
    """The picture with the page drawn; with changes, only once the screen has changed that many
    times since the call."""
    last, changed = [server.screenshot().data if changes else None], [0]

    def drawn():
        image = server.screenshot()
        if changes and image.data != last[0]:
            last[0] = image.data
            changed[0] += 1
        ok = changed[0] >= changes and all(
            header_drawn(image, p, dim) for monitor, cars in layout for p in panels(monitor, cars))
        return image if ok else None

    return h.wait_for(what, drawn, interval=0.5)


def cars_for(width, height):
    r = (width / height) / (16 / 9)
    return max(1, min(3, int(r + 0.5)))


# ---- the cases ----------------------------------------------------------------------------------

def start_show(scratch, monitors, env=None):
    width = max(x + w for w, hh, x, y in monitors)
    height = max(y + hh for w, hh, x, y in monitors)
    server = h.XServer(scratch, width, height)
    if len(monitors) > 1:
        server.split_monitors(monitors)
    program = h.Program(scratch, server, ["/s"], env=env)
    expected = sorted(({"x": x, "y": y, "width": w, "height": hh} for w, hh, x, y in monitors),
                      key=lambda m: (m["x"], m["y"]))

    def windows_in_place():
        found = [{k: w[k] for k in ("x", "y", "width", "height")} for w in program.windows()]
        return found == expected

    h.wait_for(f"one window exactly over each of {len(monitors)} monitors", windows_in_place)
    layout = [((x, y, w, hh), cars_for(w, hh)) for w, hh, x, y in sorted(monitors, key=lambda m: (m[2], m[3]))]
    return server, program, layout


def past_grace(program):
    """Call once the page is drawn: input from then on is the user's. The watcher logs when its
    grace is over."""
    h.wait_for("the input watch to start", lambda: logged(program, "watching input"))


def end_by_key(server, program, key):
    """Where the data folder takes no log, nothing tells when the watcher's grace is over: the key
    is pressed until the program ends, which it must, with 0."""
    h.wait_for(f"{key} to end the program", lambda: server.press_ending(key) or not program.alive(),
               interval=0.5)
    assert program.wait_exit() == 0


def show_on(monitors):
    def case(scratch):
        server, program, layout = start_show(scratch, monitors)
        wait_drawn(server, layout)
        check_cars(server, layout)
        assert program.alive(), "the show ended by itself"

    return case


def show_pointer_threshold(scratch):
    server, program, layout = start_show(scratch, [(1920, 1080, 0, 0)])
    wait_drawn(server, layout)
    past_grace(program)
    x, y = server.pointer()
    server.xdotool("mousemove", str(x + 12), str(y))
    h.wait_for("a 12-pixel move to be seen", lambda: server.pointer() == (x + 12, y))
    time.sleep(1.0)  # twenty polls of the watcher: the absence of an end can only be waited for
    assert program.alive(), "a 12-pixel move ended the show"
    server.xdotool("mousemove", str(x + 13), str(y))
    assert program.wait_exit() == 0


def show_key_ends(scratch):
    server, program, layout = start_show(scratch, [(1920, 1080, 0, 0)])
    wait_drawn(server, layout)
    past_grace(program)
    server.press_ending("shift")
    assert program.wait_exit() == 0


def settings_form_carried(program):
    page = os.path.join(program.data, "TetsumadoSaver", "settings.html")
    h.wait_for("the settings page in the data folder", lambda: os.path.exists(page))
    with open(page, encoding="utf-8") as f:
        text = f.read()
    assert 'id="br"' in text and "postMessage" in text, "the carried settings page has no form"


def start_dialog(scratch):
    server = h.XServer(scratch, 1920, 1080)
    program = h.Program(scratch, server, ["/c"])
    dialog = h.wait_for("the settings dialog", lambda: (program.windows() or [None])[0])
    assert server.window_name(dialog["id"]) == DIALOG_TITLE
    assert (dialog["width"], dialog["height"]) == (600, DIALOG_HEIGHT), dialog
    # Centred: the half height is taken down-rounded from the middle.
    assert (dialog["x"], dialog["y"]) == ((1920 - 600) // 2, 1080 // 2 - DIALOG_HEIGHT // 2), dialog
    settings_form_carried(program)

    def form_drawn():
        # The page's own header bar, in the line colour, at its top left.
        box = (dialog["x"] + 24, dialog["y"] + 24, dialog["x"] + 36, dialog["y"] + 70)
        return server.screenshot().share(box, *h.around(GREEN)) > 0.9

    h.wait_for("the settings form", form_drawn, interval=0.5)
    return server, program, dialog


def settings_file(program):
    return os.path.join(program.data, "TetsumadoSaver", "settings.json")


def dialog_escape(scratch):
    server, program, dialog = start_dialog(scratch)
    # A right click offers no menu: nothing new appears over the dialog.
    server.xdotool("mousemove", str(dialog["x"] + 300), str(dialog["y"] + 400), "click", "3")
    time.sleep(1.0)  # a menu maps within a frame or two; its absence can only be waited for
    assert [w["id"] for w in program.windows()] == [dialog["id"]], program.windows()
    server.press_ending("Escape")
    assert program.wait_exit() == 0
    assert not os.path.exists(settings_file(program)), "Escape wrote settings.json"


def dialog_save_then_dimmed_show(scratch):
    server, program, dialog = start_dialog(scratch)
    # Tab to the brightness slider, down seven steps of 5 % to 65 %, Enter saves.
    server.press_ending("Tab", *["Left"] * 7, "Return")
    assert program.wait_exit() == 0
    with open(settings_file(program), encoding="utf-8") as f:
        assert f.read() == '{\n  "dim": 35,\n  "clock": "24",\n  "idleStart": 0\n}'
    show = h.Program(scratch, server, ["/s"], name="show")
    layout = [((0, 0, 1920, 1080), 1)]
    h.wait_for("the show's window", lambda: show.windows())
    wait_drawn(server, layout, dim=35, what="the show dimmed by 35 %")


class Parent:
    """A window of another program (the test's own), destroyed on request."""

    def __init__(self, scratch, server, width, height, x, y, kind="override"):
        self.proc = subprocess.Popen([os.path.join(helpers, "parent_window"), str(width), str(height), str(x), str(y),
                                      kind], env=server.env(), stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        scratch.on_exit(self.proc.kill)
        self.said = h.Lines(self.proc, self.proc.stdout)
        self.id = int(self.said.next("the window of another program"))

    def destroy(self):
        self.proc.stdin.write(b"go\n")
        self.proc.stdin.flush()
        assert self.said.next("the other program's window to go").strip() == "destroyed"


def preview_in_parent(scratch):
    server = h.XServer(scratch, 1920, 1080)
    parent = Parent(scratch, server, 800, 450, 100, 100)
    program = h.Program(scratch, server, ["/p", str(parent.id)])
    wait_drawn(server, [((100, 100, 800, 450), 1)], what="the preview inside its parent")
    parent.destroy()
    assert program.wait_exit() == 0


def preview_parent_gone_at_start(scratch):
    server = h.XServer(scratch, 1920, 1080)
    parent = Parent(scratch, server, 800, 450, 100, 100)
    program = h.Program(scratch, server, ["/p", str(parent.id)])
    parent.destroy()
    assert program.wait_exit() == 0


def preview_of_no_window(scratch):
    server = h.XServer(scratch, 1920, 1080)
    parent = Parent(scratch, server, 10, 10, 0, 0)
    parent.destroy()  # an id that named a window once and names none now
    program = h.Program(scratch, server, ["/p", str(parent.id)])
    assert program.wait_exit() == 0


def dialog_over_owner(scratch):
    server = h.XServer(scratch, 1920, 1080)
    owner = Parent(scratch, server, 400, 300, 1500, 700, kind="managed")
    program = h.Program(scratch, server, [f"/c:{owner.id}"])
    dialog = h.wait_for("the settings dialog", lambda: (program.windows() or [None])[0])
    # Centred over the owner, then pushed up and left to stay on the screen.
    assert (dialog["x"], dialog["y"]) == (1920 - 600, 1080 - DIALOG_HEIGHT), dialog
    transient = h.run(["xprop", "-id", str(dialog["id"]), "WM_TRANSIENT_FOR"], env=server.env()).stdout
    assert transient.strip().endswith(hex(owner.id)), transient
    settings_form_carried(program)
    h.wait_for("the settings form", lambda: server.screenshot().share(
        (dialog["x"] + 24, dialog["y"] + 24, dialog["x"] + 36, dialog["y"] + 70), *h.around(GREEN)) > 0.9,
        interval=0.5)
    server.press_ending("Escape")
    assert program.wait_exit() == 0
    assert owner.proc.poll() is None, "the owner went away with the dialog"


def windowed(scratch):
    server = h.XServer(scratch, 1920, 1080)
    program = h.Program(scratch, server, ["--window"])
    window = h.wait_for("the window", lambda: (program.windows() or [None])[0])
    assert (window["width"], window["height"]) == (1280, 720), window
    wait_drawn(server, [((window["x"], window["y"], 1280, 720), 1)], what="the show in its window")
    time.sleep(2.5)  # past any input watcher's grace: that none watches can only be waited for
    server.xdotool("mousemove_relative", "100", "100")
    server.xdotool("key", "shift")
    time.sleep(2.0)  # an input watcher would have ended it long before this
    assert program.alive(), "the windowed show ended on input"
    assert not logged(program, "watching input"), "the windowed show watches input"


def hack_options_from_config(scratch):
    """The options file XScreenSaver's settings read: its arguments are ones the hack acts on."""
    import xml.etree.ElementTree as ET

    config = ET.parse(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "resources",
                                   "linux", "tetsumado.xml")).getroot()
    args = config.find("command").get("arg").split()
    slider = config.find("number[@id='dim']")
    assert (slider.get("low"), slider.get("high"), slider.get("convert")) == ("0", "80", "invert")
    args += slider.get("arg").replace("%", "35").split()
    twelve = [o for o in config.iter("option") if o.get("id") == "12"][0]
    args += twelve.get("arg-set").split()
    server = h.XServer(scratch, 1920, 1080)
    parent = Parent(scratch, server, 1920, 1080, 0, 0)
    program = h.Program(scratch, server, args, env={"XSCREENSAVER_WINDOW": hex(parent.id)})
    wait_drawn(server, [((0, 0, 1920, 1080), 1)], dim=35, what="the hack dimmed by 35 %")
    assert program.alive()


def hack_over_root(scratch):
    server = h.XServer(scratch, 1920, 1080)
    program = h.Program(scratch, server, ["-root"])
    wait_drawn(server, [((0, 0, 1920, 1080), 1)], what="the hack over the root window")
    os.kill(program.pid, signal.SIGTERM)
    assert program.wait_exit() == 0


def hack_in_window(args_for):
    """args_for(window id) gives the command line and environment of an XScreenSaver-style start."""

    def case(scratch):
        server = h.XServer(scratch, 1920, 1080)
        parent = Parent(scratch, server, 960, 540, 0, 0)
        args, env = args_for(parent.id)
        program = h.Program(scratch, server, args, env=env)
        wait_drawn(server, [((0, 0, 960, 540), 1)], what="the hack inside its window")
        time.sleep(2.5)  # past any input watcher's grace: that none watches can only be waited for
        server.xdotool("mousemove_relative", "200", "150")
        server.xdotool("key", "shift", "click", "1")
        time.sleep(2.0)  # any input watcher would have ended it long before this
        assert program.alive(), "the hack ended on input"
        web = program.descendants()
        assert web, "no web process under the hack"
        os.kill(program.pid, signal.SIGTERM)
        assert program.wait_exit() == 0
        h.wait_for("the web processes to go", lambda: not any(h.process_alive(p) for p in web))
        assert program.output() == "", f"the hack printed: {program.output()}"
        assert not logged(program, "watching input"), "the hack watched input"

    return case


def page_drew(program):
    return logged_somehow(program, lambda e: e.endswith("the page drew its first frame"))


def logged_somehow(program, test):
    try:
        return any(test(e) for _, e in log_events(program))
    except FileNotFoundError:
        return False


SIGNAL_ENDS = [  # the signal, the mode and how it is started, the mode the log names, when it is up
    (signal.SIGTERM, ["/s"], "show", page_drew),
    (signal.SIGINT, ["/s"], "show", page_drew),
    (signal.SIGHUP, ["/s"], "show", page_drew),
    (signal.SIGTERM, ["-root"], "hack", page_drew),  # what XScreenSaver sends every cycle
    (signal.SIGTERM, ["/c"], "settings", lambda program: program.windows()),
]


def signals_write_the_closing_line(scratch):
    """However a signal ends a run, it ends at once with 0, and the log's last line says which
    signal, in the form and at the local time of every other line; nothing on standard error."""
    server = h.XServer(scratch, 1920, 1080)
    for number, args, mode, up in SIGNAL_ENDS:
        name = signal.Signals(number).name
        program = h.Program(scratch, server, args, name=f"{name}-{args[0].strip('/-')}")
        h.wait_for(f"{args} to be up", lambda: up(program))
        before = time.time()
        os.kill(program.pid, number)
        assert program.wait_exit() == 0, (name, args)
        after = time.time()
        events = log_events(program)
        assert events[-1] == (mode, f"ended by {name}; ends with code 0"), (name, args, events[-3:])
        with open(os.path.join(program.data, "TetsumadoSaver", "tetsumado.log"), encoding="utf-8") as f:
            last = [line for line in f.read().splitlines() if f" pid {program.pid} " in line][-1]
        stamp = time.mktime(time.strptime(last[:19], "%Y-%m-%d %H:%M:%S"))
        assert int(before) - 1 <= stamp <= after + 1, (last, before, after)
        assert program.output() == "", (name, args, program.output())


def channel_top_frame_only(scratch):
    """The page's channel as the web view offers it, and what the dialog makes of each message:
    strings arrive as UTF-8; anything else, and text with no whole UTF-8 form, as empty text; a
    megabyte and deep nesting are read to the end; a frame inside the page reaches the host by no
    road."""
    server = h.XServer(scratch, 800, 600)
    page = "file://" + os.path.join(os.path.dirname(os.path.abspath(__file__)), "channel", "top.html")
    # The probe gives up on the page by itself, so that what it got is there to judge.
    probe = subprocess.run([os.path.join(helpers, "channel_probe"), page, scratch.folder("profile"),
                            str(int(h.DEADLINE))], env=server.env() | {"HOME": scratch.folder("home")},
                           capture_output=True, text=True, timeout=h.DEADLINE + 30)
    lines = [line.split(":", 1) for line in probe.stdout.split("\n") if ":" in line]
    texts = [bytes.fromhex(value).decode("utf-8") for kind, value in lines if kind == "message"]
    decisions = [value for kind, value in lines if kind == "decision"]
    assert len(texts) == len(decisions), probe.stdout[:2000]

    def shown(text):
        return text if len(text) < 80 else f"{text[:40]}...({len(text)} chars)"

    pad = "x" * (1 << 20)
    saved = "save:" + b'{\n  "dim": 35,\n  "clock": "12",\n  "idleStart": 0\n}'.hex()
    expected = [
        ("h\u00e9llo \u2713 \u65e5\u672c \U0001F600", "ignore"),
        ("", "ignore"),  # a number
        ("", "ignore"),  # an object
        ("", "ignore"),
        ('{"action":"save","pad":"' + pad + '","dim":35,"clock":"12"}', saved),
        (pad, "ignore"),
        ("", "ignore"),  # an unpaired surrogate inside the clock
        ("", "ignore"),  # ... inside a key
        ("", "ignore"),  # ... alone
        ("", "ignore"),  # a whole save message, then an unpaired surrogate
        ("", "ignore"),  # a whole save message, then a NUL
        ("[" * 200000 + "]" * 200000, "ignore"),
        ('{"action":"cancel","deep":' + '{"a":' * 100000 + "1" + "}" * 100001, "close"),
        ("main-world-clean", "ignore"),
        ("done", "ignore"),
    ]
    got = list(zip(texts, decisions))
    assert got == expected, [(shown(t), d) for t, d in got]


def rests_while_unseen(scratch):
    """A show window nobody can see rests: covered by another window or unmapped, its page reads
    as hidden and gets no display frames until the window shows again; then it is visible."""
    server = h.XServer(scratch, 1920, 1080)
    page = "file://" + os.path.join(os.path.dirname(os.path.abspath(__file__)), "rest", "page.html")
    probe = subprocess.Popen([os.path.join(helpers, "view_probe"), page, scratch.folder("profile"), "1920", "1080"],
                             env=server.env() | {"HOME": scratch.folder("home")}, stdout=subprocess.PIPE,
                             start_new_session=True)
    scratch.on_exit(lambda: (os.killpg(probe.pid, signal.SIGKILL), probe.wait()))
    said = h.Lines(probe, probe.stdout)
    window = said.next("the probe's window").strip()
    assert window.startswith("window:"), window
    window = window.split(":", 1)[1]

    def next_state():
        line = said.next("what the page sees next").strip()
        assert line.startswith("message:"), f"the probe said {line!r}: {probe.poll()}"
        state, frames, _ticks = line.split(":", 1)[1].split()
        return state, int(frames.split("=")[1])

    assert next_state()[0] == "visible"
    steps = []
    cover = Parent(scratch, server, 1920, 1080, 0, 0)
    steps.append(("covered", next_state()))
    cover.destroy()
    steps.append(("uncovered", next_state()))
    server.xdotool("windowunmap", window)
    steps.append(("unmapped", next_state()))
    server.xdotool("windowmap", window)
    steps.append(("mapped", next_state()))
    # Each "visible" reports the display frames the page got while it was hidden: at most the one
    # already under way as it was hidden (a shown page gets about 60 a second).
    assert [(what, state) for what, (state, _) in steps] == [
        ("covered", "hidden"), ("uncovered", "visible"), ("unmapped", "hidden"), ("mapped", "visible")], steps
    assert all(frames <= 1 for what, (state, frames) in steps if state == "visible"), steps


LOG_LINE = re.compile(r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d pid (\d+) (show|preview|settings|hack|idle): (.*)$")


def log_events(program):
    """The events of the program's own process in tetsumado.log, after checking every line's form."""
    with open(os.path.join(program.data, "TetsumadoSaver", "tetsumado.log"), encoding="utf-8") as f:
        lines = f.read().splitlines()
    events = []
    for line in lines:
        matched = LOG_LINE.match(line)
        assert matched, f"a log line of another form: {line!r}"
        if int(matched.group(1)) == program.pid:
            events.append((matched.group(2), matched.group(3)))
    return events


def logged(program, line):
    """Whether the program's own process has logged line yet."""
    try:
        return any(event == line for _, event in log_events(program))
    except FileNotFoundError:
        return False


def end_web_processes(program):
    """Kills the program's web processes; call once the page is drawn. WebKit aborts the host
    for a process that dies while it is still being started, a fault of its own that is not the
    case under test; a process whose page is on the screen is past that."""
    web = []
    for pid in program.descendants():
        try:
            with open(f"/proc/{pid}/comm") as f:
                if f.read().strip() == "WebKitWebProces":  # the kernel keeps 15 characters
                    web.append(pid)
        except OSError:
            continue
    assert web, "no web process under the show"
    for pid in web:
        os.kill(pid, signal.SIGKILL)


def log_and_web_process_ends(scratch):
    """The log tells what a show did; a web process that keeps ending leaves the reason on screen."""
    server, program, layout = start_show(scratch, [(1920, 1080, 0, 0)])
    wait_drawn(server, layout)
    # Ended twice, the web process is started again and the page comes back.
    for ended in (1, 2):
        end_web_processes(program)
        h.wait_for(f"the end number {ended} to be seen",
                   lambda: program.output().count("the web process ended") == ended)
        # The window keeps the ended process's last frame (and may yet put up one it had) until the
        # new process draws: a picture counts once the screen has changed twice since the end.
        wait_drawn(server, layout, what="the train page after its web process was started again", changes=2)
    # The third end leaves the window saying why, light text in the middle of black.
    end_web_processes(program)

    def reason_shown():
        image = server.screenshot()
        lit = image.share((660, 500, 1260, 580), (121, 121, 121), (255, 255, 255))
        black = image.share((40, 40, 400, 300), (0, 0, 0), (7, 7, 7))
        return 0.01 < lit < 0.6 and black > 0.99

    h.wait_for("the reason on the screen", reason_shown, interval=0.5)
    assert program.alive(), "the show ended when its web process kept ending"
    output = program.output()
    assert output.count("tetsumado: the web process ended (crashed)") == 3, output
    past_grace(program)
    server.press_ending("shift")
    assert program.wait_exit() == 0

    events = log_events(program)
    print("\n".join(f"{mode}: {event}" for mode, event in events))
    modes = {mode for mode, _ in events}
    assert modes == {"show"}, modes
    texts = [event for _, event in events]
    assert texts[0].startswith("start: tetsumado 1.0.0 (Linux build") and texts[0].endswith('arguments "/s"'), texts[0]
    data = os.path.join(program.data, "TetsumadoSaver")
    assert re.fullmatch(re.escape(f"data folder {data}, WebKitGTK ") + r"2\.\d+\.\d+", texts[1]), texts[1]
    assert "monitor 0,0-1920,1080 cars 1 seat 0" in texts, texts
    assert texts.count("the web process ended (crashed)") == 3, texts
    assert texts[-1] == "ends with code 0", texts


def web_process_ends_spread_out(scratch):
    """A web process that ends now and then is started again however often it ends, as long as no
    three ends fall within a minute: four ends spread over more than a minute leave the show
    drawing. The rule counts by the program's clock, so the ends are spread in real time, each
    only once the page is back."""
    server, program, layout = start_show(scratch, [(1920, 1080, 0, 0)])
    wait_drawn(server, layout)
    span = 60.0
    # The program times an end when it hears of it, a little after the kill; the margin covers
    # the difference between one end's delay and another's.
    margin = 3.0
    kills = []
    for ended in (1, 2, 3, 4):
        if len(kills) >= 2:
            # This end and the one before it are the only ones within the span.
            time.sleep(max(0.0, kills[-2] + span + margin - time.monotonic()))
        kills.append(time.monotonic())
        end_web_processes(program)
        h.wait_for(f"the end number {ended} to be seen",
                   lambda: program.output().count("the web process ended") == ended)
        wait_drawn(server, layout, what=f"the train page after end number {ended}", changes=2)
    assert kills[-1] - kills[0] > span, kills
    assert program.alive(), "the show ended when its web process ended now and then"
    output = program.output()
    assert output.count("tetsumado: the web process ended (crashed)") == 4, output
    assert "giving up" not in output and "could not" not in output, output
    past_grace(program)
    server.press_ending("shift")
    assert program.wait_exit() == 0
    texts = [event for _, event in log_events(program)]
    assert texts.count("the web process ended (crashed)") == 4, texts
    assert not [t for t in texts if "could not be shown" in t or t.startswith("window shows")], texts


def pages_from_memory(scratch):
    """Neither the data folder nor the temporary folder takes a page: the pages come from memory,
    the show draws, the settings form and its preview frame draw, and Escape ends the dialog."""
    blocked = scratch.path("a file")
    with open(blocked, "w") as f:
        f.write("a file where folders would be\n")
    env = {"LOCALAPPDATA": blocked, "TMPDIR": blocked}
    server = h.XServer(scratch, 1920, 1080)
    show = h.Program(scratch, server, ["/s"], env=env, name="show")
    h.wait_for("the show's window", lambda: show.windows())
    wait_drawn(server, [((0, 0, 1920, 1080), 1)], what="the train page from memory")
    end_by_key(server, show, "shift")  # the data folder is a file: no log
    program = h.Program(scratch, server, ["/c"], env=env, name="dialog")
    dialog = h.wait_for("the settings dialog", lambda: (program.windows() or [None])[0])
    x, y = dialog["x"], dialog["y"]

    def form_and_preview_drawn():
        image = server.screenshot()
        bar = image.share((x + 24, y + 24, x + 36, y + 70), *h.around(GREEN))
        # The preview's own header bar, in the line colour, whatever body the train page shows; below
        # the rows only the Linux dialog shows.
        below = DIALOG_HEIGHT - 840
        preview = image.share((x + 184, y + 385 + below, x + 194, y + 450 + below), *h.around(GREEN, 24))
        return bar > 0.9 and preview > 0.8

    h.wait_for("the settings form and the train page in its preview", form_and_preview_drawn, interval=0.5)
    server.press_ending("Escape")
    assert program.wait_exit() == 0
    with open(blocked) as f:
        assert f.read() == "a file where folders would be\n"
    assert show.output() == "" and program.output() == "", (show.output(), program.output())


def first_frame_told(scratch):
    """Each window's page tells the host when its first frame is on screen (fonts in, station
    named), after its view was ready; the log says so per window, and no page is opened again."""
    server, program, layout = start_show(scratch, [(1920, 1080, 0, 0), (1920, 1080, 1920, 0)])
    wait_drawn(server, layout)

    def told():
        texts = [event for _, event in log_events(program)]
        drawn = [t for t in texts if re.fullmatch(r"window \d+: the page drew its first frame", t)]
        return texts if len(drawn) == 2 else None

    texts = h.wait_for("both windows to tell their first frame", told, interval=0.2)
    for window in {t.split(":")[0] for t in texts if t.endswith(": the page drew its first frame")}:
        ready = texts.index(f"{window}: web view ready, opening its page")
        assert ready < texts.index(f"{window}: the page drew its first frame"), texts
    assert not [t for t in texts if "opening it again" in t or "could not" in t], texts
    past_grace(program)
    server.press_ending("shift")
    assert program.wait_exit() == 0


CASES = {
    "show_one_monitor": show_on([(1920, 1080, 0, 0)]),
    "show_two_monitors": show_on([(1920, 1080, 0, 0), (1920, 1080, 1920, 0)]),
    "show_three_monitors": show_on([(1920, 1080, 0, 0), (1920, 1080, 1920, 0), (1920, 1080, 3840, 0)]),
    "show_16x9_and_32x9": show_on([(1920, 1080, 0, 0), (3840, 1080, 1920, 0)]),
    "show_pointer_threshold": show_pointer_threshold,
    "show_key_ends": show_key_ends,
    "dialog_escape": dialog_escape,
    "dialog_save_then_dimmed_show": dialog_save_then_dimmed_show,
    "preview_in_parent": preview_in_parent,
    "preview_parent_gone_at_start": preview_parent_gone_at_start,
    "preview_of_no_window": preview_of_no_window,
    "dialog_over_owner": dialog_over_owner,
    "windowed": windowed,
    "hack_over_root": hack_over_root,
    "hack_options_from_config": hack_options_from_config,
    "hack_xscreensaver_window": hack_in_window(lambda w: (["-root"], {"XSCREENSAVER_WINDOW": hex(w).upper().replace("0X", "0x")})),
    "hack_window_id": hack_in_window(lambda w: (["--window-id", hex(w)], {})),
    "channel_top_frame_only": channel_top_frame_only,
    "signals_write_the_closing_line": signals_write_the_closing_line,
    "rests_while_unseen": rests_while_unseen,
    "log_and_web_process_ends": log_and_web_process_ends,
    "web_process_ends_spread_out": web_process_ends_spread_out,
    "pages_from_memory": pages_from_memory,
    "first_frame_told": first_frame_told,
}


def all_cases():
    import daemon_case
    import desktop_cases
    import desktops
    import idle_case
    import wayland_case
    return (CASES | daemon_case.CASES | wayland_case.CASES | desktops.CASES | idle_case.CASES
            | desktop_cases.CASES)


def main():
    global helpers
    if sys.argv[1:] == ["--list"]:
        print("\n".join(all_cases()))
        return 0
    h.set_program(sys.argv[1])
    name = sys.argv[2]
    helpers = sys.argv[3] if len(sys.argv) > 3 else ""
    return h.run_case(name, name, all_cases()[name])


if __name__ == "__main__":
    sys.exit(main())
