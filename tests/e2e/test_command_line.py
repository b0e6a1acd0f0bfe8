"""The command line as a shell user meets it: --version and --help, the one
line without a display, scripts from a pipe, --var values reaching a
script, refused names, bad arguments, and exit codes after a signal."""

import os
import re
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from harness import MACROVANE, E2ETest, run_batch  # noqa: E402
from test_input_and_screen import Probe  # noqa: E402

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def project_version():
    with open(os.path.join(SOURCE, "CMakeLists.txt")) as f:
        return re.search(r"project\(Macrovane VERSION (\S+)", f.read()).group(1)


def free_display():
    """A display number no X server listens on."""
    n = 4242
    while os.path.exists("/tmp/.X11-unix/X%d" % n) or os.path.exists("/tmp/.X%d-lock" % n):
        n += 1
    return ":%d" % n


def run(args, env, stdin=b"", timeout=120):
    proc = subprocess.run([MACROVANE, *args], env=env, input=stdin, capture_output=True, timeout=timeout)
    return proc.returncode, proc.stdout, proc.stderr


class CommandLineTest(E2ETest):
    window_manager = True

    def no_display_env(self, display=None):
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        if display:
            env["DISPLAY"] = display
        return env

    def test_version_and_help_work_without_a_display(self):
        env = self.no_display_env()
        code, out, err = run(["--version"], env)
        self.assertEqual((code, out, err), (0, ("macrovane %s\n" % project_version()).encode(), b""))
        code, out, err = run(["--help"], env)
        self.assertEqual((code, err), (0, b""))
        for word in (b"--run FILE", b"--batch", b"--var NAME=VALUE", b"--version", b"standard input",
                     b"0 the run finished", b"1 the run stopped", b"2 could not start", b"3 lost the display",
                     b"128+N"):
            self.assertIn(word, out)

    def test_without_a_display_every_window_mode_says_so_in_one_line(self):
        script = self.script("s.txt", b"var(i=1)\n")
        modes = ([], [script], ["--run", script], ["--run", script, "--batch"], ["--run", "-", "--var", "a=1"])
        for display, said in ((None, b"macrovane: no display: neither WAYLAND_DISPLAY nor DISPLAY is set"),
                              (free_display(), b"macrovane: no X display: cannot open DISPLAY=")):
            for args in modes:
                with self.subTest(display=display, args=args):
                    code, out, err = run(args, self.no_display_env(display), stdin=b"var(i=1)\n", timeout=60)
                    self.assertEqual(code, 2)
                    self.assertEqual(out, b"")
                    # One line of our own, nothing from the toolkit.
                    self.assertEqual(len(err.splitlines()), 1, err)
                    self.assertTrue(err.startswith(said), err)
                    self.assertIn(b"./run", err)

    def test_script_from_a_pipe_runs_as_the_same_file_would(self):
        # Every kind of line end, a last line without one, and bytes that are not UTF-8.
        data = b":start\nvar(i=0)\r\nsetvar(i=i+2)\rvar(b=\xe9\xff\x01)\r\n\r\nvar(last=1)"
        code, out, err = run_batch(self.server, "--run", self.script("same.txt", data))
        self.assertEqual(code, 0, err)
        self.assertEqual(out, b"Finished\nclipboard=contains clipboard data\ni=2\nb=\xe9\xff\x01\nlast=1\n")
        piped = subprocess.run([MACROVANE, "--run", "-", "--batch"], env=self.server.env(), input=data,
                               capture_output=True, timeout=120)
        self.assertEqual((piped.returncode, piped.stdout), (code, out), piped.stderr)

    def test_var_values_are_read_by_the_script_and_typed_into_a_client(self):
        probe = Probe(self.server, "--title", "letter", "--geometry", "100,100,400,200", seconds=8)
        self.addCleanup(probe.kill)
        self.server.xdotool("search", "--sync", "--name", "^letter$", "windowactivate", "--sync")
        script = self.script("letter.txt", b"setvar(n=n+1)\nsendkeys(Dear ~who~ ~n~)\n")
        # "n =41" loses the space before "=" as a var step's argument would.
        code, out, err = run_batch(self.server, "--run", script, "--var", "who=Bob", "--var", "n =41",
                                   "--var", "who=Ann")
        self.assertEqual(code, 0, err)
        self.assertEqual(out.decode().splitlines(),
                         ["Finished", "clipboard=contains clipboard data", "who=Bob", "n=42", "who=Ann"])
        self.assertEqual(probe.result()[0], "Dear Bob 42")

    def test_a_refused_name_exits_2_before_anything_runs(self):
        probe = Probe(self.server, "--title", "untouched", "--geometry", "100,100,400,200", seconds=4)
        self.addCleanup(probe.kill)
        self.server.xdotool("search", "--sync", "--name", "^untouched$", "windowactivate", "--sync")
        script = self.script("typing.txt", b"sendkeys(typed)\n")
        for arg, name in (("=Bob", b""), ("clipboard=x", b"clipboard")):
            with self.subTest(arg=arg):
                code, out, err = run_batch(self.server, "--run", script, "--var", "who=Bob", "--var", arg)
                self.assertEqual((code, out), (2, b""))
                self.assertEqual(err, b"macrovane: --var " + arg.encode() + b": " + name +
                                 b" is not a valid variable name\n")
        self.assertEqual(probe.result()[0], "")

    def test_bad_arguments_exit_2_with_the_usage(self):
        script = self.script("s.txt", b"var(i=1)\n")
        cases = ((["--var"], b"--var needs NAME=VALUE"),
                 (["--run", script, "--var", "novalue"], b"--var needs NAME=VALUE"),
                 ([script, "--var", "a=1"], b"--var works only with --run"),
                 (["--run"], b"--run needs a script file"),
                 (["--run", script, script], b"more than one script file"),
                 (["--version2"], b"unknown option --version2"))
        for args, message in cases:
            with self.subTest(args=args):
                code, out, err = run(args, self.server.env(), timeout=60)
                self.assertEqual((code, out), (2, b""))
                self.assertTrue(err.startswith(b"macrovane: " + message), err)
                self.assertIn(b"Usage:", err)

    def test_a_signal_ends_the_run_with_128_plus_n(self):
        script = self.script("endless.txt", b":start\n:loop\ndelay(100)\ngoto(loop)\n:end\n")
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                proc = subprocess.Popen([MACROVANE, "--run", script, "--batch"], env=self.server.env(),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                self.addCleanup(lambda p=proc: p.poll() is None and (p.kill(), p.wait()))
                time.sleep(1.5)
                proc.send_signal(sig)
                # A shell reports a death by signal N as 128+N.
                self.assertEqual(proc.wait(timeout=10), -sig)


if __name__ == "__main__":
    unittest.main(verbosity=2)
