#!/usr/bin/python3
"""The program over RS-232 against a receiver that renders the numbers of its serial line's
sync its own way: korsim's *SRE? answered plain, with a sign, with leading zeros or with
blanks (SIM:SRE). In each, a snapshot, whose link opens out of step and is synced, completes
with every cell of its results file as in the plain rendering's, and the receiver is left in
local. Each rendering has a program of its own, started as session_end_test starts one on
korsim's pty (a display, a bus and a program folder of its own), and the four snapshots run
side by side: each spends most of its time in the receiver's settling waits.

Environment: VELMAR_EXE, KORSIM_EXE, VELMAR_DEMO_SETUP.
"""
import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from remote_client_test import Gio, RUNNING, STOPPED, SUCCESS, pump_until  # noqa: E402
from session_end_test import SessionHarness, ask_receiver, tell_receiver  # noqa: E402

RENDERINGS = ("PLAIN", "SIGN", "ZEROS", "BLANKS")


class Program(SessionHarness):
    """One program and its receiver, made and checked by the test that holds it (no test of
    its own: Program("start_snapshot"))."""
    def start_snapshot(self, rendering):
        self.client = self.start_program(serial=True)
        tell_receiver(self.port, "SIM:SRE " + rendering)
        self.sync_reads = int(ask_receiver(self.port, "SIM:COUNT? *SRE?"))
        self.states = []
        self.client.subscribe(None, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                              lambda interface, changed, invalidated: self.states.append(changed.get("ScanState")),
                              arg0="Velmar.RemoteControl")
        self.assertEqual(self.client.call("ScanSnapshot", "s", ""), SUCCESS)

    def ended(self):
        """True once the snapshot has run and stopped, whether it completed or not."""
        states = [state for state in self.states if state is not None]
        return RUNNING in states and states[-1] == STOPPED

    def results_rows(self):
        """The snapshot's results: each parameter's cells, by its caption, once the snapshot
        has completed on a line that was synced and left the receiver in local."""
        self.assertEqual(self.client.get("Status"), "Measurement complete", self.stderr())
        self.assertGreaterEqual(int(ask_receiver(self.port, "SIM:COUNT? *SRE?")), self.sync_reads + 2,
                                "the line was not synced")
        self.assertEqual(ask_receiver(self.port, "SIM:REMOTE?"), "0", "the receiver put back to local")
        files = self.results_files()
        self.assertEqual(len(files), 1, files)
        rows = {}
        for line in self.read(files[0]).split("\r\n"):
            caption, _, cells = line.partition(",")
            if cells:
                rows[caption] = cells
        return rows


@unittest.skipIf(Gio is None, "python3-gi is not installed")
@unittest.skipUnless(shutil.which("Xvfb"), "Xvfb is not installed")
class SerialSync(unittest.TestCase):
    def test_a_snapshot_over_rs232_reads_every_cell_whatever_rendering_the_receiver_gives_the_syncs_numbers(self):
        programs = {}
        for rendering in RENDERINGS:
            program = programs[rendering] = Program("start_snapshot")
            program.setUp()
            self.addCleanup(program.tearDown)
            program.start_snapshot(rendering)
        self.assertTrue(pump_until(lambda: all(p.ended() for p in programs.values()), 90),
                        "\n".join("%s: %s\n%s" % (r, p.client.get("Status"), p.stderr()) for r, p in programs.items()))
        plain = programs["PLAIN"].results_rows()
        self.assertTrue(any(caption.startswith('"RF Level') for caption in plain), plain)
        for rendering in RENDERINGS[1:]:
            with self.subTest(rendering):
                self.assertEqual(programs[rendering].results_rows(), plain)


if __name__ == "__main__":
    unittest.main(verbosity=2)
