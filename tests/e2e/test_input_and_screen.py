"""Typing, clicking, pixel waits and lock-on against real X clients, and
the Insert-key capture in the real window."""

import os
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from harness import MACROVANE, E2ETest, run_batch, spawn, wait_for  # noqa: E402

XPROBE = os.environ.get("XPROBE", "build/tests/e2e/xprobe")

# Every printable ASCII character, spelled with brace names where the
# language needs them ("~" is a variable reference in sendkeys steps).
ASCII = "".join(chr(c) for c in range(0x20, 0x7F))
BRACED = {"+": "{PLUS}", "^": "{CARET}", "%": "{PERCENT}", "@": "{AT}", "(": "{LEFTPAREN}",
          ")": "{RIGHTPAREN}", "~": "{TILDE}", "{": "{LEFTBRACE}", "}": "{RIGHTBRACE}"}
LATIN = "é ß ü € Ä"


class Probe:
    """An xprobe test window; result() waits for its report."""

    def __init__(self, server, *args, seconds=6):
        self.proc = spawn([XPROBE, *map(str, args), "--seconds", str(seconds)], env=server.env(),
                          stdout=subprocess.PIPE, text=True)
        assert self.proc.stdout.readline().strip() == "ready", "xprobe did not start"

    def result(self):
        out, _ = self.proc.communicate(timeout=60)
        lines = out.splitlines()
        text = next((line[5:] for line in lines if line.startswith("text ")), "")
        buttons = [line.split()[1:] for line in lines if line.startswith("button ")]
        return text, buttons

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


class InputTest(E2ETest):
    window_manager = True

    def probe(self, *args, seconds=6):
        p = Probe(self.server, *args, seconds=seconds)
        self.addCleanup(p.kill)
        return p

    def test_typing_every_character_under_us_de_and_fr(self):
        sentence = "".join(BRACED.get(c, c) for c in ASCII) + LATIN
        for layout in ("us", "de", "fr"):
            with self.subTest(layout=layout):
                self.server.xdotool("key", "Escape")  # nothing held from before
                subprocess.run(["setxkbmap", layout], env=self.server.env(), check=True)
                probe = self.probe("--title", "probe-" + layout, "--geometry", "100,100,400,200", seconds=12)
                self.server.xdotool("search", "--sync", "--name", "^probe-%s$" % layout, "windowactivate", "--sync")
                path = self.script("type-%s.txt" % layout, ("sendkeys(%s)\n" % sentence).encode())
                code, _, err = run_batch(self.server, "--run", path)
                self.assertEqual(code, 0, err)
                text, _ = probe.result()
                self.assertEqual(text, ASCII + LATIN)

    def test_appactivate_brings_the_right_window_forward(self):
        appactivate(self)


def appactivate(test):
    """{APPACTIVATE} by exact title, then by a title that contains the text."""
    alpha = test.probe("--title", "alpha notes", "--geometry", "50,50,200,100", seconds=8)
    beta = test.probe("--title", "beta", "--geometry", "300,50,200,100", seconds=8)
    path = test.script("activate.txt", b"sendkeys({APPACTIVATE beta}one)\nsendkeys({APPACTIVATE notes}two)\n")
    code, _, err = run_batch(test.server, "--run", path)
    test.assertEqual(code, 0, err)
    test.assertEqual(beta.result()[0], "one")
    test.assertEqual(alpha.result()[0], "two")


class ScreenTest(E2ETest):
    window_manager = False  # test windows stand exactly where they are put

    def probe(self, *args, seconds=6):
        p = Probe(self.server, *args, seconds=seconds)
        self.addCleanup(p.kill)
        return p

    def test_click_lands_at_the_position(self):
        probe = self.probe("--title", "clicks", "--geometry", "100,100,300,200", seconds=4)
        path = self.script("click.txt", b"click({MOUSE 150 160}{LEFTMOUSEDOWN}{LEFTMOUSEUP})\n"
                                        b"click({MOUSE 210 220}{RIGHTMOUSEDOWN}{RIGHTMOUSEUP})\n")
        code, _, err = run_batch(self.server, "--run", path)
        self.assertEqual(code, 0, err)
        _, buttons = probe.result()
        self.assertEqual(buttons, [["1", "press", "150", "160"], ["1", "release", "150", "160"],
                                   ["3", "press", "210", "220"], ["3", "release", "210", "220"]])

    def test_appactivate_without_a_window_manager(self):
        appactivate(self)

    def test_waitpixel_completes_when_a_window_turns_the_awaited_colour(self):
        self.probe("--geometry", "50,50,100,100", "--fill", "000000", "--fill-after", "1500", "ff0000",
                   seconds=5)
        path = self.script("wait.txt", b"waitpixel(60,60c255,0,0)\n")
        start = time.monotonic()
        code, out, err = run_batch(self.server, "--run", path)
        self.assertEqual(code, 0, err)
        self.assertGreater(time.monotonic() - start, 1.0, "it did not wait for the colour")
        self.assertEqual(out.decode().splitlines()[0], "Finished")

    def capture_at(self, w, x, y):
        self.server.xdotool("mousemove", "--sync", x, y)
        time.sleep(0.3)  # a tick shows the prompt
        self.server.xdotool("key", "Insert")

    def test_captured_click_and_lockon_follow_a_moved_window(self):
        picture = self.probe("--title", "picture", "--geometry", "300,300,200,150", "--picture", seconds=30)
        path = self.script("lock.txt", b":start\r\nvar(x)\r\n:end\r\n")
        w = self.window(path)
        self.server.xdotool("windowfocus", "--sync", w.xid)

        # Square capture of the picture (24 x 16 at 310,310) into a lockon step.
        w.click_cell(":end")
        w.choose("lockon")
        w.press("Insert Command")
        self.assertTrue(wait_for(lambda: "top left of square" in (w.status() or "")), w.status())
        self.capture_at(w, 310, 310)
        self.assertTrue(wait_for(lambda: w.list_items(0)[2] == "lockon(310,310,0,0c0,0,0)"), w.list_items(0))
        self.capture_at(w, 334, 326)
        self.assertTrue(wait_for(lambda: w.list_items(0)[2].startswith("lockon(x,0,310,310,334,326c")),
                        w.list_items(0)[2][:60])
        self.assertEqual(w.list_items(0)[2].count(","), 5 + 24 * 16 * 3)

        # Point capture: choose "click", Insert Command, point, press Insert.
        w.click_cell(":end")
        w.choose("click")
        w.press("Insert Command")
        self.capture_at(w, 320, 320)
        self.assertTrue(wait_for(lambda: w.list_items(0)[3] ==
                                 "click({DELAY=50}{MOUSE 320 320}{LEFTMOUSEDOWN}{LEFTMOUSEUP})"), w.list_items(0))

        # Move the picture by (37, -12) and run: the click lands shifted.
        picture.kill()
        moved = self.probe("--title", "moved", "--geometry", "337,288,200,150", "--picture", seconds=6)
        self.server.xdotool("windowfocus", "--sync", w.xid)
        w.press("Run")
        self.assertTrue(wait_for(lambda: w.status() == "Finished", timeout=10), w.status())
        self.assertIn("Lock on 37,-12", w.labels())
        self.assertIn("x=37,-12", w.list_items(1))
        _, buttons = moved.result()
        self.assertEqual(buttons[:2], [["1", "press", "357", "308"], ["1", "release", "357", "308"]])
        self.server.screenshot("lockon.png")


class StopWhileTypingTest(E2ETest):
    """Typing at full speed still hands user input to the window after every
    key: a real click on Stop, or a stop signal, ends a long sendkeys step
    within moments, and what was typed up to then arrives intact."""
    window_manager = False  # the click leaves the keyboard focus where it is

    LINE = "abcdefghij" * 5000
    TEXT = LINE * 4  # seconds of typing, in four steps

    def start_typing(self):
        probe = Probe(self.server, "--title", "sink", "--geometry", "750,450,300,200", seconds=8)
        self.addCleanup(probe.kill)
        self.server.xdotool("search", "--sync", "--name", "^sink$", "windowfocus", "--sync")
        typing = "sendkeys(%s)\n" % self.LINE * 4
        path = self.script("long.txt", (":start\nvar(before=1)\n%svar(after=1)\n:end\n" % typing).encode())
        return probe, path

    def assert_cut_short(self, probe):
        text, _ = probe.result()
        self.assertTrue(self.TEXT.startswith(text), text[-40:])
        self.assertGreater(len(text), 0, "nothing was typed")
        self.assertLess(len(text), len(self.TEXT), "the typing ran to its end")

    def test_a_click_on_stop_ends_the_typing(self):
        probe, path = self.start_typing()
        w = self.window(path)
        self.server.xdotool("search", "--sync", "--name", "^sink$", "windowfocus", "--sync")
        stop = w.button("Stop").queryComponent().getExtents(0)
        w.press("Run")
        time.sleep(0.5)
        self.server.xdotool("mousemove", stop.x + stop.width // 2, stop.y + stop.height // 2, "click", 1)
        self.assertTrue(wait_for(lambda: w.status() == "Stoped", timeout=2), w.status())
        self.assertNotIn("after=1", w.list_items(1))
        self.assert_cut_short(probe)

    def test_a_stop_signal_ends_the_typing(self):
        probe, path = self.start_typing()
        proc = spawn([MACROVANE, "--run", path, "--batch"], env=self.server.env(), stdout=subprocess.PIPE,
                     stderr=subprocess.PIPE)
        self.addCleanup(lambda: proc.poll() is None and (proc.kill(), proc.wait()))
        self.server.xdotool("search", "--sync", "--name", "^Macrovane$")
        time.sleep(0.5)  # the run's first steps
        proc.send_signal(signal.SIGTERM)
        signalled = time.monotonic()
        out, err = proc.communicate(timeout=10)
        self.assertLess(time.monotonic() - signalled, 1.0, "the signal waited for the typing")
        self.assertEqual(proc.returncode, -signal.SIGTERM, err)
        self.assertEqual(out, b"Stoped\nclipboard=contains clipboard data\nbefore=1\n")
        self.assert_cut_short(probe)


if __name__ == "__main__":
    unittest.main(verbosity=2)
