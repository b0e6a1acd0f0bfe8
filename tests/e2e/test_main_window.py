"""The real window on a private X server: layout, --run, files and editing."""

import os
import random
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from harness import E2ETest, run_batch, wait_for  # noqa: E402


class MainWindowTest(E2ETest):
    def test_starts_titled_sized_centred_with_its_initial_state(self):
        w = self.window()
        (x, y), (width, height) = w.geometry()
        self.assertEqual((width, height), (710, 330))
        self.assertEqual((x, y), ((1280 - 710) // 2, (1024 - 330) // 2))
        self.assertEqual(w.frame.name, "Macrovane")
        self.assertEqual(w.list_items(0), [":start", ":end"])
        self.assertEqual(w.list_items(1), ['clipboard="contains clipboard data"'])
        self.assertEqual(w.status(), "|")
        for label in ("Run", "Run from", "Stop", "Delete", "/\\", "\\/", "Start/Stop record Macro",
                      "Insert Command"):
            self.assertTrue(w.button(label).getState().contains(w.pyatspi.STATE_SHOWING), label)
        # Shown with one face for all its text, and no GL or SVG renderer.
        with open(f"/proc/{w.proc.pid}/maps") as f:
            mapped = {line.split()[-1] for line in f if "/" in line}
        faces = {m for m in mapped if m.endswith((".ttf", ".otf", ".pfb"))}
        self.assertEqual(len(faces), 1, faces)
        self.assertFalse([m for m in mapped if "libLLVM" in m or "librsvg" in m or "/dri/" in m], mapped)
        # The timer ticks before Run: a run started now finishes by itself.
        w.press("Run")
        self.assertEqual(wait_for(lambda: w.status() == "Finished"), True)
        w.server.screenshot("main-window.png")

    def test_run_batch_finishes_or_stops_with_the_right_exit_code(self):
        ok = self.script("default.txt", b":start\r\n:end\r\n")
        code, out, err = run_batch(self.server, "--run", ok)
        self.assertEqual(code, 0, err)
        self.assertEqual(out.decode().splitlines(), ["Finished", "clipboard=contains clipboard data"])

        bad = self.script("hello.txt", b":start\nhello\n:end\n")
        code, out, err = run_batch(self.server, "--run", bad)
        self.assertEqual(code, 1)
        self.assertIn(b"Error: Unrecognized Command - hello", err)
        self.assertEqual(out.decode().splitlines()[0], "Stoped at Step:1")

    def test_bad_command_lines_exit_2_with_a_message(self):
        code, _, err = run_batch(self.server, "--run", os.path.join(self.tmp.name, "missing.txt"))
        self.assertEqual(code, 2)
        self.assertIn(b"missing.txt", err)
        code, _, err = run_batch(self.server, "--frobnicate")
        self.assertEqual(code, 2)
        self.assertIn(b"Usage", err)

    def test_hostile_script_files_load_and_stop_cleanly(self):
        binary = self.script("binary.txt", bytes(range(256)) * 64)
        code, out, err = run_batch(self.server, "--run", binary)
        self.assertEqual(code, 1)
        self.assertIn(b"Unrecognized Command - ", err)
        huge = self.script("huge.txt", b":start\r\n" + b"y" * (10 * 1024 * 1024) + b"\r\n:end\r\n")
        code, out, err = run_batch(self.server, "--run", huge, timeout=300)
        self.assertEqual(code, 1)
        self.assertTrue(out.startswith(b"Stoped at Step:1\n"))

    def test_random_byte_lines_go_through_the_list_unchanged(self):
        # The step is read back from the list box for the error message, so the
        # bytes make the trip into a wx control and out again (printf ends
        # them at a NUL). Hostile UTF-8 first, then random lines.
        rng = random.Random(1000)
        lines = [bytes([0xF4, 0x80, 0x80, 0x80, 0xF4, 0x80, 0x83, 0xBF, 0xED, 0xA0, 0x80, 0xF4, 0x90, 0x80, 0x80,
                        0xF8, 0x88, 0x80, 0x80, 0x80, 0xC0, 0x80, 0xFF])]
        lines += [rng.randbytes(1000).translate(None, b"\r\n") for _ in range(6)]
        for i, raw in enumerate(lines):
            # "x" first: a line starting with ":" would be a label.
            for line in (b"x" + raw, b"x" + raw.translate(None, b"(")):
                path = self.script("random%d.txt" % i, line)
                code, out, err = run_batch(self.server, "--run", path, timeout=60)
                self.assertEqual(code, 1, err)
                self.assertTrue(err.startswith(b"Error: Unrecognized Command - x"), err)
                if b"(" not in line:
                    shown = line.split(b"\0")[0]
                    self.assertEqual(err, b"Error: Unrecognized Command - " + shown + b" (at line 1: " + shown + b")\n")
                    self.assertTrue(out.startswith(b"Stoped at Step:0\n"), out)

    def test_opened_file_shows_its_lines_and_editing_works_by_mouse(self):
        path = self.script("steps.txt", b":start\r\nclick(10)\nsendkeys(abc\r\r:end")
        w = self.window(path)
        self.assertEqual(w.list_items(0), [":start", "click(10)", "sendkeys(abc", ":end"])
        self.assertEqual(w.editor_text(), "")
        w.server.screenshot("opened-file.png")

        w.click_cell("sendkeys(abc")
        # Selecting fills the editor and rewrites the missing ")" at once.
        self.assertTrue(wait_for(lambda: w.list_items(0)[2] == "sendkeys(ab)"), w.list_items(0))
        self.assertEqual(w.editor_text(), "ab")
        w.press("/\\")
        self.assertTrue(wait_for(lambda: w.list_items(0)[1] == "sendkeys(ab)"))
        w.press("Delete")
        self.assertTrue(wait_for(lambda: w.list_items(0) == [":start", "click(10)", ":end"]))

    def test_save_through_the_file_dialog_writes_crlf(self):
        w = self.window()
        target = os.path.join(self.tmp.name, "saved.txt")
        w.server.xdotool("windowfocus", "--sync", w.xid)
        w.server.xdotool("key", "--window", w.xid, "ctrl+s")
        chooser = wait_for(lambda: w.find_in_app(lambda n: n.getRoleName() == "file chooser"))
        self.assertTrue(chooser, "Ctrl+S opened no file dialog")
        name = w._find(chooser, lambda n: n.getRoleName() == "text" and
                       n.getState().contains(w.pyatspi.STATE_EDITABLE))
        name.queryEditableText().setTextContents(target)
        # Without a window manager nothing moves the keyboard focus to the dialog.
        dialog = w.server.xdotool("search", "--onlyvisible", "--name", "^Choose a file$").split()[0]
        w.server.xdotool("windowfocus", "--sync", dialog)
        name.queryComponent().grabFocus()
        time.sleep(0.3)
        w.server.xdotool("key", "Return")
        self.assertTrue(wait_for(lambda: os.path.exists(target)), "the save dialog wrote nothing")
        with open(target, "rb") as f:
            self.assertEqual(f.read(), b":start\r\n:end\r\n")

    def test_chooser_shows_help_and_insert_command_inserts_the_template(self):
        w = self.window()
        w.choose("delay")
        self.assertTrue(wait_for(lambda: "delay will pause execution for" in w.labels()), w.labels())
        w.click_cell(":start")
        w.press("Insert Command")
        self.assertTrue(wait_for(lambda: w.list_items(0) == [":start", "delay()", ":end"]), w.list_items(0))
        self.assertEqual(w.status(), "write in how many miliseconds to delay")
        # Typing into the editor fills the new step's arguments.
        w.server.xdotool("type", "--delay", "30", "250")
        self.assertTrue(wait_for(lambda: w.list_items(0)[1] == "delay(250)"), w.list_items(0))
        w.choose("lockon")
        w.press("Insert Command")
        self.assertTrue(wait_for(lambda: w.list_items(0)[1] == "lockon(x,1)"), w.list_items(0))
        # lockon arms the square capture: its prompt takes the status line.
        self.assertTrue(wait_for(lambda: w.status().startswith("Press insert to capture top left of square ")),
                        w.status())
        w.server.screenshot("templates.png")


class WindowManagerTest(E2ETest):
    window_manager = True

    def test_stays_on_top_and_cannot_be_resized_or_maximized(self):
        w = self.window()
        props = w.server.xprop(w.xid)
        self.assertIn("_NET_WM_STATE_ABOVE", props["_NET_WM_STATE"])
        allowed = props["_NET_WM_ALLOWED_ACTIONS"]
        self.assertIn("_NET_WM_ACTION_CLOSE", allowed)
        self.assertIn("_NET_WM_ACTION_MINIMIZE", allowed)
        self.assertNotIn("_NET_WM_ACTION_MAXIMIZE", allowed)
        self.assertNotIn("_NET_WM_ACTION_RESIZE", allowed)
        self.assertEqual(w.frame.name, "Macrovane")


if __name__ == "__main__":
    unittest.main(verbosity=2)
