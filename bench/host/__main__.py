"""What the Linux host costs under Xvfb with 1 and 3 virtual monitors (one panel each):

  first paint  ms from process start until the last monitor shows anything of the page
  first frame  ms from process start until the last monitor shows its first complete frame
               (the header's green bar and the car number drawn, so the embedded fonts are in)
  cpu          ms of CPU per second of the host and all its web processes over the window
  x server     ms of CPU per second of Xvfb over the same window (the pictures reach it)
  pss          proportional set size of the host plus its web processes, MiB, at the end

  python3 bench/host                    quick look: 10 s windows, 1 repetition
  python3 bench/host --full             30 s windows, median of 3
  python3 bench/host --program build/linux/tetsumado --monitors 1,3 --seconds 20 --reps 2
"""

import argparse
import ctypes
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e", "linux"))
import harness as h  # noqa: E402

GREEN = (0x7C, 0xC2, 0x42)  # the header's line-colour bar
MONITOR = (1920, 1080)
TICKS = os.sysconf("SC_CLK_TCK")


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


def main():
    parser = argparse.ArgumentParser(prog="python3 bench/host", description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", default=os.path.join(ROOT, "build", "linux", "tetsumado"))
    parser.add_argument("--monitors", default="1,3")
    parser.add_argument("--full", action="store_true")
    parser.add_argument("--seconds", type=float)
    parser.add_argument("--reps", type=int)
    parser.add_argument("--warmup", type=float, default=2)
    args = parser.parse_args()
    seconds = args.seconds or (30 if args.full else 10)
    reps = args.reps or (3 if args.full else 1)
    monitors = [int(m) for m in args.monitors.split(",")]
    h.set_program(args.program)

    runs = {m: [] for m in monitors}
    for rep in range(reps):
        for m in monitors:
            r = run_once(args.program, m, seconds, args.warmup)
            runs[m].append(r)
            print(f"  rep {rep + 1} {m} monitor(s): first paint {r['paint']:.0f} ms, first frame {r['first']:.0f} ms, {r['cpu']:.1f} ms/s, "
                  f"{r['pss']:.1f} MiB", file=sys.stderr)

    print(f"Linux host under Xvfb, {MONITOR[0]} x {MONITOR[1]} monitors with one panel each; "
          f"{seconds:g} s windows, median of {reps}")
    print("monitors  first paint ms  first frame ms  cpu ms/s  x server ms/s  pss MiB  processes")
    med = {}
    for m in monitors:
        row = {k: statistics.median(r[k] for r in runs[m])
               for k in ("paint", "first", "cpu", "xserver", "pss", "processes")}
        med[m] = row
        print(f"{m:8d}  {row['paint']:14.0f}  {row['first']:14.0f}  {row['cpu']:8.1f}  {row['xserver']:13.1f}  {row['pss']:7.1f}  "
              f"{row['processes']:9.0f}")
    print("\nbudgets (printed, never asserted):")
    if 1 in med and 3 in med:
        ratio = med[3]["pss"] / med[1]["pss"]
        print(f"  pss with 3 monitors / with 1: {ratio:.2f} × (budget 1.5)  {'met' if ratio <= 1.5 else 'NOT met'}")
    for m in monitors:
        first = med[m]["first"] / 1000
        print(f"  first complete frame, {m} monitor(s): {first:.2f} s (budget 1.5 s)  "
              f"{'met' if first <= 1.5 else 'NOT met'}")


if __name__ == "__main__":
    sys.exit(main())
