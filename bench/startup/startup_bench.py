#!/usr/bin/python3
"""Whole-process benchmark of start-up: time from exec to the shown main
window, and resident memory one second after it shows. Runs on a private
Xvfb; prints the median of several runs.

usage: startup_bench.py [path/to/macrovane] [runs]"""

import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "e2e"))
from harness import XServer  # noqa: E402


def window_shown(server, pid):
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", "^Macrovane$"],
                         env=server.env(), capture_output=True, text=True).stdout
    return bool(out.strip())


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else "build/macrovane"
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    server = XServer()
    env = server.env(NO_AT_BRIDGE="1")
    env.pop("GTK_MODULES", None)
    startups, rss = [], []
    try:
        for _ in range(runs):
            start = time.monotonic()
            proc = subprocess.Popen([binary], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            while not window_shown(server, proc.pid):
                if time.monotonic() - start > 30:
                    raise RuntimeError("the window did not show within 30 s")
                time.sleep(0.005)
            startups.append((time.monotonic() - start) * 1000)
            time.sleep(1)
            rss.append(rss_kib(proc.pid) / 1024)
            proc.terminate()
            proc.wait()
    finally:
        server.close()
    print(f"start-up to shown window: median {statistics.median(startups):.0f} ms "
          f"(min {min(startups):.0f}, max {max(startups):.0f}, {runs} runs)")
    print(f"resident memory after start: median {statistics.median(rss):.1f} MiB "
          f"(min {min(rss):.1f}, max {max(rss):.1f})")


if __name__ == "__main__":
    main()
