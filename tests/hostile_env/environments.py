"""Hostile places for the data folder, shared by both hosts' tests: each environment makes a
LOCALAPPDATA under a scratch folder and says what must hold there once the program has run."""

import os
import random
import subprocess

SAVED = b'{\n  "dim": 35,\n  "clock": "12"\n}'  # a file a user saved earlier: must survive untouched
SAVED_BY_DIALOG = '{\n  "dim": 35,\n  "clock": "24",\n  "idleStart": 0\n}'  # brightness 100 % less 7 steps, 24-hour kept
PROFILES = {"WebKitGTK", "WebView2", "EBWebView"}  # the web engines' own folders, not ours to judge
PAGES = {"tetsumado.html", "settings.html"}
LOGS = {"tetsumado.log", "tetsumado.log.1"}  # the program's own log, one line per event


class Unavailable(Exception):
    """The machine cannot make this environment (no mounting here): the test is skipped."""


class Environment:
    def __init__(self, local):
        self.local = local  # LOCALAPPDATA
        self.folder = os.path.join(local, "TetsumadoSaver")
        self.writable = True  # whether pages and settings.json can be written at all
        self.settings_readable = True  # whether a settings.json there holds settings we take
        self.settings_writable = True  # whether a save can replace settings.json
        self.cleanups = []
        self.kept = {}  # path: what it held before the run (bytes, or a stat key for big files)

    @property
    def settings(self):
        return os.path.join(self.folder, "settings.json")

    def keep(self, path):
        if os.path.isdir(path):
            self.kept[path] = ("folder", sorted(os.listdir(path)))
        elif os.path.getsize(path) > (1 << 20):
            st = os.stat(path)
            self.kept[path] = ("big", st.st_ino, st.st_size, st.st_mtime_ns)
        else:
            with open(path, "rb") as f:
                self.kept[path] = ("bytes", f.read())

    def changed(self):
        """Paths whose content is no longer what it was."""
        before, self.kept = self.kept, {}
        for path in before:
            self.keep(path)
        now, self.kept = self.kept, before
        return [p for p in before if before[p] != now[p]]

    def close(self):
        for action in reversed(self.cleanups):
            try:
                action()
            except Exception as error:  # a cleanup must not hide the test's own result
                print(f"cleanup: {error}")


def whole_page(path):
    """A page the program wrote runs from its first byte to its closing tag."""
    with open(path, "rb") as f:
        content = f.read()
    return content.lower().startswith(b"<!doctype html") and content.rstrip().endswith(b"</html>")


def leftovers(env):
    """Files in the data folder that should not be there: temporary or partial ones."""
    if not os.path.isdir(env.folder):
        return []
    found = []
    for name in os.listdir(env.folder):
        if name in PROFILES or name in LOGS or name == "settings.json":
            continue
        if name in PAGES:
            if not whole_page(os.path.join(env.folder, name)):
                found.append(f"{name} (not the whole page)")
            continue
        found.append(name)
    return found


def _run(cmd):
    return subprocess.run(cmd, capture_output=True, text=True, timeout=60)


def _mount_tmpfs(env, path, size):
    os.makedirs(path, exist_ok=True)
    result = _run(["mount", "-t", "tmpfs", "-o", f"size={size},mode=0755", "tmpfs", path])
    if result.returncode != 0:
        raise Unavailable(f"cannot mount a tmpfs here: {result.stderr.strip()}")
    env.cleanups.append(lambda: _run(["umount", "-l", path]))


def _write(path, content):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(content)


def folder_is_file(env):
    _write(env.folder, b"a file where the data folder would be\n")
    env.writable = False
    env.settings_writable = False
    env.keep(env.folder)


def folder_not_writable(env):
    _mount_tmpfs(env, env.local, "4m")  # the immutable folder goes with the mount
    _write(env.settings, SAVED)
    # Root passes every permission check; an immutable folder refuses even root a new entry.
    if _run(["chattr", "+i", env.folder]).returncode != 0:
        raise Unavailable("chattr +i is refused here")
    env.writable = False
    env.settings_writable = False
    env.keep(env.settings)


def read_only_fs(env):
    _mount_tmpfs(env, env.local, "4m")
    _write(env.settings, SAVED)
    result = _run(["mount", "-o", "remount,ro", env.local])
    if result.returncode != 0:
        raise Unavailable(f"cannot remount read-only: {result.stderr.strip()}")
    env.writable = False
    env.settings_writable = False
    env.keep(env.settings)


def full_fs(env):
    _mount_tmpfs(env, env.local, "256k")
    _write(env.settings, SAVED)
    filler = os.open(os.path.join(env.local, "filler"), os.O_WRONLY | os.O_CREAT, 0o644)
    try:
        while os.write(filler, b"x" * 4096) > 0:
            pass
    except OSError:  # no space left: just what was wanted
        pass
    finally:
        os.close(filler)
    env.writable = False
    env.settings_writable = False
    env.keep(env.settings)


def settings_is_folder(env):
    _write(os.path.join(env.settings, "inside.txt"), b"a folder named settings.json\n")
    env.settings_readable = False
    env.settings_writable = False
    env.keep(env.settings)


# Each bad file would give 50 % and 12-hour to a reader that took what it should not.
def settings_one_gib(env):
    _write(env.settings, b'{"dim": 50, "clock": "12"}')
    os.truncate(env.settings, 1 << 30)  # sparse: a gibibyte without the disk space
    env.settings_readable = False
    env.keep(env.settings)


def settings_binary(env):
    noise = random.Random(14).randbytes(64 * 1024)
    _write(env.settings, b'{"dim": 50, "clock": "12", "x": "' + noise)
    env.settings_readable = False
    env.keep(env.settings)


def settings_deep(env):
    depth = 100_000
    _write(env.settings, b'{"a":' * depth + b'{"dim": 50, "clock": "12"}' + b"}" * depth)
    env.settings_readable = False
    env.keep(env.settings)


def _fresh(parts):
    def place(env):
        env.local = os.path.join(os.path.dirname(env.local), *parts)
        env.folder = os.path.join(env.local, "TetsumadoSaver")

    return place


def _long_path(length):
    parts, total = [], 0
    while total < length:
        part = f"long folder {len(parts):02d} " + "x" * 40
        parts.append(part)
        total += len(part) + 1
    return parts


ENVIRONMENTS = {
    "folder_is_file": folder_is_file,
    "folder_not_writable": folder_not_writable,
    "read_only_fs": read_only_fs,
    "full_fs": full_fs,
    "settings_is_folder": settings_is_folder,
    "settings_1gib": settings_one_gib,
    "settings_binary": settings_binary,
    "settings_deep": settings_deep,
    "local_spaces_non_ascii": _fresh(["Local App Data", "Jürgen Ōtsuka 日本語 データ"]),
    # Past Windows' classic 260-character limit; well within Linux's 4,096.
    "local_long_path": _fresh(_long_path(600)),
}


def make(name, root):
    env = Environment(os.path.join(root, "local"))
    try:
        ENVIRONMENTS[name](env)
    except BaseException:
        env.close()
        raise
    return env
