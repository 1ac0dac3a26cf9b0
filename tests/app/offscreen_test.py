#!/usr/bin/python3
"""The program on a platform that draws its windows nowhere (QT_QPA_PLATFORM=offscreen or
minimal, and no display at all), started by a user and by the session bus for a client: nobody
can read or answer a box or dialog there, and none waits. A client's FileOpen of a missing file
answers at once and the next one opens; the notes before a snapshot go in as they stand; a
snapshot whose receiver is killed mid-channel ends as a communication fault, and the client
sees it end, and the setup its check changed is opened again without a question. What the
boxes say is on stderr, the fault's box in the fault log too, whole.
Started by a user, it keeps the rules of the program the bus started: the first start asks
nothing and opens the first setup, a changed setup is not asked about, a scan whose results
file only a dialog could name is refused at the call, and one that saves no results, or a run
resumed from its backup (which names its own), is not; the resumed run is on the bus as it
starts, also on minimal, where the window's activation comes as it is shown. On a virtual X
display a box is still shown and waits. The program, its bus and its receiver are session_end_test.py's.

Environment: VELMAR_EXE, KORSIM_EXE, VELMAR_DEMO_SETUP, VELMAR_SERVICE_FILE.
"""
import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from remote_client_test import (FAILURE, INTERFACE, PATH, RUNNING, SERVICE, STOPPED, SUCCESS, Client, Gio, GLib,  # noqa: E402
                                pump_until, running, start_private_bus)
from session_end_test import CHANGED_BY_THE_RECEIVER, SessionHarness, ask_receiver  # noqa: E402

CANNOT_READ = "Velmar cannot read this file.  Either it is invalid, or it does not exist."
FAULT_BOX = "The measurement has been aborted due to a communication fault  Please check connections and try again"
FAULT_ABORT = "Measurement aborted due to communication fault"
# Notes shown before each snapshot, which nobody can change.
NOTES_BEFORE = "[Notes]\r\nTemplate=Site A\r\nShow Before=-1\r\n"
# What the client's calls wait for at most: a box or dialog that waited would hold them for ever.
CALL_TIMEOUT = 20
# The first start's line, which names the standard and connection used in place of the dialog's,
# and says what the settings file left unnamed.
FIRST_START = "velmar: no settings file names a standard"
NEITHER_NAMED = FIRST_START + " and a connection ("
NO_STANDARD = FIRST_START + " ("
FIRST_START_AX = 'the standard "QAM / DVB-C / J.83/A/C" of family Ax (Model=Ax, Mode=4) and the connection %s are used'
NOT_ASKED = "velmar: no window to ask in: the changes to the setup quick are not saved"
SAVE_QUESTION = "Do you want to save the changes?"
AUTO_NAME = "Auto Name=-1 in the [Save] section of %s names results files without a dialog"
UNBOUND = "No measurement plug-in bound"


def settings_value(text, section, key):
    """A key's value in a settings file's section, as the program wrote it; None when it has none."""
    current = None
    for line in text.splitlines():
        line = line.strip()
        if line.startswith("["):
            current = line
        elif current == "[%s]" % section and line.startswith(key + "="):
            return line.split("=", 1)[1]
    return None


def dialog_names_results(settings):
    """The settings file's text with results files named in the Save As dialog."""
    return settings.replace("Auto Name=-1", "Auto Name=0")


def nothing_saved(setup):
    """A setup file's bytes with no parameter type saved: its scans write no results file."""
    lines, section = [], b""
    for line in setup.split(b"\r\n"):
        if line.startswith(b"["):
            section = line
        elif section == b"[Parameters to Save]" and line.startswith(b"Parameter "):
            line = line.split(b"=")[0] + b"=0"
        lines.append(line)
    return b"\r\n".join(lines)


@unittest.skipIf(Gio is None, "python3-gi is not installed")
class Offscreen(SessionHarness):
    def setUp(self):
        super().setUp()
        self.activated = None

    def tearDown(self):
        if self.activated and running(self.activated):
            os.kill(self.activated, 9)
        super().tearDown()

    def start_display(self):
        """Nothing: the windows are drawn nowhere."""

    def display_env(self):
        return {"QT_QPA_PLATFORM": getattr(self, "platform", "offscreen")}

    def start_offscreen(self, by_the_bus, model=None, captions=None, settings=None, command_line=True, saved=True,
                        backup=False):
        """The program offscreen on the quick setup, with its notes shown before a snapshot,
        and `model` for the family in its settings, `captions` for the setup's (quick_setup's),
        its RF level not saved unless `saved`, `settings` making the settings file's text of
        the one written (its text "": no settings file): started by the user, with the setup
        on its command line unless `command_line` is false (self.program), or with `backup`
        the setup's run backup, as the resume entry starts it; or by a bus of the test's own
        with the build's activation file, for the client's first call, its stderr the bus's
        (self.activated). Returns the client, once the program has answered it."""
        self.start_receiver("Cx")
        env = self.write_program_folder(captions=captions)
        with open(self.setup, "r+b") as f:
            text = f.read().replace(b"[Notes]\r\nTemplate=\r\nShow Before=0\r\n", NOTES_BEFORE.encode())
            if not saved:
                text = nothing_saved(text)
            f.seek(0)
            f.truncate()
            f.write(text)
        if backup:
            # The backup a run writes before its first pass: the setup and its [Backup] section,
            # named after the run's results file.
            self.backup = os.path.join(self.home, "BACKUP_VM_261218_0700.vms")
            with open(self.backup, "wb") as f:
                f.write(text + ("[Backup]\r\nProduct Name=Velmar\r\nApp Version=2.01\r\nFull Path=%s\r\n"
                                "Dirty=False\r\nNotes=\r\nShow After=0\r\n" % self.setup).encode())
            self.setup = self.backup
        with open(self.setup, "rb") as f:
            self.setup_before = f.read()
        settings_file = os.path.join(self.home, "Velmar.ini")
        if model or settings:
            with open(settings_file) as f:
                text = f.read()
            if model:
                text = text.replace("Model=Cx", "Model=" + model)
            if settings:
                text = settings(text)
            os.remove(settings_file)
            if text:
                with open(settings_file, "w") as f:
                    f.write(text)
        self.bus = "unix:abstract=velmar-offscreen-bus-%s" % os.path.basename(self.home)
        self.program_env = self.program_environment(env)
        config = os.path.join(self.home, "bus.conf")
        if not by_the_bus:
            self.assertTrue(start_private_bus(self.start, config, self.bus), "the bus did not start")
            args = [os.environ["VELMAR_EXE"]] + ([self.setup] if command_line else [])
            with open(self.err, "w") as err:
                self.program = self.start(args, self.program_env, stderr=err)
            return self.client_of_the_program()
        services = os.path.join(self.home, "services")
        os.makedirs(services)
        shutil.copy(os.environ["VELMAR_SERVICE_FILE"], services)
        with open(self.err, "w") as err:
            self.assertTrue(start_private_bus(self.start, config, self.bus, services, self.program_env, err),
                            "the bus did not start")
        client = Client(self.bus)
        # The bus starts the program for this read, which waits for its start.
        self.assertIs(client.get("Visible", timeout=CALL_TIMEOUT + 30), False, self.stderr())
        self.activated = client.owner_pid()
        if not model:
            self.assertEqual(client.call("FileOpen", "s", self.setup, timeout=CALL_TIMEOUT), SUCCESS, self.stderr())
        return client

    def end(self, client):
        """The program's end, with status 0 when the user started it: a signal ends the user's,
        the client's departure the bus's."""
        if self.activated:
            client.leave()
            self.assertTrue(pump_until(lambda: not running(self.activated), 30), "velmar stays up with no client")
        else:
            self.program.terminate()
            self.assert_ended_cleanly()

    def nothing_waits_for_an_answer(self, by_the_bus):
        # A setup that the receiver's check changes as the snapshot starts: the FileOpen after
        # it asks nobody about the changes.
        client = self.start_offscreen(by_the_bus, captions=CHANGED_BY_THE_RECEIVER)
        missing = os.path.join(self.home, "missing.vms")
        self.assertEqual(client.call("FileOpen", "s", missing, timeout=CALL_TIMEOUT), FAILURE, self.stderr())
        self.assertEqual(client.call("FileOpen", "s", self.setup, timeout=CALL_TIMEOUT), SUCCESS,
                         "the next FileOpen\n" + self.stderr())

        # Channel 1 measured and channel 2 waiting for its reading when the receiver goes.
        self.measure_until_held(client, "ScanSnapshot", 2)
        self.korsim.kill()
        self.korsim.wait()
        self.assertTrue(pump_until(lambda: client.get("ScanState", timeout=CALL_TIMEOUT) == STOPPED, 60),
                        "the snapshot's end: %s\n%s" % (client.get("Status"), self.stderr()))
        self.assertEqual(client.get("Status"), FAULT_ABORT)
        self.assertEqual(client.call("FileOpen", "s", self.setup, timeout=CALL_TIMEOUT), SUCCESS,
                         "a FileOpen after the fault\n" + self.stderr())
        self.end(client)

        err = self.stderr()
        # A program the bus started shows no box of opening a setup; the client has its answer.
        if not by_the_bus:
            self.assertIn(CANNOT_READ, err)
            self.assertIn(missing, err)
        self.assertEqual(err.count(FAULT_BOX), 1, err)
        self.assertEqual(err.count(NOT_ASKED), 1, err)
        self.assertNotIn(SAVE_QUESTION, err)
        with open(self.setup, "rb") as f:
            self.assertEqual(f.read(), self.setup_before, "saved unasked")
        self.assertIn('the dialog "Notes"', err)
        self.assertIn(FAULT_BOX.replace("  ", "\r\n\r\n"), self.read("Velmar.log"))
        # The notes before the snapshot, as they stood, went into its results file.
        files = self.results_files()
        self.assertEqual(len(files), 1, os.listdir(self.home))
        self.assertIn('"Site A"', self.read(files[0]))

    def test_started_by_a_user_no_box_or_dialog_holds_a_client(self):
        self.nothing_waits_for_an_answer(by_the_bus=False)

    def test_started_by_the_bus_no_box_or_dialog_holds_a_client(self):
        self.nothing_waits_for_an_answer(by_the_bus=True)

    def test_with_a_family_that_has_no_plug_in_it_comes_up_on_the_bus(self):
        for by_the_bus in (False, True):
            with self.subTest(by_the_bus=by_the_bus):
                # A program folder, bus and receiver of its own.
                self.tearDown()
                self.setUp()
                client = self.start_offscreen(by_the_bus, model="Zz")
                self.assertEqual(client.get("ScanState", timeout=CALL_TIMEOUT), STOPPED)
                self.assertEqual(client.get("Status"), UNBOUND, "why its calls answer 0")
                self.assertIn('"Zz"', self.stderr())
                self.end(client)

    def test_a_first_start_started_by_a_user_asks_nothing_and_opens_the_first_setup(self):
        def comms_only(_):
            return "[Comms]\nRemote Control=Trasso.clsEthernet\nIP Address=127.0.0.1\nPort=%d\n" % self.port

        def none(_):
            return ""
        for platform, settings, opened_by in (("offscreen", none, "FileOpen"),
                                              ("offscreen", comms_only, "command line"),
                                              ("minimal", none, "command line")):
            with self.subTest(platform=platform, settings=settings.__name__, opened_by=opened_by):
                # A program folder, bus and receiver of its own.
                self.tearDown()
                self.setUp()
                self.platform = platform
                client = self.start_offscreen(False, settings=settings, command_line=opened_by != "FileOpen")
                if opened_by == "FileOpen":
                    self.assertEqual(client.call("FileOpen", "s", self.setup, timeout=CALL_TIMEOUT), SUCCESS,
                                     "the first FileOpen\n" + self.stderr())
                self.assertEqual(client.get("Status"), "Ready")
                self.end(client)

                err = self.stderr()
                connection = ("TCP/IP, host 127.0.0.1, port %d" % self.port if settings is comms_only
                              else "GPIB, board 0, address 6")
                line = NO_STANDARD if settings is comms_only else NEITHER_NAMED
                self.assertEqual(err.count(FIRST_START), 1, err)
                self.assertIn(line + os.path.join(self.home, "Velmar.ini") + "): " + FIRST_START_AX % connection, err)
                self.assertNotIn("ends unanswered", err, "no Options dialog")
                self.assertNotIn('family ""', err)
                # The setup opened switched the program to its family, which the close writes.
                written = self.read("Velmar.ini")
                self.assertEqual((settings_value(written, "Hardware", "Model"),
                                  settings_value(written, "Hardware", "Mode")), ("Cx", "14"), written)
                if os.path.exists(os.path.join(self.home, "Velmar.log")):
                    self.assertNotIn('family ""', self.read("Velmar.log"))

    def test_results_files_named_in_a_dialog_refuse_the_scans_at_the_call(self):
        client = self.start_offscreen(False, settings=lambda text: text.replace("Auto Name=-1", "Auto Name=0"))
        for method in ("ScanSnapshot", "ScanRun", "ScanSnapshot"):
            with self.subTest(method):
                self.assertEqual(client.call(method, "s", "", timeout=CALL_TIMEOUT), FAILURE, self.stderr())
                self.assertEqual(client.get("ScanState"), STOPPED)
        self.assertEqual(client.get("Status"), "Ready")
        self.end(client)
        err = self.stderr()
        self.assertEqual(err.count(AUTO_NAME % os.path.join(self.home, "Velmar.ini")), 3, err)
        self.assertEqual(err.count("velmar: the snapshot is refused: "), 2, err)
        self.assertEqual(err.count("velmar: the run is refused: "), 1, err)
        self.assertNotIn('the dialog "Save As"', err, "refused before its dialog")
        self.assertNotIn('the dialog "Notes"', err, "refused before the notes")
        self.assertEqual(ask_receiver(self.port, "SIM:COUNT? SYST:REM"), "0", "nothing measured")
        self.assertEqual(self.results_files(), [])
        self.assertIn("Auto Name=0", self.read("Velmar.ini"), "the settings as they were")

    def test_with_results_files_named_in_a_dialog_a_scan_that_saves_nothing_is_not_refused(self):
        client = self.start_offscreen(False, saved=False, settings=dialog_names_results)
        for method in ("ScanSnapshot", "ScanRun"):
            with self.subTest(method):
                # Started, not refused at the call nor when it begins: stopped then.
                self.assertEqual(client.call(method, "s", "", timeout=CALL_TIMEOUT), SUCCESS, self.stderr())
                self.assertTrue(pump_until(lambda: client.get("ScanState", timeout=CALL_TIMEOUT) == RUNNING, 30),
                                self.stderr())
                self.assertEqual(client.call("ScanStop", timeout=CALL_TIMEOUT), SUCCESS)
                self.assertTrue(pump_until(lambda: client.get("ScanState", timeout=CALL_TIMEOUT) == STOPPED, 60),
                                "the %s's end: %s\n%s" % (method, client.get("Status"), self.stderr()))
        self.end(client)
        self.assertNotIn(" is refused: ", self.stderr())
        self.assertEqual(self.results_files(), [], "nothing saved")

    def test_a_run_resumed_from_its_backup_is_on_the_bus_at_once_and_not_refused(self):
        # A resumed run names its own results file: with results files named in a dialog it
        # is not refused. On minimal the window's activation, which resumes the run, comes as
        # it is shown: the service is on the bus before, so that a client can see and stop it.
        for platform in ("offscreen", "minimal"):
            with self.subTest(platform=platform):
                # A program folder, bus and receiver of its own.
                self.tearDown()
                self.setUp()
                self.platform = platform
                client = self.start_offscreen(False, backup=True, settings=dialog_names_results)
                self.assertTrue(pump_until(lambda: client.get("ScanState", timeout=CALL_TIMEOUT) == RUNNING, 30),
                                "the resumed run: %s\n%s" % (client.get("Status"), self.stderr()))
                self.assertEqual(client.call("ScanStop", timeout=CALL_TIMEOUT), SUCCESS)
                self.assertTrue(pump_until(lambda: client.get("ScanState", timeout=CALL_TIMEOUT) == STOPPED, 60),
                                "the run's end: %s\n%s" % (client.get("Status"), self.stderr()))
                self.end(client)
                self.assertNotIn("the run is refused", self.stderr())
                self.assertFalse(os.path.exists(self.backup), "the run ended: nothing to resume")

    def test_a_box_keeps_its_whole_text_in_the_fault_log_and_on_stderr(self):
        client = self.start_offscreen(False)
        # A path longer than a box's line (300 bytes), in folders a name can be.
        missing = os.path.join(self.home, "d" * 200, "m" * 150 + ".vms")
        self.assertEqual(client.call("FileOpen", "s", missing, timeout=CALL_TIMEOUT), FAILURE, self.stderr())
        self.end(client)
        said = missing + "\r\n\r\n" + CANNOT_READ
        self.assertIn(said, self.read("Velmar.log"))
        self.assertIn("velmar: " + missing + "  " + CANNOT_READ, self.stderr())


@unittest.skipIf(Gio is None, "python3-gi is not installed")
@unittest.skipUnless(shutil.which("Xvfb") and shutil.which("xdotool"), "Xvfb or xdotool is not installed")
class OnAVirtualDisplay(SessionHarness):
    """The same program on an X display of the test's own (Xvfb): its windows are drawn, and
    a box waits for its answer as on a screen."""

    def test_a_box_is_shown_and_waits_for_its_answer(self):
        client = self.start_program()
        missing = os.path.join(self.home, "missing.vms")
        answers = []
        client.bus.call(SERVICE, PATH, INTERFACE, "FileOpen", GLib.Variant("(s)", (missing,)), None,
                        Gio.DBusCallFlags.NONE, 120000, None,
                        lambda bus, result: answers.append(bus.call_finish(result).unpack()[0]))
        # The box, titled as the program (its window is "quick - Velmar"), on the display.
        box = ["xdotool", "search", "--sync", "--onlyvisible", "--name", "^Velmar$"]
        env = dict(os.environ, DISPLAY=self.display)
        subprocess.run(box, env=env, check=True, timeout=30, stdout=subprocess.DEVNULL)
        self.assertFalse(pump_until(lambda: answers, 2), "the call answered behind a box nobody closed")
        # Its OK, the default button, pressed on the keyboard once the box has the focus.
        subprocess.run(box + ["windowfocus", "--sync"], env=env, check=True, timeout=30)
        subprocess.run(["xdotool", "key", "Return"], env=env, check=True, timeout=30)
        self.assertTrue(pump_until(lambda: answers, CALL_TIMEOUT), "the box's OK did not end the call")
        self.assertEqual(answers, [FAILURE])
        self.program.terminate()
        self.assert_ended_cleanly()
        self.assertNotIn(CANNOT_READ, self.stderr(), "shown, not said")
        self.assertNotIn(FIRST_START, self.stderr())


if __name__ == "__main__":
    unittest.main(verbosity=2)
