"""The window under a headless GNOME Shell, tried as a user of GNOME would:
the status says how to turn Macrovane's extension on where it is off, and
with it on, Run types into the application {APPACTIVATE} names, a
character the keyboard layout has no key for included."""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from harness import E2ETest, GnomeShellServer, spawn, wait_for  # noqa: E402

PROBE = os.environ.get("GTK_ENTRY_PROBE", "build/tests/wayland/gtk_entry_probe")


class GnomeShellWindow(E2ETest):
    macrovane_extension = True

    def setUp(self):
        super().setUp()
        self.server.close()
        self.server = GnomeShellServer(macrovane_extension=self.macrovane_extension)
        self.addCleanup(self.server.close)

    def box_text(self, w, caption):
        """The text of a showing box captioned `caption`, or None."""
        for i in range(w.app.childCount):
            top = w.app.getChildAtIndex(i)
            if top is None or top.name != caption or not top.getState().contains(w.pyatspi.STATE_SHOWING):
                continue
            labels = w._find(top, lambda n: n.getRoleName() == "label", all_matches=True)
            return " ".join(n.name for n in labels)
        return None

    def test_run_types_every_character_into_the_application_appactivate_names(self):
        out = open(os.path.join(self.tmp.name, "probe.txt"), "w+b")
        self.addCleanup(out.close)
        probe = spawn([PROBE], env=self.server.env(GDK_BACKEND="wayland", NO_AT_BRIDGE="1", PROBE_TITLE="probe"),
                      stdout=out, stderr=subprocess.DEVNULL)
        self.addCleanup(probe.kill)
        path = self.script("type.txt", ":start\r\nsendkeys({APPACTIVATE probe}a\u00fcb{ENTER})\r\n:end\r\n"
                           .encode("utf-8"))
        w = self.window(path)
        titles = "global.get_window_actors().map(a => a.meta_window.get_title()).sort().join()"
        self.assertTrue(wait_for(lambda: self.server.evaluate(titles) == '"Macrovane,probe"', timeout=20),
                        self.server.evaluate(titles))
        w.press("Run")
        # No key of the us layout types ü: it goes in through the shell's input method.
        self.assertEqual(probe.wait(timeout=30), 0)
        out.seek(0)
        self.assertEqual(out.read(), "a\u00fcb\n".encode("utf-8"))
        self.assertTrue(wait_for(lambda: w.status() == "Finished"), w.status())
        self.assertIsNone(self.box_text(w, "Warning"))


class GnomeShellWindowWithoutTheExtension(GnomeShellWindow):
    macrovane_extension = False

    def test_run_types_every_character_into_the_application_appactivate_names(self):
        pass  # needs the extension's {APPACTIVATE}

    def test_the_status_says_how_to_turn_the_extension_on(self):
        w = self.window()
        notice = ("Macrovane's GNOME Shell extension is not on, so {APPACTIVATE} changes nothing and a run "
                  "cannot give the focus back: turn it on with \"gnome-extensions enable "
                  "macrovane@macrovane.github.io\" (once newly installed, after logging in again)")
        self.assertTrue(wait_for(lambda: w.status() == notice), w.status())


if __name__ == "__main__":
    unittest.main()
