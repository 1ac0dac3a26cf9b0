#!/usr/bin/python3
"""The display's loss mid-snapshot, however the platform reports it: the Wayland compositor
gone while the main thread is busy (its plug-in's event thread finds the loss), the X server
gone under the GTK platform theme (Xlib's I/O error handler), under logging rules that
silence Qt's warnings, and while the program's writes to the X server are held (a write to
its closed socket); and the compositor's end on a GNOME desktop, whose GTK theme keeps a
Wayland connection of its own, in each state the program can be in (GnomeWayland). A real
velmar on a real display server of the test's own, which the test ends, against korsim, on a
bus of its own (the harness of session_end_test.py). Each ends as a signal's close: what was
measured in the results file, the receiver local, the settings written, status 0.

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
from remote_client_test import (INTERFACE, PROPERTIES, STOPPED, SUCCESS, Client, Gio, GLib, pump_until,  # noqa: E402
                                wait_for_exit)
from session_end_test import (BY_THE_DISPLAY, CHANGED_BY_THE_RECEIVER, NOT_SAVED, SessionHarness,  # noqa: E402
                              tell_receiver)

QT_X11_WARNING = "The X11 connection broke"
GONE = "velmar: the display has gone"
# The loss in the words of the part that found it: Qt's X11 and Wayland plug-ins, Xlib, and GDK
# for its Wayland and its X11 connection.
LOSS_WORDS = (QT_X11_WARNING, "The Wayland connection broke", "The Wayland connection experienced a fatal error",
              "XIO:  fatal IO error", "X connection to ", "Error reading events from display: ",
              "Error flushing display: ", "Lost connection to Wayland compositor.", " dispatching to Wayland display.",
              ": Fatal IO error ")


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


GTK_THEME = "libqgtk3.so"


def gtk_theme_installed():
    return any(os.path.exists(os.path.join(d, "platformthemes", GTK_THEME))
               for d in ("/usr/lib/x86_64-linux-gnu/qt6/plugins", "/usr/lib/qt6/plugins"))


def loaded(pid, name):
    """Whether the process `pid` has a library of that name loaded."""
    try:
        with open("/proc/%d/maps" % pid) as f:
            return any(line.rstrip().endswith("/" + name) or ("/" + name + ".") in line for line in f)
    except OSError:
        return False


class DisplayHarness(SessionHarness):
    """The session's harness on an X server or a Wayland compositor of the test's own."""
    kind = "x11"
    extra_env = {}
    # The compositor's end: its own (SIGTERM) or the kernel's (SIGKILL).
    ending = signal.SIGTERM
    # weston logs the requests of its clients (the titles of the windows they show).
    protocol_log = False
    # An Xwayland of the test's own, a client of weston's; DISPLAY names it.
    xwayland = False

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
        logging = []
        if self.protocol_log:
            self.weston_log = os.path.join(self.home, "weston.log")
            logging = ["--debug", "--logger-scopes=proto", "--log=" + self.weston_log]
        self.compositor = self.start(["weston", "--backend=headless-backend.so", "--socket=" + self.display,
                                      "--no-config", "--idle-time=0"] + logging, env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        socket_path = os.path.join(self.runtime, self.display)
        end = time.monotonic() + 30
        while not os.path.exists(socket_path) and self.compositor.poll() is None and time.monotonic() < end:
            time.sleep(0.02)
        self.assertTrue(os.path.exists(socket_path), "weston did not start (status %s)" % self.compositor.poll())
        if self.xwayland:
            # On a display number it has taken itself, as the X11 tests' Xvfb (weston's own
            # Xwayland would start with SIGTERM blocked, as weston's children inherit it).
            read, write = os.pipe()
            self.x_server = self.start(["Xwayland", "-displayfd", str(write), "-nolisten", "tcp"],
                                       dict(env, WAYLAND_DISPLAY=self.display), pass_fds=(write,),
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            os.close(write)
            with os.fdopen(read) as f:
                number = f.readline().strip()
            self.assertTrue(number.isdigit(), "Xwayland did not start")
            self.x_display = ":" + number

    def end_display(self):
        if self.kind == "x11":
            return super().end_display()
        self.compositor.send_signal(self.ending)
        self.assertIsNotNone(wait_for_exit(self.compositor, 10), "weston did not end")

    def display_env(self):
        if self.kind == "x11":
            env = super().display_env()
        else:
            env = {"WAYLAND_DISPLAY": self.display, "XDG_RUNTIME_DIR": self.runtime}
            if self.xwayland:
                env.update(DISPLAY=self.x_display, XDG_SESSION_TYPE="wayland")
        env.update(self.extra_env)
        return env

    def each_ending(self, case):
        """`case` run with the display ended by SIGTERM and by SIGKILL, each time with a
        home, display, bus and receiver of its own."""
        for ending in (signal.SIGTERM, signal.SIGKILL):
            with self.subTest(ending=ending.name):
                self.tearDown()
                self.setUp()
                self.ending = ending
                case()

    def idle_after_a_snapshot_with_unsaved_changes(self):
        """The program started, a snapshot measured, the setup changed by the receiver's
        captions and not saved; the program then waits for events."""
        client = self.start_program(captions=CHANGED_BY_THE_RECEIVER)
        self.assertEqual(client.call("ScanSnapshot", "s", ""), SUCCESS)
        self.assertTrue(pump_until(lambda: client.get("ScanState") == STOPPED and self.results_files(), 60))
        self.assertTrue(wait_until(lambda: sleeps_in(self.program.pid, ("poll", "ppoll")), 30),
                        "the main thread is not idle")

    def assert_the_loss_said_once(self):
        """The loss said once in the words of the part that found it, and once in the program's."""
        said = [line for line in self.stderr().splitlines() if any(words in line for words in LOSS_WORDS)]
        self.assertEqual(len(said), 1, self.stderr())
        self.assertEqual(self.stderr().count(GONE), 1, self.stderr())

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



@unittest.skipIf(Gio is None, "python3-gi is not installed")
class DisplayLoss(DisplayHarness):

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
        if not gtk_theme_installed():
            self.skipTest("Qt's GTK platform theme (qt6-gtk-platformtheme) is not installed")
        self.start_snapshot()
        self.end_display()
        self.assert_closed_as_for_a_signal()

    @unittest.skipUnless(shutil.which("xkill") and shutil.which("xwininfo"), "x11-utils is not installed")
    def test_x11_under_the_gtk_theme_gtks_own_connection_lost_alone_closes_it(self):
        # Only the GTK theme's own connection to the X server is broken (the server closes it,
        # as xkill asks), the program idle: Qt's plug-in sees nothing, and Xlib alone tells the
        # loss, through the I/O error handler, which is the program's (GTK's would end the
        # process at once).
        self.extra_env = {"QT_QPA_PLATFORMTHEME": "gtk3", "XDG_CURRENT_DESKTOP": "GNOME"}
        if not gtk_theme_installed():
            self.skipTest("Qt's GTK platform theme (qt6-gtk-platformtheme) is not installed")
        self.start_program()
        self.assertTrue(loaded(self.program.pid, GTK_THEME), "the GTK theme is not loaded")
        x = dict(os.environ, DISPLAY=self.display)
        main = subprocess.run(["xdotool", "search", "--name", "^quick - Velmar$"], env=x, capture_output=True,
                              text=True, timeout=30).stdout.split()
        self.assertEqual(len(main), 1, "the main window")
        # The server's resource IDs: a client's base in the bits above its 21 (Xvfb's 256
        # clients). GTK's connection holds its leader window, named as the program.
        qt = int(main[0]) >> 21
        tree = subprocess.run(["xwininfo", "-root", "-children"], env=x, capture_output=True, text=True,
                              timeout=30).stdout
        gtk = [w.split()[0] for w in tree.splitlines()
               if w.strip().startswith("0x") and '"velmar": ("velmar"' in w and int(w.split()[0], 16) >> 21 != qt]
        self.assertEqual(len(gtk), 1, "GTK's leader window\n" + tree)
        subprocess.run(["xkill", "-id", gtk[0]], env=x, check=True, capture_output=True, timeout=30)
        self.assert_ended_cleanly()
        self.assertEqual(self.stderr().count(GONE), 1, self.stderr())
        self.assertIn("XIO:  fatal IO error", self.stderr(), "told by Xlib")
        self.assertNotIn(QT_X11_WARNING, self.stderr(), "Qt's connection is whole")
        self.assertTrue(self.settings_written(), self.stderr())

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


class GnomeDesktop(DisplayHarness):
    """A GNOME desktop on Wayland: Qt selects its GTK platform theme by itself."""
    kind = "wayland"

    def setUp(self):
        super().setUp()
        if not gtk_theme_installed():
            self.skipTest("Qt's GTK platform theme (qt6-gtk-platformtheme) is not installed")
        # The desktop's own choice, not a theme named by the user.
        theme = os.environ.pop("QT_QPA_PLATFORMTHEME", None)
        if theme is not None:
            self.addCleanup(os.environ.__setitem__, "QT_QPA_PLATFORMTHEME", theme)


@unittest.skipIf(Gio is None, "python3-gi is not installed")
@unittest.skipUnless(shutil.which("weston"), "weston is not installed")
class GnomeWayland(GnomeDesktop):
    """The compositor's end on a GNOME desktop on Wayland. There Qt selects its GTK platform
    theme by itself (XDG_CURRENT_DESKTOP=GNOME, no QT_QPA_PLATFORMTHEME), and the theme's GTK
    keeps a Wayland connection of its own, whose loss GDK reports before it ends the process.
    In every state the program can be in, the compositor ended by SIGTERM and by SIGKILL."""
    extra_env = {"XDG_CURRENT_DESKTOP": "GNOME"}
    protocol_log = True

    def start_program(self, *args, **kw):
        client = super().start_program(*args, **kw)
        for library in (GTK_THEME, "libgdk-3.so.0"):
            self.assertTrue(loaded(self.program.pid, library), "%s is not loaded: not the GNOME desktop's case"
                            % library)
        return client

    def shown(self, title):
        """Waits until the program has shown a window of that title on the compositor."""
        request = '.set_title("%s")' % title

        def logged():
            with open(self.weston_log, errors="replace") as f:
                return request in f.read()
        self.assertTrue(wait_until(logged, 60), "no window %r shown\n%s" % (title, self.stderr()))

    def test_idle_with_unsaved_changes(self):
        def case():
            self.idle_after_a_snapshot_with_unsaved_changes()
            self.end_display()
            self.assert_ended_cleanly()
            self.assert_the_loss_said_once()
            self.assertIn(NOT_SAVED % BY_THE_DISPLAY, self.stderr())
            self.assertTrue(self.settings_written(), self.stderr())
        self.each_ending(case)

    def test_in_a_dialog_the_notes_after_a_snapshot(self):
        def case():
            client = self.start_program(notes_after=True)
            self.assertEqual(client.call("ScanSnapshot", "s", ""), SUCCESS)
            self.shown("Notes")
            self.end_display()
            self.assert_ended_cleanly()
            self.assert_the_loss_said_once()
            self.assert_both_channels_and_the_notes_written()
            self.assertTrue(self.settings_written(), self.stderr())
        self.each_ending(case)

    def display_env(self):
        env = super().display_env()
        if self.started_by_the_bus:
            env["DBUS_STARTER_BUS_TYPE"] = "session"  # what the bus sets for a program it starts
        return env

    started_by_the_bus = False

    def client_of_the_program(self, session=False):
        if self.started_by_the_bus:
            # Started for a client, the program is hidden until its client shows it.
            self.shower = Client(self.bus)
            self.assertTrue(pump_until(lambda: self.shower.owner() is not None or self.program.poll() is not None, 30))
            self.shower.call("Set", "ssv", INTERFACE, "Visible", GLib.Variant("b", True), interface=PROPERTIES)
        return super().client_of_the_program(session)

    def test_in_the_save_question(self):
        # The save question, as a shown program started for a client asks it when its last
        # client leaves (Qt has no session management on Wayland: a GNOME logout is told
        # over D-Bus, not by an X11 session manager).
        def case():
            self.started_by_the_bus = True
            client = self.start_program(captions=CHANGED_BY_THE_RECEIVER)
            self.assertEqual(client.call("ScanSnapshot", "s", ""), SUCCESS)
            self.assertTrue(pump_until(lambda: client.get("ScanState") == STOPPED and self.results_files(), 60))
            self.shower.leave()
            client.leave()
            self.shown("Velmar")  # the question's box, over the window "quick - Velmar"
            self.end_display()
            self.assert_ended_cleanly()
            self.assert_the_loss_said_once()
            self.assertIn(NOT_SAVED % BY_THE_DISPLAY, self.stderr())
            self.assertTrue(self.settings_written(), self.stderr())
        self.each_ending(case)

    def test_mid_snapshot(self):
        def case():
            self.start_snapshot_held_at_channel(2)
            self.end_display()
            self.assert_ended_cleanly()
            self.assert_the_loss_said_once()
            self.assert_snapshot_kept_channels(1)
        self.each_ending(case)

    def test_mid_run(self):
        def case():
            backup = self.start_run_until_channel_2()
            self.end_display()
            self.assert_ended_cleanly()
            self.assert_the_loss_said_once()
            self.assert_the_cut_run_kept(backup)
        self.each_ending(case)


@unittest.skipIf(Gio is None, "python3-gi is not installed")
@unittest.skipUnless(shutil.which("weston") and shutil.which("Xwayland"), "weston or Xwayland is not installed")
class GtkOnXwayland(GnomeDesktop):
    """Qt on Wayland, and the GTK theme's GTK on X11 through Xwayland: a GNOME desktop on
    Wayland where the user keeps GTK programs on Xwayland (GDK_BACKEND=x11). Xwayland ends
    alone (it crashes, or is restarted) while the compositor stays: GTK's connection is lost,
    Qt's is whole, and Xlib tells the loss through its I/O error handler, which must be the
    program's whatever Qt's platform is (GDK's would end the process at once)."""
    xwayland = True
    extra_env = {"XDG_CURRENT_DESKTOP": "GNOME", "GDK_BACKEND": "x11"}

    def end_xwayland(self):
        """Xwayland ended alone: the compositor stays."""
        self.x_server.send_signal(self.ending)
        self.assertIsNotNone(wait_for_exit(self.x_server, 10), "Xwayland did not end")

    def test_xwaylands_end_while_the_program_is_idle_with_unsaved_changes(self):
        def case():
            self.idle_after_a_snapshot_with_unsaved_changes()
            self.assertTrue(loaded(self.program.pid, "libqwayland-generic.so"), "Qt is not on Wayland")
            # GDK's leader window, named as the program, on Xwayland: GTK is on X11.
            tree = subprocess.run(["xwininfo", "-root", "-children"], env=dict(os.environ, DISPLAY=self.x_display),
                                  capture_output=True, text=True, timeout=30).stdout
            self.assertIn('"velmar": ("velmar"', tree, "GTK is not on Xwayland")
            self.end_xwayland()
            self.assert_ended_cleanly()
            self.assert_the_loss_said_once()
            self.assertIn(NOT_SAVED % BY_THE_DISPLAY, self.stderr())
            self.assertTrue(self.settings_written(), self.stderr())
            self.assertIsNone(self.compositor.poll(), "the compositor stays")
        self.each_ending(case)


if __name__ == "__main__":
    unittest.main(verbosity=2)
