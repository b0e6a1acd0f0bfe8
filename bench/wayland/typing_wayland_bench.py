#!/usr/bin/python3
"""Whole-process benchmark of typing on a Wayland desktop: the real
`macrovane --run FILE --batch` typing 2,000 characters into a GTK Wayland
entry on a private headless sway, beside `wtype` typing the same text in the
same run, alternating, under the us and de layouts. Each run is timed as a
whole process: macrovane from its start to the entry receiving its Return,
wtype from its start to its end (its Return, through a keymap of its own
making, does not reach GTK's key bindings, so the entry is asked for its
text afterwards, untimed). The entry's text is compared with the text:
wrong, missing or extra characters are counted. Prints medians and
macrovane's speed ratio.

usage: typing_wayland_bench.py [build folder] [runs] [characters]   (default build, 3, 2000)"""

import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "typing"))
from harness import SwayServer, wait_for  # noqa: E402
from typing_bench import BRACED, make_text, wrong_characters  # noqa: E402

ASCII = set(chr(c) for c in range(33, 127)) | {" "}
# Per layout: what it types from its keys (de's ^ and ` are dead keys), and
# characters beyond ASCII mixed in.
LAYOUTS = {"us": (ASCII, "éü€"), "de": (ASCII - {"^", "`"}, "äöüßÄÖÜ€")}


def type_once(server, probe, env, command, ask=False):
    """(whole-process seconds, text the entry received); `ask`: the entry
    prints its text when told to, not on the command's Return."""
    ready = os.path.join(server.runtime, "probe-ready")
    if os.path.exists(ready):
        os.remove(ready)
    out = tempfile.TemporaryFile()
    entry = subprocess.Popen([probe], env=server.env(GDK_BACKEND="wayland", NO_AT_BRIDGE="1", PROBE_READY_FILE=ready,
                                                     XDG_RUNTIME_DIR=server.runtime), stdout=out,
                             stderr=subprocess.DEVNULL)
    try:
        if not wait_for(lambda: os.path.exists(ready), timeout=10):
            raise RuntimeError("the GTK entry did not appear")
        time.sleep(0.3)  # mapped and focused
        start = time.monotonic()
        for c in command:
            proc = subprocess.run(c, env=env, capture_output=True, timeout=300)
            if proc.returncode != 0:
                raise RuntimeError("%s exited with %d: %s" % (c[0], proc.returncode, proc.stderr[-500:]))
        if ask:
            wall = time.monotonic() - start
            time.sleep(0.5)  # what the compositor still holds reaches the entry
            entry.send_signal(signal.SIGUSR1)
        entry.wait(timeout=60)
        if not ask:
            wall = time.monotonic() - start
        out.seek(0)
        return wall, out.read().decode("utf-8", "replace").rstrip("\n")
    finally:
        if entry.poll() is None:
            entry.kill()
            entry.wait()
        out.close()


def bench_layout(build, layout, runs, length, tmp):
    chars, extra = LAYOUTS[layout]
    text = make_text(chars, length, seed=layout)
    # One in about forty characters from beyond ASCII, in place of a letter.
    text = "".join(extra[i % len(extra)] if c.isalpha() and i % 40 == 0 else c for i, c in enumerate(text))
    script = os.path.join(tmp, "type-%s.txt" % layout)
    with open(script, "wb") as f:
        f.write(("sendkeys(%s{ENTER})\n" % "".join(BRACED.get(c, c) for c in text)).encode())
    probe = os.path.join(build, "tests", "wayland", "gtk_entry_probe")
    results = {"macrovane": [], "wtype": []}
    server = SwayServer()
    try:
        # GTK wants a runtime folder even with a socket path; the compositor's.
        env = server.env(XKB_DEFAULT_LAYOUT=layout, NO_AT_BRIDGE="1", XDG_RUNTIME_DIR=server.runtime)
        commands = {"macrovane": [[os.path.join(build, "macrovane"), "--run", script, "--batch"]],
                    "wtype": [["wtype", "--", text]]}
        for _ in range(runs):
            for name, command in commands.items():
                wall, received = type_once(server, probe, env, command, ask=name == "wtype")
                results[name].append((len(text) / wall, wall, wrong_characters(text, received)))
    finally:
        server.close()
    return text, results


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    length = int(sys.argv[3]) if len(sys.argv) > 3 else 2000
    with tempfile.TemporaryDirectory() as tmp:
        for layout in LAYOUTS:
            text, results = bench_layout(build, layout, runs, length, tmp)
            print("layout %s: %d characters (%d beyond ASCII), %d runs each, whole process" % (
                layout, len(text), sum(ord(c) > 127 for c in text), runs))
            medians = {}
            for name, rows in results.items():
                medians[name] = statistics.median(r[0] for r in rows)
                print("  %-10s %7.0f chars/s median, %.2f s median, wrong or missing characters per run: %s" % (
                    name, medians[name], statistics.median(r[1] for r in rows), " ".join(str(r[2]) for r in rows)))
            print("  ratio macrovane / wtype: %.1fx" % (medians["macrovane"] / medians["wtype"]))
            sys.stdout.flush()


if __name__ == "__main__":
    main()
