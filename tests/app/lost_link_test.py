#!/usr/bin/python3
"""A receiver whose link is lost mid-snapshot: korsim killed while the program waits for a
reading, over TCP/IP and over RS-232 (korsim's pty as COM1). The snapshot ends as a
communication fault with what it measured written, and the receiver, left in remote for the
program could not send it SYST:LOC, is said once on stderr and in the fault log, the close
after the snapshot included. So it is when the link goes in the second after SYST:REM. A run
whose receiver stays away for a reconnection writes no false error into the event log. Velmar runs on a display of the test's own, driven over a
session bus of its own (session_end_test.py's harness).

Environment: VELMAR_EXE, KORSIM_EXE, VELMAR_DEMO_SETUP.
"""
import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from remote_client_test import SUCCESS, Gio, pump_until  # noqa: E402
from session_end_test import SessionHarness, ask_receiver, tell_receiver  # noqa: E402

LEFT_IN_REMOTE = "Receiver may be left in remote: SYST:LOC not sent ("
FAULT_ABORT = "Measurement aborted due to communication fault"
NOT_FOUND = "Kor not found on selected communication channel"


@unittest.skipIf(Gio is None, "python3-gi is not installed")
@unittest.skipUnless(shutil.which("Xvfb"), "Xvfb is not installed")
class LostLink(SessionHarness):
    def fault_log(self):
        path = os.path.join(self.home, "Velmar.log")
        return self.read("Velmar.log") if os.path.exists(path) else ""

    def snapshot_whose_receiver_is_killed(self, serial):
        # The quick setup's channel 2 held in its RF level's read: channel 1 is measured, and
        # channel 2 waits for its reading, the receiver in remote, when korsim is killed.
        client = self.start_snapshot_held_at_channel(2, "Cx", 14, serial=serial)
        self.korsim.kill()
        self.korsim.wait()
        self.assertTrue(pump_until(lambda: client.get("Status") == FAULT_ABORT, 60),
                        "the snapshot's end: %s\n%s" % (client.get("Status"), self.stderr()))
        self.assertTrue(pump_until(lambda: LEFT_IN_REMOTE in self.fault_log(), 30), self.stderr())
        # The close after the snapshot goes off-line again: nothing more to say.
        self.program.terminate()
        self.assert_ended_cleanly()

        err = self.stderr()
        lines = [line for line in err.splitlines() if LEFT_IN_REMOTE in line]
        self.assertEqual(len(lines), 1, err)
        self.assertTrue(lines[0].startswith("velmar: " + LEFT_IN_REMOTE), err)
        # Why: the lost link, as the transport found it.
        self.assertIn("the port is closed)", lines[0])
        log = self.fault_log()
        self.assertEqual(log.count(LEFT_IN_REMOTE), 1, log)
        self.assertIn(lines[0][len("velmar: "):], log)

        # What was measured is kept: channel 1's RF level, and channel 2 without the reading
        # that the link's loss cut (a prefix, the value and a postfix for each channel).
        files = self.results_files()
        self.assertEqual(len(files), 1, os.listdir(self.home))
        results = self.read(files[0])
        level = [line.split(",")[1:] for line in results.split("\r\n") if line.startswith('"RF Level')]
        self.assertEqual(len(level), 1, results)
        self.assertRegex(level[0][1], r'^"-?\d+(\.\d+)?"$', "channel 1's reading\n" + results)
        self.assertIn('"---"', level[0][3:6], "channel 2 not read\n" + results)
        self.assertTrue(results.endswith("\r\n"), "only whole lines\n" + results)

    def test_a_receiver_killed_mid_snapshot_over_tcp_ip_is_said_left_in_remote_once(self):
        self.snapshot_whose_receiver_is_killed(serial=False)

    def test_a_receiver_killed_mid_snapshot_over_rs232_is_said_left_in_remote_once(self):
        self.snapshot_whose_receiver_is_killed(serial=True)

    def event_log(self):
        logs = os.path.join(self.home, "Logs")
        names = sorted(n for n in os.listdir(logs) if n.startswith("EVENT")) if os.path.isdir(logs) else []
        return "".join(self.read(os.path.join("Logs", n)) for n in names)

    def assert_left_in_remote_said_once(self):
        err = self.stderr()
        self.assertEqual(err.count(LEFT_IN_REMOTE), 1, err)
        self.assertIn("velmar: " + LEFT_IN_REMOTE, err)
        self.assertEqual(self.fault_log().count(LEFT_IN_REMOTE), 1, self.fault_log())

    def test_a_run_whose_receiver_is_gone_for_a_refused_reconnection_records_no_false_error(self):
        # The run's first pass cut by korsim's end at channel 2; its first reconnection finds
        # nothing listening, the second finds korsim back on its port.
        client = self.start_program("Cx", settings="[Measurement Loop]\nPeriod=1\nUnit (s,m,h,d)=h\n")
        statuses = []
        client.subscribe(None, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                         lambda interface, changed, invalidated: "Status" in changed and statuses.append(changed["Status"]),
                         arg0="Velmar.RemoteControl")
        self.measure_until_held(client, "ScanRun", 2)
        self.korsim.kill()
        self.korsim.wait()
        reopening = "Communication fault, re-opening channel"
        self.assertTrue(pump_until(lambda: statuses.count(reopening) >= 1, 90), "%s\n%s" % (statuses, self.stderr()))
        # Refused: the cycle runs on to its next fault wait, and korsim comes back meanwhile.
        self.assertTrue(pump_until(lambda: statuses[-1].startswith("Communication fault, retry in "), 30),
                        "%s\n%s" % (statuses[-5:], self.stderr()))
        back = self.start([os.environ["KORSIM_EXE"], "--port", str(self.port), "--family", "Cx"],
                          stdout=subprocess.PIPE, text=True)
        self.assertIn("listening on 127.0.0.1:%d" % self.port, back.stdout.readline())
        self.assertTrue(pump_until(lambda: any(s.startswith("Next measurement in ") for s in statuses), 90),
                        "%s\n%s" % (statuses[-5:], self.stderr()))
        self.assertEqual(statuses.count(reopening), 2, statuses)
        self.assertEqual(client.call("ScanStop"), SUCCESS)
        self.assertTrue(pump_until(lambda: client.get("ScanState") == 1, 30), self.stderr())
        self.program.terminate()
        self.assert_ended_cleanly()

        events = self.event_log()
        self.assertNotIn("Driver already off-line", events)
        self.assertNotIn('"2003"', events)
        self.assertEqual(events.count(LEFT_IN_REMOTE), 1, events)
        self.assert_left_in_remote_said_once()
        self.assertNotIn("already off-line", self.stderr())
        log = self.fault_log()
        self.assertEqual(log.count("Remote control interrupted"), 1, log)
        self.assertEqual(log.count("Remote control restored"), 1, log)

    def test_a_link_lost_right_after_remote_is_said_by_the_snapshot(self):
        client = self.start_program("Cx")
        tell_receiver(self.port, "SIM:FAULT DROP SYST:REM,1")
        self.assertEqual(client.call("ScanSnapshot", "s", ""), SUCCESS)
        self.assertTrue(pump_until(lambda: client.get("Status") == NOT_FOUND, 60),
                        "%s\n%s" % (client.get("Status"), self.stderr()))
        self.assertTrue(pump_until(lambda: LEFT_IN_REMOTE in self.fault_log(), 30), self.stderr())
        self.assertEqual(ask_receiver(self.port, "SIM:REMOTE?"), "1", "no SYST:LOC reached the receiver")
        self.program.terminate()
        self.assert_ended_cleanly()
        self.assert_left_in_remote_said_once()
        self.assertIn(LEFT_IN_REMOTE + "the link to the receiver was lost)", self.stderr())
        self.assertNotIn("Driver already off-line", self.event_log())


if __name__ == "__main__":
    unittest.main(verbosity=2)
