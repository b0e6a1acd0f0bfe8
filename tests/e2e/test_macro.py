"""Macro recording and playback in the real window and with --run, each
playback test both under a window manager (openbox, which places the
Macrovane window at the top left, where recorded clicks may land on it) and
on a bare server (the window centred): a user records a click and a word
into a test client, and the script plays them back into a fresh client, then
goes on after the block; a recording in a GTK application stopped by a real
click replays into a fresh copy; a played click landing on the Macrovane
window's own script list, a block at the end of a script and a press left
without its release all end, with nothing held. The Pause key stops a run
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
from test_signals_and_lost_display import held  # noqa: E402

GTK_PROBE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "gtk_probe.py")
# Clear of the Macrovane window both where openbox puts it (top left) and
# where it centres itself on a bare 1280x1024 server.
PROBE_GEOMETRY = "1000,700,260,250"
INSIDE_PROBE = (1130, 830)
# The h and i keys as a recording writes them: vk | (keycode - 8) << 8.
KEY_H, KEY_I = 0x48 | (35 << 8), 0x49 | (23 << 8)


def keys_then(*tail, pairs=10, gap=200):
    """A script: h and i pressed and released `pairs` times, `gap` ms apart, as
    a recording writes them, then the message lines of `tail`, then
    var(done=1)."""
    lines, t = [":start"], 300
    for _ in range(pairs):
        for key in (KEY_H, KEY_I):
            lines += ["message(0, 256, %d, 1, %d)" % (key, t), "message(0, 257, %d, 1, %d)" % (key, t + 50)]
            t += gap
    return "\n".join(lines + list(tail) + ["var(done=1)", ":end", ""]).encode()


class GtkProbe:
    """A fresh GTK application window (gtk_probe.py); result() waits for its report."""

    def __init__(self, server, title, seconds):
        self.proc = spawn(["/usr/bin/python3", GTK_PROBE, "--title", title, "--geometry", PROBE_GEOMETRY,
                           "--seconds", str(seconds)], env=server.env(), stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, text=True)
        assert self.proc.stdout.readline().strip() == "ready", "gtk_probe did not start"

    def result(self):
        out, _ = self.proc.communicate(timeout=60)
        lines = out.splitlines()
        text = next((line[5:] for line in lines if line.startswith("text ")), "")
        return text, [line.split()[1:] for line in lines if line.startswith("button ")]

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


class PlaybackTests:
    """Every playback test; run under openbox and bare by the classes below."""

    def setUp(self):
        super().setUp()
        if not self.window_manager:
            # Nothing else holds a bare server, and one whose last client
            # leaves resets (the pointer back in the middle, between two
            # xdotool calls): a client stays, as on any desktop.
            self.probe_at("holder", "1279,1023,1,1", seconds=3600)

    def probe_at(self, title, geometry, seconds):
        p = Probe(self.server, "--title", title, "--geometry", geometry, seconds=seconds)
        self.addCleanup(p.kill)
        return p

    def probe(self, title, seconds):
        return self.probe_at(title, PROBE_GEOMETRY, seconds)

    def gtk_probe(self, title, seconds):
        p = GtkProbe(self.server, title, seconds)
        self.addCleanup(p.kill)
        return p

    def run_to_the_end(self, path, seconds=60):
        """macrovane --run PATH --batch, which must end by itself: (exit code, stdout lines, stderr)."""
        try:
            code, out, err = run_batch(self.server, "--run", path, timeout=seconds)
        except subprocess.TimeoutExpired:
            self.fail("the run did not end within %d s" % seconds)
        return code, out.decode().splitlines(), err

    def click_button(self, w, label):
        """A real click on one of the window's buttons, as a user makes it."""
        ext = w.button(label).queryComponent().getExtents(0)
        self.server.xdotool("mousemove", ext.x + ext.width // 2, ext.y + ext.height // 2, "sleep", "0.2",
                            "click", "1")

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
        code, out, err = self.run_to_the_end(path)
        self.assertEqual(code, 0, err)
        self.assertEqual(out[0], "Finished")
        text, buttons = second.result()
        self.assertEqual(text, "hi!")
        self.assertEqual([b[:2] for b in buttons], [["1", "press"], ["1", "release"]])
        self.assertEqual(held(self.server), ([], []))

    # Keys, then a click on the window that has them: the keys and the click
    # reach it, the run goes on after the block and finishes.
    def test_keys_then_a_click_reach_the_window_under_them(self):
        probe = self.probe("keys", seconds=14)
        self.server.xdotool("mousemove", *INSIDE_PROBE)  # a bare server's keyboard follows the pointer
        self.server.xdotool("search", "--sync", "--name", "^keys$", "windowactivate", "--sync")
        x, y = INSIDE_PROBE
        path = self.script("keys-click.txt", keys_then("message(0, 513, %d, %d, 4600)" % (x, y),
                                                       "message(0, 514, %d, %d, 4650)" % (x, y)))
        code, out, err = self.run_to_the_end(path)
        self.assertEqual(code, 0, err)
        self.assertEqual(out, ["Finished", "clipboard=contains clipboard data", "done=1"])
        text, buttons = probe.result()
        self.assertEqual(text, "hi" * 10)
        self.assertEqual([b[:2] for b in buttons], [["1", "press"], ["1", "release"]])
        self.assertEqual(held(self.server), ([], []))

    # The script that never finished under openbox: there the click lands on
    # the Macrovane window's own script list and selects a line of the block,
    # which the playback's end then resumed the run at, again and again. The
    # run goes on after the block however a played event moves the selection.
    def test_keys_then_a_click_on_the_program_s_own_window_finish(self):
        self.server.xdotool("mousemove", 5, 5)  # the keys go to no window
        path = self.script("own-window.txt", keys_then("message(0, 513, 191, 180, 4600)",
                                                  "message(0, 514, 191, 180, 4650)"))
        code, out, err = self.run_to_the_end(path)
        self.assertEqual(code, 0, err)
        self.assertEqual(out, ["Finished", "clipboard=contains clipboard data", "done=1"])
        self.assertEqual(held(self.server), ([], []))

    # A file of one trail line and nothing else: played once, then the run
    # stays finished and --run exits.
    def test_a_block_at_the_end_of_a_script_plays_once(self):
        self.server.xdotool("mousemove", 600, 600)
        path = self.script("trail.txt", b"trail(10, 10, 100)\n")
        code, out, err = self.run_to_the_end(path, seconds=30)
        self.assertEqual(code, 0, err)
        self.assertEqual(out[0], "Finished")
        self.assertEqual(self.server.xdotool("getmouselocation", "--shell").splitlines()[:2], ["X=10", "Y=10"])
        # Nothing moves the pointer back any more.
        self.server.xdotool("mousemove", 600, 600)
        time.sleep(0.5)
        self.assertEqual(self.server.xdotool("getmouselocation", "--shell").splitlines()[:2], ["X=600", "Y=600"])

    # A block that ends with a press and no release (as editing a recording
    # easily leaves it): the run's end leaves no button held.
    def test_a_press_left_without_its_release_is_released_at_the_end(self):
        path = self.script("press.txt", b":start\nmessage(0, 513, 300, 300, 10)\n:end\n")
        code, out, err = self.run_to_the_end(path, seconds=30)
        self.assertEqual(code, 0, err)
        self.assertEqual(out[0], "Finished")
        self.assertEqual(held(self.server), ([], []))

    # As a new user would: record in the real window a click into a GTK
    # application and some typing, stop with a real click on the button,
    # replay into a fresh copy of the application.
    def test_a_recording_in_a_gtk_application_replays_into_a_fresh_copy(self):
        w = self.window()
        self.assertTrue(wait_for(lambda: w.list_items() == [":start", ":end"]), w.list_items())
        first = self.gtk_probe("editor", seconds=10)
        self.click_button(w, "Start/Stop record Macro")
        self.assertTrue(wait_for(lambda: w.status() == "Recording - Press Pause/Break to Stop Recording"),
                        w.status())
        self.server.xdotool("mousemove", *INSIDE_PROBE, "sleep", "0.3", "click", "1", "sleep", "0.3")
        self.server.xdotool("type", "--delay", "120", "hi there")
        time.sleep(0.5)
        self.click_button(w, "Start/Stop record Macro")
        self.assertTrue(wait_for(lambda: w.status() == "Recording stoped"), w.status())
        self.assertEqual(first.result()[0], "hi there")
        lines = w.list_items()
        w.close()
        self.assertEqual((lines[0], lines[-1]), (":start", ":end"), lines)
        times = [int(t) for line in lines[1:-1] for t in re.findall(r"\d+", line)[4::5]
                 if line.startswith("message")]
        self.assertTrue(all(t < 60000 for t in times), lines)  # no time wrapped

        second = self.gtk_probe("editor", seconds=20)
        self.server.xdotool("mousemove", 10, 10)
        path = self.script("gtk.txt", "\n".join(lines + [""]).encode())
        code, out, err = self.run_to_the_end(path)
        # The click into the application is the only press: the stopping
        # click's is never kept, so the run never presses the button itself.
        self.assertEqual(sum(1 for line in lines if re.match(r"^message\(\d+, 513, ", line)), 1, lines)
        self.assertEqual(code, 0, err)
        self.assertEqual(out[0], "Finished")
        text, buttons = second.result()
        self.assertEqual(text, "hi there")
        self.assertEqual([b[:2] for b in buttons], [["1", "press"], ["1", "release"]])
        self.assertEqual(held(self.server), ([], []))


class PlaybackUnderWindowManagerTest(PlaybackTests, E2ETest):
    window_manager = True


class PlaybackBareTest(PlaybackTests, E2ETest):
    window_manager = False


class PauseKeyTest(E2ETest):
    window_manager = True

    def probe(self, title, seconds):
        p = Probe(self.server, "--title", title, "--geometry", PROBE_GEOMETRY, seconds=seconds)
        self.addCleanup(p.kill)
        return p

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
