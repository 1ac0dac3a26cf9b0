#!/usr/bin/python3
"""The program on a platform that draws its windows nowhere (QT_QPA_PLATFORM=offscreen, and
no display at all), started by a user and by the session bus for a client: nobody can read
or answer a box or dialog there, and none waits. A client's FileOpen of a missing file
answers at once and the next one opens; the notes before a snapshot go in as they stand; a
snapshot whose receiver is killed mid-channel ends as a communication fault, and the client
sees it end. What the boxes say is on stderr, the fault's box in the fault log too. The
program, its bus and its receiver are session_end_test.py's, the display left out.

Environment: VELMAR_EXE, KORSIM_EXE, VELMAR_DEMO_SETUP, VELMAR_SERVICE_FILE.
"""
import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from remote_client_test import (FAILURE, STOPPED, SUCCESS, Client, Gio, pump_until, running,  # noqa: E402
                                start_private_bus)
from session_end_test import SessionHarness  # noqa: E402

CANNOT_READ = "Velmar cannot read this file.  Either it is invalid, or it does not exist."
FAULT_BOX = "The measurement has been aborted due to a communication fault  Please check connections and try again"
FAULT_ABORT = "Measurement aborted due to communication fault"
# Notes shown before each snapshot, which nobody can change.
NOTES_BEFORE = "[Notes]\r\nTemplate=Site A\r\nShow Before=-1\r\n"
# What the client's calls wait for at most: a box or dialog that waited would hold them for ever.
CALL_TIMEOUT = 20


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
        return {"QT_QPA_PLATFORM": "offscreen"}

    def start_offscreen(self, by_the_bus, model=None):
        """The program offscreen on the quick setup, with its notes shown before a snapshot,
        and `model` for the family in its settings: started by the user with the setup on its
        command line (self.program), or by a bus of the test's own with the build's activation
        file, for the client's first call, its stderr the bus's (self.activated). Returns the
        client, once the program has answered it."""
        self.start_receiver("Cx")
        env = self.write_program_folder()
        with open(self.setup, "r+b") as f:
            text = f.read().replace(b"[Notes]\r\nTemplate=\r\nShow Before=0\r\n", NOTES_BEFORE.encode())
            f.seek(0)
            f.write(text)
        if model:
            settings = os.path.join(self.home, "Velmar.ini")
            with open(settings) as f:
                text = f.read().replace("Model=Cx", "Model=" + model)
            with open(settings, "w") as f:
                f.write(text)
        self.bus = "unix:abstract=velmar-offscreen-bus-%s" % os.path.basename(self.home)
        self.program_env = self.program_environment(env)
        config = os.path.join(self.home, "bus.conf")
        if not by_the_bus:
            self.assertTrue(start_private_bus(self.start, config, self.bus), "the bus did not start")
            with open(self.err, "w") as err:
                self.program = self.start([os.environ["VELMAR_EXE"], self.setup], self.program_env, stderr=err)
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
        client = self.start_offscreen(by_the_bus)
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
                self.assertIn('"Zz"', self.stderr())
                self.end(client)


if __name__ == "__main__":
    unittest.main(verbosity=2)
