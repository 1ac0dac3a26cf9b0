#!/usr/bin/python3
"""The receiver's words for no value: a Dx snapshot whose RF level korsim answers "NORF" and
whose MER answers "OVER" writes each word with no number beside it. Velmar runs on a display of the test's own, driven
over a session bus of its own (session_end_test.py's harness).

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

RF_LEVEL, MER = "READ:RF:LEVEL?", "READ:QAM:MER:RMS?"


@unittest.skipIf(Gio is None, "python3-gi is not installed")
@unittest.skipUnless(shutil.which("Xvfb"), "Xvfb is not installed")
class StatusWords(OneChannel):
    # The status, the RF level and the MER in dB.
    measured = (15, 17, 51)
    captions = ('"Status"', '"RF Level', '"MER (dB RMS)"')

    def cells(self, client):
        lines = [line for line in self.snapshot_lines(client) if line.startswith(self.captions)]
        self.assertEqual(len(lines), len(self.captions), lines)
        self.assertIn('"Done"', lines[0])
        return lines[1:]

    def test_a_word_for_no_value_is_written_with_no_number(self):
        client = self.start_program("Dx", 6)
        level, mer = self.cells(client)
        # A clean snapshot: no word, a number.
        self.assertRegex(level, r'^"RF Level \(dBmV\)","","-?[0-9.]+","",$')
        self.assertRegex(mer, r'^"MER \(dB RMS\)","","[0-9.]+","",$')

        tell_receiver(self.port, "SIM:REPLY %s,NORF" % RF_LEVEL)
        tell_receiver(self.port, "SIM:REPLY %s,OVER" % MER)
        level, mer = self.cells(client)
        self.assertEqual(level, '"RF Level (dBmV)","NORF","","",')
        self.assertEqual(mer, '"MER (dB RMS)","OVER","","",')

        self.program.terminate()
        self.assert_ended_cleanly()


if __name__ == "__main__":
    unittest.main(verbosity=2)
