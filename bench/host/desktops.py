"""What the Linux host costs while the desktop has blanked, on headless GNOME and weston (each as
a fresh user, through tests/e2e/linux/desktops.py), against that desktop's floor:

  F_idle       a black page that does nothing, in view_probe's window (the host's own web view)
  blanked      the program itself (/s) on one 1280 x 720 output once the desktop has blanked it:
               GNOME with PowerSaveMode 3 (what its own blanking sets), weston after its idle
               time (it stops painting and answering frame callbacks)

  cpu          ms of CPU per second of the program (or probe) and all its web processes over
               the window, median of the repetitions; and the ratio to F_idle

  python3 bench/host/desktops.py                              this build, 10 s windows, 1 repetition
  python3 bench/host/desktops.py --seconds 20 --reps 3 --program OTHER/tetsumado --program build/linux/tetsumado

Budget: a blanked show within 1.2 x F_idle of the same desktop.
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e", "linux"))
import desktops  # noqa: E402
import harness as h  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")
BUDGET = 1.2
FLOOR = """<style>html, body { margin: 0; height: 100%; background: #000; overflow: hidden; }</style>
<script>requestAnimationFrame(() => requestAnimationFrame(() =>
  window.chrome.webview.postMessage('ready')));</script>"""


def cpu_ms_per_s(pid, seconds):
    def total():
        ticks = 0
        for p in [pid, *h.descendants_of(pid)]:
            try:
                with open(f"/proc/{p}/stat") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                ticks += int(fields[11]) + int(fields[12])
            except OSError:
                pass
        return ticks

    start, began = total(), time.monotonic()
    time.sleep(seconds)  # the measurement window
    return (total() - start) * 1000 / TICKS / (time.monotonic() - began)


def gnome(scratch):
    return desktops.Gnome(scratch, monitors=[(1280, 720)])


def weston(scratch, idle_time=0):
    return desktops.Weston(scratch, nested=False, idle_time=idle_time)


def floor(kind, probe, seconds):
    scratch = h.Scratch("bench-floor")
    try:
        desk = gnome(scratch) if kind == "gnome" else weston(scratch)
        page = scratch.path("floor.html")
        with open(page, "w") as f:
            f.write(FLOOR)
        proc = subprocess.Popen([probe, "file://" + page, scratch.folder("profile"), "1280", "720"],
                                env=desk.env() | {"HOME": scratch.folder("home"), "TETSUMADO_PROBE_ANY_DISPLAY": "1",
                                                  "XDG_RUNTIME_DIR": scratch.folder("run", mode=0o700)},
                                stdout=subprocess.PIPE, start_new_session=True)
        scratch.on_exit(lambda: h._stop(proc))
        said = h.Lines(proc, proc.stdout)
        said.next("the probe's window")
        assert said.next("the floor page drawn").strip() == "message:ready"
        time.sleep(2)  # settle as bench/host does
        return cpu_ms_per_s(proc.pid, seconds)
    finally:
        scratch.close(False)


def blanked(kind, program_path, seconds):
    h.set_program(program_path)
    scratch = h.Scratch("bench-blanked")
    try:
        desk = gnome(scratch) if kind == "gnome" else weston(scratch, idle_time=12)
        program = h.Program(scratch, desk, ["/s"])
        h.wait_for("the page drawn", lambda: any(
            e.endswith("the page drew its first frame") for e in log_lines(program)))
        if kind == "gnome":
            desk.power_save_mode(3)
        else:
            # weston says nothing when it blanks; its own idle time is waited out, and a little more
            # for a show that rests to notice.
            began = time.monotonic()
            h.wait_for("weston's idle time", lambda: time.monotonic() - began > 12 + 5, interval=0.5)
        time.sleep(2)
        return cpu_ms_per_s(program.pid, seconds)
    finally:
        scratch.close(False)


def log_lines(program):
    try:
        with open(os.path.join(program.data, "TetsumadoSaver", "tetsumado.log"), encoding="utf-8") as f:
            return [line.split(": ", 1)[1] for line in f.read().splitlines() if f" pid {program.pid} " in line]
    except FileNotFoundError:
        return []


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", action="append", help="a tetsumado binary (again for more)")
    parser.add_argument("--probe", default=os.path.join(ROOT, "build", "linux", "tests", "e2e", "linux", "view_probe"))
    parser.add_argument("--desktops", default="gnome,weston")
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--reps", type=int, default=1)
    args = parser.parse_args()
    programs = args.program or [os.path.join(ROOT, "build", "linux", "tetsumado")]
    with open("/proc/loadavg") as f:
        print(f"load average at start: {f.read().split()[0]}")
    for kind in args.desktops.split(","):
        floors, runs = [], {p: [] for p in programs}
        for _ in range(args.reps):
            floors.append(floor(kind, args.probe, args.seconds))
            for p in programs:
                runs[p].append(blanked(kind, p, args.seconds))
        f_idle = statistics.median(floors)
        print(f"{kind}: F_idle {f_idle:.1f} ms/s")
        for p, values in runs.items():
            cpu = statistics.median(values)
            ratio = cpu / f_idle if f_idle else float("inf")
            print(f"{kind}: blanked {p}: {cpu:.1f} ms/s, {ratio:.2f} x F_idle, budget "
                  f"{'met' if ratio <= BUDGET else 'NOT met'}")


if __name__ == "__main__":
    main()
