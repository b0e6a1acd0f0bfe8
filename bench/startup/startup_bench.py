#!/usr/bin/python3
"""Whole-process benchmark of start-up, as on a desktop (a session bus and the
accessibility bridge): time from exec to the shown main window, and resident
memory one second after it shows, for macrovane and for a plain wx frame of
the same size (the floor) in the same run, alternating. Prints the medians
and each figure as a ratio to the floor.

usage: startup_bench.py [build folder] [runs]   (default build, 9)"""

import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "e2e"))
from harness import XServer, rss_mib  # noqa: E402


def window_shown(env, pid, title):
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", "^%s$" % title],
                         env=env, capture_output=True, text=True).stdout
    return bool(out.strip())


def measure(binary, title, env):
    start = time.monotonic()
    # GL is switched off for the floor as macrovane switches it off for itself,
    # so neither pays for GTK's probe of a software renderer.
    proc = subprocess.Popen([binary], env=dict(env, GDK_GL="disable"), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    try:
        while not window_shown(env, proc.pid, title):
            if time.monotonic() - start > 30:
                raise RuntimeError(binary + ": the window did not show within 30 s")
            time.sleep(0.005)
        startup = (time.monotonic() - start) * 1000
        time.sleep(1)
        return startup, rss_mib(proc.pid)
    finally:
        proc.terminate()
        proc.wait()


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 9
    programs = {"macrovane": (os.path.join(build, "macrovane"), "Macrovane"),
                "floor": (os.path.join(build, "bench", "startup", "startup_floor"), "Floor")}
    server = XServer()
    results = {name: ([], []) for name in programs}
    try:
        with tempfile.TemporaryDirectory() as home:
            env = server.env(HOME=home, XDG_RUNTIME_DIR=home, XDG_CACHE_HOME=os.path.join(home, "cache"))
            os.chmod(home, 0o700)
            bus = subprocess.Popen(["dbus-daemon", "--session", "--print-address", "--nofork"], env=env,
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
            env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
            try:
                # On a desktop the session's services (the accessibility bus,
                # its registry) are up before any program starts: one untimed
                # start of each brings them up here, so that neither program's
                # first start pays for them.
                for binary, title in programs.values():
                    measure(binary, title, env)
                for _ in range(runs):
                    for name, (binary, title) in programs.items():
                        startup, rss = measure(binary, title, env)
                        results[name][0].append(startup)
                        results[name][1].append(rss)
            finally:
                bus.terminate()
                bus.wait()
    finally:
        server.close()
    floor_t, floor_m = (statistics.median(v) for v in results["floor"])
    for name, (times, rss) in results.items():
        t, m = statistics.median(times), statistics.median(rss)
        print(f"{name:10s} start-up median {t:4.0f} ms (min {min(times):.0f}, max {max(times):.0f})  "
              f"resident {m:5.1f} MiB   ratio to floor: {t / floor_t:.2f}x time, {m / floor_m:.2f}x memory")


if __name__ == "__main__":
    main()
