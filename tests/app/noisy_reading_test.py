#!/usr/bin/python3
"""A line of noise on the link in place of a channel's reading: a Dx snapshot whose RF level
and alarm statistics korsim answers once with garbage asks each again a second later and
writes the results of a clean snapshot, with nothing said of a failure. Velmar runs on a
display of the test's own, driven over a session bus of its own (session_end_test.py's
harness).

Environment: VELMAR_EXE, KORSIM_EXE, VELMAR_DEMO_SETUP.
"""
import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from remote_client_test import SUCCESS, Gio, pump_until  # noqa: E402
from session_end_test import SessionHarness, ask_receiver, tell_receiver  # noqa: E402

COMPLETE = "Measurement complete"
GARBAGE = "#?x!~"
RF_LEVEL, ALARMS = "READ:RF:LEVEL?", "READ:QAM:ALAR:STAT?"
# The types the cut-down demo measures and saves: the status, the RF level and the sync and
# data errors of the alarm statistics.
MEASURED = (15, 17, 54, 55)
CAPTIONS = ('"Status"', '"RF Level', '"Sync Errors', '"Data Errors')


class OneChannel(SessionHarness):
    """The family's demo cut down to its first channel and the types in `measured`, and its
    snapshots."""
    measured = ()

    def write_program_folder(self, *args, **kw):
        env = super().write_program_folder(*args, **kw)
        lines, section = [], ""
        with open(self.setup, newline="", encoding="cp1252") as f:
            text = f.read()
        for line in text.split("\r\n"):
            if line.startswith("["):
                section = line
            elif section == "[Frequency List]" and line.startswith("Count="):
                line = "Count=1"
            elif section in ("[Parameters to Display]", "[Parameters to Save]") and line.startswith("Parameter "):
                number = int(line.split("=")[0].split()[1])
                line = "Parameter %02d=%s" % (number, "-1" if number in self.measured else "0")
            lines.append(line)
        with open(self.setup, "w", newline="", encoding="cp1252") as f:
            f.write("\r\n".join(lines))
        return env

    def snapshot_lines(self, client, seconds=90):
        """One snapshot to its end; the lines of its results file."""
        before = set(self.results_files())
        self.assertEqual(client.call("ScanSnapshot", "s", ""), SUCCESS)
        self.assertTrue(pump_until(lambda: client.get("ScanState") == 1 and client.get("Status") == COMPLETE
                                   and set(self.results_files()) - before, seconds),
                        "%s\n%s" % (client.get("Status"), self.stderr()))
        written = sorted(set(self.results_files()) - before)
        self.assertEqual(len(written), 1, os.listdir(self.home))
        return self.read(written[0]).split("\r\n")


@unittest.skipIf(Gio is None, "python3-gi is not installed")
@unittest.skipUnless(shutil.which("Xvfb"), "Xvfb is not installed")
class NoisyReading(OneChannel):
    measured = MEASURED

    def snapshot(self, client):
        """One snapshot to its end; the lines of its results file that hold the readings."""
        return [line for line in self.snapshot_lines(client) if line.startswith(CAPTIONS)]

    def count(self, query):
        return int(ask_receiver(self.port, "SIM:COUNT? " + query))

    def test_a_reading_answered_once_with_garbage_is_asked_again_and_written_as_a_clean_one(self):
        client = self.start_program("Dx", 6)
        clean = self.snapshot(client)
        self.assertEqual(len(clean), len(CAPTIONS), clean)
        self.assertIn('"Done"', clean[0])
        level, alarms = self.count(RF_LEVEL), self.count(ALARMS)

        tell_receiver(self.port, "SIM:ONCE %s,%s" % (RF_LEVEL, GARBAGE))
        tell_receiver(self.port, "SIM:ONCE %s,%s" % (ALARMS, GARBAGE))
        noisy = self.snapshot(client)
        self.assertEqual(noisy, clean)
        # Each answered once more: the garbage, then the reading.
        self.assertEqual(self.count(RF_LEVEL) - level, level + 1)
        self.assertEqual(self.count(ALARMS) - alarms, alarms + 1)

        self.program.terminate()
        self.assert_ended_cleanly()
        err = self.stderr()
        self.assertNotIn("could not be read", err)
        self.assertNotIn("step skipped", err)


if __name__ == "__main__":
    unittest.main(verbosity=2)
