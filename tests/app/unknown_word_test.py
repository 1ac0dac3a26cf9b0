#!/usr/bin/python3
"""A word outside a reading's words at every try: a Bx snapshot whose TPS FFT mode korsim
answers "8k" (lower case) at every try gives that cell the unknown mode ("---"), measures the
rest of the channel, and writes every other row of its results file as a clean snapshot's;
the step's line on standard error, the fault log and the event log say the query and what
came. Velmar runs on a display of the test's own, driven over a session bus of its own
(noisy_reading_test.py's harness).

Environment: VELMAR_EXE, KORSIM_EXE, VELMAR_DEMO_SETUP.
"""
import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from noisy_reading_test import OneChannel  # noqa: E402
from remote_client_test import Gio  # noqa: E402
from session_end_test import tell_receiver  # noqa: E402

FFT = "READ:DVBT:TPS:FFT:MODE?"
SAID = 'The reply to %s could not be read: "8k"' % FFT
# The types measured and saved: the channel's own up to the locks, but the BER integrations
# (types 20 to 22), whose samples take their time.
MEASURED = [t for t in range(12, 32) if t not in (20, 21, 22)]


@unittest.skipIf(Gio is None, "python3-gi is not installed")
@unittest.skipUnless(shutil.which("Xvfb"), "Xvfb is not installed")
class UnknownWord(OneChannel):
    measured = MEASURED

    def snapshot(self, client):
        return self.snapshot_lines(client, 240)

    def test_an_fft_mode_in_another_case_at_every_try_costs_only_its_cell(self):
        client = self.start_program("Bx", 13, channels=1)
        clean = self.snapshot(client)
        tell_receiver(self.port, "SIM:REPLY %s,8k" % FFT)
        unknown = self.snapshot(client)
        self.assertEqual(len(unknown), len(clean))
        self.assertIn('"TPS Code Rate"', "".join(clean))
        fft = [i for i, line in enumerate(clean) if line.startswith('"TPS FFT Mode"')]
        self.assertEqual(len(fft), 1, clean)
        self.assertNotIn("---", clean[fft[0]])
        self.assertIn("---", unknown[fft[0]])
        status = [i for i, line in enumerate(clean) if line.startswith('"Status"')]
        self.assertEqual(len(status), 1, clean)
        self.assertIn('"Done"', unknown[status[0]])
        # Every other row as the clean snapshot's, but what tells the time.
        for i, (a, b) in enumerate(zip(clean, unknown)):
            if i != fft[0] and not any(word in a for word in ("Date", "Time")):
                self.assertEqual(b, a, "line %d" % i)

        self.program.terminate()
        self.assert_ended_cleanly()
        err = self.stderr()
        self.assertIn("velmar: read past: Get MeasureFftModeTps gave its unknown value: " + SAID, err)
        self.assertNotIn("step skipped", err)
        self.assertIn(SAID, self.read("Velmar.log"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
