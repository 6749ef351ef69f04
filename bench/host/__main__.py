"""What the Linux host costs under Xvfb with 1 and 3 virtual monitors (one panel each), and what
its web view costs against floor pages on one 1920 x 1080 monitor:

  first paint  ms from process start until the last monitor shows anything of the page
  first frame  ms from process start until the last monitor shows its first complete frame
               (the header's green bar and the car number drawn, so the embedded fonts are in)
  cpu          ms of CPU per second of the host and all its web processes over the window
  x server     ms of CPU per second of Xvfb over the same window (the pictures reach it)
  pss          proportional set size of the host plus its web processes, MiB, at the end

Floors and modes, each in a fresh X server, cpu as above and printed as a ratio to a floor:

  F_idle       a black page that does nothing
  F_tick       a black page with a 100 ms timer writing an attribute that changes nothing drawn
  F_anim       F_tick plus one 80 x 70 box gliding back and forth (CSS transform animation,
               will-change: transform, 1.8 s, ease-in-out, alternate)
  arc, xfer    the train page with screen=arc (the per-frame worst case) or screen=xfer (static)
  rotation     the program itself (/s), the normal rotation, on 1 and 3 monitors (--monitors)
  hidden       the program itself on one monitor, its window covered by another after the first
               frame: the show resting; compared with F_idle

The floor pages and the screen=... pages open in view_probe (tests/e2e/linux), a window with the
host's own web view code and settings; the program's arguments and settings stay as shipped.

  python3 bench/host                    quick look: 10 s windows, 1 repetition
  python3 bench/host --full             30 s windows (rotation 64 s), median of 3
  python3 bench/host --program build/linux/tetsumado --monitors 1,3 --seconds 20 --reps 2
  python3 bench/host --modes rotation --monitors 1,3   only the program's own runs
"""

import argparse
import ctypes
import os
import queue
import signal
import statistics
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e", "linux"))
import harness as h  # noqa: E402

GREEN = (0x7C, 0xC2, 0x42)  # the header's line-colour bar
MONITOR = (1920, 1080)
TICKS = os.sysconf("SC_CLK_TCK")

# Each floor page says "ready" once it has drawn twice.
READY = """<script>requestAnimationFrame(() => requestAnimationFrame(() =>
  window.chrome.webview.postMessage('ready')));</script>"""
BLACK = "<style>html, body { margin: 0; height: 100%; background: #000; overflow: hidden; }</style>"
TICK = """<script>let n = 0; setInterval(() => { n += 1; document.body.dataset.tick = n; }, 100);</script>"""
ANIM = """<style>#box { position: absolute; left: 160px; top: 200px; width: 80px; height: 70px;
  background: #7cc242; will-change: transform;
  animation: glide 1.8s ease-in-out infinite alternate; }
@keyframes glide { to { transform: translateX(1400px); } }</style><div id="box"></div>"""
FLOORS = {
    "F_idle": BLACK + READY,
    "F_tick": BLACK + TICK + READY,
    "F_anim": BLACK + ANIM + TICK + READY,
}


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_uint8)), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class Screen:
    """Reads small boxes of the X screen directly, so the first frame is seen within a few ms."""

    def __init__(self, display):
        x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XGetImage.restype = ctypes.POINTER(XImage)
        x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                  ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x11.XFree.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x11 = x11
        self.dpy = x11.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError(f"cannot open {display}")
        self.root = x11.XDefaultRootWindow(self.dpy)

    def pixels(self, box):
        """(r, g, b) of every pixel in box (x0, y0, x1, y1), row by row."""
        x0, y0, x1, y1 = (int(round(v)) for v in box)
        img = self.x11.XGetImage(self.dpy, self.root, x0, y0, x1 - x0, y1 - y0, 0xFFFFFFFF, 2)  # ZPixmap
        if not img:
            return []
        im = img.contents
        out = []
        for y in range(im.height):
            row = y * im.bytes_per_line
            for x in range(im.width):
                i = row + x * 4
                out.append((im.data[i + 2], im.data[i + 1], im.data[i]))
        self.x11.XFree(im.data)
        self.x11.XFree(img)
        return out

    def close(self):
        self.x11.XCloseDisplay(self.dpy)


def panel_box(monitor_x, box):
    """A box of the 1600 x 900 canvas on a 1920 x 1080 monitor with one panel (scale 1.2), shrunk
    by the 4 px the page drifts its panels."""
    s = MONITOR[0] / 1600
    x0, y0, x1, y1 = box
    return (monitor_x + x0 * s + 6, y0 * s + 6, monitor_x + x1 * s - 6, y1 * s - 6)


def painted(screen, monitor_x):
    corner = screen.pixels(panel_box(monitor_x, (10, 10, 60, 60)))
    return bool(corner) and sum(sum(p) for p in corner) / (3 * len(corner)) > 30


def complete(screen, monitor_x):
    bar = screen.pixels(panel_box(monitor_x, (452, 14, 514, 276)))
    green = sum(all(abs(a - b) <= 10 for a, b in zip(p, GREEN)) for p in bar)
    if not bar or green < 0.9 * len(bar):
        return False
    # The car number is drawn only once its font is in (the faces block until loaded).
    number = screen.pixels(panel_box(monitor_x, (1410, 66, 1598, 92)))
    return any(sum(p) / 3 > 150 for p in number)


def cpu_ms(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) * 1000 / TICKS
    except OSError:
        return 0.0


def pss_kib(pid):
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def family(pid):
    return [pid, *h.descendants_of(pid)]


def run_once(program, monitors, seconds, warmup):
    scratch = h.Scratch(f"bench-{monitors}")
    try:
        width = MONITOR[0] * monitors
        server = h.XServer(scratch, width, MONITOR[1])
        if monitors > 1:
            server.split_monitors([(MONITOR[0], MONITOR[1], i * MONITOR[0], 0) for i in range(monitors)])
        screen = Screen(server.display)
        started = time.monotonic()
        prog = h.Program(scratch, server, ["/s"])
        last = (monitors - 1) * MONITOR[0]
        paint = None
        while not complete(screen, last):
            if paint is None and painted(screen, last):
                paint = (time.monotonic() - started) * 1000
            if not prog.alive():
                raise RuntimeError(f"the host ended: {prog.output()}")
            if time.monotonic() - started > h.DEADLINE:
                raise RuntimeError("no complete frame on the last monitor")
            time.sleep(0.005)
        first = (time.monotonic() - started) * 1000
        screen.close()
        time.sleep(warmup)

        pids = family(prog.pid)
        c0 = sum(cpu_ms(p) for p in pids)
        x0 = cpu_ms(server.proc.pid)
        t0 = time.monotonic()
        time.sleep(seconds)
        pids = family(prog.pid)
        c1 = sum(cpu_ms(p) for p in pids)
        x1 = cpu_ms(server.proc.pid)
        secs = time.monotonic() - t0
        pss = sum(pss_kib(p) for p in pids) / 1024
        return {"paint": paint if paint is not None else first, "first": first, "cpu": (c1 - c0) / secs, "xserver": (x1 - x0) / secs, "pss": pss,
                "processes": len(pids)}
    finally:
        scratch.close(keep=False)


def helper(name):
    return os.path.join(ROOT, "build", "linux", "tests", "e2e", "linux", name)


def window_cpu(pid, server, seconds):
    """cpu and x server ms/s of the process family over the window, and its PSS at the end."""
    pids = family(pid)
    c0 = sum(cpu_ms(p) for p in pids)
    x0 = cpu_ms(server.proc.pid)
    t0 = time.monotonic()
    time.sleep(seconds)
    pids = family(pid)
    c1 = sum(cpu_ms(p) for p in pids)
    x1 = cpu_ms(server.proc.pid)
    secs = time.monotonic() - t0
    return {"cpu": (c1 - c0) / secs, "xserver": (x1 - x0) / secs, "pss": sum(pss_kib(p) for p in pids) / 1024}


def probe_once(url, seconds, warmup, ready):
    """One page in view_probe on a 1920 x 1080 Xvfb; ready is "message" (the page posts "ready")
    or "frame" (the train page's first complete frame on the screen)."""
    scratch = h.Scratch("bench-probe")
    try:
        server = h.XServer(scratch, *MONITOR)
        env = server.env() | {"HOME": scratch.folder("home")}
        probe = subprocess.Popen([helper("view_probe"), url, scratch.folder("profile"), str(MONITOR[0]), str(MONITOR[1])],
                                 env=env, stdout=subprocess.PIPE, text=True, start_new_session=True)
        scratch.on_exit(lambda: (os.killpg(probe.pid, signal.SIGKILL), probe.wait()))
        lines = queue.Queue()
        threading.Thread(target=lambda: [lines.put(line.strip()) for line in probe.stdout], daemon=True).start()
        started = time.monotonic()
        if ready == "message":
            while lines.get(timeout=h.DEADLINE) != "message:ready":
                pass
        else:
            screen = Screen(server.display)
            while not complete(screen, 0):
                if time.monotonic() - started > h.DEADLINE or probe.poll() is not None:
                    raise RuntimeError(f"no complete frame of {url}")
                time.sleep(0.005)
            screen.close()
        time.sleep(warmup)
        return window_cpu(probe.pid, server, seconds)
    finally:
        scratch.close(keep=False)


def hidden_once(seconds, warmup):
    """The program on one monitor, covered by another window once its first frame is there."""
    scratch = h.Scratch("bench-hidden")
    try:
        server = h.XServer(scratch, *MONITOR)
        screen = Screen(server.display)
        prog = h.Program(scratch, server, ["/s"])
        started = time.monotonic()
        while not complete(screen, 0):
            if not prog.alive() or time.monotonic() - started > h.DEADLINE:
                raise RuntimeError(f"no complete frame: {prog.output()}")
            time.sleep(0.005)
        screen.close()
        cover = subprocess.Popen([helper("parent_window"), str(MONITOR[0]), str(MONITOR[1]), "0", "0"], env=server.env(),
                                 stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        scratch.on_exit(lambda: (cover.kill(), cover.wait()))
        cover.stdout.readline()  # its id: it is mapped
        time.sleep(warmup)
        return window_cpu(prog.pid, server, seconds)
    finally:
        scratch.close(keep=False)


def floor_file(folder, name):
    path = os.path.join(folder, f"{name}.html")
    with open(path, "w") as f:
        f.write(f"<!doctype html><meta charset=\"utf-8\"><title>{name}</title><body>{FLOORS[name]}</body>")
    return "file://" + path


def train_url(pages, screen):
    return "file://" + os.path.join(pages, "tetsumado.html") + f"?cars=1&carset=6&seat=0&screen={screen}"


def main():
    parser = argparse.ArgumentParser(prog="python3 bench/host", description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", default=os.path.join(ROOT, "build", "linux", "tetsumado"))
    parser.add_argument("--pages", default=os.path.join(ROOT, "build", "pages"))
    parser.add_argument("--monitors", default="1,3")
    parser.add_argument("--modes", default="floors,arc,xfer,rotation,hidden")
    parser.add_argument("--full", action="store_true")
    parser.add_argument("--seconds", type=float)
    parser.add_argument("--rotation-seconds", type=float)
    parser.add_argument("--reps", type=int)
    parser.add_argument("--warmup", type=float, default=2)
    args = parser.parse_args()
    seconds = args.seconds or (30 if args.full else 10)
    rotation_seconds = args.rotation_seconds or (64 if args.full else seconds)
    reps = args.reps or (3 if args.full else 1)
    monitors = [int(m) for m in args.monitors.split(",")]
    modes = args.modes.split(",")
    h.set_program(args.program)
    floor_dir = h.Scratch("bench-floors")

    # Repetitions run round the whole set, so that a busy spell of the machine is shared out.
    runs = {m: [] for m in monitors}
    other = {}
    try:
        for rep in range(reps):
            if "floors" in modes:
                for name in FLOORS:
                    r = probe_once(floor_file(floor_dir.root, name), seconds, args.warmup, "message")
                    other.setdefault(name, []).append(r)
                    print(f"  rep {rep + 1} {name}: {r['cpu']:.1f} ms/s", file=sys.stderr)
            for screen in ("arc", "xfer"):
                if screen in modes:
                    r = probe_once(train_url(args.pages, screen), seconds, args.warmup, "frame")
                    other.setdefault(f"screen={screen}", []).append(r)
                    print(f"  rep {rep + 1} screen={screen}: {r['cpu']:.1f} ms/s", file=sys.stderr)
            if "rotation" in modes:
                for m in monitors:
                    r = run_once(args.program, m, rotation_seconds, args.warmup)
                    runs[m].append(r)
                    print(f"  rep {rep + 1} {m} monitor(s): first paint {r['paint']:.0f} ms, first frame {r['first']:.0f} ms, "
                          f"{r['cpu']:.1f} ms/s, {r['pss']:.1f} MiB", file=sys.stderr)
            if "hidden" in modes:
                r = hidden_once(seconds, args.warmup)
                other.setdefault("hidden", []).append(r)
                print(f"  rep {rep + 1} hidden: {r['cpu']:.1f} ms/s", file=sys.stderr)
    finally:
        floor_dir.close(keep=False)

    load = os.getloadavg()
    print(f"Linux host under Xvfb, {MONITOR[0]} x {MONITOR[1]} monitors with one panel each; "
          f"{seconds:g} s windows (rotation {rotation_seconds:g} s), median of {reps}; "
          f"load average at the end {load[0]:.2f} {load[1]:.2f} {load[2]:.2f}")
    med = {}
    if "rotation" in modes:
        print("\nmonitors  first paint ms  first frame ms  cpu ms/s  x server ms/s  pss MiB  processes")
        for m in monitors:
            row = {k: statistics.median(r[k] for r in runs[m])
                   for k in ("paint", "first", "cpu", "xserver", "pss", "processes")}
            med[m] = row
            print(f"{m:8d}  {row['paint']:14.0f}  {row['first']:14.0f}  {row['cpu']:8.1f}  {row['xserver']:13.1f}  "
                  f"{row['pss']:7.1f}  {row['processes']:9.0f}")

    floors = {k: statistics.median(r["cpu"] for r in v) for k, v in other.items() if k in FLOORS}
    table = [(name, statistics.median(r["cpu"] for r in other[name]), statistics.median(r["xserver"] for r in other[name]))
             for name in [*FLOORS, "screen=arc", "screen=xfer"] if name in other]
    table += [(f"rotation, {m} monitor(s)", med[m]["cpu"], med[m]["xserver"]) for m in monitors if m in med]
    if "hidden" in other:
        table.append(("hidden (covered)", statistics.median(r["cpu"] for r in other["hidden"]),
                      statistics.median(r["xserver"] for r in other["hidden"])))

    def ratio(value, floor):
        return f"{value / floors[floor]:6.2f} × {floor}" if floors.get(floor) else ""

    if table:
        print("\nmode                     cpu ms/s  x server ms/s  ratio")
        for name, value, xserver in table:
            base = "F_idle" if name.startswith("hidden") else "F_anim"
            shown = "" if name in ("F_idle", "F_anim") else ratio(value, base)
            if name == "screen=xfer":
                shown += f"   {ratio(value, 'F_tick')}"
            print(f"{name:24s} {value:9.1f}  {xserver:13.1f}  {shown}")

    print("\nbudgets (printed, never asserted):")
    if 1 in med and 3 in med:
        ratio3 = med[3]["pss"] / med[1]["pss"]
        print(f"  pss with 3 monitors / with 1: {ratio3:.2f} × (budget 1.5)  {'met' if ratio3 <= 1.5 else 'NOT met'}")
        cpu3 = med[3]["cpu"] / med[1]["cpu"] if med[1]["cpu"] else float("inf")
        print(f"  cpu with 3 monitors / with 1: {cpu3:.2f} × (budget 3)  {'met' if cpu3 <= 3 else 'NOT met'}")
    for m, budget in ((1, 1.2), (3, 1.5)):
        if m in med:
            first = med[m]["first"] / 1000
            print(f"  first complete frame, {m} monitor(s): {first:.2f} s (budget {budget} s)  "
                  f"{'met' if first <= budget else 'NOT met'}")
    checks = [("screen=arc", "F_anim", 1.2)] + [(f"rotation, 1 monitor(s)", "F_anim", 0.6)] + [("hidden (covered)", "F_idle", 1.2)]
    values = {name: value for name, value, _ in table}
    for name, floor, budget in checks:
        if name in values and floors.get(floor):
            r = values[name] / floors[floor]
            print(f"  {name}: {r:.2f} × {floor} (budget {budget})  {'met' if r <= budget else 'NOT met'}")


if __name__ == "__main__":
    sys.exit(main())
