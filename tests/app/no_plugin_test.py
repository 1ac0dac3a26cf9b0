#!/usr/bin/python3
"""A settings file naming a family whose plug-in is not there (a typo, or a family not
built), or whose plug-in, or a library it brings in, is of another build (another plug-in
contract version): the program comes up unbound, refuses its client's file and scan
commands, never speaks to the receiver, and ends on SIGTERM with status 0. Velmar runs
offscreen as the bus starts it, on a session bus of the test's own, against korsim on
loopback (remote_client_test.py's harness). On an X display of the test's own, a standard
chosen in Tools > Options binds its family on the settings file's connection, which OK keeps
(session_end_test.py's harness). And what is built takes its own libraries from its own
folder only ($ORIGIN), so that a copy of it runs on its own.

Environment: VELMAR_EXE, KORSIM_EXE, VELMAR_DEMO_SETUP, VELMAR_FOREIGN_PLUGINS (the folder of
the foreign plug-ins that tests/platform builds).
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from remote_client_test import FAILURE, STOPPED, SUCCESS, Client, Gio, ProgramHarness, pump_until  # noqa: E402
from remote_client_test import quick_setup, start_private_bus, wait_for_exit  # noqa: E402
from offscreen_test import settings_value  # noqa: E402
from session_end_test import SessionHarness, ask_receiver  # noqa: E402

# The program's own files in its build folder: the program and the libraries beside it.
PROGRAM_FILES = re.compile(r"^(velmar|lib.*\.so)$")


def readelf(*args):
    return subprocess.run(["readelf", "-W"] + list(args), check=True, capture_output=True, text=True).stdout


def is_elf(path):
    with open(path, "rb") as f:
        return f.read(4) == b"\x7fELF"


def stamp_offset(path):
    """The offset in the file of the library's contract stamp, VelmarPluginContract, as
    readelf gives its value and its section."""
    symbol = [line.split() for line in readelf("--dyn-syms", path).splitlines()
              if line.split()[-1:] == ["VelmarPluginContract"]]
    value, index = int(symbol[0][1], 16), int(symbol[0][6])
    for line in readelf("-S", path).splitlines():
        m = re.match(r"\s*\[\s*(\d+)\]\s+\S+\s+\S+\s+([0-9a-f]+)\s+([0-9a-f]+)", line)
        if m and int(m.group(1)) == index:
            return int(m.group(3), 16) + value - int(m.group(2), 16)
    raise AssertionError("no section %d in %s" % (index, path))


def copy_program(source, folder, leave_out=()):
    """The program and its libraries from `source` into `folder` (linked where the file system
    allows, as a copy reads the same), but those named in `leave_out`."""
    os.makedirs(folder)
    for name in sorted(os.listdir(source)):
        if PROGRAM_FILES.match(name) and name not in leave_out:
            copy(os.path.join(source, name), os.path.join(folder, name))


def copy(source, target):
    try:
        os.link(source, target)
    except OSError:
        shutil.copy2(source, target)


def restamp(path, add):
    """Makes the library at `path` a file of its own that says it was built for the contract
    `add` after the one it carries; returns the one it carried."""
    at = stamp_offset(path)
    with open(path, "rb") as f:
        data = f.read()
    os.unlink(path)  # never write through a link into the build folder
    (version,) = struct.unpack_from("<I", data, at)
    with open(path, "wb") as f:
        f.write(data[:at] + struct.pack("<I", version + add) + data[at + 4:])
    os.chmod(path, 0o755)
    return version


def mapped_files(pid):
    with open("/proc/%d/maps" % pid) as f:
        return {line.split()[-1] for line in f if "/" in line}


class BuiltFiles(unittest.TestCase):
    def test_every_built_binary_takes_its_libraries_from_its_own_folder_only(self):
        built = os.path.dirname(os.path.abspath(os.environ["VELMAR_EXE"]))
        checked = []
        for root, _, names in os.walk(built):
            for name in names:
                path = os.path.join(root, name)
                if os.path.isfile(path) and not os.path.islink(path) and is_elf(path):
                    with self.subTest(path):
                        for m in re.finditer(r"\((RUNPATH|RPATH)\)\s+Library \w+: \[(.*)\]", readelf("-d", path)):
                            self.assertEqual(m.group(2).split(":"), ["$ORIGIN"], m.group(0))
                    checked.append(name)
        for name in ("velmar", "libVelprocCx.so", "libKordrvCx.so", "libKordrvCore.so", "libVelPlatform.so"):
            self.assertIn(name, checked)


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

    def test_a_driver_of_another_contract_beside_its_plugin_is_refused_and_never_opened(self):
        # The program's folder copied whole, with its Cx driver stamped with the next contract
        # version, as the previous build's driver left beside the new plug-ins; no plug-in path.
        folder = os.path.join(self.home, "bin")
        copy_program(os.path.dirname(self.velmar), folder)
        self.check_refused_driver(folder, folder, VELMAR_PLUGIN_PATH="")

    def test_a_driver_of_another_contract_in_a_plugin_folder_is_refused_and_never_opened(self):
        # The program's folder without the Cx plug-in, which lies with its driver (of the next
        # contract) and the driver core in a folder of the plug-in path.
        folder, plugins = os.path.join(self.home, "bin"), os.path.join(self.home, "plugins")
        cx = ("libVelprocCx.so", "libKordrvCx.so", "libKordrvCore.so")
        copy_program(os.path.dirname(self.velmar), folder, leave_out=cx)
        os.makedirs(plugins)
        for name in cx:
            copy(os.path.join(os.path.dirname(self.velmar), name), os.path.join(plugins, name))
        self.check_refused_driver(folder, plugins, VELMAR_PLUGIN_PATH=plugins)

    def check_refused_driver(self, program_folder, plugin_folder, **env_extra):
        driver = os.path.join(plugin_folder, "libKordrvCx.so")
        plugin = os.path.join(plugin_folder, "libVelprocCx.so")
        ours = restamp(driver, 1)
        self.velmar = os.path.join(program_folder, "velmar")

        def never_opened(program):
            mapped = mapped_files(program.pid)
            self.assertIn(os.path.join(program_folder, "libVelPlatform.so"), mapped)
            for name in (driver, plugin):
                self.assertNotIn(name, mapped)

        err, setup = self.run_unbound("Cx", while_up=never_opened, **env_extra)
        line = re.search(r'velmar: the plug-in of family "Cx" cannot be loaded: Cannot create object '
                         r'"VelprocCx\.clsSupport": (.*) \(needed by (.*)\) was built for plug-in contract (\d+); '
                         r'this program takes contract (\d+)\n', err)
        self.assertIsNotNone(line, err)
        self.assertEqual(line.groups(), (driver, plugin, str(ours + 1), str(ours)))
        self.assertIn(setup + " not opened", err)

    def run_unbound(self, family, while_up=None, **env_extra):
        """Velmar started for a client with a settings file naming `family`: its client's
        commands are refused, the receiver is never spoken to and SIGTERM ends it with 0;
        `while_up` is called with the program before it ends. Returns its stderr and the
        setup named on its command line."""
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
        if while_up:
            while_up(program)

        program.terminate()
        self.assertEqual(wait_for_exit(program, 30), 0, "SIGTERM ends it as a close does")
        err = program.stderr.read()
        # Everything the program did is done: the receiver was never spoken to.
        for header in ("SYST:REM", "*IDN?", "READ:RF:LEVEL?"):
            with self.subTest(header):
                self.assertEqual(ask_receiver(port, "SIM:COUNT? " + header), "0")
        client.leave()
        return err, setup


@unittest.skipIf(Gio is None, "python3-gi is not installed")
@unittest.skipUnless(shutil.which("Xvfb") and shutil.which("xdotool"), "Xvfb or xdotool is not installed")
class ChosenInTheOptions(SessionHarness):
    """The program on an X display of the test's own (Xvfb), its settings naming a family
    without a plug-in and TCP/IP to korsim: a standard chosen in Tools > Options binds its
    family on the settings file's connection, and OK leaves that connection as it was."""

    def xdotool(self, *args, check=True):
        """xdotool's words on the test's display."""
        return subprocess.run(["xdotool"] + list(args), env=dict(os.environ, DISPLAY=self.display), check=check,
                              timeout=30, stdout=subprocess.PIPE, text=True).stdout.split()

    def shown(self, title):
        """The windows shown with this title now."""
        return self.xdotool("search", "--onlyvisible", "--name", "^%s$" % re.escape(title), check=False)

    def window(self, title):
        """The one window shown with this title, once it is; focused."""
        found = self.xdotool("search", "--sync", "--onlyvisible", "--name", "^%s$" % re.escape(title))
        self.assertEqual(len(found), 1, found)
        self.xdotool("windowfocus", "--sync", found[0])
        return found[0]

    def test_a_standard_chosen_keeps_the_settings_files_connection(self):
        self.start_display()
        self.start_bus()
        self.start_receiver("Cx")
        env = self.write_program_folder("Cx", 14)
        settings = os.path.join(self.home, "Velmar.ini")
        with open(settings) as f:
            text = f.read().replace("Model=Cx", "Model=Zz")
        with open(settings, "w") as f:
            f.write(text)
        self.program_env = self.program_environment(env)
        with open(self.err, "w") as err:
            self.program = self.start([os.environ["VELMAR_EXE"]], self.program_env, stderr=err)
        # The start's box of the family that cannot be loaded, answered.
        self.window("Velmar")
        self.xdotool("key", "Return")
        client = self.client_of_the_program()
        self.assertEqual(client.get("Status"), "No measurement plug-in bound")

        # Tools > Options, on its Standard tab: no standard in effect.
        self.window("Untitled - Velmar")
        self.xdotool("key", "alt+t", "o")
        dialog = self.window("Options")
        height = int(dict(word.split("=", 1) for word in self.xdotool("getwindowgeometry", "--shell", dialog))["HEIGHT"])
        # A click on a row of the standards list, which starts below the tab bar, its label and
        # its header, at the dialog's left: clicks down the list's column until one has bound a
        # family (any row will do: each family's plug-in reads the connection from the
        # settings file). Clicks there on anything else do nothing, and OK stays disabled
        # until a standard is chosen.
        for y in range(10, height - 40, 6):
            self.xdotool("mousemove", "--window", dialog, "40", str(y), "click", "1")
            if client.get("Status") == "Ready":
                break
        self.assertTrue(pump_until(lambda: client.get("Status") == "Ready", 30), "no standard bound\n" + self.stderr())
        # OK, the default button, on the keyboard.
        self.window("Options")
        self.xdotool("key", "Return")
        self.assertTrue(pump_until(lambda: not self.shown("Options"), 30), "the dialog stays open")
        written = self.read("Velmar.ini")
        for key, value in (("Remote Control", "Trasso.clsEthernet"), ("IP Address", "127.0.0.1"),
                           ("Port", str(self.port))):
            self.assertEqual(settings_value(written, "Comms", key), value, written)

        # The quick setup (family Cx) measured on that connection.
        self.assertEqual(client.call("FileOpen", "s", self.setup), SUCCESS, self.stderr())
        self.assertEqual(client.call("ScanSnapshot", "s", ""), SUCCESS)
        self.assertTrue(pump_until(lambda: client.get("Status") == "Measurement complete", 90),
                        "%s\n%s" % (client.get("Status"), self.stderr()))
        self.program.terminate()
        self.assert_ended_cleanly()
        self.assertEqual(len(self.results_files()), 1, os.listdir(self.home))


if __name__ == "__main__":
    unittest.main(verbosity=2)
