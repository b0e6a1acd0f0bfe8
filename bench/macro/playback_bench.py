#!/usr/bin/python3
"""Whole-process benchmark of playback timing: the real macrovane, with its
window on a private Xvfb under openbox, runs a script whose block holds
recorded key events (Shift pressed and released), written as message lines.
event_observer, a process of its own, timestamps each event as the X server
delivers it (XRecord). Each event's difference is its observed time minus its
scheduled time (the first event's observed time plus its recorded distance
from the first event; the speed field keeps its "1", so no scaling).

Patterns: "steady", 120 presses 50 ms apart, each released 25 ms later;
"uneven", 200 events over 20 s with uneven gaps. Loads: "quiet", and "busy"
with two CPU-bound shell loops (nice 0) running beside it. With --base, a
second build (the one to compare against) plays the same scripts in the same
run, the two builds taking turns.

Prints, for each load and build, p50, p99 and max of |difference| over the
key presses, on the server's millisecond clock and on the observer's
microsecond receipt clock, then each run's figures. The first event's
offset places the schedule as the recording's start would; the median
offset places it where most events are, so that one late first event does
not count against every other.

usage: playback_bench.py [--build DIR] [--base DIR] [--runs N]
                         [--pattern steady|uneven] [--loads quiet,busy]
$MACROVANE names another binary to play with instead of --build's."""

import argparse
import math
import os
import random
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "e2e"))
from harness import XServer, die_with_parent  # noqa: E402

UNEVEN_EVENTS = 200
UNEVEN_SPAN_MS = 20000
STEADY_PRESSES = 120
STEADY_GAP_MS = 50
STEADY_HOLD_MS = 25
FIRST_MS = 400  # the first event's time after recording began
KEYCODE = 50  # Shift_L: pressing it alone does nothing in any window
WM_KEYDOWN, WM_KEYUP = 0x100, 0x101
VK_SHIFT = 0x10
KEY_PRESS, KEY_RELEASE = 2, 3


def steady_times():
    """Presses STEADY_GAP_MS apart, each released STEADY_HOLD_MS later."""
    times = []
    for i in range(STEADY_PRESSES):
        times += [FIRST_MS + i * STEADY_GAP_MS, FIRST_MS + i * STEADY_GAP_MS + STEADY_HOLD_MS]
    return times


def uneven_times(seed):
    """Event times with uneven gaps: a few near-simultaneous, most around a
    tenth of a second, some long pauses; scaled to span UNEVEN_SPAN_MS."""
    rng = random.Random(seed)
    gaps = []
    for _ in range(UNEVEN_EVENTS - 1):
        kind = rng.random()
        if kind < 0.2:
            gaps.append(rng.uniform(0, 8))
        elif kind < 0.8:
            gaps.append(rng.uniform(40, 160))
        else:
            gaps.append(rng.uniform(250, 450))
    scale = UNEVEN_SPAN_MS / sum(gaps)
    times, t = [FIRST_MS], float(FIRST_MS)
    for g in gaps:
        t += g * scale
        times.append(round(t))
    return times


def script_text(times):
    # A command after the block makes the run wait for the playback's end.
    lines = [":start"]
    param_l = VK_SHIFT | ((KEYCODE - 8) << 8)
    for i, t in enumerate(times):
        message = WM_KEYDOWN if i % 2 == 0 else WM_KEYUP
        lines.append(f"message(0, {message}, {param_l}, 1, {t})")
    lines += ["var(played=1)", ":end", ""]
    return "\n".join(lines)


def observed_events(lines):
    """(server ms, receipt µs) of each press and release of the key; a press
    of a key already down (auto-repeat) is not one of ours."""
    events, down = [], False
    for line in lines:
        fields = line.split()
        if len(fields) != 4:
            continue
        kind, detail, server_ms, received_us = map(int, fields)
        if detail != KEYCODE or kind not in (KEY_PRESS, KEY_RELEASE):
            continue
        if kind == KEY_PRESS and down:
            continue
        down = kind == KEY_PRESS
        events.append((server_ms, received_us))
    return events


def percentile(values, p):
    ordered = sorted(values)
    return ordered[max(0, math.ceil(p / 100 * len(ordered)) - 1)]


def differences(times, observed, reference):
    """Observed minus scheduled, in ms, for each event: scheduled at its
    recorded time plus the offset `reference` picks from all the events'
    offsets: the first event's, or the median (so that one late first event
    does not move every other)."""
    offsets = [observed[i] - times[i] for i in range(len(times))]
    at = offsets[0] if reference == "first" else statistics.median(offsets)
    return [o - at for o in offsets]


def one_run(binary, observer_binary, server, env, times, path):
    span_s = (times[-1] - times[0]) // 1000
    observer = subprocess.Popen([observer_binary, server.display, str(len(times)), str(span_s + 60)], env=env,
                                stdout=subprocess.PIPE, text=True, preexec_fn=die_with_parent)
    try:
        if observer.stdout.readline().strip() != "ready":
            raise RuntimeError("the observer did not start")
        run = subprocess.run([binary, "--run", path, "--batch"], env=env, capture_output=True, text=True,
                             timeout=span_s + 60, preexec_fn=die_with_parent)
        if run.returncode != 0 or not run.stdout.startswith("Finished"):
            raise RuntimeError(f"{binary}: exit {run.returncode}: {run.stdout} {run.stderr}")
        out, _ = observer.communicate(timeout=span_s + 60)
    finally:
        if observer.poll() is None:
            observer.kill()
            observer.wait()
    events = observed_events(out.splitlines())
    if len(events) != len(times):
        raise RuntimeError(f"the observer saw {len(events)} of {len(times)} events")
    server = [e[0] for e in events]
    receipt = [e[1] / 1000 for e in events]
    return (differences(times, server, "first"), differences(times, server, "median"),
            differences(times, receipt, "median"))


def presses(diff):
    """The differences of the presses (every other event, from the first)."""
    return diff[0::2]


def figures(diff):
    magnitudes = [abs(d) for d in diff]
    return (f"p50 {percentile(magnitudes, 50):5.2f} p99 {percentile(magnitudes, 99):5.2f} "
            f"max {max(magnitudes):5.2f}")


def summary(times, diff):
    """The figures, and the trend over the whole block (least-squares slope of
    the differences against the recorded times) as a drift that one late
    first event does not decide."""
    slope = statistics.linear_regression(times, diff).slope
    return (f"{figures(diff)}  drift {diff[-1] - diff[0]:+.3f}  mean {statistics.mean(diff):+.3f}  "
            f"trend {slope * (times[-1] - times[0]):+.3f} per block")


def start_hogs():
    """Two CPU-bound shell loops at nice 0, whatever this process's niceness."""
    def at_nice_zero():
        die_with_parent()
        os.setpriority(os.PRIO_PROCESS, 0, 0)
    return [subprocess.Popen(["sh", "-c", "while :; do :; done"], preexec_fn=at_nice_zero) for _ in range(2)]


def stop_hogs(hogs):
    for hog in hogs:
        hog.kill()
        hog.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--base", help="a second build folder to compare against")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--pattern", choices=("steady", "uneven"), default="steady")
    parser.add_argument("--loads", default="quiet,busy")
    args = parser.parse_args()

    builds = [("new", os.environ.get("MACROVANE", os.path.join(args.build, "macrovane")))]
    if args.base:
        builds.append(("base", os.path.join(args.base, "macrovane")))
    observer_binary = os.path.join(args.build, "bench", "macro", "event_observer")
    loads = args.loads.split(",")
    # (load, build) -> every run's press differences: server clock from the
    # first event and from the median, receipt clock from the median
    collected = {(load, name): ([], [], []) for load in loads for name, _ in builds}
    log = []

    server = XServer(window_manager=True)
    try:
        with tempfile.TemporaryDirectory() as home:
            os.chmod(home, 0o700)
            env = server.env(HOME=home, XDG_RUNTIME_DIR=home, XDG_CACHE_HOME=os.path.join(home, "cache"))
            bus = subprocess.Popen(["dbus-daemon", "--session", "--print-address", "--nofork"], env=env,
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                                   preexec_fn=die_with_parent)
            env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
            try:
                for load in loads:
                    hogs = start_hogs() if load == "busy" else []
                    try:
                        for run in range(args.runs):
                            times = steady_times() if args.pattern == "steady" else uneven_times(seed=run + 1)
                            path = os.path.join(home, f"played-{run}.txt")
                            with open(path, "w") as f:
                                f.write(script_text(times))
                            # The builds take turns, so both meet the same conditions.
                            for name, binary in builds:
                                diffs = one_run(binary, observer_binary, server, env, times, path)
                                for kept, diff in zip(collected[(load, name)], diffs):
                                    kept.extend(presses(diff))
                                server_diff, _, receipt_diff = diffs
                                worst = sorted(range(len(times)), key=lambda i: -abs(server_diff[i]))[:5]
                                log.append(f"{load} {name} run {run + 1}: {len(times)} events\n"
                                           f"  server clock, from the first: {summary(times, server_diff)}\n"
                                           f"  receipt clock, from the median: {summary(times, receipt_diff)}\n"
                                           "  worst (event: ms): " +
                                           ", ".join(f"{i}: {server_diff[i]:+d}" for i in worst))
                                print(log[-1], file=sys.stderr, flush=True)
                    finally:
                        stop_hogs(hogs)
            finally:
                bus.terminate()
                bus.wait()
    finally:
        server.close()

    print(f"pattern {args.pattern}, openbox, {args.runs} run(s) per load and build; "
          "|observed - scheduled| of the key presses, ms")
    print(f"{'load':5} {'build':5} {'server clock, from the first':30} {'server clock, from the median':30} "
          "receipt clock (µs steps), from the median")
    for load in loads:
        for name, _ in builds:
            print(f"{load:5} {name:5} " + " ".join(f"{figures(d):30}" for d in collected[(load, name)]))
    print()
    print("\n".join(log))


if __name__ == "__main__":
    main()
