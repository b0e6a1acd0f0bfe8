"""macrovane --stop and --capture reach the running windows of the session,
as the Pause and Insert keys do, through a socket only their user reaches."""

import os
import stat
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from harness import MACROVANE, E2ETest, spawn, wait_for  # noqa: E402


def remote(server, option):
    proc = subprocess.run([MACROVANE, option], env=server.env(), capture_output=True, timeout=20)
    return proc.returncode, proc.stderr.decode()


class RemoteControlTest(E2ETest):
    window_manager = True

    def test_stop_ends_a_long_typing_run_as_the_pause_key_does(self):
        path = self.script("long.txt", b":start\r\nsendkeys({DELAY=200}abcdefghijklmnopqrstuvwxyz)\r\nvar(after=1)\r\n:end\r\n")
        proc = spawn([MACROVANE, "--run", path, "--batch"], env=self.server.env(), stdout=subprocess.PIPE,
                     stderr=subprocess.PIPE)
        self.addCleanup(lambda: proc.poll() is None and (proc.kill(), proc.wait()))
        folder = os.path.join(os.environ["XDG_RUNTIME_DIR"], "macrovane")
        self.assertTrue(wait_for(lambda: os.path.isdir(folder) and os.listdir(folder)), "no socket")
        self.assertEqual(stat.S_IMODE(os.stat(folder).st_mode), 0o700)
        time.sleep(0.5)
        self.assertEqual(remote(self.server, "--stop"), (0, ""))
        out, _ = proc.communicate(timeout=20)
        self.assertEqual(proc.returncode, 1)
        self.assertEqual(out.decode().splitlines()[0], "Stoped by the Pause key")
        self.assertNotIn("after=1", out.decode())
        # Its socket goes with it.
        self.assertEqual(os.listdir(folder), [])
        code, err = remote(self.server, "--stop")
        self.assertEqual(code, 1)
        self.assertIn("no running Macrovane", err)

    def test_capture_writes_the_pointer_into_the_selected_step(self):
        w = self.window()
        w.choose("click")
        w.press("Insert Command")
        self.server.xdotool("mousemove", 123, 234)
        self.assertEqual(remote(self.server, "--capture"), (0, ""))
        self.assertTrue(wait_for(lambda: "click({DELAY=50}{MOUSE 123 234}{LEFTMOUSEDOWN}{LEFTMOUSEUP})"
                                 in w.list_items(0)), w.list_items(0))

    def test_a_folder_others_may_enter_is_refused(self):
        folder = os.path.join(os.environ["XDG_RUNTIME_DIR"], "macrovane")
        os.makedirs(folder, exist_ok=True)
        os.chmod(folder, 0o755)
        self.addCleanup(os.chmod, folder, 0o700)
        code, err = remote(self.server, "--stop")
        self.assertEqual(code, 2)
        self.assertIn("not a folder of this user's alone", err)


if __name__ == "__main__":
    unittest.main(verbosity=2)
