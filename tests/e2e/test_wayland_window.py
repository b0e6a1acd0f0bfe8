"""The window on a Wayland desktop (headless sway, no X server): the
program's own Enter never presses its own Run button, a --run gives the
focus back to the application the user was in, and recording says plainly
that it reads the input devices when it finds none."""

import json
import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from harness import MACROVANE, E2ETest, SwayServer, spawn, wait_for  # noqa: E402

PROBE = os.environ.get("GTK_ENTRY_PROBE", "build/tests/wayland/gtk_entry_probe")
WL_INPUT = os.environ.get("WL_INPUT", "build/tests/wayland/wl_input")


class WaylandWindow(E2ETest):
    def setUp(self):
        super().setUp()
        self.server.close()
        self.server = SwayServer()
        self.addCleanup(self.server.close)

    def probe(self):
        """A GTK Wayland entry that prints its text on Return, with the focus."""
        out = open(os.path.join(self.tmp.name, "probe.txt"), "w+b")
        self.addCleanup(out.close)
        p = spawn([PROBE], env=self.server.env(GDK_BACKEND="wayland", NO_AT_BRIDGE="1"), stdout=out,
                  stderr=subprocess.DEVNULL)
        self.addCleanup(p.kill)
        self.assertTrue(wait_for(lambda: "gtk entry probe" in self.server.swaymsg("-t", "get_tree")))
        return p, out

    def test_the_frame_sway_shows_is_the_windows_whole_size(self):
        self.window()
        # GTK draws the title bar, so sway adds none around the 710x330.
        def frame():
            tree = json.loads(self.server.swaymsg("-t", "get_tree", "-r"))
            nodes = [tree]
            while nodes:
                n = nodes.pop()
                if n.get("name") == "Macrovane":
                    return n["border"], n["rect"]["width"], n["rect"]["height"], n["deco_rect"]["height"]
                nodes += n.get("nodes", []) + n.get("floating_nodes", [])
            return None
        self.assertTrue(wait_for(lambda: frame() == ("csd", 710, 330, 0)), frame())

    def test_an_enter_the_run_sends_does_not_press_the_focused_run_button(self):
        path = self.script("enter.txt", b":start\r\nsendkeys(x{ENTER})\r\n:end\r\n")
        w = self.window(path)
        run = w.button("Run")
        self.assertTrue(wait_for(lambda: run.queryComponent().grabFocus()))
        run.queryAction().doAction(0)
        self.assertTrue(wait_for(lambda: w.status() == "Finished"), w.status())
        # A pressed Run would start the run again and again.
        time.sleep(1.0)
        self.assertEqual(w.status(), "Finished")

    def test_a_run_types_into_the_application_the_user_was_in(self):
        probe, out = self.probe()
        path = self.script("type.txt", b":start\r\nsendkeys(hello{ENTER})\r\n:end\r\n")
        proc = subprocess.run([MACROVANE, "--run", path, "--batch"], env=self.server.env(), capture_output=True,
                              timeout=60)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertEqual(probe.wait(timeout=10), 0)
        out.seek(0)
        self.assertEqual(out.read(), b"hello\n")

    def test_recording_says_it_reads_the_input_devices(self):
        w = self.window()
        # As a user does it, with the keyboard: the box's own loop would hold
        # a press through the accessibility bus until the box closes.
        record = w.button("Start/Stop record Macro")
        self.assertTrue(wait_for(lambda: record.queryComponent().grabFocus()))
        subprocess.run([WL_INPUT, "keys", "{ENTER}"], env=self.server.env(), timeout=20)
        box = wait_for(lambda: self.box(w))
        self.assertTrue(box)
        texts = [n.name for n in w._find(box, lambda n: n.getRoleName() == "label", all_matches=True)]
        # The tests' input device folder holds none.
        self.assertTrue(any("Recording is not available: recording on Wayland reads the input devices, and no "
                            "keyboard or mouse is among them" in t for t in texts), texts)
        self.assertNotIn("recording", (w.status() or "").lower())

    def test_a_killed_compositor_ends_the_program_within_two_seconds(self):
        typing = self.script("typing.txt", b":start\nvar(a=1)\nsendkeys({DELAY=400}abcdefghij)\n:end\n")
        for name, args in (("a run mid-typing", ["--run", typing, "--batch"]), ("an idle window", [])):
            with self.subTest(name):
                server = SwayServer()
                self.addCleanup(server.close)
                proc = spawn([MACROVANE, *args], env=server.env(), stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                self.addCleanup(lambda p=proc: p.poll() is None and (p.kill(), p.wait()))
                self.assertTrue(wait_for(lambda: '"Macrovane"' in server.swaymsg("-t", "get_tree")))
                time.sleep(1.5)
                server.proc.kill()
                killed = time.monotonic()
                try:
                    out, err = proc.communicate(timeout=10)
                except subprocess.TimeoutExpired:
                    self.fail("macrovane still runs 10 s after its compositor died")
                self.assertLess(time.monotonic() - killed, 2.0)
                self.assertEqual(proc.returncode, 3, err)
                self.assertEqual(err, b"macrovane: lost the connection to the Wayland display %s\n" %
                                 server.socket.encode())
                if args:
                    lines = out.decode().splitlines()
                    self.assertEqual(lines[0], "Running Step:2")
                    self.assertEqual(lines[1:], ["clipboard=contains clipboard data", "a=1"])
                else:
                    self.assertEqual(out, b"")

    def box(self, w):
        for i in range(w.app.childCount):
            top = w.app.getChildAtIndex(i)
            if top is not None and top.name != "Macrovane" and top.getState().contains(w.pyatspi.STATE_SHOWING):
                return top
        return None


if __name__ == "__main__":
    unittest.main(verbosity=2)
