"""weston, a Wayland compositor Macrovane cannot drive, headless. With
XWayland's DISPLAY (a private Xvfb here) Macrovane says once that it reaches
only X11 windows, and why, and types into them; without DISPLAY it names
weston and the desktops it drives, its window still opens on weston to edit
scripts, and Run says why it cannot run: never a "Finished" for keys that
reached nothing."""

import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from harness import MACROVANE, E2ETest, WestonServer, Window, run_batch, wait_for  # noqa: E402
from test_input_and_screen import Probe  # noqa: E402

DRIVEN = ("X11", "sway", "Hyprland", "labwc", "river", "Wayfire", "GNOME", "KDE Plasma")
XWAYLAND_ONLY = "Macrovane reaches only X11 windows here, through XWayland: it cannot drive weston ("
UNDRIVEN = "Macrovane cannot drive weston ("


def our_lines(err):
    """Standard error without GTK's complaints that headless weston has no
    seat (a weston on a real machine has one)."""
    return [line for line in err.decode().splitlines()
            if line and not re.match(r"\(macrovane:\d+\): G[dt]k-(CRITICAL|WARNING) \*\*", line)]


class WestonTest(E2ETest):
    window_manager = True
    maxDiff = None

    def weston(self, with_x):
        server = WestonServer(self.server if with_x else None)
        self.addCleanup(server.close)
        return server

    def window_on(self, server, *args):
        w = Window(server, *args)
        self.addCleanup(w.close)
        return w

    def assertSaysWhy(self, line, start):
        """One line that names weston and every desktop Macrovane drives."""
        self.assertNotIn("\n", line)
        self.assertTrue(line.startswith(start), line)
        for desktop in DRIVEN:
            self.assertIn(desktop, line)

    def stderr_lines(self, w):
        w.close()
        return our_lines(w.proc.stderr.read())

    def test_with_xwayland_it_warns_once_and_reaches_x11_windows(self):
        weston = self.weston(with_x=True)
        probe = Probe(self.server, "--title", "x11-app", "--geometry", "100,100,400,200", seconds=8)
        self.addCleanup(probe.kill)
        self.server.xdotool("search", "--sync", "--name", "^x11-app$", "windowactivate", "--sync")
        code, out, err = run_batch(weston, "--run", self.script("type.txt", b"sendkeys(reached)\n"))
        self.assertEqual(code, 0, err)
        self.assertEqual(out.decode().splitlines()[0], "Finished")
        lines = err.decode().splitlines()
        self.assertEqual(len(lines), 1, lines)
        self.assertTrue(lines[0].startswith("macrovane: "), lines)
        warning = lines[0][len("macrovane: "):]
        self.assertSaysWhy(warning, XWAYLAND_ONLY)
        self.assertEqual(probe.result()[0], "reached")
        # The window, an X11 one, shows the same line in its status from the start.
        w = self.window_on(weston)
        self.assertTrue(wait_for(lambda: w.status() == warning), w.status())
        self.assertEqual(self.stderr_lines(w), ["macrovane: " + warning])

    def test_without_display_the_window_opens_to_edit_and_run_says_why_not(self):
        weston = self.weston(with_x=False)
        w = self.window_on(weston, self.script("edit.txt", b":start\r\nvar(a=1)\r\n:end\r\n"))
        self.assertTrue(wait_for(lambda: (w.status() or "").startswith(UNDRIVEN)), w.status())
        notice = w.status()
        self.assertSaysWhy(notice, UNDRIVEN)
        self.assertTrue(notice.endswith("; scripts can be edited and saved, not run"), notice)
        reason = notice[:-len("; scripts can be edited and saved, not run")]
        for button in ("Run", "Run from"):
            with self.subTest(button):
                # Steps are edited as anywhere; the template's hint takes the status line.
                w.choose("delay")
                w.press("Insert Command")
                self.assertTrue(wait_for(lambda: w.status() == "write in how many miliseconds to delay"),
                                w.status())
                w.press(button)
                self.assertTrue(wait_for(lambda: w.status() == "Cannot run: " + reason), w.status())
        self.assertEqual(w.list_items(0), [":start", "delay()", "delay()", "var(a=1)", ":end"])
        # Run reset no variable: it never started.
        self.assertEqual(w.list_items(1), ['clipboard="contains clipboard data"'])
        self.assertEqual(self.stderr_lines(w), ["macrovane: " + notice])

    def test_a_run_without_display_exits_2_saying_why(self):
        weston = self.weston(with_x=False)
        for name, args, stdin in (("file", [self.script("type.txt", b"sendkeys(nowhere)\n")], None),
                                  ("standard input", ["-"], b"sendkeys(nowhere)\n")):
            with self.subTest(name):
                proc = subprocess.run([MACROVANE, "--run", *args, "--batch"], env=weston.env(), input=stdin,
                                      capture_output=True, timeout=60)
                self.assertEqual((proc.returncode, proc.stdout), (2, b""), proc.stderr)
                lines = our_lines(proc.stderr)
                self.assertEqual(len(lines), 1, lines)
                start = "macrovane: cannot run %s: " % (args[0] if args[0] != "-" else "standard input")
                self.assertTrue(lines[0].startswith(start), lines)
                self.assertSaysWhy(lines[0][len(start):], UNDRIVEN)

    def test_a_forced_desktop_is_driven_as_asked_without_the_warning(self):
        script = self.script("type.txt", b"sendkeys(forced)\n")
        weston = self.weston(with_x=True)
        code, out, err = run_batch(weston, "--desktop", "x11", "--run", script)
        self.assertEqual((code, err), (0, b""))
        self.assertEqual(out.decode().splitlines()[0], "Finished")
        weston = self.weston(with_x=False)
        code, out, err = run_batch(weston, "--desktop", "wlroots", "--run", script)
        self.assertEqual((code, out), (2, b""))
        self.assertRegex(err.decode(), r"\Amacrovane: the compositor offers no \w+\n\Z")


if __name__ == "__main__":
    unittest.main(verbosity=2)
