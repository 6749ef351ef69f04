#!/usr/bin/env python3
"""Start-up time and memory of the Linux host; a measurement, not a test (nothing is asserted).

    python3 tests/e2e/linux/measure.py build/linux/tetsumado [runs]

For 1 and 3 monitors (Xvfb with RandR monitors), and for the XScreenSaver-style start into a
given window: the seconds from starting the process until every panel's header is on the screen
(read from screenshots, so about 0.3 s coarse), and the proportional set size of the host and
all its web processes 10 s later."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h  # noqa: E402
import run as cases  # noqa: E402


def pss_mib(pid):
    total = 0
    for p in [pid] + h.descendants_of(pid):
        try:
            with open(f"/proc/{p}/smaps_rollup") as f:
                total += sum(int(line.split()[1]) for line in f if line.startswith("Pss:"))
        except OSError:
            pass
    return total / 1024


def show(scratch, count):
    monitors = [(1920, 1080, 1920 * i, 0) for i in range(count)]
    server, program, layout = cases.start_show(scratch, monitors)
    return server, program, layout


def hack(scratch):
    server = h.XServer(scratch, 1920, 1080)
    cases.helpers = os.path.join(os.path.dirname(h.program_path()), "tests", "e2e", "linux")
    parent = cases.Parent(scratch, server, 1920, 1080, 0, 0)
    program = h.Program(scratch, server, ["-root"], env={"XSCREENSAVER_WINDOW": hex(parent.id)})
    return server, program, [((0, 0, 1920, 1080), 1)]


def main():
    h.set_program(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    with open("/proc/loadavg") as f:
        print(f"load average at start: {f.read().split()[0]}")
    for name, start in (("/s, 1 monitor", lambda s: show(s, 1)), ("/s, 3 monitors", lambda s: show(s, 3)),
                        ("hack in a 1920x1080 window", hack)):
        for _ in range(runs):
            scratch = h.Scratch("measure")
            try:
                server, program, layout = start(scratch)
                cases.wait_drawn(server, layout)
                drawn = time.monotonic() - program.started
                time.sleep(10)
                print(f"{name}: drawn after {drawn:.1f} s, PSS {pss_mib(program.pid):.0f} MiB "
                      f"in {1 + len(program.descendants())} processes")
            finally:
                scratch.close(False)


if __name__ == "__main__":
    main()
