"""A new user's first minutes, on a bare X server and under a window manager:
the program's own keys and clicks never drive its own window, the README's
example types into a real editor, the window opens centred, help boxes fit
the screen, and standard error stays quiet."""

import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from harness import MACROVANE, E2ETest, XServer, run_batch, spawn, wait_for  # noqa: E402

EXAMPLE = os.path.join(os.path.dirname(__file__), "..", "..", "examples", "count-and-type.txt")


def click_at(server, node):
    ext = node.queryComponent().getExtents(0)
    server.xdotool("mousemove", ext.x + ext.width // 2, ext.y + ext.height // 2, "click", 1)


class OwnInputBare(E2ETest):
    window_manager = False

    def test_an_enter_the_run_sends_does_not_press_the_focused_run_button(self):
        path = self.script("enter.txt", b":start\r\nsendkeys(x{ENTER})\r\n:end\r\n")
        w = self.window(path)
        w.server.xdotool("windowfocus", "--sync", w.xid)
        click_at(w.server, w.button("Run"))  # Run keeps the keyboard focus
        self.assertTrue(wait_for(lambda: w.status() == "Finished"), w.status())
        # A pressed Run would start the run again and again.
        time.sleep(1.0)
        self.assertEqual(w.status(), "Finished")

    def test_a_click_the_run_sends_onto_its_own_stop_button_does_not_stop_it(self):
        path = self.script("click.txt", b":start\r\nsendkeys({MOUSE ~x~ ~y~}{LEFTMOUSEDOWN}{LEFTMOUSEUP})\r\n"
                                        b"delay(500)\r\nvar(after=1)\r\n:end\r\n")
        # Where Stop stands, as a --run window will show it.
        w = self.window(path)
        ext = w.button("Stop").queryComponent().getExtents(0)
        w.close()
        code, out, err = run_batch(self.server, "--run", path, "--var", "x=%d" % (ext.x + ext.width // 2),
                                   "--var", "y=%d" % (ext.y + ext.height // 2), timeout=60)
        self.assertEqual(code, 0, err)
        self.assertIn("after=1", out.decode().splitlines())

    def test_standard_error_stays_quiet(self):
        path = self.script("quiet.txt", b":start\r\nvar(a=1)\r\n:end\r\n")
        code, out, err = run_batch(self.server, "--run", path)
        self.assertEqual(code, 0, err)
        self.assertEqual(err.decode(), "")
        w = self.window()
        time.sleep(1.0)
        w.close()
        self.assertEqual(w.proc.stderr.read().decode(), "")


class OwnInputUnderAWindowManager(OwnInputBare):
    window_manager = True

    def test_opens_centred_with_its_outer_size(self):
        w = self.window()
        extents = wait_for(lambda: w.server.xprop(w.xid).get("_NET_FRAME_EXTENTS"))
        time.sleep(0.5)  # placed once the frame is known
        info = subprocess.run(["xwininfo", "-id", w.xid], env=w.server.env(), capture_output=True, text=True,
                              timeout=20).stdout
        field = {k.strip(): v.strip() for k, _, v in (line.partition(":") for line in info.splitlines())}
        x, y = int(field["Absolute upper-left X"]), int(field["Absolute upper-left Y"])
        width, height = int(field["Width"]), int(field["Height"])
        left, right, top, bottom = (int(v) for v in extents.split(","))
        self.assertEqual((width + left + right, height + top + bottom), (710, 330))
        self.assertEqual((x - left, y - top), ((1280 - 710) // 2, (1024 - 330) // 2))

    def test_the_readme_example_types_into_an_editor(self):
        editor = spawn(["mousepad", "--disable-server"], env=self.server.env(), stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        self.addCleanup(editor.kill)
        xid = wait_for(lambda: self.server.xdotool("search", "--onlyvisible", "--class", "mousepad").split("\n")[0])
        self.assertTrue(xid, "mousepad did not open")
        self.server.xdotool("windowmove", "--sync", xid, 0, 0)
        self.server.xdotool("windowsize", "--sync", xid, 800, 600)
        time.sleep(0.5)
        code, out, err = run_batch(self.server, "--run", EXAMPLE, timeout=60)
        self.assertEqual(code, 0, err)
        self.assertEqual(out.decode().splitlines(),
                         ["Finished", "clipboard=contains clipboard data", "i=3", "who=Bob"])
        self.assertEqual(editor_text(editor.pid), "Dear Bob,\n")


def editor_text(pid):
    """The text of the first text view of process `pid`, read through AT-SPI."""
    import pyatspi

    def find(node, pred):
        stack = [node]
        while stack:
            n = stack.pop()
            try:
                if pred(n):
                    return n
                stack.extend(n.getChildAtIndex(i) for i in range(n.childCount))
            except Exception:
                continue
        return None

    def text():
        for app in pyatspi.Registry.getDesktop(0):
            try:
                if app is None or app.get_process_id() != pid:
                    continue
            except Exception:
                continue
            view = find(app, lambda n: n.getRoleName() == "text" and "editable" in
                        [pyatspi.stateToString(s) for s in n.getState().getStates()])
            if view:
                t = view.queryText()
                return t.getText(0, t.characterCount)
        return None

    return wait_for(lambda: text() == "Dear Bob,\n" and text(), timeout=5) or text()


class NoLostWork(E2ETest):
    window_manager = True

    def exit_by_menu(self, w):
        click_at(self.server, w.find_in_app(lambda n: n.getRoleName() == "menu" and n.name == "File"))
        click_at(self.server, wait_for(lambda: w.find_in_app(
            lambda n: n.getRoleName() == "menu item" and n.name == "Exit" and
            n.getState().contains(w.pyatspi.STATE_SHOWING))))

    def question_button(self, w, label):
        for i in range(w.app.childCount):
            top = w.app.getChildAtIndex(i)
            if top is None or not top.getState().contains(w.pyatspi.STATE_SHOWING):
                continue
            if w._find(top, lambda n: n.getRoleName() == "push button" and n.name == "Run"):
                continue  # the main window
            return w._find(top, lambda n: n.getRoleName() == "push button" and n.name == label)
        return None

    def test_exit_with_unsaved_changes_asks_first(self):
        w = self.window()
        w.choose("var")
        w.press("Insert Command")
        self.assertTrue(wait_for(lambda: "var()" in w.list_items(0)), w.list_items(0))
        self.exit_by_menu(w)
        cancel = wait_for(lambda: self.question_button(w, "Cancel"))
        self.assertTrue(cancel, "no question")
        click_at(self.server, cancel)
        time.sleep(0.5)
        self.assertIsNone(w.proc.poll(), "closed although cancelled")
        self.exit_by_menu(w)
        click_at(self.server, wait_for(lambda: self.question_button(w, "No")))
        self.assertEqual(w.proc.wait(timeout=10), 0)

    def test_recording_shows_it_is_on(self):
        w = self.window()
        w.press("Start/Stop record Macro")
        time.sleep(0.5)  # several ticks, each of which showed the capture prompt before
        self.assertEqual(w.status(), "Recording - Press Pause/Break to Stop Recording")
        w.press("Start/Stop record Macro")
        # "Recording stoped", then the capture prompt it leaves armed.
        self.assertTrue(wait_for(lambda: not w.status().startswith("Recording -")), w.status())


class HandEditedFilesAndBatchErrors(E2ETest):
    def test_a_byte_order_mark_and_blanks_after_the_parenthesis_are_no_text(self):
        path = self.script("bom.txt", b"\xEF\xBB\xBF:start\r\nvar(a=1)  \r\nsetvar(a=a+1)\t\r\n:end\r\n")
        code, out, err = run_batch(self.server, "--run", path)
        self.assertEqual(code, 0, err)
        self.assertEqual(out.decode().splitlines()[2:], ["a=2"])

    def test_an_empty_script_says_so(self):
        code, out, err = run_batch(self.server, "--run", self.script("empty.txt", b""))
        self.assertEqual(code, 1)
        self.assertIn(b"the script is empty", err)

    def test_errors_name_their_line_and_a_missing_window_is_named(self):
        path = self.script("bad.txt", b":start\r\nsendkeys({APPACTIVATE No Such Window})\r\nvar(a=1)\r\n"
                                      b"frob(1)\r\n:end\r\n")
        code, out, err = run_batch(self.server, "--run", path)
        self.assertEqual(code, 1)
        lines = err.decode().splitlines()
        self.assertIn('Warning: {APPACTIVATE No Such Window} found no window titled "No Such Window" '
                      '(at line 2: sendkeys({APPACTIVATE No Such Window}))', lines)
        self.assertIn("Error: Unrecognized Command - frob (at line 4: frob(1))", lines)
        self.assertEqual(out.decode().splitlines()[0], "Stoped at Step:3")


class HelpBoxes(E2ETest):
    window_manager = True

    def setUp(self):
        # A screen a little shorter than the longest help text.
        self.server = XServer(size="1280x900x24", window_manager=True)
        self.addCleanup(self.server.close)

    def test_each_help_box_is_text_only_and_fits_the_screen(self):
        w = self.window()
        for item in ("About", "Sendkey Commands", "Sendkey Table"):
            with self.subTest(item=item):
                # As a user does it: a click on Help, then on the item.
                click_at(self.server, w.find_in_app(lambda n: n.getRoleName() == "menu" and n.name == "Help"))
                entry = wait_for(lambda: w.find_in_app(lambda n: n.getRoleName() == "menu item" and n.name == item
                                                       and n.getState().contains(w.pyatspi.STATE_SHOWING)))
                click_at(self.server, entry)
                box = wait_for(lambda: self.box(w))
                self.assertTrue(box, item)
                self.assertEqual(box.name, "About")
                ok = w._find(box, lambda n: n.getRoleName() == "push button" and n.name == "OK")
                for node in (box, ok):
                    ext = node.queryComponent().getExtents(0)
                    self.assertGreaterEqual(ext.x, 0)
                    self.assertGreaterEqual(ext.y, 0)
                    self.assertLessEqual(ext.x + ext.width, 1280)
                    self.assertLessEqual(ext.y + ext.height, 900)
                self.assertFalse(w._find(box, lambda n: n.getRoleName() in ("icon", "image")), "an icon")
                self.server.screenshot("help-box-%s.png" % item.replace(" ", "-"))
                click_at(self.server, ok)
                self.assertTrue(wait_for(lambda: not self.box(w)))
        w.close()
        err = w.proc.stderr.read().decode()
        self.assertNotIn("assert", err.lower())

    def box(self, w):
        for i in range(w.app.childCount):
            top = w.app.getChildAtIndex(i)
            if top is not None and top.name != "Macrovane" and top.getState().contains(w.pyatspi.STATE_SHOWING):
                return top
        return None


if __name__ == "__main__":
    unittest.main(verbosity=2)
