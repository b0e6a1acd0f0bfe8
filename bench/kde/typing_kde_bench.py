#!/usr/bin/python3
"""Whole-process benchmark of typing on KDE Plasma's KWin beside sway: the
real `macrovane --run FILE --batch` typing 2,000 characters into a GTK
Wayland entry on a private headless KWin (which trusts the binary through a
desktop entry) and on a private headless sway, alternating, in the same run,
under the us and de layouts. Each run is timed from macrovane's start to
the entry receiving its Return, with the whole text in it. The entry's text
is compared with the text: wrong, missing or extra characters are counted.
Prints medians and characters per second.

usage: typing_kde_bench.py [build folder] [runs] [characters]   (default build, 3, 2000)"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "typing"))
from harness import SwayServer, spawn, stop, wait_for  # noqa: E402
from typing_bench import BRACED, make_text, wrong_characters  # noqa: E402
sys.path.insert(0, os.path.join(HERE, "..", "wayland"))
from typing_wayland_bench import type_once  # noqa: E402

# What each layout types from its keys alone (de's ^ and ` are dead keys):
# KWin types nothing else.
ASCII = set(chr(c) for c in range(33, 127)) | {" "}
LAYOUTS = {"us": ASCII, "de": ASCII - {"^", "`"}}
ENTRY = """[Desktop Entry]
Type=Application
Name=Macrovane under test
Exec=%s %%f
NoDisplay=true
X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input,org_kde_plasma_window_management,zkde_screencast_unstable_v1
X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2
"""


class KwinServer:
    """Headless KWin with its own folders and session bus, trusting `program`."""

    def __init__(self, layout, program, size=(1280, 800)):
        self.runtime = tempfile.mkdtemp(prefix="mv-kwin-", dir="/tmp")
        for d in ("config", "data/applications", "cache", "bin"):
            os.makedirs(os.path.join(self.runtime, d))
        with open(os.path.join(self.runtime, "config", "kxkbrc"), "w") as f:
            f.write("[Layout]\nLayoutList=%s\nUse=true\n" % layout)
        with open(os.path.join(self.runtime, "data", "applications", "macrovane.desktop"), "w") as f:
            f.write(ENTRY % os.path.realpath(program))
        # Debian's binary carries a file capability a container may not grant.
        kwin = os.path.join(self.runtime, "bin", "kwin_wayland")
        shutil.copy("/usr/bin/kwin_wayland", kwin)
        self.bus = "unix:path=" + os.path.join(self.runtime, "bus")
        base = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        base.update(XDG_RUNTIME_DIR=self.runtime, XDG_CONFIG_HOME=os.path.join(self.runtime, "config"),
                    XDG_DATA_HOME=os.path.join(self.runtime, "data"), XDG_CACHE_HOME=os.path.join(self.runtime, "cache"),
                    DBUS_SESSION_BUS_ADDRESS=self.bus, XDG_CURRENT_DESKTOP="KDE", XDG_SESSION_TYPE="wayland")
        os.chmod(self.runtime, 0o700)
        self.base = base
        self.procs = [spawn(["dbus-daemon", "--session", "--nofork", "--address=" + self.bus], env=base,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)]
        wait_for(lambda: os.path.exists(os.path.join(self.runtime, "bus")), timeout=10)
        self.procs.append(spawn([kwin, "--virtual", "--width", str(size[0]), "--height", str(size[1]),
                                 "--socket", "mv-kwin", "--no-lockscreen", "--no-global-shortcuts",
                                 "--no-kactivities"], env=dict(base, XKB_DEFAULT_LAYOUT=layout),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        if not wait_for(lambda: os.path.exists(os.path.join(self.runtime, "mv-kwin")), timeout=30):
            self.close()
            raise RuntimeError("headless KWin did not start")
        time.sleep(1)  # its bus name comes a little after its socket

    def env(self, **extra):
        e = dict(self.base, WAYLAND_DISPLAY="mv-kwin")
        e.update(extra)
        return e

    def close(self):
        for p in reversed(self.procs):
            stop(p)
        shutil.rmtree(self.runtime, ignore_errors=True)


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    length = int(sys.argv[3]) if len(sys.argv) > 3 else 2000
    macrovane = os.path.realpath(os.path.join(build, "macrovane"))
    probe = os.path.join(build, "tests", "wayland", "gtk_entry_probe")
    with tempfile.TemporaryDirectory() as tmp:
        for layout, chars in LAYOUTS.items():
            text = make_text(chars, length, seed=layout)
            script = os.path.join(tmp, "type-%s.txt" % layout)
            with open(script, "wb") as f:
                f.write(("sendkeys(%s{ENTER})\n" % "".join(BRACED.get(c, c) for c in text)).encode())
            kwin = KwinServer(layout, macrovane)
            sway = SwayServer()
            results = {"kwin": [], "sway": []}
            try:
                servers = {"kwin": (kwin, kwin.env(NO_AT_BRIDGE="1")),
                           "sway": (sway, sway.env(XKB_DEFAULT_LAYOUT=layout, XDG_RUNTIME_DIR=sway.runtime,
                                                   NO_AT_BRIDGE="1"))}
                command = [[macrovane, "--run", script, "--batch"]]
                for _ in range(runs):
                    for name, (server, env) in servers.items():
                        wall, received = type_once(server, probe, env, command)
                        results[name].append((len(text) / wall, wall, wrong_characters(text, received)))
            finally:
                kwin.close()
                sway.close()
            print("layout %s: %d characters, %d runs each, macrovane --run from start to the entry's Return" % (
                layout, len(text), runs))
            for name, rows in results.items():
                print("  %-5s %7.0f chars/s median, %.2f s median, wrong or missing characters per run: %s" % (
                    name, statistics.median(r[0] for r in rows), statistics.median(r[1] for r in rows),
                    " ".join(str(r[2]) for r in rows)))
            sys.stdout.flush()


if __name__ == "__main__":
    main()
