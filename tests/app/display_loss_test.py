#!/usr/bin/python3
"""The display's loss mid-snapshot, however the platform reports it: the Wayland compositor
gone while the main thread is busy (its plug-in's event thread finds the loss), the X server
gone under the GTK platform theme (Xlib's I/O error handler), under logging rules that
silence Qt's warnings, and while the program's writes to the X server are held (a write to
its closed socket). A real velmar on a real display server of the test's own, which the test
ends, against korsim, on a bus of its own (the harness of session_end_test.py). Each ends as a
signal's close: channel 1 in the results file, the receiver local, the settings written,
status 0.

Environment: as session_end_test.py.
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from remote_client_test import Gio, wait_for_exit  # noqa: E402
from session_end_test import SessionHarness, tell_receiver  # noqa: E402

QT_X11_WARNING = "The X11 connection broke"
GONE = "velmar: the display has gone"


SYSCALLS = {"poll": 7, "writev": 20, "ppoll": 271}  # x86_64


def sleeps_in(pid, names):
    """Whether the main thread of `pid` sleeps in one of the system calls `names`."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            state = f.read().rsplit(")", 1)[1].split()[0]
        with open("/proc/%d/syscall" % pid) as f:
            call = f.read().split()
    except OSError:
        return False
    return state == "S" and bool(call) and call[0].isdigit() and int(call[0]) in {SYSCALLS[n] for n in names}


def held_in(pid, names, tids=None):
    """The thread of `pid` (of `tids`, or any) that strace holds at the entry of one of the
    system calls `names` (it stays in tracing stop, still in that call, from one look to the
    next), with the call's arguments; None when there is none."""
    numbers = {SYSCALLS[n] for n in names}

    def held():
        found = {}
        for tid in tids or os.listdir("/proc/%d/task" % pid):
            try:
                with open("/proc/%d/task/%s/stat" % (pid, tid)) as f:
                    state = f.read().rsplit(")", 1)[1].split()[0]
                with open("/proc/%d/task/%s/syscall" % (pid, tid)) as f:
                    call = f.read().split()
            except OSError:
                continue
            if state == "t" and call and call[0].isdigit() and int(call[0]) in numbers:
                found[str(tid)] = call[1:]
        return found
    first = held()
    time.sleep(0.3)
    second = held()
    for tid, args in first.items():
        if second.get(tid) == args:
            return tid, args
    return None


def wait_until(what, seconds, step=0.05):
    """what()'s first true value within `seconds`, else None."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = what()
        if value:
            return value
        time.sleep(step)
    return None


@unittest.skipIf(Gio is None, "python3-gi is not installed")
class DisplayLoss(SessionHarness):
    kind = "x11"
    extra_env = {}

    # ---------------------------------------------------------------- the display servers

    def start_display(self):
        if self.kind == "x11":
            return super().start_display()
        # A Wayland compositor of the test's own, its socket in a runtime folder of its own:
        # under the test's folder, or under /tmp where a long TMPDIR would make the socket's
        # path longer than a Unix socket's address takes (107 bytes).
        parent = self.home if len(os.path.join(self.home, "velmar-wl-XXXXXXXX", "velmar-wl")) < 108 else "/tmp"
        self.runtime = tempfile.mkdtemp(prefix="velmar-wl-", dir=parent)
        self.addCleanup(shutil.rmtree, self.runtime, True)
        os.chmod(self.runtime, 0o700)
        self.display = "velmar-wl"
        env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime)
        env.pop("WAYLAND_DISPLAY", None)
        env.pop("DISPLAY", None)
        self.compositor = self.start(["weston", "--backend=headless-backend.so", "--socket=" + self.display,
                                      "--no-config", "--idle-time=0"], env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        socket_path = os.path.join(self.runtime, self.display)
        end = time.monotonic() + 30
        while not os.path.exists(socket_path) and self.compositor.poll() is None and time.monotonic() < end:
            time.sleep(0.02)
        self.assertTrue(os.path.exists(socket_path), "weston did not start (status %s)" % self.compositor.poll())

    def end_display(self):
        if self.kind == "x11":
            return super().end_display()
        self.compositor.terminate()
        self.assertIsNotNone(wait_for_exit(self.compositor, 10), "weston did not end")

    def display_env(self):
        if self.kind == "x11":
            env = super().display_env()
        else:
            env = {"WAYLAND_DISPLAY": self.display, "XDG_RUNTIME_DIR": self.runtime}
        env.update(self.extra_env)
        return env

    # ---------------------------------------------------------------- the steps

    def start_snapshot(self):
        """The Ax demo's snapshot, measuring its channel 2 on a slow receiver."""
        client = self.start_program("Ax", 4)
        tell_receiver(self.port, "SIM:DELAY 20")
        self.measure_until_channel(client, "ScanSnapshot", 2)
        return client

    def trace(self, args):
        """strace on the program, as `args` say; its output goes to the file strace.log."""
        self.trace_log = os.path.join(self.home, "strace.log")
        return self.start(["strace", "-qq", "-o", self.trace_log] + args + ["-p", str(self.program.pid)],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def traced(self):
        with open(self.trace_log, errors="replace") as f:
            return f.read()

    def assert_closed_as_for_a_signal(self):
        self.assert_ended_cleanly()
        self.assertIn(GONE, self.stderr())
        self.assert_channel_1_written_and_the_receiver_local()

    # ---------------------------------------------------------------- the tests

    @unittest.skipUnless(shutil.which("weston"), "weston is not installed")
    @unittest.skipUnless(shutil.which("strace"), "strace is not installed")
    def test_wayland_the_event_thread_finds_the_loss_while_the_main_thread_is_busy(self):
        self.kind = "wayland"
        self.start_snapshot()
        # The main thread alone is held at each of its waits (no -f: its other threads run on),
        # so that the compositor's end is found by the plug-in's event thread, which warns and
        # would end the process there and then.
        tracer = self.trace(["-e", "trace=poll,ppoll", "-e", "inject=poll,ppoll:delay_enter=60000000"])
        main = [str(self.program.pid)]
        self.assertTrue(wait_until(lambda: held_in(self.program.pid, ("poll", "ppoll"), main), 30),
                        "the main thread was not held in its wait")
        self.end_display()
        self.assertTrue(wait_until(lambda: "The Wayland connection" in self.stderr() or self.program.poll() is not None,
                                   30), "the loss was not reported\n" + self.stderr())
        # The main thread, let go, makes the close.
        tracer.terminate()
        self.assertIsNotNone(wait_for_exit(tracer, 30), "strace did not end")
        self.assert_closed_as_for_a_signal()

    @unittest.skipUnless(shutil.which("weston"), "weston is not installed")
    def test_wayland_the_compositors_end_while_the_program_is_idle_closes_it(self):
        self.kind = "wayland"
        self.start_program()
        # Nothing to do: the main thread sleeps in its wait for events.
        self.assertTrue(wait_until(lambda: sleeps_in(self.program.pid, ("poll", "ppoll")), 30),
                        "the main thread is not idle")
        self.end_display()
        self.assert_ended_cleanly()
        self.assertIn(GONE, self.stderr())
        self.assertTrue(self.settings_written(), self.stderr())

    def test_x11_under_the_gtk_theme_xlibs_io_error_handler_is_the_programs(self):
        self.extra_env = {"QT_QPA_PLATFORMTHEME": "gtk3", "XDG_CURRENT_DESKTOP": "GNOME"}
        if not any(os.path.exists(os.path.join(d, "platformthemes", "libqgtk3.so"))
                   for d in ("/usr/lib/x86_64-linux-gnu/qt6/plugins", "/usr/lib/qt6/plugins")):
            self.skipTest("Qt's GTK platform theme (qt6-gtk-platformtheme) is not installed")
        self.start_snapshot()
        self.end_display()
        self.assert_closed_as_for_a_signal()

    def test_x11_logging_rules_that_silence_warnings_do_not_hide_the_loss(self):
        ini = "[Rules]\ndefault.warning=false\n"
        for rules, conf in (("*.warning=false", None), ("default.warning=false", None), (None, ini)):
            with self.subTest(rules=rules, qtlogging_ini=conf):
                # A home, display, bus and receiver of its own for each case.
                self.tearDown()
                self.setUp()
                self.extra_env = {"QT_LOGGING_RULES": rules} if rules else {}
                if conf:
                    # Where Qt looks for the user's rules: the program's XDG_CONFIG_HOME.
                    os.makedirs(os.path.join(self.home, "config", "QtProject"))
                    with open(os.path.join(self.home, "config", "QtProject", "qtlogging.ini"), "w") as f:
                        f.write(conf)
                self.start_snapshot()
                self.end_display()
                self.assert_closed_as_for_a_signal()
                self.assertNotIn(QT_X11_WARNING, self.stderr(), "the rules are kept: the warning is not shown")

    @unittest.skipUnless(shutil.which("strace"), "strace is not installed")
    def test_x11_a_write_held_while_the_server_ends_fails_and_reports_the_loss(self):
        self.start_snapshot()
        tracer = self.trace(["-f", "-e", "trace=writev", "-e", "inject=writev:delay_enter=1500000"])

        def held_on_a_socket():
            held = held_in(self.program.pid, ("writev",))
            fd = "/proc/%d/fd/%d" % (self.program.pid, int(held[1][0], 16)) if held else None
            return fd and os.readlink(fd).startswith("socket:")
        # A write to the server has begun and is held: it reaches the server's socket after the
        # server has gone (killed, its socket closed at once).
        self.assertTrue(wait_until(held_on_a_socket, 30, 0), "no write to the X server was held")
        self.xvfb.send_signal(signal.SIGKILL)
        self.assertIsNotNone(wait_for_exit(self.xvfb, 10), "Xvfb did not end")
        self.assert_closed_as_for_a_signal()
        self.assertIsNotNone(wait_for_exit(tracer, 30), "strace did not end with the program")
        self.assertIn("EPIPE", self.traced(), "the write failed as a broken pipe")


if __name__ == "__main__":
    unittest.main(verbosity=2)
