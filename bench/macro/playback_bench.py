#!/usr/bin/python3
"""Whole-process benchmark of playback timing: the real macrovane, with its
window on a private Xvfb, runs a script whose block holds 200 recorded key
events (Shift pressed and released) over 20 s with uneven gaps, written as
message lines. event_observer, a process of its own, timestamps each event as
the X server delivers it (XRecord). Each event's difference is its observed
time minus its scheduled time (the first event's observed time plus its
recorded distance from the first event; the speed field keeps its "1", so
no scaling). Prints p50, p99 and max of |difference|, the drift (last
difference minus first) and the trend over the block, on the server's
millisecond clock and on the observer's microsecond receipt clock.

usage: playback_bench.py [build folder] [runs]   (default build, 3)
$MACROVANE names another binary to play with (the build's by default)."""

import math
import os
import random
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "e2e"))
from harness import XServer, die_with_parent  # noqa: E402

EVENTS = 200
SPAN_MS = 20000
FIRST_MS = 400  # the first event's time after recording began
KEYCODE = 50  # Shift_L: pressing it alone does nothing in any window
WM_KEYDOWN, WM_KEYUP = 0x100, 0x101
VK_SHIFT = 0x10
KEY_PRESS, KEY_RELEASE = 2, 3


def recorded_times(seed):
    """Event times with uneven gaps: a few near-simultaneous, most around a
    tenth of a second, some long pauses; scaled to span SPAN_MS."""
    rng = random.Random(seed)
    gaps = []
    for _ in range(EVENTS - 1):
        kind = rng.random()
        if kind < 0.2:
            gaps.append(rng.uniform(0, 8))
        elif kind < 0.8:
            gaps.append(rng.uniform(40, 160))
        else:
            gaps.append(rng.uniform(250, 450))
    scale = SPAN_MS / sum(gaps)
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


def differences(times, observed):
    """Observed minus scheduled, in ms, for each event."""
    return [observed[i] - observed[0] - (times[i] - times[0]) for i in range(len(times))]


def one_run(build, server, env, seed, workdir):
    times = recorded_times(seed)
    path = os.path.join(workdir, f"played-{seed}.txt")
    with open(path, "w") as f:
        f.write(script_text(times))
    observer = subprocess.Popen([os.path.join(build, "bench", "macro", "event_observer"), server.display,
                                 str(EVENTS), str(SPAN_MS // 1000 + 60)], env=env, stdout=subprocess.PIPE,
                                text=True, preexec_fn=die_with_parent)
    try:
        if observer.stdout.readline().strip() != "ready":
            raise RuntimeError("the observer did not start")
        binary = os.environ.get("MACROVANE", os.path.join(build, "macrovane"))
        run = subprocess.run([binary, "--run", path, "--batch"], env=env,
                             capture_output=True, text=True, timeout=SPAN_MS // 1000 + 60,
                             preexec_fn=die_with_parent)
        if run.returncode != 0 or not run.stdout.startswith("Finished"):
            raise RuntimeError(f"macrovane: exit {run.returncode}: {run.stdout} {run.stderr}")
        out, _ = observer.communicate(timeout=SPAN_MS // 1000 + 60)
    finally:
        if observer.poll() is None:
            observer.kill()
            observer.wait()
    events = observed_events(out.splitlines())
    if len(events) != EVENTS:
        raise RuntimeError(f"the observer saw {len(events)} of {EVENTS} events")
    server_diff = differences(times, [e[0] for e in events])
    receipt_diff = differences(times, [e[1] / 1000 for e in events])
    return times, server_diff, receipt_diff


def summary(times, diff):
    """The figures, and the trend over the whole block (least-squares slope of
    the differences against the recorded times) as a drift that one late
    first event does not decide."""
    magnitudes = [abs(d) for d in diff]
    slope = statistics.linear_regression(times, diff).slope
    return (f"p50 {percentile(magnitudes, 50):.3f}  p99 {percentile(magnitudes, 99):.3f}  "
            f"max {max(magnitudes):.3f}  drift {diff[-1] - diff[0]:+.3f}  mean {statistics.mean(diff):+.3f}  "
            f"trend {slope * (times[-1] - times[0]):+.3f} per block")


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    server = XServer()
    try:
        with tempfile.TemporaryDirectory() as home:
            os.chmod(home, 0o700)
            env = server.env(HOME=home, XDG_RUNTIME_DIR=home, XDG_CACHE_HOME=os.path.join(home, "cache"))
            bus = subprocess.Popen(["dbus-daemon", "--session", "--print-address", "--nofork"], env=env,
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                                   preexec_fn=die_with_parent)
            env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
            try:
                for run in range(runs):
                    times, server_diff, receipt_diff = one_run(build, server, env, seed=run + 1, workdir=home)
                    print(f"run {run + 1}: |observed - scheduled| over {EVENTS} events, ms")
                    print(f"  server clock (1 ms steps): {summary(times, server_diff)}")
                    print(f"  observer receipt clock:    {summary(times, receipt_diff)}")
                    worst = sorted(range(EVENTS), key=lambda i: -abs(server_diff[i]))[:5]
                    print("  worst (event: ms):", ", ".join(f"{i}: {server_diff[i]:+d}" for i in worst))
                    sys.stdout.flush()
            finally:
                bus.terminate()
                bus.wait()
    finally:
        server.close()


if __name__ == "__main__":
    main()
