"""Variables and flow control in the real program: a counting loop run with
--run --batch, the system clipboard as a variable, and Stop ending an endless
Fast play loop while the window stays responsive."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from harness import E2ETest, run_batch, wait_for  # noqa: E402


def crlf(*lines):
    return "".join(line + "\r\n" for line in lines).encode()


class VariablesTest(E2ETest):
    def test_counting_loop_finishes_with_i_3(self):
        path = self.script("loop.txt", crlf(":start", "var(i=0)", ":(loop)", "setvar(i=i+1)", "if(i<3)",
                                            "goto(loop)", ":endif", ":end"))
        code, out, err = run_batch(self.server, "--run", path)
        self.assertEqual(code, 0, err)
        self.assertEqual(out.decode().splitlines(), ["Finished", "clipboard=contains clipboard data", "i=3"])

    def test_clipboard_round_trip_and_error_stop(self):
        path = self.script("clip.txt", crlf(":start", "setvar(clipboard=12)", "var(c=0)",
                                            "setvar(c=clipboard+1)", "length(n,c)", ":end"))
        code, out, err = run_batch(self.server, "--run", path)
        self.assertEqual(code, 1)
        self.assertIn(b"Error: n is not a valid variable name", err)
        self.assertEqual(out.decode().splitlines(),
                         ["Stoped - error n is not a valid variable",
                          "clipboard=contains clipboard data", "c=13"])

    def test_stop_ends_an_endless_fast_play_loop(self):
        path = self.script("endless.txt", crlf(":start", "var(i=0)", ":loop", "setvar(i=i+1)", "goto(loop)",
                                               ":end"))
        w = self.window(path)
        w.press("Run")
        self.assertTrue(wait_for(lambda: (w.status() or "").startswith("Running Step:"), timeout=5),
                        w.status())
        time.sleep(1.0)
        # The loop runs on, yet the window still answers the accessibility bus.
        self.assertTrue((w.status() or "").startswith("Running Step:"), w.status())
        w.press("Stop")
        self.assertTrue(wait_for(lambda: w.status() == "Stoped", timeout=1.0), w.status())
        count = int(w.list_items(1)[-1].split("=")[1])
        self.assertGreater(count, 100)
        time.sleep(0.3)
        self.assertEqual(w.list_items(1)[-1], "i=%d" % count, "the loop went on after Stop")


if __name__ == "__main__":
    unittest.main(verbosity=2)
