#!/usr/bin/python3
"""A settings file naming a family whose plug-in is not there (a typo, or a family not
built), or whose plug-in is of another build (another plug-in contract version): the program
comes up unbound, refuses its client's file and scan commands, never speaks to the receiver,
and ends on SIGTERM with status 0. Velmar runs offscreen as the bus starts it, on a session
bus of the test's own, against korsim on loopback (remote_client_test.py's harness).

Environment: VELMAR_EXE, KORSIM_EXE, VELMAR_DEMO_SETUP, VELMAR_FOREIGN_PLUGINS (the folder of
the foreign plug-ins that tests/platform builds).
"""
import os
import re
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from remote_client_test import FAILURE, STOPPED, Client, Gio, ProgramHarness, pump_until, quick_setup  # noqa: E402
from remote_client_test import start_private_bus, wait_for_exit  # noqa: E402
from session_end_test import ask_receiver  # noqa: E402


@unittest.skipIf(Gio is None, "python3-gi is not installed")
class NoPlugin(ProgramHarness):
    def test_a_family_without_plugin_refuses_the_clients_commands_and_measures_nothing(self):
        err, setup = self.run_unbound("Zz")
        self.assertIn('the plug-in of family "Zz" cannot be loaded', err)
        self.assertIn("libVelprocZz.so", err)
        self.assertIn(setup + " not opened", err)

    def test_a_plugin_of_another_contract_is_refused_as_a_missing_one(self):
        # A plug-in stamped with the next contract version, in a folder of the test's own on
        # the plug-in path: its line names the file and both versions.
        folder = os.path.join(self.home, "plugins")
        os.mkdir(folder)
        shutil.copy(os.path.join(os.environ["VELMAR_FOREIGN_PLUGINS"], "foreign-other", "libVelprocZq.so"), folder)
        path = os.environ.get("VELMAR_PLUGIN_PATH", "") + ":" + folder
        err, setup = self.run_unbound("Zq", VELMAR_PLUGIN_PATH=path)
        line = re.search(r'velmar: the plug-in of family "Zq" cannot be loaded: Cannot create object '
                         r'"VelprocZq\.clsSupport": (.*) was built for plug-in contract (\d+); '
                         r'this program takes contract (\d+)\n', err)
        self.assertIsNotNone(line, err)
        self.assertEqual(line.group(1), os.path.join(folder, "libVelprocZq.so"))
        self.assertEqual(int(line.group(2)), int(line.group(3)) + 1)
        self.assertIn(setup + " not opened", err)

    def run_unbound(self, family, **env_extra):
        """Velmar started for a client with a settings file naming `family`: its client's
        commands are refused, the receiver is never spoken to and SIGTERM ends it with 0;
        returns its stderr and the setup named on its command line."""
        port = self.start_korsim()
        with open(os.path.join(self.home, "Velmar.ini"), "w") as f:
            f.write("[Hardware]\nModel=%s\nMode=14\n[Save]\nAuto Name=-1\n[Comms]\n"
                    "Remote Control=Trasso.clsEthernet\nIP Address=127.0.0.1\nPort=%d\n" % (family, port))
        setup = os.path.join(self.home, "quick.vms")
        with open(os.environ["VELMAR_DEMO_SETUP"], newline="", encoding="cp1252") as f:
            text = quick_setup(f.read())
        with open(setup, "w", newline="", encoding="cp1252") as f:
            f.write(text)

        # A bus of the test's own, which no other program's test takes the service name on.
        address = "unix:abstract=velmar-noplugin-bus-%s" % os.path.basename(self.home)
        self.assertTrue(start_private_bus(self.start, os.path.join(self.home, "bus.conf"), address),
                        "the bus did not start")
        client = Client(address)
        # Started for a client, with a setup named on its command line.
        env = self.program_env(DBUS_SESSION_BUS_ADDRESS=address, DBUS_STARTER_BUS_TYPE="session", **env_extra)
        program = self.start([self.velmar, setup], env, stderr=subprocess.PIPE, text=True)
        self.assertTrue(pump_until(lambda: client.owner() is not None or program.poll() is not None, 20))
        self.assertIsNotNone(client.owner(), "velmar ended with %s before taking its name" % program.poll())

        self.assertIs(client.call("OpenInterface"), True)
        for method, args in (("FileOpen", (setup,)), ("ScanSnapshot", ("",)), ("ScanRun", ("",))):
            with self.subTest(method):
                self.assertEqual(client.call(method, "s", *args), FAILURE)
        self.assertEqual(client.get("ScanState"), STOPPED)

        program.terminate()
        self.assertEqual(wait_for_exit(program, 30), 0, "SIGTERM ends it as a close does")
        err = program.stderr.read()
        # Everything the program did is done: the receiver was never spoken to.
        for header in ("SYST:REM", "*IDN?", "READ:RF:LEVEL?"):
            with self.subTest(header):
                self.assertEqual(ask_receiver(port, "SIM:COUNT? " + header), "0")
        client.leave()
        return err, setup


if __name__ == "__main__":
    unittest.main(verbosity=2)
