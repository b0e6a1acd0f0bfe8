#!/usr/bin/python3
"""Whole-process benchmark of typing throughput: the real `macrovane --run
FILE --batch` typing a long text into a focused X client, beside
`xdotool type --delay 0` on the same text in the same run, alternating, under
the us, de and fr layouts. The text mixes lower and upper case letters,
digits, blanks and the punctuation the layout has a key for (dead keys
left out). Speed is taken from the first to the last key the client
receives, so neither program's start-up counts; characters the client got
wrong or never got are counted. Prints medians of chars/s and macrovane's
ratio to xdotool.

usage: typing_bench.py [build folder] [runs] [characters]   (default build, 5, 10000)"""

import difflib
import os
import random
import re
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "e2e"))
from harness import XServer  # noqa: E402

LAYOUTS = ("us", "de", "fr")

# Keysym names of printable ASCII, as the X keymap spells them.
KEYSYM_NAMES = dict(zip(
    "space exclam quotedbl numbersign dollar percent ampersand apostrophe parenleft parenright asterisk "
    "plus comma minus period slash colon semicolon less equal greater question at bracketleft backslash "
    "bracketright asciicircum underscore grave braceleft bar braceright asciitilde".split(),
    " !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~"))
KEYSYM_NAMES.update({c: c for c in "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"})

# Characters a sendkeys step gives a meaning of their own, spelled by name.
BRACED = {"+": "{PLUS}", "^": "{CARET}", "%": "{PERCENT}", "@": "{AT}", "(": "{LEFTPAREN}",
          ")": "{RIGHTPAREN}", "~": "{TILDE}", "{": "{LEFTBRACE}", "}": "{RIGHTBRACE}"}


def typeable(env):
    """Printable ASCII the current layout types from a key at its first four
    levels (Shift, AltGr), read from the server's keymap."""
    keymap = subprocess.run(["xkbcomp", "-xkb", env["DISPLAY"], "-"], env=env, capture_output=True,
                            text=True, check=True).stdout
    chars = set()
    for body in re.findall(r"\bkey <[^>]+>\s*\{(.*?)\};", keymap, re.S):
        # The first list of symbols is group 1's ("symbols[Group1]=" or bare).
        levels = re.search(r"\[([^\]]*)\]", re.sub(r"\w+\[Group\d+\]", "", body))
        if not levels:
            continue
        for name in [s.strip() for s in levels.group(1).split(",")][:4]:
            if name in KEYSYM_NAMES:
                chars.add(KEYSYM_NAMES[name])
    return chars


def make_text(chars, length, seed):
    """Words of mixed case with digits and punctuation between them."""
    rng = random.Random(seed)
    lower = sorted(c for c in chars if c.islower())
    upper = sorted(c for c in chars if c.isupper())
    digits = sorted(c for c in chars if c.isdigit())
    punct = sorted(c for c in chars if not c.isalnum() and c != " ")
    out = []
    while len(out) < length:
        word = [rng.choice(lower) for _ in range(rng.randint(2, 8))]
        if rng.random() < 0.5:
            word[0] = rng.choice(upper)
        if rng.random() < 0.15:
            word = [rng.choice(upper) for _ in word]
        if rng.random() < 0.3:
            word += [rng.choice(digits) for _ in range(rng.randint(1, 4))]
        if rng.random() < 0.6:
            word += [rng.choice(punct) for _ in range(rng.randint(1, 2))]
        out += word + [" "]
    return "".join(out[:length - 1]) + "."


def wrong_characters(expected, received):
    """Characters typed wrong, left out or added."""
    if expected == received:
        return 0
    matcher = difflib.SequenceMatcher(None, expected, received, autojunk=False)
    same = sum(block.size for block in matcher.get_matching_blocks())
    return max(len(expected), len(received)) - same


class Sink:
    def __init__(self, env, binary):
        self.proc = subprocess.Popen([binary, "--title", "typing sink"], env=env, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, text=True)
        if self.proc.stdout.readline().strip() != "ready":
            raise RuntimeError("typing_sink did not start")

    def ask(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def clear(self):
        self.ask("clear")
        assert self.proc.stdout.readline().strip() == "ok"

    def collect(self, chars):
        self.ask("collect %d 3000" % chars)
        _, count, span_ns = self.proc.stdout.readline().split()
        text = bytes.fromhex(self.proc.stdout.readline().split(" ", 1)[1].strip()).decode("utf-8", "replace")
        return text, int(span_ns) / 1e9

    def close(self):
        self.proc.stdin.close()
        self.proc.wait(timeout=10)


def one_run(sink, env, command, expected):
    """Runs `command` while the sink collects: (chars/s first to last key,
    whole-process seconds, wrong characters)."""
    sink.clear()
    start = time.monotonic()
    proc = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    received, span = sink.collect(len(expected))
    _, err = proc.communicate(timeout=300)
    wall = time.monotonic() - start
    if proc.returncode != 0:
        raise RuntimeError("%s exited with %d: %s" % (command[0], proc.returncode, err.decode()[-500:]))
    return len(received) / span if span > 0 else 0.0, wall, wrong_characters(expected, received)


def bench_layout(server, env, layout, build, runs, length, tmp):
    subprocess.run(["setxkbmap", layout], env=env, check=True)
    text = make_text(typeable(env), length, seed=layout)
    script = os.path.join(tmp, "type-%s.txt" % layout)
    with open(script, "wb") as f:
        f.write(("sendkeys(%s)\n" % "".join(BRACED.get(c, c) for c in text)).encode())
    plain = os.path.join(tmp, "text-%s.txt" % layout)
    with open(plain, "w") as f:
        f.write(text)
    programs = {"macrovane": [os.path.join(build, "macrovane"), "--run", script, "--batch"],
                "xdotool": ["xdotool", "type", "--delay", "0", "--file", plain]}
    sink = Sink(env, os.path.join(build, "bench", "typing", "typing_sink"))
    results = {name: [] for name in programs}
    try:
        server.xdotool("search", "--sync", "--name", "^typing sink$", "windowactivate", "--sync")
        for _ in range(runs):
            for name, command in programs.items():
                results[name].append(one_run(sink, env, command, text))
                server.xdotool("key", "Escape")  # nothing held into the next run
    finally:
        sink.close()
    return text, results


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    length = int(sys.argv[3]) if len(sys.argv) > 3 else 10000
    server = XServer(window_manager=True)
    try:
        with tempfile.TemporaryDirectory() as home:
            os.chmod(home, 0o700)
            env = server.env(HOME=home, XDG_RUNTIME_DIR=home, XDG_CACHE_HOME=os.path.join(home, "cache"))
            bus = subprocess.Popen(["dbus-daemon", "--session", "--print-address", "--nofork"], env=env,
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
            env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
            try:
                for layout in LAYOUTS:
                    text, results = bench_layout(server, env, layout, build, runs, length, home)
                    report(layout, text, results)
            finally:
                bus.terminate()
                bus.wait()
    finally:
        server.close()


def report(layout, text, results):
    print("layout %s: %d characters (%d upper case, %d digits, %d punctuation), %d runs each" % (
        layout, len(text), sum(c.isupper() for c in text), sum(c.isdigit() for c in text),
        sum(not c.isalnum() and c != " " for c in text), len(results["macrovane"])))
    medians = {}
    for name, runs in results.items():
        rates = [r[0] for r in runs]
        walls = [r[1] for r in runs]
        wrong = [r[2] for r in runs]
        medians[name] = statistics.median(rates)
        print("  %-10s %6.0f chars/s median (min %.0f, max %.0f), whole process %.2f s median, "
              "wrong or missing characters per run: %s" % (
                  name, medians[name], min(rates), max(rates), statistics.median(walls),
                  " ".join(map(str, wrong))))
    print("  ratio macrovane / xdotool: %.2fx" % (medians["macrovane"] / medians["xdotool"]))
    sys.stdout.flush()


if __name__ == "__main__":
    main()
