"""How a run ends from outside: a signal stops it as Stop does and leaves
nothing held on the X server (read by an independent client), and an X
server that goes away ends the program within two seconds with one line."""

import os
import re
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from harness import MACROVANE, E2ETest, XServer, spawn, wait_for  # noqa: E402
from test_input_and_screen import Probe  # noqa: E402

XPROBE = os.environ.get("XPROBE", "build/tests/e2e/xprobe")
SHIFT_KEYCODE = "50"  # Shift_L of the server's default keymap


def held(server):
    """(keycodes, buttons) the server holds down now, whoever pressed them."""
    out = subprocess.run([XPROBE, "--held"], env=server.env(), capture_output=True, text=True,
                         timeout=20).stdout.splitlines()
    return out[0].split()[1:], out[1].split()[1:]


class SignalTest(E2ETest):
    window_manager = True

    def test_a_signal_mid_typing_stops_the_run_and_leaves_nothing_held(self):
        # The button stays down from the step before, as a drag would hold it.
        # The probe lies below the window, which opens centred.
        script = self.script("shifted.txt", b":start\nvar(before=1)\nclick({MOUSE 750 770}{LEFTMOUSEDOWN})\n"
                             b"sendkeys(+({DELAY=400}abcdefghij))\nvar(after=1)\n:end\n")
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                title = "probe-" + sig.name
                probe = Probe(self.server, "--title", title, "--geometry", "700,720,400,200", seconds=14)
                self.addCleanup(probe.kill)
                self.server.xdotool("search", "--sync", "--name", "^%s$" % title, "windowactivate", "--sync")
                proc = spawn([MACROVANE, "--run", script, "--batch"], env=self.server.env(),
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                self.addCleanup(lambda p=proc: p.poll() is None and (p.kill(), p.wait()))
                self.assertTrue(wait_for(lambda: held(self.server) == ([SHIFT_KEYCODE], ["1"]), timeout=30),
                                held(self.server))
                time.sleep(0.5)  # a letter or two
                proc.send_signal(sig)
                out, err = proc.communicate(timeout=10)
                # Ended by the signal, which a shell reports as 128+N.
                self.assertEqual(proc.returncode, -sig, err)
                self.assertEqual(out, b"Stoped\nclipboard=contains clipboard data\nbefore=1\n")
                self.assertNotIn(b"\nmacrovane: ", b"\n" + err)  # no line of our own
                self.assertEqual(held(self.server), ([], []))
                # The user's next key is not shifted.
                self.server.xdotool("key", "z")
                text, buttons = probe.result()
                self.assertRegex(text, r"^[A-J]{1,9}z$")
                self.assertEqual([b[:2] for b in buttons], [["1", "press"], ["1", "release"]])


class LostDisplayTest(E2ETest):
    def test_a_killed_server_ends_the_program_within_two_seconds(self):
        loop = self.script("loop.txt", b":start\nvar(a=1)\n:loop\ndelay(100)\ngoto(loop)\n:end\n")
        typing = self.script("typing.txt", b":start\nvar(a=1)\nsendkeys({DELAY=400}abcdefghij)\n:end\n")
        playing = self.script("playing.txt", b":start\nvar(a=1)\nmessage(0, 257, 65, 1, 9000)\nsendkeys(x)\n:end\n")
        cases = (("a run between steps", ["--run", loop, "--batch"], True),
                 ("a run mid-typing", ["--run", typing, "--batch"], True),
                 ("a run waiting for its playback", ["--run", playing, "--batch"], True),
                 ("an idle window", [], False))
        # The idle window has its record thread running, as every window does.
        for name, args, run in cases:
            with self.subTest(name):
                server = XServer()
                self.addCleanup(server.close)
                proc = spawn([MACROVANE, *args], env=server.env(), stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                self.addCleanup(lambda p=proc: p.poll() is None and (p.kill(), p.wait()))
                server.xdotool("search", "--sync", "--name", "^Macrovane$")
                time.sleep(1.5)
                server.proc.kill()
                killed = time.monotonic()
                try:
                    out, err = proc.communicate(timeout=10)
                except subprocess.TimeoutExpired:
                    self.fail("macrovane still runs 10 s after its X server died")
                self.assertLess(time.monotonic() - killed, 2.0)
                # Its own exit code: no crash, no signal.
                self.assertEqual(proc.returncode, 3, err)
                self.assertEqual(err, b"macrovane: lost the connection to the X display %s\n" %
                                 server.display.encode())
                if run:
                    lines = out.decode().splitlines()
                    self.assertRegex(lines[0], r"^Running Step:[23]$")
                    self.assertEqual(lines[1:], ["clipboard=contains clipboard data", "a=1"])
                else:
                    self.assertEqual(out, b"")


if __name__ == "__main__":
    unittest.main(verbosity=2)
