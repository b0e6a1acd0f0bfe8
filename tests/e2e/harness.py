"""End-to-end harness: a private Xvfb per test, the real macrovane binary,
xdotool for input and the accessibility bus (AT-SPI) to read the window as a
screen reader does. Runs in its own session (session.py) with the system
python3."""

import ctypes
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

MACROVANE = os.environ.get("MACROVANE", "build/macrovane")
ARTIFACTS = os.environ.get("E2E_ARTIFACTS", tempfile.gettempdir())

PR_SET_PDEATHSIG = 1
_libc = ctypes.CDLL(None, use_errno=True)


def die_with_parent():
    """A killed test takes its servers and clients with it."""
    _libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0)


die_with_parent()


def spawn(args, **kwargs):
    return subprocess.Popen(args, preexec_fn=die_with_parent, **kwargs)


def stop(proc):
    """Ends a process we started: politely, then by force after 5 s."""
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


class XServer:
    """Xvfb on a display it picks itself (-displayfd), optionally with openbox."""

    def __init__(self, size="1280x1024x24", window_manager=False):
        read_fd, write_fd = os.pipe()
        self.proc = spawn(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", size, "-nolisten", "tcp"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as f:
            self.display = ":" + f.readline().strip()
        self.wm = None
        if window_manager:
            self.wm = spawn(["openbox"], env=self.env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(0.5)

    def env(self, **extra):
        e = dict(os.environ, DISPLAY=self.display, GTK_MODULES="gail:atk-bridge")
        e.update(extra)
        return e

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *map(str, args)], env=self.env(), capture_output=True,
                              text=True, timeout=20).stdout.strip()

    def xprop(self, window):
        """The window's properties as {name: value text}."""
        out = subprocess.run(["xprop", "-id", str(window)], env=self.env(), capture_output=True, text=True,
                             timeout=20).stdout
        props = {}
        for line in out.splitlines():
            if "(" in line and (" = " in line or ":" in line):
                props[line.split("(")[0]] = line.split("=", 1)[-1]
        return props

    def screenshot(self, name):
        path = os.path.join(ARTIFACTS, name)
        subprocess.run(["import", "-window", "root", path], env=self.env(), timeout=20,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return path

    def close(self):
        for p in (self.wm, self.proc):
            if p:
                p.terminate()
                try:
                    p.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()


class SwayServer:
    """Headless sway with a runtime folder of its own; run as nobody when we are
    root (sway refuses root). Its clients get WAYLAND_DISPLAY and no DISPLAY."""
    x11 = False

    def __init__(self, size="1280x800", config=""):
        # Under /tmp: the compositor runs as another user, who must reach it.
        self.runtime = tempfile.mkdtemp(prefix="mv-sway-", dir="/tmp")
        conf = self.runtime + ".conf"
        with open(conf, "w") as f:
            f.write("xwayland disable\noutput HEADLESS-1 resolution %s position 0 0\n"
                    "default_border none\nfocus_follows_mouse no\n%s" % (size, config))
        os.chmod(conf, 0o644)
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env.update(XDG_RUNTIME_DIR=self.runtime, WLR_BACKENDS="headless", WLR_RENDERER="pixman",
                   WLR_LIBINPUT_NO_DEVICES="1")
        cmd = ["sway", "-c", conf]
        if os.geteuid() == 0:
            os.chown(self.runtime, 65534, 65534)
            cmd = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] + cmd
        self.proc = spawn(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        name = wait_for(lambda: next((n for n in sorted(os.listdir(self.runtime))
                                      if n.startswith("wayland-") and not n.endswith(".lock")), None), timeout=10)
        if not name:
            self.close()
            raise RuntimeError("headless sway did not start")
        self.socket = os.path.join(self.runtime, name)

    def env(self, **extra):
        e = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        e.update(WAYLAND_DISPLAY=self.socket, GTK_MODULES="gail:atk-bridge")
        e.update(extra)
        return e

    def swaymsg(self, *args):
        sock = next(n for n in os.listdir(self.runtime) if n.startswith("sway-ipc."))
        return subprocess.run(["swaymsg", "-s", os.path.join(self.runtime, sock), *args], capture_output=True,
                              text=True, timeout=20).stdout

    def close(self):
        stop(self.proc)
        shutil.rmtree(self.runtime, ignore_errors=True)
        try:
            os.remove(self.runtime + ".conf")
        except OSError:
            pass


class WestonServer:
    """Headless weston, a Wayland compositor Macrovane cannot drive, with a
    runtime folder of its own (0700) that holds its socket, as in a session.
    Given an X server, its clients also get that server's DISPLAY, as
    XWayland's would be."""

    def __init__(self, x_server=None):
        self.runtime = tempfile.mkdtemp(prefix="mv-weston-")
        self.socket = "wayland-mv"
        self.x_server = x_server
        self.x11 = x_server is not None
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env["XDG_RUNTIME_DIR"] = self.runtime
        # --idle-time=0: no screen lock to wait on, however long a test takes.
        self.proc = spawn(["weston", "--backend=headless-backend.so", "--socket=" + self.socket, "--idle-time=0",
                           "--no-config"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not wait_for(self._listening, timeout=10):
            self.close()
            raise RuntimeError("headless weston did not start")

    def _listening(self):
        with socket.socket(socket.AF_UNIX) as probe:
            try:
                probe.connect(os.path.join(self.runtime, self.socket))
                return True
            except OSError:
                return False

    def env(self, **extra):
        e = self.x_server.env() if self.x_server else {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        e.update(XDG_RUNTIME_DIR=self.runtime, WAYLAND_DISPLAY=self.socket, GTK_MODULES="gail:atk-bridge")
        e.update(extra)
        return e

    def xdotool(self, *args):
        return self.x_server.xdotool(*args)

    def close(self):
        stop(self.proc)
        shutil.rmtree(self.runtime, ignore_errors=True)


class GnomeShellServer:
    """Headless GNOME Shell on the test's session bus, with PipeWire and a
    fresh runtime folder of its own (the shell leaves a file there after a
    crash that turns extensions off). The tests' own extension closes the
    overview and opens Eval; with `macrovane_extension`, Macrovane's
    extension from the build is on too."""
    x11 = False

    def __init__(self, macrovane_extension=True):
        self.runtime = tempfile.mkdtemp(prefix="mv-shell-")
        os.chmod(self.runtime, 0o700)
        self.socket = "mv-shell"
        data = os.path.join(self.runtime, "data", "gnome-shell", "extensions")
        extensions = [os.environ["SHELL_TEST_EXTENSION"]]
        if macrovane_extension:
            extensions.append(os.environ["MACROVANE_SHELL_EXTENSION"])
        uuids = []
        for source in extensions:
            with open(os.path.join(source, "metadata.json")) as f:
                uuid = json.load(f)["uuid"]
            shutil.copytree(source, os.path.join(data, uuid))
            uuids.append("'%s'" % uuid)
        settings = os.path.join(self.runtime, "config", "glib-2.0", "settings")
        os.makedirs(settings)
        with open(os.path.join(settings, "keyfile"), "w") as f:
            f.write("[org/gnome/desktop/interface]\nenable-animations=false\n"
                    "[org/gnome/mutter]\ncenter-new-windows=true\n"
                    "[org/gnome/shell]\nenabled-extensions=[%s]\ndisable-user-extensions=false\n"
                    "welcome-dialog-last-shown-version='999'\n" % ", ".join(uuids))
        env = self.env()
        env.pop("GTK_MODULES")
        env.update(HOME=self.runtime, XDG_CONFIG_HOME=self.runtime + "/config",
                   XDG_DATA_HOME=self.runtime + "/data", XDG_CACHE_HOME=self.runtime + "/cache",
                   XDG_STATE_HOME=self.runtime + "/state", GSETTINGS_BACKEND="keyfile")
        env.pop("WAYLAND_DISPLAY")
        # A system bus of its own: the shell asks it for much that a test has not.
        system_bus = os.path.join(self.runtime, "system-bus")
        env["DBUS_SYSTEM_BUS_ADDRESS"] = "unix:path=" + system_bus
        self.procs = [spawn(["dbus-daemon", "--session", "--nofork", "--address=unix:path=" + system_bus],
                            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)]
        wait_for(lambda: os.path.exists(system_bus), timeout=10)
        self.procs += [spawn([cmd], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                       for cmd in ("pipewire", "wireplumber")]
        self.log = open(os.path.join(self.runtime, "gnome-shell.log"), "w")
        self.procs.append(spawn(["gnome-shell", "--headless", "--virtual-monitor", "1280x720", "--wayland",
                                 "--no-x11", "--wayland-display", self.socket], env=env,
                                stdout=self.log, stderr=subprocess.STDOUT))
        if not wait_for(lambda: os.path.exists(os.path.join(self.runtime, "shell-ready")), timeout=60):
            with open(os.path.join(self.runtime, "gnome-shell.log")) as f:
                print(f.read()[-3000:], file=sys.stderr)
            self.close()
            raise RuntimeError("headless GNOME Shell did not start")

    def env(self, **extra):
        e = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        e.update(XDG_RUNTIME_DIR=self.runtime, WAYLAND_DISPLAY=self.socket, GTK_MODULES="gail:atk-bridge")
        e.update(extra)
        return e

    def evaluate(self, expression):
        """A JavaScript expression evaluated in the shell, as JSON text."""
        out = subprocess.run(["gdbus", "call", "--session", "--dest", "org.gnome.Shell", "--object-path",
                              "/org/gnome/Shell", "--method", "org.gnome.Shell.Eval", expression],
                             capture_output=True, text=True, timeout=20).stdout.strip()
        ok, _, value = out.partition(", ")
        return value[1:-2] if ok == "(true" else None

    def close(self):
        for p in reversed(self.procs):
            stop(p)
        self.log.close()
        shutil.rmtree(self.runtime, ignore_errors=True)


def run_batch(server, *args, timeout=120):
    """macrovane --batch ARGS: returns (exit code, stdout bytes, stderr bytes)."""
    proc = subprocess.run([MACROVANE, *args, "--batch"], env=server.env(), capture_output=True,
                          timeout=timeout, preexec_fn=die_with_parent)
    return proc.returncode, proc.stdout, proc.stderr


def wait_for(predicate, timeout=15, interval=0.1):
    deadline = time.time() + timeout
    while time.time() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(interval)
    return predicate()


def rss_mib(pid):
    """Resident memory of a process, in MiB."""
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0


class Window:
    """A running macrovane window read through AT-SPI."""

    def __init__(self, server, *args):
        import pyatspi
        self.pyatspi = pyatspi
        self.server = server
        self.proc = spawn([MACROVANE, *args], env=server.env(), stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE)
        try:
            self.app = wait_for(self._find_app, timeout=20)
            if not self.app:
                raise RuntimeError("macrovane did not appear on the accessibility bus")
            self.frame = wait_for(lambda: self._find(self.app, lambda n: n.getRoleName() == "frame"))
            self.xid = None
            if getattr(server, "x11", True):
                self.xid = wait_for(lambda: server.xdotool("search", "--onlyvisible", "--pid", self.proc.pid,
                                                          "--name", "^Macrovane$")
                                    .split("\n")[0])
        except BaseException:
            self.close()
            raise

    def _find_app(self):
        desktop = self.pyatspi.Registry.getDesktop(0)
        for app in desktop:
            try:
                if app is not None and app.get_process_id() == self.proc.pid:
                    return app
            except Exception:
                continue
        return None

    def _find(self, node, pred, all_matches=False):
        found = []
        stack = [node]
        while stack:
            n = stack.pop()
            if n is None:
                continue
            try:
                if pred(n):
                    if not all_matches:
                        return n
                    found.append(n)
                stack.extend(n.getChildAtIndex(i) for i in reversed(range(n.childCount)))
            except Exception:
                continue
        return found if all_matches else None

    def find_in_app(self, pred):
        return self._find(self.app, pred)

    def button(self, label):
        return self._find(self.frame, lambda n: n.getRoleName() == "push button" and n.name == label)

    def press(self, label):
        b = self.button(label)
        b.queryAction().doAction(0)

    def choose(self, entry):
        """Picks an entry of the command chooser as a user would from its menu."""
        combo = self._find(self.frame, lambda n: n.getRoleName() == "combo box")
        item = self._find(combo, lambda n: n.getRoleName() == "menu item" and n.name == entry)
        item.queryAction().doAction(0)

    def tables(self):
        return self._find(self.frame, lambda n: n.getRoleName() == "table", all_matches=True)

    def list_items(self, which=0):
        """Items of the script list (0) or the variable list (1), by screen position."""
        tables = sorted(self.tables(), key=lambda t: t.queryComponent().getExtents(0).x)
        table = tables[which]
        cells = (table.getChildAtIndex(i) for i in range(table.childCount))
        return [c.name for c in cells if c.getRoleName() == "table cell"]

    def list_cell(self, text, which=0):
        tables = sorted(self.tables(), key=lambda t: t.queryComponent().getExtents(0).x)
        return self._find(tables[which], lambda n: n.getRoleName() == "table cell" and n.name == text)

    def click_cell(self, text, which=0):
        ext = self.list_cell(text, which).queryComponent().getExtents(0)
        self.server.xdotool("mousemove", ext.x + 5, ext.y + ext.height // 2, "click", 1)

    def labels(self):
        return [n.name for n in self._find(self.frame, lambda n: n.getRoleName() == "label", all_matches=True)]

    def status(self):
        status = self._find(self.frame, lambda n: n.getRoleName() == "label" and n.name != "Info Bar" and
                            _near(n, self._find(self.frame, lambda m: m.name == "Info Bar")))
        return status.name if status else None

    def editor_text(self):
        texts = self._find(self.frame, lambda n: n.getRoleName() == "text", all_matches=True)
        for t in texts:
            ext = t.queryComponent().getExtents(0)
            if ext.width > 150 and ext.height > 30:  # the step editor, 206 x 49
                tx = t.queryText()
                return tx.getText(0, tx.characterCount)
        return None

    def geometry(self):
        out = self.server.xdotool("getwindowgeometry", self.xid)
        pos = out.split("Position: ")[1].split(" ")[0]
        size = out.split("Geometry: ")[1].split("\n")[0]
        return tuple(map(int, pos.split(","))), tuple(map(int, size.split("x")))

    def close(self):
        stop(self.proc)


def _near(a, b):
    if a is None or b is None:
        return False
    ea, eb = a.queryComponent().getExtents(0), b.queryComponent().getExtents(0)
    return eb.x <= ea.x <= eb.x + eb.width and eb.y <= ea.y <= eb.y + eb.height


class E2ETest(unittest.TestCase):
    window_manager = False

    def setUp(self):
        self.server = XServer(window_manager=self.window_manager)
        self.addCleanup(self.server.close)
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)

    def script(self, name, data):
        path = os.path.join(self.tmp.name, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def window(self, *args):
        w = Window(self.server, *args)
        self.addCleanup(w.close)
        return w
