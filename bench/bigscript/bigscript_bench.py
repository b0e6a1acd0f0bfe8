#!/usr/bin/python3
"""Big scripts in the real window: a recorded macro of 100,000 lines opened
through File > Open and saved through File > Save, events recorded into it
(the hand-over inserting each as a line), and a script of 100,000 steps run
with Fast play. For each: the time it takes, the longest the window's event
loop went without answering (ping_probe), and resident memory; for the
hand-over, the CPU time per inserted line.

usage: tests/e2e/session.py bench/bigscript/bigscript_bench.py [build folder] [lines]
(the session gives it a private bus, home and runtime folders.)"""

import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "e2e"))
import harness  # noqa: E402
from harness import Window, XServer, rss_mib, spawn, wait_for  # noqa: E402

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def write_scripts(folder, lines):
    """A recorded macro (key strokes and trails, as recording writes them)
    and a script of plain steps, each `lines` lines between the markers."""
    recorded = [":start"]
    for i in range(lines):
        if i % 3 == 2:
            recorded.append(f"trail({100 + i % 500}, {200 + i % 300}, {i * 10})")
        else:
            recorded.append(f"message(4194305, {256 + i % 2}, 16657, 1, {i * 10})")
    recorded.append(":end")
    steps = [":start"] + [f"var(n={i})" for i in range(lines)] + [":end"]
    paths = []
    for name, content in (("recorded.txt", recorded), ("steps.txt", steps)):
        path = os.path.join(folder, name)
        with open(path, "wb") as f:
            f.write(("\r\n".join(content) + "\r\n").encode())
        paths.append(path)
    return paths


class Probe:
    """ping_probe against a window; `longest(start, end)` is the longest answer
    to a ping sent in that span, or still waiting at its end."""

    def __init__(self, build, server, xid):
        self.proc = spawn([os.path.join(build, "bench", "bigscript", "ping_probe"), xid], env=server.env(),
                          stdout=subprocess.PIPE, text=True)
        self.samples = []

    def stop(self):
        self.proc.terminate()
        out, _ = self.proc.communicate()
        for line in out.split("\n"):
            if line.strip():
                sent, latency = map(float, line.split())
                self.samples.append((sent / 1000, latency))

    def longest(self, start, end):
        inside = [lat for sent, lat in self.samples if start <= sent <= end]
        return max(inside) if inside else float("nan")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS


def outside_tables(w):
    """The window's accessible objects, without walking into the lists' rows
    (100,000 rows asked one by one would be what the benchmark measures)."""
    found, stack = [], [w.frame]
    while stack:
        node = stack.pop()
        found.append(node)
        if node.getRoleName() != "table":
            stack.extend(node.getChildAtIndex(i) for i in range(node.childCount))
    return found


def script_table(w):
    tables = [n for n in outside_tables(w) if n.getRoleName() == "table"]
    return min(tables, key=lambda t: t.queryComponent().getExtents(0).x)


def press(w, label):
    button = next(n for n in outside_tables(w) if n.getRoleName() == "push button" and n.name == label)
    button.queryAction().doAction(0)


def shows_label(w, text):
    return any(n.getRoleName() == "label" and n.name == text for n in outside_tables(w))


def rows(table):
    """Rows of the script list (and its header), one call on the accessibility bus."""
    return table.childCount


def file_dialog(w, keys, path):
    """Ctrl+O or Ctrl+S, then the path typed into the dialog's location
    field; returns the time Return was pressed."""
    w.server.xdotool("windowfocus", "--sync", w.xid)
    w.server.xdotool("key", "--window", w.xid, keys)
    dialog = wait_for(lambda: w.server.xdotool("search", "--onlyvisible", "--name", "^Choose a file$"))
    if not dialog:
        raise RuntimeError(keys + " opened no file dialog")
    # Without a window manager nothing moves the keyboard focus to the dialog.
    w.server.xdotool("windowfocus", "--sync", dialog.split()[0])
    time.sleep(0.3)
    w.server.xdotool("key", "ctrl+l")
    time.sleep(0.3)
    w.server.xdotool("key", "ctrl+a")
    w.server.xdotool("type", "--delay", "0", path)
    time.sleep(0.5)
    start = time.monotonic()
    w.server.xdotool("key", "Return")
    return start


def report(probe, phases):
    """One line per phase: (name, start, end, resident MiB or None, extra text)."""
    for name, start, end, rss, extra in phases:
        line = f"{name:22s} {(end - start) * 1000:8.0f} ms   longest unanswered {probe.longest(start, end):7.1f} ms"
        if rss is not None:
            line += f"   resident {rss:6.1f} MiB"
        print(line + extra, flush=True)


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    lines = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
    harness.MACROVANE = os.path.join(build, "macrovane")
    server = XServer()
    folder = tempfile.mkdtemp()
    recorded, steps = write_scripts(folder, lines)
    try:
        w = Window(server)
        probe = Probe(build, server, w.xid)
        phases = []
        try:
            table = script_table(w)
            time.sleep(1)
            print(f"{lines} lines; the empty window: resident {rss_mib(w.proc.pid):.1f} MiB")
            start = file_dialog(w, "ctrl+o", recorded)
            wait_for(lambda: rows(table) >= lines + 2, timeout=300, interval=0.05)
            opened = time.monotonic()
            time.sleep(1)
            phases.append(("Open (File > Open)", start, opened, rss_mib(w.proc.pid), ""))

            saved_path = os.path.join(folder, "saved.txt")
            size = os.path.getsize(recorded)
            start = file_dialog(w, "ctrl+s", saved_path)
            wait_for(lambda: os.path.exists(saved_path) and os.path.getsize(saved_path) >= size, timeout=300,
                     interval=0.02)
            saved = time.monotonic()
            time.sleep(1)
            phases.append(("Save (File > Save)", start, saved, None, ""))

            # Recording into the big script: Shift strokes (nothing else reacts
            # to them), each press and release handed over as a line.
            strokes = 500
            press(w, "Start/Stop record Macro")
            time.sleep(0.5)
            cpu0 = cpu_seconds(w.proc.pid)
            start = time.monotonic()
            w.server.xdotool("key", "--delay", "0", *(["shift"] * strokes))
            wait_for(lambda: rows(table) >= lines + 2 + 2 * strokes, timeout=300, interval=0.05)
            done = time.monotonic()
            cpu = cpu_seconds(w.proc.pid) - cpu0
            press(w, "Start/Stop record Macro")
            time.sleep(1)
            phases.append(("Recording hand-over", start, done, rss_mib(w.proc.pid),
                           f"   {cpu / (2 * strokes) * 1e6:.0f} us CPU per line ({2 * strokes} lines)"))
        finally:
            probe.stop()
            w.close()
        report(probe, phases)

        # Run with Fast play (on by default) over the script of plain steps.
        w = Window(server, steps)
        probe = Probe(build, server, w.xid)
        phases = []
        try:
            table = script_table(w)
            wait_for(lambda: rows(table) >= lines + 2, timeout=300, interval=0.05)
            time.sleep(1)
            start = time.monotonic()
            press(w, "Run")
            wait_for(lambda: shows_label(w, "Finished"), timeout=600, interval=0.2)
            done = time.monotonic()
            phases = [("Run (Fast play)", start, done, rss_mib(w.proc.pid), "")]
        finally:
            probe.stop()
            w.close()
        report(probe, phases)
    finally:
        server.close()
        for name in os.listdir(folder):
            os.unlink(os.path.join(folder, name))
        os.rmdir(folder)


if __name__ == "__main__":
    main()
