"""Runs one end-to-end test file in a session of its own: private home, runtime
and cache folders, its own session bus, and nothing left running afterwards,
even when the test or this runner is killed.
Usage: session.py TEST_FILE [ARGS...]"""

import ctypes
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

PR_SET_PDEATHSIG = 1
PR_SET_CHILD_SUBREAPER = 36
_libc = ctypes.CDLL(None, use_errno=True)


def die_with_parent():
    _libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0)


def children_of(pid):
    """Processes whose parent is pid, read from /proc."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                # The command name may hold spaces and parentheses: parse after the last ")".
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == pid:
            found.append(int(entry))
    return found


def descendants():
    result, todo = [], [os.getpid()]
    while todo:
        for child in children_of(todo.pop()):
            result.append(child)
            todo.append(child)
    return result


def stop_everything():
    """Terminates what the test left behind (orphans come back to us as subreaper)."""
    for sig, grace in ((signal.SIGTERM, 3.0), (signal.SIGKILL, 3.0)):
        pids = descendants()
        for pid in pids:
            try:
                os.kill(pid, sig)
            except ProcessLookupError:
                pass
        deadline = time.time() + grace
        while time.time() < deadline:
            try:
                while os.waitpid(-1, os.WNOHANG)[0] > 0:
                    pass
            except ChildProcessError:
                pass
            if not descendants():
                return
            time.sleep(0.05)


def private_environment(root):
    env = dict(os.environ)
    folders = {"HOME": "home", "XDG_RUNTIME_DIR": "runtime", "XDG_CACHE_HOME": "cache",
               "XDG_CONFIG_HOME": "config", "XDG_DATA_HOME": "data", "TMPDIR": "tmp"}
    for var, name in folders.items():
        path = os.path.join(root, name)
        os.mkdir(path, 0o700)
        env[var] = path
    # The developer's own display and buses must stay out of reach: the
    # accessibility bus would otherwise be found through $DISPLAY's root window.
    for var in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS",
                "SESSION_MANAGER", "XAUTHORITY"):
        env.pop(var, None)
    return env


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    _libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
    # A killed ctest ends the test through the handler below, which still cleans up.
    _libc.prctl(PR_SET_PDEATHSIG, signal.SIGTERM, 0, 0, 0)
    root = tempfile.mkdtemp(prefix="macrovane-e2e-")
    code = 1
    try:
        env = private_environment(root)
        # Our own bus rather than dbus-run-session's, so that it too dies with us.
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"], env=env,
                               stdout=subprocess.PIPE, text=True, preexec_fn=die_with_parent)
        env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
        bus.stdout.close()
        test = subprocess.Popen([sys.executable, *sys.argv[1:]], env=env, preexec_fn=die_with_parent)

        def forward(signum, _frame):
            test.send_signal(signum)
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            signal.signal(sig, forward)
        code = test.wait()
    finally:
        stop_everything()
        shutil.rmtree(root, ignore_errors=True)
    sys.exit(code if code >= 0 else 128 - code)


if __name__ == "__main__":
    main()
