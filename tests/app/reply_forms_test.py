#!/usr/bin/python3
"""Lawful forms of a receiver's reply, in snapshots of the real program against korsim: an
alarm report's "---" time (the receiver's "no time yet") is no time, so the share that rests
on it is "---" and the channel is done; Ax's frequency offset keeps the receiver's qualifier;
a segment error ratio without its count at every try fails its channel in words that name the
query and what came; a crest-factor acquisition answered with the receiver's word for no value
ends its wait at once, is said, and the crest factor is read. Velmar runs on a display of the test's own, driven over a session bus of
its own (noisy_reading_test.py's harness).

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

ALARMS = "READ:ATSC:ALAR:STAT?"
SEGMENT_ERROR_RATIO = "READ:ATSC:SEGMENT:ERROR:RATIO?"
OFFSET = "READ:QAM:FREQUENCY:OFFSET?"
CREST_ACQUISITION, CREST_MARGIN = "READ:ATSC:CRES:ACQ?", "READ:ATSC:CREST:MARGIN?"


def report(monitoring, sync):
    """A Cx alarm report: the monitoring time, the alarms' times and shares (the transport
    stream's sync time at field 3), the two counts."""
    return "%s,0:0:0,0.0,%s,0.0,0:0:0,0.0,0:0:0,0.0,0:0:0,0.0,0:0:0,0.0,129,0" % (monitoring, sync)


class Cells(OneChannel):
    """A snapshot's result lines of the captions given, the status first."""
    captions = ()

    def cells(self, client):
        lines = [line for line in self.snapshot_lines(client, 120) if line.startswith(self.captions)]
        self.assertEqual(len(lines), len(self.captions), lines)
        self.assertTrue(lines[0].startswith('"Status"'), lines)
        return lines

    def count(self, query):
        return int(ask_receiver(self.port, "SIM:COUNT? " + query))


@unittest.skipIf(Gio is None, "python3-gi is not installed")
@unittest.skipUnless(shutil.which("Xvfb"), "Xvfb is not installed")
class AlarmShares(Cells):
    # The status and the sync and data errors.
    measured = (17, 56, 57)
    captions = ('"Status"', '"Sync Errors (%)"', '"Data Errors (%)"')

    def test_a_later_report_without_its_sync_time_writes_no_sync_share_and_the_channel_is_done(self):
        client = self.start_program("Cx", 14)
        # The first report of the channel, then one whose sync time is "---".
        tell_receiver(self.port, "SIM:ONCE %s,%s" % (ALARMS, report("0:0:3", "0:0:0")))
        tell_receiver(self.port, "SIM:ONCE %s,%s" % (ALARMS, report("0:0:43", "---")))
        status, sync, data = self.cells(client)
        self.assertIn('"Done"', status)
        self.assertEqual(sync, '"Sync Errors (%)","---","","",')
        self.assertEqual(data, '"Data Errors (%)","","0.0","",')
        self.assertEqual(self.count(ALARMS), 2)

        # A later report that opens with "---", its monitoring time not known: read at its
        # first try, and neither share has a time to rest on.
        tell_receiver(self.port, "SIM:ONCE %s,%s" % (ALARMS, report("0:0:3", "0:0:0")))
        tell_receiver(self.port, "SIM:ONCE %s,%s" % (ALARMS, report("---", "0:0:0")))
        status, sync, data = self.cells(client)
        self.assertIn('"Done"', status)
        self.assertEqual(sync, '"Sync Errors (%)","---","","",')
        self.assertEqual(data, '"Data Errors (%)","---","","",')
        self.assertEqual(self.count(ALARMS), 4)

        self.program.terminate()
        self.assert_ended_cleanly()
        err = self.stderr()
        self.assertNotIn("step skipped", err)
        self.assertNotIn("could not be read", err)


@unittest.skipIf(Gio is None, "python3-gi is not installed")
@unittest.skipUnless(shutil.which("Xvfb"), "Xvfb is not installed")
class FrequencyOffset(Cells):
    # The status and the frequency offset.
    measured = (13, 17)
    captions = ('"Status"', '"Frequency Offset (Hz)"')

    def test_the_offset_keeps_the_receivers_qualifier(self):
        client = self.start_program("Ax", 4)
        tell_receiver(self.port, "SIM:REPLY %s,>40" % OFFSET)
        status, offset = self.cells(client)
        self.assertIn('"Done"', status)
        self.assertEqual(offset, '"Frequency Offset (Hz)",">","40","",')
        self.program.terminate()
        self.assert_ended_cleanly()


@unittest.skipIf(Gio is None, "python3-gi is not installed")
@unittest.skipUnless(shutil.which("Xvfb"), "Xvfb is not installed")
class SegmentErrorRatio(Cells):
    # The status and the segment error ratio.
    measured = (17, 24)
    captions = ('"Status"', '"Seg Err Ratio"')

    def test_a_ratio_without_its_count_at_every_try_names_the_query(self):
        said = 'Get MeasureSegErrRatio failed: The reply to %s could not be read: "NORF"' % SEGMENT_ERROR_RATIO
        client = self.start_program("Cx", 14)
        tell_receiver(self.port, "SIM:REPLY %s,NORF" % SEGMENT_ERROR_RATIO)
        status, ratio = self.cells(client)
        self.assertIn('"Control Error"', status)
        self.assertEqual(ratio, '"Seg Err Ratio","---","","",')
        self.program.terminate()
        self.assert_ended_cleanly()
        self.assertIn("velmar: step skipped: " + said, self.stderr())
        self.assertIn(said, self.read("Velmar.log"))


@unittest.skipIf(Gio is None, "python3-gi is not installed")
@unittest.skipUnless(shutil.which("Xvfb"), "Xvfb is not installed")
class CrestAcquisition(Cells):
    # The status and the crest factor's margin.
    measured = (17, 35)
    captions = ('"Status"', '"Crest Factor - Margin (dB)"')

    def test_an_acquisition_without_a_value_ends_its_wait_at_once_and_is_said(self):
        said = 'Get MeasureTdCrestFactorAqu gave no count: %s was answered "NORF"' % CREST_ACQUISITION
        client = self.start_program("Cx", 14)
        tell_receiver(self.port, "SIM:REPLY %s,NORF" % CREST_ACQUISITION)
        tell_receiver(self.port, "SIM:REPLY %s,<2.5" % CREST_MARGIN)
        status, margin = self.cells(client)
        self.assertIn('"Done"', status)
        self.assertEqual(margin, '"Crest Factor - Margin (dB)","<","2.5","",')
        # One poll, not one a second for 120 s.
        self.assertEqual(self.count(CREST_ACQUISITION), 1)
        self.program.terminate()
        self.assert_ended_cleanly()
        err = self.stderr()
        self.assertIn("velmar: read past: " + said, err)
        self.assertNotIn("step skipped", err)
        self.assertIn(said, self.read("Velmar.log"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
