"""The real window driven by keys and clicks as a user would: keys reach the
focused control and the menus, boxes leave the window usable, and clicks on
lines the program selected still select them."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from harness import E2ETest, wait_for  # noqa: E402


class KeysAndBoxesTest(E2ETest):
    def focus_window(self, w):
        w.server.xdotool("windowfocus", "--sync", w.xid)

    def key(self, w, *keys):
        w.server.xdotool("key", "--delay", "50", *keys)

    def file_chooser(self, w):
        return w.find_in_app(lambda n: n.getRoleName() == "file chooser" and
                             n.getState().contains(w.pyatspi.STATE_SHOWING))

    def click_row(self, w, index):
        """Clicks line `index` of the script list by its place on the screen
        (cells read back after the program moved lines may be stale)."""
        first = w.list_cell(w.list_items(0)[0]).queryComponent().getExtents(0)
        w.server.xdotool("mousemove", first.x + 5, first.y + first.height * index + first.height // 2,
                         "click", 1)
        time.sleep(0.3)  # apart from the next click, never a double click

    def box_button(self, w, label):
        """A button of a box (any top-level window but the frame)."""
        for i in range(w.app.childCount):
            top = w.app.getChildAtIndex(i)
            if top is None or top.name == "Macrovane":
                continue
            if not top.getState().contains(w.pyatspi.STATE_SHOWING):
                continue
            b = w._find(top, lambda n: n.getRoleName() == "push button" and n.name == label)
            if b:
                return b
        return None

    def test_keys_go_on_after_a_click_on_a_step(self):
        path = self.script("steps.txt", b":start\r\ndelay(100)\r\nsendkeys(abc)\r\n:end\r\n")
        w = self.window(path)
        self.focus_window(w)
        w.click_cell("delay(100)")
        self.assertTrue(wait_for(lambda: w.editor_text() == "100"), w.editor_text())
        # The arrow keys move the selection, which fills the editor as a click does.
        self.key(w, "Down")
        self.assertTrue(wait_for(lambda: w.editor_text() == "abc"), w.editor_text())
        # The menu accelerators work whatever has the focus.
        self.key(w, "ctrl+s")
        self.assertTrue(wait_for(lambda: self.file_chooser(w)), "Ctrl+S opened no file dialog")
        self.key(w, "Escape")
        self.assertTrue(wait_for(lambda: not self.file_chooser(w)))
        self.focus_window(w)
        w.click_cell(":start")
        self.key(w, "ctrl+o")
        self.assertTrue(wait_for(lambda: self.file_chooser(w)), "Ctrl+O opened no file dialog")
        self.key(w, "Escape")
        self.assertTrue(wait_for(lambda: not self.file_chooser(w)))

    def test_tab_moves_the_focus_and_space_presses_a_button(self):
        w = self.window()
        self.focus_window(w)
        w.click_cell(":start")

        def focused():
            return w.find_in_app(lambda n: n.getState().contains(w.pyatspi.STATE_FOCUSED))

        first = wait_for(focused)
        self.assertIsNotNone(first)
        self.key(w, "Tab")
        self.assertTrue(wait_for(lambda: focused() is not None and focused() != first))
        # Space and Enter press the focused button.
        w.button("Stop").queryComponent().grabFocus()
        self.key(w, "space")
        self.assertTrue(wait_for(lambda: w.status() == "Stoped"), w.status())
        w.button("Run").queryComponent().grabFocus()
        self.key(w, "Return")
        self.assertTrue(wait_for(lambda: w.status() == "Finished"), w.status())
        # Alt+F opens the File menu.
        self.key(w, "alt+f")
        self.assertTrue(wait_for(lambda: w.find_in_app(
            lambda n: n.getRoleName() == "menu item" and n.name == "Open" and
            n.getState().contains(w.pyatspi.STATE_SHOWING))), "Alt+F opened no menu")
        self.key(w, "Escape")

    def test_tab_goes_through_the_controls_in_the_forms_order(self):
        w = self.window()
        self.focus_window(w)

        def focused():
            n = w.find_in_app(lambda n: n.getState().contains(w.pyatspi.STATE_FOCUSED))
            return n and (n.getRoleName(), n.name)

        start = ("push button", "Start/Stop record Macro")
        w.button("Start/Stop record Macro").queryComponent().grabFocus()
        self.assertTrue(wait_for(lambda: focused() == start), focused())
        # Then "Insert Command", the speed field, the chooser (whose inner
        # button the accessibility tree does not show) and "Show Macro options".
        seen = [start]
        for _ in range(4):
            self.key(w, "Tab")
            wait_for(lambda: focused() != seen[-1], timeout=2)
            seen.append(focused())
        self.assertEqual(seen[1:], [("push button", "Insert Command"), ("text", ""), None,
                                    ("check box", "Show Macro options")])

    def test_stop_while_an_error_box_is_open(self):
        path = self.script("bad.txt", b":start\r\nbogus(1)\r\nvar(after=1)\r\n:end\r\n")
        w = self.window(path)
        w.press("Run")
        ok = wait_for(lambda: self.box_button(w, "OK"))
        self.assertTrue(ok, "no error box")
        # The main window stays usable while the box is open.
        w.press("Stop")
        self.assertTrue(wait_for(lambda: w.status() == "Stoped"), w.status())
        ok.queryAction().doAction(0)
        self.assertTrue(wait_for(lambda: not self.box_button(w, "OK")))
        time.sleep(0.5)  # several ticks: the run must stay stopped
        self.assertTrue(w.status().startswith("Stoped"), w.status())
        self.assertEqual(w.list_items(1), ["clipboard=contains clipboard data"])

    def test_a_click_selects_the_line_the_program_selected(self):
        # Selecting a line empties the status line: that shows the selection event.
        path = self.script("sel.txt", b":start\r\nsendkeys(xyz)\r\ndelay(7)\r\n:end\r\n")
        w = self.window(path)
        w.press("Run")
        self.assertTrue(wait_for(lambda: w.status() == "Finished"), w.status())
        self.click_row(w, 3)  # the run left ":end" selected
        self.assertTrue(wait_for(lambda: w.status() == ""), w.status())
        self.click_row(w, 2)
        self.assertTrue(wait_for(lambda: w.editor_text() == "7"), w.editor_text())
        w.press("/\\")
        self.assertTrue(wait_for(lambda: w.list_items(0)[1] == "delay(7)"), w.list_items(0))
        w.press("Stop")
        self.assertTrue(wait_for(lambda: w.status() == "Stoped"), w.status())
        self.click_row(w, 1)  # the move selected it
        self.assertTrue(wait_for(lambda: w.status() == ""), w.status())
        self.click_row(w, 2)
        self.assertTrue(wait_for(lambda: w.editor_text() == "xyz"), w.editor_text())

    def test_a_step_ending_with_its_parenthesis_is_completed_on_selection(self):
        path = self.script("open.txt", b":start\r\ndelay(\r\n:end\r\n")
        w = self.window(path)
        w.click_cell("delay(")
        self.assertTrue(wait_for(lambda: w.list_items(0)[1] == "delay()"), w.list_items(0))


if __name__ == "__main__":
    unittest.main(verbosity=2)
