#!/usr/bin/python3
"""The program's end when the desktop session ends under it, as a logout delivers it: the
display's connection gone (an Xvfb of the test's own, which the test ends) and the X11
session manager's save and die requests (a session manager process of the test's own,
session_manager.c). Velmar runs on that display as a user runs it, against korsim on
loopback, on a session bus of its own that the test drives it through.

Environment: VELMAR_EXE, KORSIM_EXE, VELMAR_DEMO_SETUP, VELMAR_SESSION_MANAGER (the session
manager the build makes).
"""
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from remote_client_test import (Client, Gio, GLib, STOPPED, SUCCESS, entry_command, pump_until,  # noqa: E402
                                quick_setup, resume_entry, start_private_bus, wait_for_exit)

SETTINGS_WRITTEN = "[Event Log]"  # a section only the program writes
# The receiver's firmware captions the symbol-rate offset "(Hz)" when the link opens: a
# snapshot of a setup with this caption changes the setup by its hardware check.
CHANGED_BY_THE_RECEIVER = {21: "Symbol Rate Offset (PPM)"}
# The stderr line of unsaved changes, for each way the session ends.
NOT_SAVED = "velmar: closed %s: the changes to the setup quick are not saved"
BY_A_SIGNAL, BY_THE_SESSION_MANAGER, BY_THE_DISPLAY = "by a signal", "by the session manager", "as the display has gone"
# A run's period long enough that its second pass never starts within a test.
HOURLY = "[Measurement Loop]\nPeriod=1\nUnit (s,m,h,d)=h\n"
# The RF level query each family's channel makes once, which the receiver is told to hold
# (the Ax demo's and the Cx quick setup's channels).
RF_LEVEL_READ = {"Ax": "READ:QAM:RF:LEVEL?", "Cx": "READ:RF:LEVEL?"}


def channel_rows(results):
    """The rows of a run's results file below its heading, one per channel measured (the
    quick setup's, which has no notes)."""
    lines = results.split("\r\n")
    heading = next(i for i, line in enumerate(lines) if "RF Level" in line)
    return sum(1 for line in lines[heading + 1:] if line)


def readings(row):
    """The numbers of a results row."""
    numbers = []
    for field in row.split(",")[1:]:
        try:
            numbers.append(float(field.strip('"')))
        except ValueError:
            pass
    return numbers


def tell_receiver(port, line):
    """One command to the simulated receiver over a link of its own (its SIM: commands
    answer nothing), taken in before the link closes."""
    with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
        s.sendall((line + "\n").encode())
        s.shutdown(socket.SHUT_WR)
        s.recv(1)


def ask_receiver(port, line):
    """One query to the simulated receiver over a link of its own."""
    with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
        s.sendall((line + "\n").encode())
        reply = b""
        while not reply.endswith(b"\n"):
            part = s.recv(256)
            if not part:
                break
            reply += part
    return reply.decode().strip()


class SessionHarness(unittest.TestCase):
    """The program, its display, bus, receiver and session manager as the tests start them;
    a display of another kind comes from overriding start_display, end_display and
    display_env."""
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="velmar-session-")
        self.processes = []
        self.err = os.path.join(self.home, "stderr")

    def tearDown(self):
        for p in reversed(self.processes):
            if p.poll() is None:
                p.kill()
                p.wait()
            for stream in (p.stdout, p.stderr, p.stdin):
                if stream:
                    stream.close()
        shutil.rmtree(self.home, ignore_errors=True)

    def start(self, args, env=None, **kw):
        p = subprocess.Popen(args, env=env or os.environ.copy(), **kw)
        self.processes.append(p)
        return p

    def start_display(self):
        """An Xvfb of the test's own, on a display number it has taken itself (-displayfd),
        so that no other display is ever ended."""
        read, write = os.pipe()
        self.xvfb = self.start(["Xvfb", "-displayfd", str(write), "-nolisten", "tcp", "-screen", "0", "1024x768x24"],
                               pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        self.assertTrue(number.isdigit(), "Xvfb did not start")
        self.display = ":" + number

    def end_display(self):
        self.xvfb.terminate()
        self.assertIsNotNone(wait_for_exit(self.xvfb, 10), "Xvfb did not end")

    def display_env(self):
        """What the program's environment takes from the display the test has started."""
        return {"DISPLAY": self.display}

    def start_bus(self):
        """A session bus of the program's own, on an abstract socket: the program and the test
        meet on it, and no other program holds its name there."""
        address = "unix:abstract=velmar-session-bus-%s" % os.path.basename(self.home)
        self.assertTrue(start_private_bus(self.start, os.path.join(self.home, "bus.conf"), address),
                        "the bus did not start")
        self.bus = address

    def start_receiver(self, family, pty=False):
        """korsim (self.korsim) on a port of its own, which the test's SIM: lines take; with
        `pty`, serving a pty too, whose path is then self.pty."""
        korsim = self.start([os.environ["KORSIM_EXE"], "--port", "0", "--family", family] + (["--pty"] if pty else []),
                            stdout=subprocess.PIPE, text=True)
        self.korsim = korsim
        line = korsim.stdout.readline()
        if pty:
            self.assertTrue(line.startswith("pty: "), line)
            self.pty = line.split(" ", 1)[1].strip()
            line = korsim.stdout.readline()
        self.assertIn("listening on 127.0.0.1:", line)
        self.port = int(line.rsplit(":", 1)[1])

    def start_manager(self):
        """The session manager on the test's display; its address for the program."""
        env = dict(os.environ, DISPLAY=self.display, ICEAUTHORITY=os.path.join(self.home, "ICEauthority"))
        self.manager = self.start([os.environ["VELMAR_SESSION_MANAGER"]], env, stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, text=True, bufsize=1)
        first = self.manager.stdout.readline().strip()
        self.assertTrue(first.startswith("SESSION_MANAGER="), first)
        self.heard = []
        self.heard_more = threading.Condition()

        def listen():
            for line in self.manager.stdout:
                with self.heard_more:
                    self.heard.append(line.strip())
                    self.heard_more.notify_all()
        threading.Thread(target=listen, daemon=True).start()
        return first.split("=", 1)[1]

    def order(self, line):
        self.manager.stdin.write(line + "\n")
        self.manager.stdin.flush()

    def hear(self, what, seconds=30):
        """Waits until the manager has heard `what` from the program."""
        with self.heard_more:
            self.assertTrue(self.heard_more.wait_for(lambda: what in self.heard, seconds),
                            "the manager heard %s, not %r\n%s" % (self.heard, what, self.stderr()))

    def start_program(self, family="Cx", mode=14, captions=None, session=False, notes_after=False, settings="",
                      channels=2, serial=False):
        """Velmar as the user starts it on the display, on the program folder that
        write_program_folder writes (with its arguments), the setup opened from the command
        line, and with `session` in the session of the test's session manager. Returns the
        client that drives it."""
        self.start_display()
        env = {}
        if session:
            env = dict(SESSION_MANAGER=self.start_manager(), ICEAUTHORITY=os.path.join(self.home, "ICEauthority"))
        self.start_bus()
        self.start_receiver(family, pty=serial)
        env.update(self.write_program_folder(family, mode, captions, notes_after, settings, channels, serial))
        self.program_env = self.program_environment(env)
        with open(self.err, "w") as err:
            self.program = self.start([os.environ["VELMAR_EXE"], self.setup], self.program_env, stderr=err)
        return self.client_of_the_program(session)

    def program_environment(self, env):
        """The test's environment with the display the test has started in place of any other,
        the program folder, the bus (self.bus) and the configuration folder of the test, and
        `env`."""
        program_env = {k: v for k, v in os.environ.items()
                       if k not in ("QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "SESSION_MANAGER")}
        program_env.update(VELMAR_HOME=self.home, DBUS_SESSION_BUS_ADDRESS=self.bus,
                           XDG_CONFIG_HOME=os.path.join(self.home, "config"))
        program_env.update(self.display_env())
        program_env.update(env)
        return program_env

    def write_program_folder(self, family="Cx", mode=14, captions=None, notes_after=False, settings="", channels=2,
                             serial=False):
        """The settings file naming the receiver (start_receiver's) and the setup (self.setup):
        the Cx demo cut down to the RF level of its first `channels` (quick_setup) or the Ax
        demo whole, with `settings` added to the settings file, and with `serial` over RS-232
        (korsim's pty as COM1) instead of TCP/IP; with `notes_after` the setup's notes are
        "Site A", shown after a snapshot or run. Returns what the program's environment needs
        for them."""
        self.family = family
        env = {}
        if serial:
            route = "Remote Control=Trasso.clsComm\nComm Port=1\n"
            # COM2 to COM16 lead nowhere: the program's port listing touches none of this computer's.
            env["VELMAR_COMM_PORTS"] = ",".join(["1=" + self.pty] + ["%d=/nonexistent/ttyS%d" % (n, n - 1)
                                                                     for n in range(2, 17)])
        else:
            route = "Remote Control=Trasso.clsEthernet\nIP Address=127.0.0.1\nPort=%d\n" % self.port
        with open(os.path.join(self.home, "Velmar.ini"), "w") as f:
            f.write("[Hardware]\nModel=%s\nMode=%d\n[Save]\nAuto Name=-1\n[Comms]\n%s%s" % (family, mode, route,
                                                                                            settings))
        demo = os.environ["VELMAR_DEMO_SETUP"]
        if family == "Cx":
            self.setup = os.path.join(self.home, "quick.vms")
            with open(demo, newline="", encoding="cp1252") as f:
                text = quick_setup(f.read(), captions)
            text = text.replace("[Frequency List]\r\nCount=2\r\n", "[Frequency List]\r\nCount=%d\r\n" % channels)
        else:
            self.setup = os.path.join(self.home, "demo_%s.vms" % family.lower())
            with open(os.path.join(os.path.dirname(demo), os.path.basename(self.setup)), newline="",
                      encoding="cp1252") as f:
                text = f.read()
        if notes_after:
            text = text.replace("Template=\r\n", "Template=Site A\r\n").replace("Show After=0", "Show After=-1")
        with open(self.setup, "w", newline="", encoding="cp1252") as f:
            f.write(text)
        with open(self.setup, "rb") as f:
            self.setup_before = f.read()
        return env

    def client_of_the_program(self, session=False):
        """A client on the program's bus, once the program has taken its name and shown its
        window with the setup read."""
        client = Client(self.bus)
        if session:
            self.hear("registered")
        self.assertTrue(pump_until(lambda: client.owner() is not None or self.program.poll() is not None, 30))
        self.assertIsNotNone(client.owner(), "velmar ended with %s before taking its name\n%s"
                             % (self.program.poll(), self.stderr()))
        # Its window shown and the setup read: the program answers once its start has ended.
        self.assertTrue(pump_until(lambda: client.get("Visible") is True, 30), "the window is not shown")
        return client

    def stderr(self):
        with open(self.err, errors="replace") as f:
            return f.read()

    def read(self, name):
        with open(os.path.join(self.home, name), "rb") as f:
            return f.read().decode("utf-8")

    def results_files(self):
        return sorted(n for n in os.listdir(self.home) if n.upper().endswith(".CSV"))

    def settings_written(self):
        return SETTINGS_WRITTEN in self.read("Velmar.ini")

    def assert_ended_cleanly(self, seconds=30):
        code = wait_for_exit(self.program, seconds)
        self.assertEqual(code, 0, "the program's end\n" + self.stderr())

    def measure_until_channel(self, client, method, channel):
        """Starts a snapshot or run and waits until `channel` of its first pass measures: the
        channels before it have been measured (the status names each channel's frequency as
        its measurement starts). Returns the frequencies seen, for wait_for_channel."""
        frequencies = []

        def status(text):
            if text.startswith("Measuring at ") and text not in frequencies:
                frequencies.append(text)
        client.subscribe(None, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                         lambda interface, changed, invalidated: status(changed.get("Status", "")),
                         arg0="Velmar.RemoteControl")
        self.assertEqual(client.call(method, "s", ""), SUCCESS)
        self.wait_for_channel(frequencies, channel)
        return frequencies

    def wait_for_channel(self, frequencies, channel):
        self.assertTrue(pump_until(lambda: len(frequencies) >= channel, 90),
                        "channel %d did not start: %s\n%s" % (channel, frequencies, self.stderr()))

    def measure_until_held(self, client, method, channel):
        """Starts a snapshot or run and waits until `channel` of its first pass has asked for
        its RF level, which the receiver answers 10 s late (the channels before it at once):
        the channels before it are measured, and it measures on while the test cuts it, within
        the driver's 5 s time-out. Returns the frequencies seen, for wait_for_channel."""
        read = RF_LEVEL_READ[self.family]
        asked = int(ask_receiver(self.port, "SIM:COUNT? " + read)) + channel
        tell_receiver(self.port, "SIM:DELAY 10000,%s,%d" % (read, channel - 1))
        frequencies = self.measure_until_channel(client, method, channel)
        self.assertTrue(pump_until(lambda: ask_receiver(self.port, "SIM:COUNT? " + read) == str(asked), 30),
                        "channel %d's RF level not asked\n%s" % (channel, self.stderr()))
        return frequencies

    def start_snapshot_held_at_channel(self, channel=2, family="Ax", mode=4, **program):
        """The program started (start_program's `program`) and its snapshot measuring
        `channel`, held in its RF level's read (measure_until_held); returns the client."""
        client = self.start_program(family, mode, **program)
        self.measure_until_held(client, "ScanSnapshot", channel)
        return client

    def assert_channel_1_written_and_the_receiver_local(self):
        files = self.results_files()
        self.assertEqual(len(files), 1, os.listdir(self.home))
        results = self.read(files[0])
        status = [line for line in results.split("\r\n") if line.startswith('"Status",')]
        self.assertEqual(len(status), 1, results)
        self.assertEqual(status[0].split(",")[2], '"Done"', "channel 1's readings\n" + results)
        self.assertEqual(ask_receiver(self.port, "SIM:REMOTE?"), "0", "the receiver put back to local")
        self.assertTrue(self.settings_written(), self.stderr())

    def assert_both_channels_and_the_notes_written(self):
        """The quick setup's snapshot with notes after it, cut in its notes dialog: both
        channels' readings and the notes as they stood before the dialog."""
        results = self.read(self.results_files()[0])
        rows = [line for line in results.split("\r\n") if line.startswith('"RF Level')]
        self.assertEqual(len(rows), 1, results)
        self.assertEqual(len(readings(rows[0])), 2, "both channels' readings\n" + results)
        self.assertIn('"Site A"', results, "the notes as they stood before the dialog")
        self.assertEqual(ask_receiver(self.port, "SIM:REMOTE?"), "0", "the receiver put back to local")

    def start_run_until_channel_2(self):
        """The Ax demo's run, measuring its channel 2, its RF level's answer held, its backup
        written; returns the backup's name."""
        client = self.start_program("Ax", 4)
        self.measure_until_held(client, "ScanRun", 2)
        backups = [n for n in os.listdir(self.home) if n.startswith("BACKUP_")]
        self.assertEqual(len(backups), 1, "the backup is written before the first pass")
        return backups[0]

    def resume_entry(self):
        return resume_entry(os.path.join(self.home, "config"), self.home)

    def assert_the_cut_run_kept(self, backup):
        """A run cut in its channel 2: its backup and resume entry kept, its results file of
        whole lines with channel 1 alone, the receiver left in remote for the resume, the
        settings written."""
        self.assertTrue(os.path.exists(os.path.join(self.home, backup)), "the backup kept")
        with open(self.resume_entry()) as f:
            self.assertIn(backup, f.read(), "the resume entry kept")
        files = self.results_files()
        self.assertEqual(len(files), 1)
        results = self.read(files[0])
        self.assertEqual(results.count('\r\n"Channel '), 1, "channel 1, not the one measuring\n" + results)
        self.assertTrue(results.endswith("\r\n"), "only whole lines\n" + results)
        self.assertEqual(ask_receiver(self.port, "SIM:REMOTE?"), "1", "the run was not stopped")
        self.assertTrue(self.settings_written(), self.stderr())

    def assert_snapshot_kept_channels(self, ended, cut_short=False):
        """The snapshot's results file holds the `ended` channels ended before the cut, done and
        with the receiver's RF level, and nothing of the channels after the one measuring. That
        one is left out, or with `cut_short` written as a stop cuts it, without the reading that
        was held (a signal's close stops a snapshot as "Immediate" does). The receiver is back
        in local and the settings written."""
        files = self.results_files()
        self.assertEqual(len(files), 1, os.listdir(self.home))
        results = self.read(files[0])
        # A row for each parameter, each channel's fields (prefix, value, postfix) across.
        rows = {line.split(",")[0]: line.rstrip(",").split(",")[1:] for line in results.split("\r\n")}
        status = rows.get('"Status"', [])
        self.assertEqual(len(status), 3 * (ended + cut_short), "the channels written\n" + results)
        self.assertEqual(status[:3 * ended], ['""', '"Done"', '""'] * ended, "the channels ended\n" + results)
        level = [fields for name, fields in rows.items() if name.startswith('"RF Level')]
        self.assertEqual(len(level), 1, results)
        if cut_short:
            self.assertIn('"---"', level[0][3 * ended:], "the held reading not taken\n" + results)
        self.assertEqual(ask_receiver(self.port, "SIM:REMOTE?"), "0", "the receiver put back to local")
        # The receiver's own value, asked again once the program has gone: "<value> (<unit>)".
        tell_receiver(self.port, "SIM:FAULT NONE")
        value = float(ask_receiver(self.port, RF_LEVEL_READ[self.family]).split()[0])
        self.assertEqual(readings("," + ",".join(level[0])), [value] * ended, "the RF levels read\n" + results)
        self.assertTrue(self.settings_written(), self.stderr())

    def make_the_setup_changed(self, client):
        """A snapshot of the quick setup whose caption the receiver's firmware changes."""
        self.assertEqual(client.call("ScanSnapshot", "s", ""), SUCCESS)
        self.assertTrue(pump_until(lambda: client.get("ScanState") == STOPPED and self.results_files(), 60))


@unittest.skipIf(Gio is None, "python3-gi is not installed")
@unittest.skipUnless(shutil.which("Xvfb"), "Xvfb is not installed")
class SessionEnd(SessionHarness):
    def test_the_displays_end_mid_snapshot_keeps_what_it_measured(self):
        # Channel 2 measuring, its RF level's answer held, when the display has gone.
        self.start_snapshot_held_at_channel(2)
        self.end_display()
        self.assert_ended_cleanly()
        self.assertIn("The X11 connection broke", self.stderr())
        self.assert_snapshot_kept_channels(1)

    def test_a_results_file_that_cannot_be_written_at_the_displays_end_is_said_on_stderr_and_in_the_fault_log(self):
        self.start_snapshot_held_at_channel(2)
        # A folder where the snapshot's file was: its results cannot be written there.
        name = self.results_files()[0]
        os.remove(os.path.join(self.home, name))
        os.mkdir(os.path.join(self.home, name))
        self.end_display()
        self.assert_ended_cleanly()
        said = "velmar: The results file %s is not written" % os.path.join(self.home, name)
        self.assertIn(said, self.stderr())
        self.assertIn(said[len("velmar: "):], self.read("Velmar.log"))
        self.assertEqual(ask_receiver(self.port, "SIM:REMOTE?"), "0", "the receiver put back to local")
        self.assertTrue(self.settings_written(), self.stderr())

    def test_the_displays_end_mid_run_keeps_its_backup_and_resume_entry(self):
        backup = self.start_run_until_channel_2()
        self.end_display()
        self.assert_ended_cleanly()
        self.assert_the_cut_run_kept(backup)

    def test_the_displays_end_in_the_notes_after_a_snapshot_writes_its_channels(self):
        client = self.start_program(notes_after=True, session=True)
        self.assertEqual(client.call("ScanSnapshot", "s", ""), SUCCESS)
        self.order("window Notes")
        self.hear("shown Notes", 60)
        self.end_display()
        self.assert_ended_cleanly()
        self.assert_both_channels_and_the_notes_written()

    def test_the_displays_end_while_idle_writes_the_settings_and_saves_no_change(self):
        # The receiver's firmware captions the symbol-rate offset "(Hz)" when the link opens:
        # the snapshot has changed the setup by its hardware check.
        self.make_the_setup_changed(self.start_program(captions=CHANGED_BY_THE_RECEIVER))
        self.end_display()
        self.assert_closed_without_saving(BY_THE_DISPLAY)

    def assert_setup_unchanged(self):
        with open(self.setup, "rb") as f:
            self.assertEqual(f.read(), self.setup_before, "saved unasked")

    def assert_closed_without_saving(self, cause):
        """The close that asks nothing: status 0, the settings written, the setup's changes
        not saved, and a line on stderr that says so, naming how the session ended."""
        self.assert_ended_cleanly()
        self.assertIn(NOT_SAVED % cause, self.stderr())
        self.assert_setup_unchanged()
        self.assertTrue(self.settings_written(), self.stderr())

    def transcript(self):
        """What the manager heard of the program's interactions and saves, in its order."""
        with self.heard_more:
            return [line for line in self.heard if line.startswith(("interact-", "save-done"))]

    def assert_never_restarted(self):
        """The properties of the save: a restore of the session never starts the program
        (RestartNever), for a cut run resumes from its own entry."""
        with self.heard_more:
            hints = [line for line in self.heard if line.startswith("property RestartStyleHint=")]
        self.assertEqual(hints[-1:], ["property RestartStyleHint=3"], self.heard)

    def press_on_the_window(self, keys):
        subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "Velmar", "windowfocus", "--sync",
                        "key", keys], env=dict(os.environ, DISPLAY=self.display), check=True, timeout=30)

    def see(self, title):
        """Waits until a window of that title is shown on the display."""
        self.order("window " + title)
        self.hear("shown " + title)

    def test_a_logouts_save_question_answered_cancel_cancels_the_logout(self):
        self.make_the_setup_changed(self.start_program(captions=CHANGED_BY_THE_RECEIVER, session=True))
        self.order("escape Velmar")  # the question's Escape, once it has the focus
        self.order("save any")
        self.hear("save-done success=0")
        # One interaction, ended with the logout cancelled.
        self.assertEqual(self.transcript(), ["interact-request", "interact-done cancel=1", "save-done success=0"])
        self.assert_never_restarted()
        self.order("cancelled")
        time.sleep(1)
        self.assertIsNone(self.program.poll(), "the program stays\n" + self.stderr())
        self.assert_setup_unchanged()
        self.program.terminate()
        self.assert_ended_cleanly()

    def test_a_signal_inside_the_logouts_question_cancels_no_logout(self):
        self.make_the_setup_changed(self.start_program(captions=CHANGED_BY_THE_RECEIVER, session=True))
        self.order("save any")
        self.see("Velmar")  # the question, over the window "quick - Velmar"
        # A logout's signals, as the session's end sends them.
        self.program.send_signal(signal.SIGTERM)
        self.program.send_signal(signal.SIGHUP)
        self.hear("save-done success=1")
        self.assertEqual(self.transcript(), ["interact-request", "interact-done cancel=0", "save-done success=1"])
        self.assert_never_restarted()
        self.assert_closed_without_saving(BY_A_SIGNAL)

    def test_a_logout_while_the_open_dialog_is_open_ends_it_and_asks_the_save_question(self):
        client = self.start_program(captions=CHANGED_BY_THE_RECEIVER, session=True)
        self.make_the_setup_changed(client)
        self.press_on_the_window("ctrl+o")
        self.see("Open")
        # One Escape, for the question: the Open dialog is the program's to end.
        self.order("escape Velmar")
        self.order("save any")
        self.hear("save-done success=0")
        self.assertEqual(self.transcript(), ["interact-request", "interact-done cancel=1", "save-done success=0"])
        self.order("cancelled")
        # The Open command has ended with its dialog: a client's action is no longer refused.
        # (Its snapshot, started or not when the signal comes, is closed as a signal closes it.)
        self.assertTrue(pump_until(lambda: client.call("ScanSnapshot", "s", "") == SUCCESS, 30),
                        "the Open command still in progress\n" + self.stderr())
        self.program.terminate()
        self.assert_closed_without_saving(BY_A_SIGNAL)

    def test_a_logout_that_may_not_ask_asks_nothing_and_its_die_closes_as_a_signal(self):
        self.make_the_setup_changed(self.start_program(captions=CHANGED_BY_THE_RECEIVER, session=True))
        self.order("save none")
        self.hear("save-done success=1")
        self.assertEqual(self.transcript(), ["save-done success=1"])
        self.assert_never_restarted()
        self.order("die")
        self.assert_closed_without_saving(BY_THE_SESSION_MANAGER)

    def test_a_logouts_die_request_mid_snapshot_keeps_what_it_measured(self):
        # The save and the die while channel 2's RF level is held: the die's close stops the
        # snapshot there, and channel 2 is cut short.
        self.start_snapshot_held_at_channel(2, session=True)
        # Nothing to ask about: the setup has no unsaved changes.
        self.order("save any")
        self.hear("save-done success=1")
        self.assertNotIn("interact-request", self.heard)
        self.order("die")
        self.assert_ended_cleanly()
        self.assert_snapshot_kept_channels(1, cut_short=True)

    def backups(self):
        return [n for n in os.listdir(self.home) if n.startswith("BACKUP_")]

    def assert_the_run_resumable(self, backup):
        self.assertEqual(self.backups(), [backup], "the backup kept")
        with open(self.resume_entry()) as f:
            self.assertIn(backup, f.read(), "the resume entry kept")

    def launch_the_resume_entry(self):
        """The next login: the session starts the run's resume entry, on a display again."""
        command = entry_command(self.resume_entry())
        if self.xvfb.poll() is not None:
            self.start_display()
        env = dict(self.program_env, DISPLAY=self.display)
        env.pop("VELMAR_HOME")  # the entry names the program folder
        with open(self.err, "w") as err:
            self.program = self.start(command, env, stderr=err, cwd="/")
        return self.client_of_the_program()

    def end_the_session(self, how):
        if how == "display":
            self.end_display()
        else:
            self.program.terminate()

    def cut_a_run_at_its_third_channel_and_resume_it(self, how):
        """A run of four channels ended at its third: the two before are kept, and the resumed
        run measures the pass again, whole, below them."""
        client = self.start_program(channels=4, settings=HOURLY)
        # Channel 3's RF level asked, its answer 10 s away: channel 3 is still measuring when
        # the session ends.
        self.measure_until_held(client, "ScanRun", 3)
        backups = self.backups()
        self.assertEqual(len(backups), 1, "the backup is written before the first pass")
        self.end_the_session(how)
        self.assert_ended_cleanly()
        files = self.results_files()
        self.assertEqual(len(files), 1, os.listdir(self.home))
        results = self.read(files[0])
        self.assertEqual(channel_rows(results), 2, "channels 1 and 2, not the one measuring\n" + results)
        self.assertTrue(results.endswith("\r\n"), "only whole lines\n" + results)
        self.assert_the_run_resumable(backups[0])
        self.assertEqual(ask_receiver(self.port, "SIM:REMOTE?"), "1", "the run was not stopped")

        tell_receiver(self.port, "SIM:FAULT NONE")
        client = self.launch_the_resume_entry()
        self.assertTrue(pump_until(lambda: str(client.get("Status")).startswith("Next measurement in "), 120),
                        "the resumed pass measured\n" + self.stderr())
        self.assertEqual(self.results_files(), files)
        results = self.read(files[0])
        self.assertEqual(channel_rows(results), 2 + 4, results)
        self.assertEqual(results.count("RF Level"), 1, "one heading\n" + results)

        # A resumed run cut in its turn keeps its backup and entry for the login after.
        self.program.terminate()
        self.assert_ended_cleanly()
        self.assert_the_run_resumable(backups[0])
        self.assertEqual(channel_rows(self.read(files[0])), 2 + 4)

    def test_a_run_cut_by_sigterm_keeps_its_pass_so_far_and_resumes(self):
        self.cut_a_run_at_its_third_channel_and_resume_it("signal")

    def test_a_run_cut_by_the_displays_end_keeps_its_pass_so_far_and_resumes(self):
        self.cut_a_run_at_its_third_channel_and_resume_it("display")

    def test_a_run_asked_to_end_at_its_final_pass_finishes_at_the_displays_end(self):
        # Notes, which follow a run that has ended (shown after it, had anyone been there).
        client = self.start_program("Ax", 4, settings=HOURLY, notes_after=True)
        self.measure_until_held(client, "ScanRun", 2)
        self.assertEqual(len(self.backups()), 1)
        # Final Pass (Shift+F8), as the user asks it on the window.
        self.press_on_the_window("shift+F8")
        self.assertTrue(pump_until(lambda: "(Final Pass)" in str(client.get("Status")), 30),
                        "the final pass asked: " + str(client.get("Status")))
        self.end_display()
        self.assert_ended_cleanly()
        files = self.results_files()
        self.assertEqual(len(files), 1, os.listdir(self.home))
        results = self.read(files[0])
        self.assertEqual(results.count('\r\n"Channel '), 1, "channel 1, measured before the display's end\n" + results)
        self.assertTrue(results.endswith('\r\n"Site A"\r\n'), "the run's notes below its channels\n" + results)
        self.assertEqual(self.backups(), [], "the run ended: nothing to resume")
        self.assertFalse(os.path.exists(self.resume_entry()))
        self.assertEqual(ask_receiver(self.port, "SIM:REMOTE?"), "0", "the receiver put back to local")
        self.assertTrue(self.settings_written(), self.stderr())

    def test_the_displays_end_inside_a_reply_later_than_the_time_out_over_rs232_puts_the_receiver_back_to_local(self):
        client = self.start_program(serial=True)
        identities = ask_receiver(self.port, "SIM:COUNT? *IDN?")
        self.assertEqual(client.call("ScanSnapshot", "s", ""), SUCCESS)
        # The hardware check's identity query, asked once the receiver is in remote.
        self.assertTrue(pump_until(lambda: ask_receiver(self.port, "SIM:COUNT? *IDN?") != identities, 60),
                        "the snapshot asked for no identity\n" + self.stderr())
        self.assertEqual(ask_receiver(self.port, "SIM:REMOTE?"), "1", "the receiver in remote")
        # From now every reply 6 s late against the driver's 5 s, its error-queue read at the
        # close among them: a serial line cannot be connected anew, and SYST:LOC, which asks
        # for no reply, goes out all the same; the receiver takes it after the replies it owes.
        tell_receiver(self.port, "SIM:LATE 6000")
        self.end_display()
        self.assert_ended_cleanly(60)
        self.assertTrue(pump_until(lambda: ask_receiver(self.port, "SIM:REMOTE?") == "0", 90),
                        "the receiver left in remote\n" + self.stderr())
        self.assertNotIn("may be left in remote", self.stderr())

    def test_the_displays_end_inside_a_late_reply_puts_the_receiver_back_to_local(self):
        client = self.start_program()
        # Every reply 3 s late (lines that answer nothing taken at once), against the driver's
        # 5 s: the close, made inside the wait for one, must not take that reply for its own.
        identities = ask_receiver(self.port, "SIM:COUNT? *IDN?")
        tell_receiver(self.port, "SIM:LATE 3000")
        self.assertEqual(client.call("ScanSnapshot", "s", ""), SUCCESS)
        # The hardware check's identity query, asked once the receiver is in remote.
        self.assertTrue(pump_until(lambda: ask_receiver(self.port, "SIM:COUNT? *IDN?") != identities, 60),
                        "the snapshot asked for no identity\n" + self.stderr())
        time.sleep(1)
        self.assertEqual(ask_receiver(self.port, "SIM:REMOTE?"), "1", "the receiver in remote")
        self.end_display()
        self.assert_ended_cleanly()
        self.assertEqual(ask_receiver(self.port, "SIM:REMOTE?"), "0", "the receiver put back to local")


@unittest.skipIf(Gio is None, "python3-gi is not installed")
@unittest.skipUnless(shutil.which("Xvfb"), "Xvfb is not installed")
class SessionEndInTheFirstChannel(SessionHarness):
    """A snapshot whose display ends while its first channel is measured, none ended: its
    results file has the layout of a snapshot's results (the Ax demo's: a line per parameter,
    the channels along it), never the header's heading of a line per channel. (A signal
    there stops the snapshot as Stop does, and channel 1 is written cut short.)"""
    LEVEL = "READ:QAM:RF:LEVEL?"

    def test_the_displays_end_in_a_snapshots_first_channel_writes_the_snapshots_layout_with_no_channel(self):
        client = self.start_program("Ax", 4)
        # Channel 1's RF level answered 10 s late: the display ends while it is awaited.
        tell_receiver(self.port, "SIM:DELAY 10000,%s,0" % self.LEVEL)
        self.measure_until_channel(client, "ScanSnapshot", 1)
        self.assertTrue(pump_until(lambda: ask_receiver(self.port, "SIM:COUNT? " + self.LEVEL) == "1", 30),
                        "channel 1's RF level not asked\n" + self.stderr())
        self.end_display()
        self.assert_ended_cleanly()
        files = self.results_files()
        self.assertEqual(len(files), 1, os.listdir(self.home))
        results = self.read(files[0])
        self.assertNotIn('"User Field","Center Frequency (MHz)"', results)
        # The channel being measured is left out: each parameter's line holds its caption alone.
        lines = results.split("\r\n")
        for caption in ("User Field", "Center Frequency (MHz)", "Status", "RF Level (dBmV)"):
            self.assertIn('"%s",' % caption, lines, results)
        self.assertEqual(lines[-1], "", "only whole lines\n" + results)
        self.assertEqual(ask_receiver(self.port, "SIM:REMOTE?"), "0", "the receiver put back to local")
        self.assertTrue(self.settings_written(), self.stderr())


if __name__ == "__main__":
    unittest.main(verbosity=2)
