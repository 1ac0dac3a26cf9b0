#!/usr/bin/python3
"""The SAW filter in use answered at every try with a reply the driver cannot read: a Cx
snapshot whose receiver korsim answers "SENSE:ATSC:FILTER:SAW?" with "mhz8" eleven times (every
try of the options read's first SAW read) probes the filters all the same, finds the options,
measures and completes; the read gone past is said on standard error and in the fault log,
naming the query and what came, and no step is skipped. Velmar runs on a display of the test's
own, driven over a session bus of its own (noisy_reading_test.py's harness).

Environment: VELMAR_EXE, KORSIM_EXE, VELMAR_DEMO_SETUP.
"""
import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from noisy_reading_test import OneChannel  # noqa: E402
from remote_client_test import Gio  # noqa: E402
from session_end_test import ask_receiver, tell_receiver  # noqa: E402

SAW = "SENSE:ATSC:FILTER:SAW?"
SAID = ('The SAW filter in use could not be read: the probes go on and do not put it back: '
        'The reply to %s could not be read: "mhz8"' % SAW)
# The types measured and saved: the status and the RF level.
MEASURED = (17, 19)


@unittest.skipIf(Gio is None, "python3-gi is not installed")
@unittest.skipUnless(shutil.which("Xvfb"), "Xvfb is not installed")
class SawUnread(OneChannel):
    measured = MEASURED

    def test_a_filter_in_use_unreadable_at_every_try_is_said_and_the_probes_follow(self):
        client = self.start_program("Cx", 14, channels=1)
        for _ in range(11):
            tell_receiver(self.port, "SIM:ONCE %s,mhz8" % SAW)
        before = int(ask_receiver(self.port, "SIM:COUNT? " + SAW))
        lines = self.snapshot_lines(client)
        status = [line for line in lines if line.startswith('"Status"')]
        self.assertEqual(len(status), 1, lines)
        self.assertIn('"Done"', status[0])
        # The eleven tries, then the probes' read-backs and the configuration's.
        self.assertGreater(int(ask_receiver(self.port, "SIM:COUNT? " + SAW)) - before, 11)

        self.program.terminate()
        self.assert_ended_cleanly()
        err = self.stderr()
        self.assertEqual(err.count("velmar: read past: " + SAID + "\n"), 1, err)
        self.assertNotIn("step skipped", err)
        self.assertNotIn("not supported by hardware", err)
        self.assertEqual(self.read("Velmar.log").count(SAID), 1)


if __name__ == "__main__":
    unittest.main(verbosity=2)
