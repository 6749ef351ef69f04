"""The real XScreenSaver daemon running the installed hack, as an unprivileged user (the daemon
refuses to launch hacks as root), on an X server with two real RandR outputs."""

import os
import pwd
import subprocess

import harness as h
import run as cases

USER = "tetsumado-e2e"


def test_user():
    """The unprivileged user the daemon runs as; made on first use."""
    try:
        return pwd.getpwnam(USER)
    except KeyError:
        subprocess.run(["useradd", "--system", "--no-create-home", "--home-dir", "/nonexistent",
                        "--shell", "/usr/sbin/nologin", USER], capture_output=True)
        return pwd.getpwnam(USER)  # made now, or by a run that raced us


def staged_install(scratch, build_dir):
    stage = scratch.path("stage")
    h.run(["cmake", "--install", build_dir, "--prefix", "/usr"], env=os.environ | {"DESTDIR": stage})
    hack = os.path.join(stage, "usr", "libexec", "xscreensaver", "tetsumado")
    for config in ("usr/bin/tetsumado", "usr/share/xscreensaver/config/tetsumado.xml",
                   "usr/share/applications/tetsumado-settings.desktop",
                   "usr/share/icons/hicolor/scalable/apps/tetsumado.svg"):
        assert os.path.isfile(os.path.join(stage, config)), f"not installed: {config}"
    with open(os.path.join(stage, "usr/share/applications/screensavers/tetsumado.desktop")) as f:
        entry = f.read()
    assert "\nExec=/usr/libexec/xscreensaver/tetsumado --root\n" in entry, entry
    return hack, os.path.realpath(hack)


def hack_processes(program):
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                if os.readlink(f"/proc/{entry}/exe") == program and h.process_alive(int(entry)):
                    found.append(int(entry))
            except OSError:
                continue
    return sorted(found)


def daemon_runs_the_hack(scratch):
    build_dir = os.environ["TETSUMADO_BUILD_DIR"]
    user = test_user()
    hack, program = staged_install(scratch, build_dir)

    monitors = [(1920, 1080, 0, 0), (1920, 1080, 1920, 0)]
    server = h.XServer(scratch, 1920, 1080, kind="vnc")
    server.vnc_layout(monitors)

    home = scratch.folder("daemon-home")
    with open(os.path.join(home, ".xscreensaver"), "w") as f:
        f.write("mode: one\nselected: 0\nlock: False\nsplash: False\nfade: False\nunfade: False\n"
                "dpmsEnabled: False\ntimeout: 0:30:00\n"
                f'programs: "Kiriwa Line Tetsumado" {hack} --root \\n\n')
    for folder, _, files in os.walk(home):
        os.chown(folder, user.pw_uid, user.pw_gid)
        for name in files:
            os.chown(os.path.join(folder, name), user.pw_uid, user.pw_gid)

    log = open(scratch.path("xscreensaver.log"), "w")
    daemon = subprocess.Popen(
        ["setpriv", f"--reuid={user.pw_uid}", f"--regid={user.pw_gid}", "--clear-groups",
         "env", "-i", "PATH=/usr/bin:/bin", f"HOME={home}", f"DISPLAY={server.display}",
         "xscreensaver", "-no-splash", "-verbose"],
        stdout=log, stderr=subprocess.STDOUT, start_new_session=True)

    def stop_daemon():
        if daemon.poll() is None:
            os.killpg(daemon.pid, 9)
            daemon.wait()
        log.close()

    scratch.on_exit(stop_daemon)
    command = ["xscreensaver-command"]
    h.wait_for("the daemon", lambda: h.run([*command, "-version"], env=server.env(), check=False).returncode == 0)

    h.run([*command, "-activate"], env=server.env())
    hacks = h.wait_for("one hack process per monitor", lambda: len(hack_processes(program)) == 2 and hack_processes(program))
    layout = [((x, y, w, hh), 1) for w, hh, x, y in monitors]
    cases.wait_drawn(server, layout, what="the train page on both monitors")
    cases.check_cars(server, layout)

    web = [p for pid in hacks for p in h.descendants_of(pid)]
    assert web, "no web process under the hacks"
    h.run([*command, "-deactivate"], env=server.env())
    h.wait_for("the hacks to end", lambda: not hack_processes(program))
    h.wait_for("their web processes to end", lambda: not any(h.process_alive(p) for p in web))


CASES = {"daemon_runs_the_hack": daemon_runs_the_hack}
