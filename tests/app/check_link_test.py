#!/usr/bin/python3
"""A link lost in the hardware check, as a receiver that accepts the connection and then
goes (rebooting, a flapping link) loses it: korsim carries out the options read and closes
the link. The snapshot ends as a communication fault, never with a verdict on options it did
not read; a run's reconnection waits and reconnects, with its backup and resume entry kept.
So does a snapshot whose error-queue read before the SAW filter probe is answered past the
time-out, the link up. One whose read before the first identity read comes late measures with
the symbol-rate offset captioned by the firmware version the check read afresh. A run whose
reconnection's configuration is answered with a word the driver does not know ends once on
that answer, never reconnecting for it. Each loss that left the receiver in remote is said once. Velmar runs on a display of the
test's own, driven over a session bus of its own (session_end_test.py's harness).

Environment: VELMAR_EXE, KORSIM_EXE, VELMAR_DEMO_SETUP.
"""
import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import lost_link_test  # noqa: E402
from lost_link_test import FAULT_ABORT, LEFT_IN_REMOTE  # noqa: E402
from remote_client_test import SUCCESS, Gio, pump_until, resume_entry  # noqa: E402
from session_end_test import HOURLY, SessionHarness, ask_receiver, tell_receiver  # noqa: E402

REOPENING = "Communication fault, re-opening channel"
DROP_AFTER_THE_OPTIONS = "SIM:FAULT DROP READ:INFO:DATA?,1"
# A Cx receiver's going on-line reads its error queue three times (before "*CLS", "SYST:REM"
# and "*IDN?"), the check once before the options read; the fifth read, just before the SAW
# filter probe's first read, is answered after 6 s, past the connection's 5 s.
LATE_BEFORE_THE_PROBE = "SIM:DELAY 6000,SYST:ERR?,4,1"
# The third, before the first "*IDN?" (the firmware version the setup's caption is taken from
# as the link opens), answered after 8 s.
LATE_BEFORE_THE_IDENTITY = "SIM:DELAY 8000,SYST:ERR?,2,1"
SYMBOL_RATE_OFFSET = 21


@unittest.skipIf(Gio is None, "python3-gi is not installed")
@unittest.skipUnless(shutil.which("Xvfb"), "Xvfb is not installed")
class CheckLink(SessionHarness):
    fault_log = lost_link_test.LostLink.fault_log
    saved_types = ()

    def write_program_folder(self, *args, **kw):
        """The quick setup, which also measures and saves the types in saved_types."""
        env = super().write_program_folder(*args, **kw)
        with open(self.setup, newline="", encoding="cp1252") as f:
            text = f.read()
        for number in self.saved_types:
            text = text.replace("Parameter %02d=0\r\n" % number, "Parameter %02d=-1\r\n" % number)
        with open(self.setup, "w", newline="", encoding="cp1252") as f:
            f.write(text)
        with open(self.setup, "rb") as f:
            self.setup_before = f.read()
        return env

    def statuses_of(self, client):
        statuses = []
        client.subscribe(None, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                         lambda interface, changed, invalidated: "Status" in changed and statuses.append(changed["Status"]),
                         arg0="Velmar.RemoteControl")
        return statuses

    def assert_no_verdict_and_each_loss_said(self, statuses, losses):
        self.assertNotIn("Hardware options missing", statuses)
        err = self.stderr()
        self.assertNotIn("not supported by hardware", err)
        self.assertEqual(err.count("velmar: " + LEFT_IN_REMOTE), losses, err)
        self.assertEqual(err.count(LEFT_IN_REMOTE), losses, err)
        self.assertEqual(self.fault_log().count(LEFT_IN_REMOTE), losses, self.fault_log())

    def test_a_snapshot_whose_link_goes_after_the_options_read_ends_as_a_communication_fault(self):
        client = self.start_program("Cx")
        statuses = self.statuses_of(client)
        tell_receiver(self.port, DROP_AFTER_THE_OPTIONS)
        self.assertEqual(client.call("ScanSnapshot", "s", ""), SUCCESS)
        # The abort box waits on the display: the status tells the end.
        self.assertTrue(pump_until(lambda: client.get("Status") == FAULT_ABORT, 60),
                        "%s\n%s" % (statuses[-5:], self.stderr()))
        self.assertTrue(pump_until(lambda: LEFT_IN_REMOTE in self.fault_log(), 30), self.stderr())
        self.program.terminate()
        self.assert_ended_cleanly()
        self.assert_no_verdict_and_each_loss_said(statuses, 1)

    def test_a_snapshot_whose_queue_read_before_the_saw_probe_comes_late_ends_as_a_communication_fault(self):
        client = self.start_program("Cx")
        statuses = self.statuses_of(client)
        tell_receiver(self.port, LATE_BEFORE_THE_PROBE)
        self.assertEqual(client.call("ScanSnapshot", "s", ""), SUCCESS)
        self.assertTrue(pump_until(lambda: client.get("Status") == FAULT_ABORT, 90),
                        "%s\n%s" % (statuses[-5:], self.stderr()))
        # The late read was the one before the probe: the options were read, the filter never.
        self.assertEqual(ask_receiver(self.port, "SIM:COUNT? READ:INFO:DATA?"), "1")
        self.assertEqual(ask_receiver(self.port, "SIM:COUNT? SENSE:ATSC:FILTER:SAW?"), "0")
        self.program.terminate()
        self.assert_ended_cleanly()
        self.assertNotIn("Incorrect firmware version", statuses)
        self.assert_no_verdict_and_each_loss_said(statuses, 0)

    def test_a_snapshot_whose_first_identity_read_comes_late_captions_by_the_firmware_the_check_read(self):
        # Firmware 4.50 reports the symbol-rate offset in ppm; the setup file says Hz.
        self.saved_types = (SYMBOL_RATE_OFFSET,)
        client = self.start_program("Cx", captions={SYMBOL_RATE_OFFSET: "Symbol Rate Offset (Hz)"})
        statuses = self.statuses_of(client)
        tell_receiver(self.port, "SIM:IDN QADMON,KOR,100123/004,4.50")
        tell_receiver(self.port, "SIM:OPTIONS 33574913")
        tell_receiver(self.port, LATE_BEFORE_THE_IDENTITY)
        self.assertEqual(client.call("ScanSnapshot", "s", ""), SUCCESS)
        ends = ("Measurement complete", FAULT_ABORT, "Incorrect firmware version")
        self.assertTrue(pump_until(lambda: client.get("Status") in ends, 90), "%s\n%s" % (statuses[-5:], self.stderr()))
        self.assertEqual(client.get("Status"), "Measurement complete", "%s\n%s" % (statuses[-5:], self.stderr()))
        # The late reply made the next transfer connect anew, which put the receiver back in
        # remote before anything else.
        self.assertEqual(ask_receiver(self.port, "SIM:COUNT? SYST:REM"), "2")
        self.program.terminate()
        self.assert_ended_cleanly()
        files = self.results_files()
        self.assertEqual(len(files), 1, os.listdir(self.home))
        results = self.read(files[0])
        rows = [line for line in results.split("\r\n") if line.startswith('"Symbol Rate Offset')]
        self.assertEqual(len(rows), 1, results)
        self.assertTrue(rows[0].startswith('"Symbol Rate Offset (PPM)",'), results)

    def test_a_run_whose_reconnection_loses_the_link_after_the_options_read_reconnects_again(self):
        client = self.start_program("Cx", settings=HOURLY)
        statuses = self.statuses_of(client)
        # The first pass cut by korsim's end at channel 2; korsim, back on its port, drops the
        # link again after the reconnection's options read.
        self.measure_until_held(client, "ScanRun", 2)
        self.korsim.kill()
        self.korsim.wait()
        back = self.start([os.environ["KORSIM_EXE"], "--port", str(self.port), "--family", "Cx"],
                          stdout=subprocess.PIPE, text=True)
        self.assertIn("listening on 127.0.0.1:%d" % self.port, back.stdout.readline())
        tell_receiver(self.port, DROP_AFTER_THE_OPTIONS)
        self.assertTrue(pump_until(lambda: statuses.count(REOPENING) >= 2
                                   and statuses[-1].startswith("Next measurement in "), 150),
                        "%s\n%s" % (statuses[-5:], self.stderr()))
        self.assertEqual(statuses.count(REOPENING), 2, statuses)
        self.assertEqual(client.get("ScanState"), 2, "the run goes on")
        self.assertEqual(len([n for n in os.listdir(self.home) if n.startswith("BACKUP_")]), 1, "the backup kept")
        self.assertTrue(os.path.exists(resume_entry(os.path.join(self.home, "config"), self.home)),
                        "the resume entry kept")
        self.assertEqual(client.call("ScanStop"), SUCCESS)
        self.assertTrue(pump_until(lambda: client.get("ScanState") == 1, 30), self.stderr())
        self.program.terminate()
        self.assert_ended_cleanly()
        self.assert_no_verdict_and_each_loss_said(statuses, 2)
        # One outage: the reconnection whose check lost the link did not end it; the one whose
        # check passed did.
        log = self.fault_log()
        self.assertEqual(log.count("Remote control interrupted"), 1, log)
        self.assertEqual(log.count("Remote control restored"), 1, log)
        self.assertGreater(log.rfind("Remote control restored"), log.rfind("Remote control interrupted"), log)

    def test_a_run_whose_reconnection_meets_an_answered_configuration_read_ends_once_with_its_words(self):
        # Drawn nowhere, so that no box waits for an answer: each is a line on stderr.
        self.display_env = lambda: {"QT_QPA_PLATFORM": "offscreen"}
        client = self.start_program("Cx", settings=HOURLY)
        statuses = self.statuses_of(client)
        # The first pass cut by korsim's end at channel 2; korsim, back on its port, answers
        # the route read of the reconnection's configuration with a word the driver does not
        # know, as it would at every pass.
        self.measure_until_held(client, "ScanRun", 2)
        self.korsim.kill()
        self.korsim.wait()
        back = self.start([os.environ["KORSIM_EXE"], "--port", str(self.port), "--family", "Cx"],
                          stdout=subprocess.PIPE, text=True)
        self.assertIn("listening on 127.0.0.1:%d" % self.port, back.stdout.readline())
        tell_receiver(self.port, "SIM:REPLY ROUTE:ISELECT,ZORK")
        self.assertTrue(pump_until(lambda: client.get("ScanState") == 1, 150), "%s\n%s" % (statuses[-5:], self.stderr()))
        self.assertEqual(client.get("Status"), "Kor configuration failed", statuses[-5:])
        self.assertEqual(statuses.count(REOPENING), 1, statuses)
        self.assertNotIn(FAULT_ABORT, statuses)
        self.program.terminate()
        self.assert_ended_cleanly()
        err = self.stderr()
        self.assertEqual(err.count("velmar: step skipped: Invalid Property Value  (InputPort = ZORK): "
                                   "The reply to ROUTE:ISELECT? could not be read: \"ZORK\"\n"), 1, err)
        # One outage, ended by the check that answered; then the answer.
        log = self.fault_log()
        self.assertEqual(log.count("Remote control interrupted"), 1, log)
        self.assertEqual(log.count("Remote control restored"), 1, log)
        self.assertGreater(log.find("ZORK"), log.rfind("Remote control restored"), log)
        self.assertEqual([n for n in os.listdir(self.home) if n.startswith("BACKUP_")], [], "the ended run's backup goes")

if __name__ == "__main__":
    unittest.main(verbosity=2)
