"""What the Linux end-to-end tests stand on: private X servers, the program under test with a
scratch home, screenshots read back as pixels, and waiting for things to happen."""

import os
import select
import shutil
import signal
import socket
import struct
import subprocess
import tempfile
import time
import traceback

DEADLINE = 90.0  # seconds for any one step on a loaded two-core machine
SKIPPED = 77  # CTest's SKIP_RETURN_CODE


class Skip(Exception):
    pass


def wait_for(what, predicate, timeout=DEADLINE, interval=0.1):
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(interval)


def run(cmd, env=None, check=True, timeout=DEADLINE):
    return subprocess.run(cmd, env=env, check=check, timeout=timeout, capture_output=True, text=True)


class Scratch:
    """A fresh folder per test: the program's home, data folder and the X servers' logs."""

    def __init__(self, name):
        self.root = tempfile.mkdtemp(prefix=f"tetsumado-e2e-{name}-")
        os.chmod(self.root, 0o755)
        self.cleanups = []

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def folder(self, *parts, mode=0o755):
        p = self.path(*parts)
        os.makedirs(p, exist_ok=True)
        os.chmod(p, mode)
        return p

    def on_exit(self, action):
        self.cleanups.append(action)

    def close(self, keep):
        for action in reversed(self.cleanups):
            try:
                action()
            except Exception as error:  # a cleanup must not hide the test's own result
                print(f"cleanup: {error}")
        if keep:
            print(f"kept for inspection: {self.root}")
        else:
            shutil.rmtree(self.root, ignore_errors=True)


def _read_display_number(fd, proc, log):
    data = b""
    end = time.monotonic() + DEADLINE
    while not data.endswith(b"\n"):
        if proc.poll() is not None or time.monotonic() > end:
            raise AssertionError(f"X server did not start:\n{open(log).read()}")
        ready, _, _ = select.select([fd], [], [], 0.5)
        if ready:
            chunk = os.read(fd, 64)
            if not chunk:
                break
            data += chunk
    os.close(fd)
    return ":" + data.decode().strip()


def _stop(proc):
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


class XServer:
    """Xvfb (one RandR output; monitors are made with xrandr --setmonitor) or Xtigervnc (real
    RandR outputs, which GDK and the XScreenSaver daemon see) on a display number it picks itself."""

    def __init__(self, scratch, width, height, kind="xvfb"):
        self.scratch = scratch
        self.width, self.height = width, height
        read_fd, write_fd = os.pipe()
        log = scratch.path(f"{kind}.log")
        # No autorepeat: a test stalled between a key's press and release must not type it again.
        common = ["-displayfd", str(write_fd), "-nolisten", "tcp", "-noreset", "-r"]
        if kind == "xvfb":
            cmd = ["Xvfb", *common, "-screen", "0", f"{width}x{height}x24"]
        else:
            self.vnc_socket = scratch.path("vnc.sock")
            cmd = ["Xtigervnc", *common, "-geometry", f"{width}x{height}", "-depth", "24",
                   "-SecurityTypes", "None", "-rfbport", "-1", "-rfbunixpath", self.vnc_socket]
        with open(log, "w") as out:
            self.proc = subprocess.Popen(cmd, pass_fds=(write_fd,), stdout=out, stderr=subprocess.STDOUT,
                                         start_new_session=True)
        os.close(write_fd)
        scratch.on_exit(lambda: _stop(self.proc))
        self.display = _read_display_number(read_fd, self.proc, log)

    def env(self):
        return {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "DISPLAY": self.display}

    def split_monitors(self, monitors):
        """monitors: (width, height, x, y) each. The first takes the output, the rest have none."""
        for i, (w, h, x, y) in enumerate(monitors):
            output = "screen" if i == 0 else "none"
            run(["xrandr", "--setmonitor", f"T{i}", f"{w}/{w // 4}x{h}/{h // 4}+{x}+{y}", output], env=self.env())
        wait_for("the monitors", lambda: self.listed_monitors() == sorted(monitors, key=lambda m: (m[2], m[3])))

    def listed_monitors(self):
        out = run(["xrandr", "--listmonitors"], env=self.env()).stdout
        found = []
        for line in out.splitlines()[1:]:
            geometry = line.split()[2]  # W/mmxH/mm+X+Y
            w = int(geometry.split("/")[0])
            rest = geometry.split("x", 1)[1]
            h = int(rest.split("/")[0])
            x, y = (int(v) for v in rest.split("+")[1:3])
            found.append((w, h, x, y))
        return sorted(found, key=lambda m: (m[2], m[3]))

    def vnc_layout(self, monitors):
        """Asks Xtigervnc, as a VNC client would, for one RandR output per monitor."""
        sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        sock.settimeout(DEADLINE)
        sock.connect(self.vnc_socket)

        def read(n):
            data = b""
            while len(data) < n:
                chunk = sock.recv(n - len(data))
                if not chunk:
                    raise AssertionError("VNC server closed the connection")
                data += chunk
            return data

        read(12)
        sock.sendall(b"RFB 003.008\n")
        count = read(1)[0]
        if 1 not in read(count):
            raise AssertionError("VNC server wants a password")
        sock.sendall(b"\x01")
        if struct.unpack(">I", read(4))[0] != 0:
            raise AssertionError("VNC security handshake failed")
        sock.sendall(b"\x01")  # shared
        _, _, _ = struct.unpack(">HH16s", read(20))
        read(struct.unpack(">I", read(4))[0])
        sock.sendall(struct.pack(">BBHi", 2, 0, 1, -308))  # SetEncodings: ExtendedDesktopSize
        width = max(x + w for w, h, x, y in monitors)
        height = max(y + h for w, h, x, y in monitors)
        message = struct.pack(">BBHHBB", 251, 0, width, height, len(monitors), 0)
        for i, (w, h, x, y) in enumerate(monitors):
            message += struct.pack(">IHHHHI", i + 1, x, y, w, h, 0)
        sock.sendall(message)
        self.width, self.height = width, height
        wait_for("the VNC outputs", lambda: self.listed_monitors() == sorted(monitors, key=lambda m: (m[2], m[3])))
        sock.close()

    def screenshot(self):
        raw = self.scratch.path("shot.rgb")
        run(["import", "-silent", "-window", "root", "-display", self.display, "-depth", "8", f"rgb:{raw}"])
        with open(raw, "rb") as f:
            data = f.read()
        os.unlink(raw)
        return Image(self.width, self.height, data)

    def save_png(self, name):
        path = self.scratch.path(name)
        run(["import", "-silent", "-window", "root", "-display", self.display, path])
        return path

    def xdotool(self, *args):
        return run(["xdotool", *args], env=self.env()).stdout

    def press_ending(self, *keys):
        """Keys whose last one ends the program: its window may be gone before xdotool is done
        with it, so xdotool's own complaint is no verdict; the program's exit code is."""
        run(["xdotool", "key", "--delay", "120", *keys], env=self.env(), check=False)

    def pointer(self):
        out = self.xdotool("getmouselocation", "--shell")
        values = dict(line.split("=", 1) for line in out.split())
        return int(values["X"]), int(values["Y"])

    def window_info(self, window):
        out = run(["xwininfo", "-id", str(window)], env=self.env(), check=False).stdout
        info = {}
        for line in out.splitlines():
            if ":" in line:
                key, value = line.split(":", 1)
                info[key.strip()] = value.strip()
        # A window may go between being listed and being asked about: xwininfo then prints only
        # its complaint.
        if "Absolute upper-left X" not in info:
            return None
        return {
            "x": int(info["Absolute upper-left X"]), "y": int(info["Absolute upper-left Y"]),
            "width": int(info["Width"]), "height": int(info["Height"]),
            "viewable": info["Map State"] == "IsViewable",
            "override": info.get("Override Redirect State") == "yes",
        }

    def window_name(self, window):
        return run(["xdotool", "getwindowname", str(window)], env=self.env(), check=False).stdout.strip()


class Image:
    def __init__(self, width, height, data):
        assert len(data) == width * height * 3, "screenshot has an unexpected size"
        self.width, self.height, self.data = width, height, data

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def share(self, box, low, high):
        """The fraction of the box's pixels whose every channel is within low..high, each an
        (r, g, b). Counted a channel at a time over whole rows: a window's worth is read in
        moments, not the seconds a pixel at a time takes on a loaded machine."""
        x0, y0, x1, y1 = (int(round(v)) for v in box)
        x0, y0, x1, y1 = max(0, x0), max(0, y0), min(self.width, x1), min(self.height, y1)
        if x0 >= x1 or y0 >= y1:
            return 0.0
        rows = b"".join(self.data[(y * self.width + x0) * 3:(y * self.width + x1) * 3] for y in range(y0, y1))
        hits = -1
        for channel in range(3):
            inside = bytes(low[channel] <= v <= high[channel] for v in range(256))
            hits &= int.from_bytes(rows[channel::3].translate(inside), "big")
        return hits.bit_count() / ((x1 - x0) * (y1 - y0))

    def bright_columns(self, box, threshold):
        """Column runs (start, width) that hold a pixel brighter than threshold."""
        x0, y0, x1, y1 = (int(round(v)) for v in box)
        lit = []
        for x in range(x0, x1):
            lit.append(any(sum(self.pixel(x, y)) / 3 > threshold for y in range(y0, y1)))
        runs, start = [], None
        for i, on in enumerate(lit + [False]):
            if on and start is None:
                start = i
            elif not on and start is not None:
                runs.append((x0 + start, i - start))
                start = None
        return runs


def around(colour, tolerance=10):
    """The colours within tolerance of colour on every channel, as Image.share takes them."""
    return tuple(c - tolerance for c in colour), tuple(c + tolerance for c in colour)


class Program:
    """The program under test, with its own home and data folder."""

    def __init__(self, scratch, server, args, env=None, name="host", user_env=None):
        self.scratch, self.server = scratch, server
        home = scratch.folder("home")
        runtime = scratch.folder("run", mode=0o700)
        full_env = server.env() | {
            "HOME": home, "LOCALAPPDATA": scratch.path("data"), "XDG_RUNTIME_DIR": runtime,
            "XDG_CACHE_HOME": os.path.join(home, ".cache"), "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
        }
        full_env |= env or {}
        self.data = full_env["LOCALAPPDATA"]  # where its log is, whoever chose it
        self.log = scratch.path(f"{name}.log")
        with open(self.log, "w") as out:
            self.proc = subprocess.Popen([program_path(), *args], env=full_env, stdout=out, stderr=subprocess.STDOUT,
                                         start_new_session=True)
        self.started = time.monotonic()
        scratch.on_exit(self.kill)

    @property
    def pid(self):
        return self.proc.pid

    def kill(self):
        if self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGKILL)
            self.proc.wait()

    def output(self):
        with open(self.log) as f:
            return f.read()

    def alive(self):
        return self.proc.poll() is None

    def wait_exit(self, timeout=DEADLINE):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"the program did not end within {timeout:.0f} s")

    def windows(self):
        """The program's viewable top-level windows."""
        out = run(["xdotool", "search", "--pid", str(self.pid)], env=self.server.env(), check=False).stdout
        found = []
        for line in out.split():
            info = self.server.window_info(int(line))
            if info and info["viewable"] and info["width"] > 10:
                found.append(info | {"id": int(line)})
        return sorted(found, key=lambda w: (w["x"], w["y"]))

    def descendants(self):
        return descendants_of(self.pid)


class Lines:
    """A child's output, a line at a time, each within a deadline: a child that goes quiet fails
    the step, with the logs, instead of holding the test until CTest ends it."""

    def __init__(self, proc, pipe):
        self.proc, self.fd, self.pending = proc, pipe.fileno(), b""

    def next(self, what, timeout=DEADLINE):
        end = time.monotonic() + timeout
        while b"\n" not in self.pending:
            left = end - time.monotonic()
            if left <= 0:
                raise AssertionError(f"timed out after {timeout:.0f} s waiting for {what}")
            if select.select([self.fd], [], [], left)[0]:
                chunk = os.read(self.fd, 1 << 16)
                if not chunk:
                    raise AssertionError(f"no more output while waiting for {what} (exit code {self.proc.poll()})")
                self.pending += chunk
        line, self.pending = self.pending.split(b"\n", 1)
        return line.decode()


def descendants_of(pid):
    """Live (not zombie) processes below pid."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            children.setdefault(int(fields[1]), []).append((int(entry), fields[0]))
        except OSError:
            continue
    found, todo = [], [pid]
    while todo:
        for child, state in children.get(todo.pop(), []):
            if state != "Z":
                found.append(child)
            todo.append(child)
    return found


def process_alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


_program = None


def program_path():
    return _program


def set_program(path):
    global _program
    _program = os.path.abspath(path)


def run_case(name, scratch_name, body, skips=(Skip,)):
    """Runs body(scratch) in a fresh scratch folder; gives the test's exit code: 0 when it
    passed, SKIPPED when it raised one of skips, 1 otherwise, with the scratch's logs printed.
    TETSUMADO_KEEP=1 keeps a failed test's scratch folder to look at."""
    scratch = Scratch(scratch_name)
    failed = True
    try:
        body(scratch)
        failed = False
        print(f"{name}: passed")
        return 0
    except skips as why:
        failed = False
        print(f"{name}: skipped: {why}")
        return SKIPPED
    except Exception:
        traceback.print_exc()
        for log in sorted(os.listdir(scratch.root)):
            if log.endswith(".log"):
                print(f"--- {log}")
                print(open(scratch.path(log), errors="replace").read()[-4000:])
        return 1
    finally:
        scratch.close(keep=failed and os.environ.get("TETSUMADO_KEEP") == "1")
