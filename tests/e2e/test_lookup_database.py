"""getdbase in the real window: a miss asks for a new record through the two
dialogs, the record is appended byte for byte and the run goes on."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from harness import E2ETest, run_batch, wait_for  # noqa: E402


class LookupDatabaseTest(E2ETest):
    window_manager = True  # dialogs take the keyboard focus as on a desktop

    def answer(self, w, title, text=None, button="OK"):
        dialog = wait_for(lambda: w.server.xdotool("search", "--onlyvisible", "--name", "^" + title + "$"))
        self.assertTrue(dialog, "no dialog " + title)
        time.sleep(0.3)
        if text is not None:
            w.server.xdotool("key", "--clearmodifiers", "ctrl+a")
            w.server.xdotool("type", "--delay", "20", text)
        if button == "OK":
            w.server.xdotool("key", "Return")
        else:
            node = wait_for(lambda: w.find_in_app(lambda n: n.getRoleName() == "push button" and n.name == button))
            node.queryAction().doAction(0)
        wait_for(lambda: not w.server.xdotool("search", "--onlyvisible", "--name", "^" + title + "$"))

    def test_a_miss_learns_a_wildcard_record_and_the_run_goes_on(self):
        db = os.path.join(self.tmp.name, "db.txt")
        path = self.script("lookup.txt", (":start\r\nvar(a=108 level 3 Ruvizev)\r\ngetdbase(30,30,a,%s)\r\n:end\r\n"
                                          % db).encode())
        w = self.window(path)
        w.press("Run")
        self.answer(w, "Error", button="Yes")  # the file does not exist: create it
        self.answer(w, "Not found in database", "108 level % Ruvizev")
        self.answer(w, "Please enter value to be returned for this record", "Ruvizev %")
        self.assertTrue(wait_for(lambda: w.status() == "Finished"), w.status())
        self.assertIn("a=Ruvizev 3", w.list_items(1))
        with open(db, "rb") as f:
            self.assertEqual(f.read(), b"108 level % Ruvizev" + b"`" * 10 + b"," + b"Ruvizev %" + b"`" * 18 +
                             b"`\r\n")

    def test_batch_run_answers_no_and_stops(self):
        db = os.path.join(self.tmp.name, "missing.txt")
        path = self.script("lookup.txt", ("var(a=x)\ngetdbase(30,30,a,%s)\n" % db).encode())
        code, out, err = run_batch(self.server, "--run", path)
        self.assertEqual(code, 1)
        self.assertIn(b"does not exist.\nWould you like to create it", err)
        self.assertIn(("Error: unable to open " + db).encode(), err)
        self.assertEqual(out.decode().splitlines()[0], "Finished")
        self.assertFalse(os.path.exists(db))


if __name__ == "__main__":
    unittest.main(verbosity=2)
