"""Macro recording and playback in the real window and with --run: a user
records a click and a word into a test client, and the script plays them back
into a fresh client, then goes on after the block; the Pause key stops a run
from outside; the executable exports only its two hook procedures."""

import os
import re
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from harness import MACROVANE, E2ETest, run_batch, spawn, wait_for  # noqa: E402
from test_input_and_screen import Probe  # noqa: E402

# Below the window, which opens centred.
PROBE_GEOMETRY = "700,720,300,200"
INSIDE_PROBE = (850, 820)


class MacroTest(E2ETest):
    window_manager = True

    def probe(self, title, seconds):
        p = Probe(self.server, "--title", title, "--geometry", PROBE_GEOMETRY, seconds=seconds)
        self.addCleanup(p.kill)
        return p

    def test_a_recorded_click_and_word_play_back_and_the_script_goes_on(self):
        w = self.window()
        self.assertTrue(wait_for(lambda: w.list_items() == [":start", ":end"]), w.list_items())
        first = self.probe("first", seconds=8)
        w.press("Start/Stop record Macro")
        # Starting arms the Insert capture too, but the status line keeps
        # saying that recording is on.
        time.sleep(0.3)
        self.assertEqual(w.status(), "Recording - Press Pause/Break to Stop Recording")
        self.server.xdotool("mousemove", *INSIDE_PROBE, "sleep", "0.2", "click", "1", "sleep", "0.2")
        self.server.xdotool("type", "--delay", "80", "hi")
        time.sleep(0.5)  # a few ticks hand the last events over
        w.press("Start/Stop record Macro")
        self.assertTrue(wait_for(lambda: w.status() == "Recording stoped"))
        self.assertEqual(first.result()[0], "hi")

        lines = w.list_items()
        self.assertEqual((lines[0], lines[-1]), (":start", ":end"), lines)
        recorded = lines[1:-1]
        for line in recorded:
            self.assertRegex(line, r"^(message\(\d+(, \d+){4}\)|trail\(\d+(, \d+){2}(, \d+, \d+, \d+)*\))$")
        messages = [list(map(int, re.findall(r"\d+", line))) for line in recorded if line.startswith("message")]
        self.assertIn([513, *INSIDE_PROBE], [m[1:4] for m in messages])
        self.assertIn([514, *INSIDE_PROBE], [m[1:4] for m in messages])
        self.assertEqual(sum(1 for m in messages if m[1] == 256), 2, recorded)  # h and i pressed
        w.close()

        # The recorded block, then one more step: the run waits for the
        # playback and goes on after it.
        second = self.probe("second", seconds=10)
        self.server.xdotool("mousemove", 10, 10)
        path = self.script("played.txt", "\n".join([":start", *recorded, "sendkeys(!)", ":end", ""]).encode())
        code, out, err = run_batch(self.server, "--run", path)
        self.assertEqual(code, 0, err)
        self.assertEqual(out.decode().splitlines()[0], "Finished")
        text, buttons = second.result()
        self.assertEqual(text, "hi!")
        self.assertEqual([b[:2] for b in buttons], [["1", "press"], ["1", "release"]])

    def test_pause_pressed_from_outside_stops_a_typing_run(self):
        typed = self.probe("typed", seconds=12)
        self.server.xdotool("search", "--sync", "--name", "^typed$", "windowactivate", "--sync")
        path = self.script("slow.txt", b"sendkeys(+({DELAY=400}abcdefghij))\nsendkeys(never)\n")
        run = spawn([MACROVANE, "--run", path, "--batch"], env=self.server.env(), stdout=subprocess.PIPE,
                    stderr=subprocess.PIPE)
        self.addCleanup(run.kill)
        time.sleep(2.5)
        started = time.time()
        self.server.xdotool("key", "Pause")
        out, err = run.communicate(timeout=20)
        self.assertLess(time.time() - started, 2, "the run did not stop at the next key")
        self.assertEqual(run.returncode, 1, err)
        self.assertEqual(out.decode().splitlines()[0], "Stoped by the Pause key")
        # Nothing is left held: a key typed now comes out lower case.
        self.server.xdotool("key", "z")
        text = typed.result()[0]
        self.assertRegex(text, r"^[A-J]{2,8}z$")


class OptionsPanelTest(E2ETest):
    ONLY_CLICKED = "Only record mouse movement when mouse button is pressed"
    SCREEN = "Record mouse when there is a change on the screen near the mouse cursor"

    def test_the_macro_options_take_the_place_of_the_script_list(self):
        w = self.window()

        def node(name, role):
            return w._find(w.frame, lambda n: n.getRoleName() == role and n.name == name)

        def showing(n):
            return n is not None and n.getState().contains(w.pyatspi.STATE_SHOWING)

        def click(name):
            ext = node(name, "check box").queryComponent().getExtents(0)
            self.server.xdotool("mousemove", ext.x + 6, ext.y + ext.height // 2, "click", "1")
            time.sleep(0.3)

        script_list = w.tables()[0]
        insert = node("Insert Command", "push button")
        self.assertFalse(showing(node(self.ONLY_CLICKED, "check box")))
        click("Show Macro options")
        self.assertTrue(wait_for(lambda: showing(node(self.SCREEN, "check box"))))
        # Built on this first show, the boxes show the options as they start.
        for name in (self.ONLY_CLICKED, self.SCREEN, "Fast playback when mouse button is not pressed"):
            self.assertTrue(node(name, "check box").getState().contains(w.pyatspi.STATE_CHECKED), name)
        self.assertFalse(showing(script_list))
        self.assertFalse(showing(insert))
        click(self.ONLY_CLICKED)
        self.assertTrue(wait_for(lambda: not showing(node(self.SCREEN, "check box"))))
        click("Show Macro options")
        self.assertTrue(wait_for(lambda: showing(script_list) and showing(insert)))
        self.assertFalse(showing(node(self.ONLY_CLICKED, "check box")))


class ExportsTest(unittest.TestCase):
    def test_only_the_hook_procedures_are_exported(self):
        out = subprocess.run(["nm", "-D", "--defined-only", MACROVANE], capture_output=True, text=True,
                             check=True).stdout
        names = [line.split()[-1] for line in out.splitlines() if line.strip()]
        self.assertIn("JournalRecordProc", names)
        self.assertIn("JournalPlaybackProc", names)
        demangled = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True,
                                   check=True).stdout.splitlines()
        linker = {"__bss_start", "_edata", "_end", "JournalRecordProc", "JournalPlaybackProc"}
        for name, readable in zip(names, demangled):
            # Versioned symbols and the toolkit's own type data are libraries', not ours.
            if name in linker or "@" in name or re.match(r"^(typeinfo|typeinfo name|vtable) for wx", readable):
                continue
            self.fail("exported: " + readable)


if __name__ == "__main__":
    unittest.main()
