"""The Linux host on a real Wayland compositor: headless sway (wlroots) with two outputs, run as an
unprivileged user (sway refuses root). Pictures come from grim, keys from wtype (the virtual-keyboard
protocol), the pointer from the virtual-pointer protocol (virtual_pointer.py). The same compositor's
XWayland serves the X11 cases."""

import json
import os
import pwd
import subprocess
import time

import daemon_case
import harness as h
import run as cases
from output_power import PowerProxy, take_power
from virtual_pointer import VirtualPointer

OUTPUTS = [(1280, 720, 0, 0), (1280, 720, 1280, 0)]  # width, height, x, y
WIDTH, HEIGHT = 2560, 720


class Sway:
    def __init__(self, scratch, xwayland=False):
        self.scratch = scratch
        self.width, self.height = WIDTH, HEIGHT
        user = daemon_case.test_user()
        as_root = os.geteuid() == 0
        self.runtime = scratch.folder("sway-run", mode=0o700)
        if as_root:
            os.chown(self.runtime, user.pw_uid, user.pw_gid)
        config = scratch.path("sway.config")
        with open(config, "w") as f:
            for i, (w, hh, x, y) in enumerate(OUTPUTS):
                f.write(f"output HEADLESS-{i + 1} mode {w}x{hh} position {x} {y}\n")
            f.write(f"xwayland {'force' if xwayland else 'disable'}\n")
            f.write("focus_follows_mouse no\n")
            if xwayland:
                # Lets the test's own user in, then tells the X display through a file the test waits for.
                me = pwd.getpwuid(os.geteuid()).pw_name
                f.write(f"exec xhost +si:localuser:{me} && printenv DISPLAY > {self.runtime}/display.tmp && "
                        f"mv {self.runtime}/display.tmp {self.runtime}/display\n")
        os.chmod(config, 0o644)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.runtime,
               "XDG_RUNTIME_DIR": self.runtime, "WLR_BACKENDS": "headless", "WLR_HEADLESS_OUTPUTS": "2",
               "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_RENDERER": "pixman"}
        command = ["sway", "--config", config]
        if as_root:
            command = ["setpriv", f"--reuid={user.pw_uid}", f"--regid={user.pw_gid}", "--clear-groups", *command]
        log = scratch.path("sway.log")
        with open(log, "w") as out:
            self.proc = subprocess.Popen(command, env=env, stdout=out, stderr=subprocess.STDOUT,
                                         start_new_session=True)
        scratch.on_exit(lambda: h._stop(self.proc))

        def socket_made():
            if self.proc.poll() is not None:
                raise AssertionError(f"sway ended:\n{open(log).read()[-3000:]}")
            names = os.listdir(self.runtime)
            wayland = [n for n in names if n.startswith("wayland-") and not n.endswith(".lock")]
            ipc = [n for n in names if n.startswith("sway-ipc.")]
            return (wayland[0], ipc[0]) if wayland and ipc else None

        wayland, ipc = h.wait_for("sway's sockets", socket_made)
        self.socket = os.path.join(self.runtime, wayland)
        self.ipc = os.path.join(self.runtime, ipc)
        h.wait_for("both outputs in place", lambda: self.outputs() == sorted(OUTPUTS, key=lambda o: (o[2], o[3])))
        self.display = None
        if xwayland:
            path = os.path.join(self.runtime, "display")
            h.wait_for("XWayland's display", lambda: os.path.exists(path) and open(path).read().strip())
            self.display = open(path).read().strip()
        self.pointer = VirtualPointer(self.socket)
        scratch.on_exit(self.pointer.close)
        # A keyboard that stays, as a real one does: clients bind a keyboard when the seat gains one,
        # too late for the keys of a virtual keyboard that comes and goes with each wtype.
        holder = subprocess.Popen(["wtype", "-s", "2000000000"], env=self.env(), start_new_session=True)
        scratch.on_exit(lambda: h._stop(holder))
        h.wait_for("the seat's keyboard", lambda: any(
            d["type"] == "keyboard" for seat in self.swaymsg("get_seats") for d in seat["devices"]))

    def env(self):
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "WAYLAND_DISPLAY": self.socket}
        if self.display:
            env["DISPLAY"] = self.display
        return env

    def swaymsg(self, kind):
        out = h.run(["swaymsg", "--socket", self.ipc, "--raw", "--type", kind]).stdout
        return json.loads(out)

    def outputs(self):
        return sorted(((o["rect"]["width"], o["rect"]["height"], o["rect"]["x"], o["rect"]["y"])
                       for o in self.swaymsg("get_outputs") if o.get("active")), key=lambda o: (o[2], o[3]))

    def windows(self, app_id="tetsumado"):
        """Our windows that sway manages: (output name, rect, fullscreen)."""
        found = []

        def walk(node, output):
            if node.get("type") == "output":
                output = node["name"]
            if node.get("app_id") == app_id:
                found.append((output, node["rect"], node.get("fullscreen_mode", 0) != 0))
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child, output)

        walk(self.swaymsg("get_tree"), None)
        return sorted(found, key=lambda w: (w[1]["x"], w[1]["y"]))

    def screenshot(self):
        shot = self.scratch.path("shot.ppm")
        h.run(["grim", "-t", "ppm", shot], env=self.env())
        with open(shot, "rb") as f:
            data = f.read()
        os.unlink(shot)
        # "P6", width, height, 255, each after white space; one white space byte, then the pixels.
        fields, at = [], 0
        while len(fields) < 4:
            while data[at:at + 1].isspace():
                at += 1
            end = at
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[at:end])
            at = end
        assert fields[0] == b"P6" and fields[3] == b"255", fields
        return h.Image(int(fields[1]), int(fields[2]), data[at + 1:])

    def key(self, name):
        """A key whose press ends the program: wtype's own complaint after that is no verdict."""
        h.run(["wtype", "-k", name], env=self.env(), check=False)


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
    assert [(output, fullscreen) for output, _, fullscreen in windows] == [("HEADLESS-1", True), ("HEADLESS-2", True)], \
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
    h.wait_for("the settings dialog", lambda: sway.windows())
    (output, rect, _), = sway.windows()
    assert output == "HEADLESS-1", output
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
    h.wait_for("the show's window", lambda: sway.windows())
    (output, rect, fullscreen), = sway.windows()
    assert output == "HEADLESS-1" and not fullscreen, sway.windows()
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
