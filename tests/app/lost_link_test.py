#!/usr/bin/python3
"""A receiver whose link is lost mid-snapshot: korsim killed while the program waits for a
reading, over TCP/IP and over RS-232 (korsim's pty as COM1). The snapshot ends as a
communication fault with what it measured written, and the receiver, left in remote for the
program could not send it SYST:LOC, is said once on stderr and in the fault log, the close
after the snapshot included. Velmar runs on a display of the test's own, driven over a
session bus of its own (session_end_test.py's harness).

Environment: VELMAR_EXE, KORSIM_EXE, VELMAR_DEMO_SETUP.
"""
import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from remote_client_test import Gio, pump_until  # noqa: E402
from session_end_test import SessionHarness  # noqa: E402

LEFT_IN_REMOTE = "Receiver may be left in remote: SYST:LOC not sent ("
FAULT_ABORT = "Measurement aborted due to communication fault"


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


if __name__ == "__main__":
    unittest.main(verbosity=2)
