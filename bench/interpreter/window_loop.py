#!/usr/bin/env python3
"""Whole-process measurement of the Fast play counting loop in the real
window: starts a private Xvfb, runs `macrovane --run FILE --batch` on the
10,000-iteration script a few times and prints the median wall time and
steps per second, also net of an empty script's start-up and exit.

Usage: window_loop.py [MACROVANE] [RUNS]   (default build/macrovane, 5)"""

import os
import statistics
import subprocess
import sys
import tempfile
import time

ITERATIONS = 10000
STEPS = 1 + 3 * ITERATIONS - 1  # var, then setvar + if per pass, goto on all but the last


def start_xvfb():
    read_fd, write_fd = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24",
                             "-nolisten", "tcp"], pass_fds=(write_fd,), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    os.close(write_fd)
    with os.fdopen(read_fd) as f:
        display = ":" + f.readline().strip()
    return proc, display


def write_script(folder, name, lines):
    path = os.path.join(folder, name)
    with open(path, "wb") as f:
        f.write("".join(line + "\r\n" for line in lines).encode())
    return path


def timed_runs(binary, path, env, runs, expect):
    times = []
    for _ in range(runs):
        start = time.monotonic()
        proc = subprocess.run([binary, "--run", path, "--batch"], env=env, capture_output=True, timeout=300)
        times.append(time.monotonic() - start)
        if proc.returncode != 0 or expect not in proc.stdout.decode():
            sys.exit("run failed: %d %r %r" % (proc.returncode, proc.stdout[-200:], proc.stderr[-200:]))
    return statistics.median(times)


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else "build/macrovane"
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    xvfb, display = start_xvfb()
    try:
        env = dict(os.environ, DISPLAY=display)
        with tempfile.TemporaryDirectory() as tmp:
            loop = write_script(tmp, "loop.txt", [":start", "var(i=0)", ":loop", "setvar(i=i+1)",
                                                  "if(i<%d)" % ITERATIONS, "goto(loop)", ":endif", ":end"])
            empty = write_script(tmp, "empty.txt", [":start", ":end"])
            base = timed_runs(binary, empty, env, runs, "Finished")
            whole = timed_runs(binary, loop, env, runs, "i=%d" % ITERATIONS)
    finally:
        xvfb.terminate()
        xvfb.wait()
    print("empty script:   median %.3f s (start-up, first tick, exit)" % base)
    print("counting loop:  median %.3f s for %d steps = %.0f steps/s whole process" %
          (whole, STEPS, STEPS / whole))
    net = whole - base
    if net > 0:
        print("loop alone:     %.3f s = %.0f steps/s" % (net, STEPS / net))


if __name__ == "__main__":
    main()
