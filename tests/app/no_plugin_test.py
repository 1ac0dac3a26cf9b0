#!/usr/bin/python3
"""A settings file naming a family whose plug-in is not there (a typo, or a family not
built), or whose plug-in, or a library it links, is of another build (another plug-in
contract version): the program comes up unbound, refuses its client's file and scan
commands, never speaks to the receiver, and ends on SIGTERM with status 0. Libraries of
another contract where the system's loader looks (LD_LIBRARY_PATH, the glibc-hwcaps folders,
beside the plug-ins) are never bound: the program measures with its own. Velmar runs
offscreen as the bus starts it, on a session bus of the test's own, against korsim on
loopback (remote_client_test.py's harness). On an X display of the test's own, a standard
chosen in Tools > Options binds its family on the settings file's connection, which OK keeps
(session_end_test.py's harness). And what is built takes its own libraries from its own
folder only ($ORIGIN), each by its versioned name, so that a copy of it runs on its own.

Libraries of another build under this contract's own names (the project's code stamped with
another contract) are named in a line, with both contracts, and nothing is measured: one the
program links ends it at start, one a plug-in brings in refuses that plug-in. Any folder serves:
copies under folders whose names hold the loader's own tokens ($ORIGIN, ${LIB}) measure.

Environment: VELMAR_EXE, KORSIM_EXE, VELMAR_DEMO_SETUP, VELMAR_FOREIGN_PLUGINS (the folder of
the foreign libraries that tests/platform builds).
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
from remote_client_test import quick_setup, start_private_bus, take_unserved_display, wait_for_exit  # noqa: E402
from offscreen_test import settings_value  # noqa: E402
from session_end_test import SessionHarness, ask_receiver  # noqa: E402

# The program's own files in its build folder: the program and the libraries beside it, those
# that others link under their versioned names (lib<name>.so.<contract>).
PROGRAM_FILES = re.compile(r"^(velmar|lib.*\.so(\.[0-9]+)?)$")
HERE = os.path.dirname(os.path.abspath(__file__))


def contract():
    """This build's plug-in contract, as platform/com/PluginContract.h writes it."""
    with open(os.path.join(HERE, "..", "..", "platform", "com", "PluginContract.h")) as f:
        return int(re.search(r"^constexpr uint32_t kPluginContractVersion = (\d+);", f.read(), re.M).group(1))


def foreign(kind, name):
    """The path of a foreign library that tests/platform builds: `kind` "previous" (of the
    contract before, named as the builds before the versioned names: libKordrvCore.so) or
    "next" (libKordrvCore.so.<next>), whose initialisers end the process that loads them."""
    return os.path.join(os.environ["VELMAR_FOREIGN_PLUGINS"], "foreign-" + kind, name)


def stamped(name):
    """The path of a library of another build under this contract's own name, `name` (the
    project's code, stamped with the next contract), that tests/platform builds."""
    return os.path.join(os.environ["VELMAR_FOREIGN_PLUGINS"], "foreign-stamped", name)


def readelf(*args):
    return subprocess.run(["readelf", "-W"] + list(args), check=True, capture_output=True, text=True).stdout


def is_elf(path):
    with open(path, "rb") as f:
        return f.read(4) == b"\x7fELF"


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


def put(source, folder):
    """A copy of `source` in `folder` in place of any file of its name there (never written
    through a link into the build folder)."""
    target = os.path.join(folder, os.path.basename(source))
    if os.path.lexists(target):
        os.unlink(target)
    shutil.copy(source, target)
    return target


def zero_filled(source, target):
    """A copy of `source` at `target`, zero-filled from 3 % of its size, its size kept: what a
    crash can leave of a copy."""
    with open(source, "rb") as f:
        data = f.read()
    kept = len(data) * 3 // 100
    with open(target, "wb") as f:
        f.write(data[:kept] + bytes(len(data) - kept))


def stand_in_gpib():
    """A whole library of another project: the stand-in GPIB library the tests build, which
    calls itself libgpib.so.0."""
    return os.path.join(os.path.dirname(os.environ["VELMAR_EXE"]), "fakegpib", "libgpib.so.0")


DAMAGED = " is damaged or cut short: copy the program's folder again"


def mapped_files(pid):
    """The files the process has mapped, resolved: the path of each line of its maps as the
    kernel writes it, the sixth field whole (a path may hold blanks)."""
    files = set()
    with open("/proc/%d/maps" % pid) as f:
        for line in f:
            fields = line.rstrip("\n").split(maxsplit=5)
            if len(fields) == 6 and fields[5].startswith("/"):
                files.add(os.path.realpath(fields[5]))
    return files


def needed(path):
    return re.findall(r"\(NEEDED\)\s+Shared library: \[(.*)\]", readelf("-d", path))


def soname(path):
    found = re.findall(r"\(SONAME\)\s+Library soname: \[(.*)\]", readelf("-d", path))
    return found[0] if found else None


# The ELF file of this machine (64-bit, little-endian) as the damaged copies need it.
SHT_HASH, SHT_DYNSYM, SHT_GNU_HASH = 5, 11, 0x6ffffff6
STAMP = "VelmarPluginContract"


def gnu_hash(name):
    h = 5381
    for c in name.encode():
        h = (h * 33 + c) & 0xffffffff
    return h


def sysv_hash(name):
    h = 0
    for c in name.encode():
        h = ((h << 4) + c) & 0xffffffff
        g = h & 0xf0000000
        h ^= g >> 24
        h &= ~g & 0xffffffff
    return h


class Elf:
    """The bytes of an ELF library, with where its hash tables put the stamp's name."""

    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = bytearray(f.read())

    def u32(self, offset, value=None):
        if value is not None:
            struct.pack_into("<I", self.data, offset, value)
        return struct.unpack_from("<I", self.data, offset)[0]

    def section(self, wanted):
        shoff, = struct.unpack_from("<Q", self.data, 0x28)
        shnum, = struct.unpack_from("<H", self.data, 0x3C)
        for i in range(shnum):
            _, kind, _, _, offset, size, link, _, _, _ = struct.unpack_from("<IIQQQQIIQQ", self.data, shoff + i * 64)
            if kind == wanted:
                return offset, size, link
        return None

    def symbol_index(self, name):
        offset, size, link = self.section(SHT_DYNSYM)
        shoff, = struct.unpack_from("<Q", self.data, 0x28)
        names = struct.unpack_from("<Q", self.data, shoff + link * 64 + 24)[0]
        for i in range(size // 24):
            at = names + struct.unpack_from("<I", self.data, offset + i * 24)[0]
            if self.data[at:self.data.index(0, at)].decode() == name:
                return i
        raise AssertionError("no symbol " + name)

    def gnu_bucket(self, name):
        offset = self.section(SHT_GNU_HASH)[0]
        buckets, bloom = self.u32(offset), self.u32(offset + 8)
        return offset + 16 + bloom * 8 + (gnu_hash(name) % buckets) * 4

    def loop_sysv_chain(self, name):
        """The System V chain of `name`'s bucket made to loop before it reaches the name, two
        other entries naming each other, and the table said to have 2^32-1 chain entries."""
        offset = self.section(SHT_HASH)[0]
        buckets = self.u32(offset)
        stamp = self.symbol_index(name)
        first, second = [i for i in (1, 2, 3) if i != stamp][:2]
        self.u32(offset + 8 + (sysv_hash(name) % buckets) * 4, first)
        self.u32(offset + 8 + (buckets + first) * 4, second)
        self.u32(offset + 8 + (buckets + second) * 4, first)
        self.u32(offset + 4, 0xffffffff)

    def write(self, path):
        if os.path.lexists(path):
            os.unlink(path)
        with open(path, "wb") as f:
            f.write(self.data)


def can_hide_proc():
    """Whether this machine lets the test start a program in a mount namespace of its own with
    nothing at /proc (unshare; root, or unprivileged user namespaces); the reason when not."""
    if not shutil.which("unshare"):
        return "unshare is not installed"
    tried = subprocess.run(HIDDEN_PROC + ["test", "!", "-e", "/proc/self"], capture_output=True, text=True)
    return None if tried.returncode == 0 else "no mount namespace here: " + (tried.stderr.strip() or "status %d"
                                                                           % tried.returncode)


# What starts a program with nothing at /proc: a mount namespace of its own, an empty file
# system mounted over /proc there, and the program exec'd (its process id stays the one started).
HIDDEN_PROC = ["unshare", "--mount", "--propagation", "private", "/bin/sh", "-c",
               'mount -t tmpfs -o ro none /proc && exec "$@"', "sh"]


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
        for name in ("velmar", "libVelprocCx.so", "libKordrvCx.so.%d" % contract(), "libKordrvCore.so.%d" % contract(),
                     "libVelPlatform.so.%d" % contract()):
            self.assertIn(name, checked)

    def test_the_program_and_its_plugins_bind_the_projects_libraries_by_their_versioned_names(self):
        # From the program and each library it opens by identifier (the plug-ins, the transport,
        # the drivers' plain copies, which call themselves by the versioned name), every library
        # of the project reached through DT_NEEDED: each is named, and calls itself,
        # lib<name>.so.<contract>. (A file an earlier build left in the folder is reached by none.)
        built = os.path.dirname(os.path.abspath(os.environ["VELMAR_EXE"]))
        versioned = re.compile(r"^lib\w+\.so\.%d$" % contract())
        opened = [n for n in os.listdir(built) if re.match(r"^lib(Velproc\w+|Trasso)\.so$", n)
                  or (re.match(r"^libKordrv\w+\.so$", n) and soname(os.path.join(built, n)) == "%s.%d" % (n, contract()))]
        for name in ("libVelprocCx.so", "libKordrvCx.so", "libTrasso.so"):
            self.assertIn(name, opened)
        pending, seen = ["velmar"] + opened, set()
        while pending:
            name = pending.pop()
            for library in needed(os.path.join(built, name)):
                if os.path.exists(os.path.join(built, library)) and library not in seen:
                    with self.subTest(library, needed_by=name):
                        self.assertRegex(library, versioned)
                        self.assertEqual(soname(os.path.join(built, library)), library)
                    seen.add(library)
                    pending.append(library)
        # The program links every library that a plug-in from any folder binds.
        for name in ("VelPlatform", "Velface", "VelRtfQt", "KordrvCore"):
            self.assertIn("lib%s.so.%d" % (name, contract()), needed(os.path.join(built, "velmar")))


class FamilyHarness(ProgramHarness):
    """The program started for a client of its own bus, with settings naming a family and
    korsim."""

    def start_program(self, family, mode=14, home=None, command=(), cwd=None, **env_extra):
        """Velmar started for a client with a settings file naming `family` (and `mode`) and
        korsim, and a setup named on its command line, on a bus of the test's own: in the
        program folder `home` (VELMAR_HOME; None: the test's own; "": none set, the program's
        folder), through `command` (what execs the program) and in the working folder `cwd`.
        Returns the program, its client, korsim's port and the setup's path."""
        port = self.start_korsim()
        settings = home or self.home
        if home == "":
            settings = os.path.dirname(self.velmar)
            env_extra["VELMAR_HOME"] = ""
        with open(os.path.join(settings, "Velmar.ini"), "w") as f:
            f.write("[Hardware]\nModel=%s\nMode=%d\n[Save]\nAuto Name=-1\n[Comms]\n"
                    "Remote Control=Trasso.clsEthernet\nIP Address=127.0.0.1\nPort=%d\n" % (family, mode, port))
        setup = os.path.join(self.home, "quick.vms")
        with open(os.environ["VELMAR_DEMO_SETUP"], newline="", encoding="cp1252") as f:
            text = quick_setup(f.read())
        with open(setup, "w", newline="", encoding="cp1252") as f:
            f.write(text)

        # A bus of the test's own, which no other program's test takes the service name on.
        address = "unix:abstract=velmar-noplugin-bus-%s-%d" % (os.path.basename(self.home), len(self.processes))
        self.assertTrue(start_private_bus(self.start, os.path.join(self.home, "bus.conf"), address),
                        "the bus did not start")
        client = Client(address)
        # Started for a client, with a setup named on its command line.
        env = self.program_env(DBUS_SESSION_BUS_ADDRESS=address, DBUS_STARTER_BUS_TYPE="session", **env_extra)
        # Its stderr in a file, which the program never waits on.
        err = os.path.join(self.home, "stderr-%d" % len(self.processes))
        with open(err, "w") as f:
            program = self.start(list(command) + [self.velmar, setup], env, stderr=f, cwd=cwd)
        program.err = err
        self.assertTrue(pump_until(lambda: client.owner() is not None or program.poll() is not None, 20))
        self.assertIsNotNone(client.owner(), "velmar ended with %s before taking its name: %s"
                             % (program.poll(), self.stderr_of(program)))
        self.assertIs(client.call("OpenInterface"), True)
        return program, client, port, setup

    def stderr_of(self, program):
        with open(program.err, errors="replace") as f:
            return f.read()

    def measure_snapshot(self, family="Cx", mode=14, while_up=None, **start):
        """The quick setup of family Cx measured by the program `self.velmar`, started with
        settings naming `family` (start_program's `start`): it ends "Measurement complete".
        `while_up` is called with the program and its client before the setup is opened.
        Returns the files the program has mapped meanwhile; the program has ended, by
        SIGTERM, with 0."""
        program, client, _, setup = self.start_program(family, mode, **start)
        if while_up:
            while_up(program, client)
        self.assertEqual(client.call("FileOpen", "s", setup), SUCCESS, "%s\n%s" % (client.get("Status"),
                                                                            self.stderr_of(program)))
        self.assertEqual(client.call("ScanSnapshot", "s", ""), SUCCESS)
        measured = pump_until(lambda: program.poll() is not None
                              or client.get("Status") == "Measurement complete", 60)
        self.assertIsNone(program.poll(), self.stderr_of(program))
        self.assertTrue(measured, "%s\n%s" % (client.get("Status"), self.stderr_of(program)))
        mapped = mapped_files(program.pid)
        program.terminate()
        self.assertEqual(wait_for_exit(program, 30), 0, self.stderr_of(program))
        client.leave()
        return mapped

    def run_unbound(self, family, while_up=None, **env_extra):
        """Velmar started for a client with a settings file naming `family`: its client's
        commands are refused, the receiver is never spoken to and SIGTERM ends it with 0;
        `while_up` is called with the program before it ends. Returns its stderr and the
        setup named on its command line."""
        program, client, port, setup = self.start_program(family, **env_extra)
        for method, args in (("FileOpen", (setup,)), ("ScanSnapshot", ("",)), ("ScanRun", ("",))):
            with self.subTest(method):
                self.assertEqual(client.call(method, "s", *args), FAILURE)
        self.assertEqual(client.get("ScanState"), STOPPED)
        if while_up:
            while_up(program)

        program.terminate()
        self.assertEqual(wait_for_exit(program, 30), 0, "SIGTERM ends it as a close does")
        err = self.stderr_of(program)
        # Everything the program did is done: the receiver was never spoken to.
        for header in ("SYST:REM", "*IDN?", "READ:RF:LEVEL?"):
            with self.subTest(header):
                self.assertEqual(ask_receiver(port, "SIM:COUNT? " + header), "0")
        client.leave()
        return err, setup


@unittest.skipIf(Gio is None, "python3-gi is not installed")
class NoPlugin(FamilyHarness):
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

    def test_a_driver_of_another_contract_is_never_bound_and_its_plugin_is_refused(self):
        # The Cx driver of the next contract (a stand-in whose initialiser ends the process) in
        # place of the program's own, under the names its build gives it: libKordrvCx.so.<next>,
        # and libKordrvCx.so, as the previous build's driver left beside the new plug-ins. The
        # plug-in links libKordrvCx.so.<contract>, which the loader does not find: the line names
        # the plug-in, its contract and that name, and nothing of the driver runs.
        ours = contract()
        cx = ("libVelprocCx.so", "libKordrvCx.so.%d" % ours, "libKordrvCx.so")
        next_driver = ("libKordrvCx.so.%d" % (ours + 1), "libKordrvCx.so")
        for where in ("beside its plug-in in the program's folder", "beside its plug-in in a plug-in folder"):
            with self.subTest(where):
                folder = os.path.join(self.home, "a $1 b", str(len(self.processes)))
                plugins = folder if "program's" in where else os.path.join(folder, "plugins")
                copy_program(os.path.dirname(os.environ["VELMAR_EXE"]), folder, leave_out=cx)
                os.makedirs(plugins, exist_ok=True)
                copy(os.path.join(os.path.dirname(os.environ["VELMAR_EXE"]), "libVelprocCx.so"),
                     os.path.join(plugins, "libVelprocCx.so"))
                for name in next_driver:
                    put(foreign("next", name), plugins)
                self.velmar = os.path.join(folder, "velmar")
                plugin = os.path.join(plugins, "libVelprocCx.so")
                # The folder beside the program is the one the kernel gives for the program,
                # resolved; a plug-in folder as the plug-in path names it.
                named = os.path.realpath(plugin) if plugins == folder else plugin

                def never_opened(program):
                    mapped = mapped_files(program.pid)
                    self.assertIn(os.path.realpath(os.path.join(folder, "libVelPlatform.so.%d" % ours)), mapped)
                    for name in (plugin,) + tuple(os.path.join(plugins, n) for n in next_driver):
                        self.assertNotIn(os.path.realpath(name), mapped)

                err, setup = self.run_unbound("Cx", while_up=never_opened,
                                              VELMAR_PLUGIN_PATH="" if plugins == folder else plugins)
                self.assertIn('velmar: the plug-in of family "Cx" cannot be loaded: Cannot create object '
                              '"VelprocCx.clsSupport": %s, of plug-in contract %d, cannot be opened: '
                              'libKordrvCx.so.%d: cannot open shared object file: No such file or directory\n'
                              % (named, ours, ours), err)
                self.assertIn(setup + " not opened", err)

    def test_what_the_loader_would_hang_or_die_on_in_an_ld_library_path_folder_is_named(self):
        # A folder on LD_LIBRARY_PATH, which the loader searches before the plug-in's own folder
        # (its RUNPATH), holding under the Cx driver's name a pipe (the loader's open would wait
        # for a writer for good), a copy zero-filled from 3 % with its size kept (the loader
        # would die of it) or a link that loops (the loader would say only that it found none):
        # each is named and never mapped, and the program comes up and measures nothing.
        name = "libKordrvCx.so.%d" % contract()
        built = os.path.join(os.path.dirname(os.environ["VELMAR_EXE"]), name)
        for what, why in (("a pipe", " is not a regular file"), ("a copy zero-filled", DAMAGED),
                          ("a link that loops", " cannot be read: Too many levels of symbolic links")):
            with self.subTest(what):
                folder = os.path.join(self.home, "a $1 b", "libraries %d" % len(self.processes))
                os.makedirs(folder)
                driver = os.path.join(folder, name)
                if what == "a pipe":
                    os.mkfifo(driver)
                elif what == "a copy zero-filled":
                    zero_filled(built, driver)
                else:
                    os.symlink(name + ".loop", driver)
                    os.symlink(name, driver + ".loop")

                def never_mapped(program):
                    self.assertNotIn(os.path.realpath(driver), mapped_files(program.pid))
                err, _ = self.run_unbound("Cx", while_up=never_mapped, LD_LIBRARY_PATH=folder)
                self.assertIn('velmar: the plug-in of family "Cx" cannot be loaded: Cannot create object '
                              '"VelprocCx.clsSupport": %s%s\n' % (driver, why), err)

    def test_a_library_preloaded_from_a_file_of_the_drivers_name_is_not_taken_for_the_driver(self):
        # Another library (one that calls itself libgpib.so.0) preloaded from a file named as
        # the Cx driver, and a pipe in the driver's place beside the plug-in in a copy of the
        # program's folder: the loader binds the driver's name to no library loaded under it,
        # and would open the pipe; the pipe is named. (LD_PRELOAD is split at blanks, which the
        # test's folder may hold: the file is named from the working folder.)
        name = "libKordrvCx.so.%d" % contract()
        folder = os.path.join(self.home, "program")
        copy_program(os.path.dirname(os.environ["VELMAR_EXE"]), folder, leave_out=(name,))
        os.mkfifo(os.path.join(folder, name))
        os.mkdir(os.path.join(self.home, "preloaded"))
        shutil.copy(stand_in_gpib(), os.path.join(self.home, "preloaded", name))
        self.velmar = os.path.join(folder, "velmar")
        err, _ = self.run_unbound("Cx", cwd=self.home, LD_PRELOAD=os.path.join("preloaded", name), VELMAR_PLUGIN_PATH="")
        self.assertIn('velmar: the plug-in of family "Cx" cannot be loaded: Cannot create object "VelprocCx.clsSupport": '
                      '%s is not a regular file\n' % os.path.join(os.path.realpath(folder), name), err)

    def test_a_program_whose_driver_core_is_of_another_contract_is_refused_by_the_loader(self):
        # The program's folder copied with the driver core of the next contract, and of the one
        # before, in place of its own: the loader does not start it, and says which library of
        # this contract it did not find; nothing of the cores runs (no signal).
        folder = os.path.join(self.home, "a $1 b")
        copy_program(os.path.dirname(os.environ["VELMAR_EXE"]), folder, leave_out=("libKordrvCore.so.%d" % contract(),))
        for kind, name in (("next", "libKordrvCore.so.%d" % (contract() + 1)), ("previous", "libKordrvCore.so")):
            put(foreign(kind, name), folder)
        program = self.start([os.path.join(folder, "velmar")], self.program_env(VELMAR_PLUGIN_PATH=""),
                             stderr=subprocess.PIPE, text=True)
        _, err = program.communicate(timeout=30)
        self.assertEqual(program.returncode, 127, err)
        self.assertIn("error while loading shared libraries: libKordrvCore.so.%d: cannot open shared object file"
                      % contract(), err)

@unittest.skipIf(Gio is None, "python3-gi is not installed")
class OwnLibraries(FamilyHarness):
    """Libraries of another contract where the system's loader looks, under the names their
    builds gave them: the program binds none of them (their initialisers would end it), and
    measures a snapshot with its own. A snapshot takes some 20 s in real time, so each case
    puts them in every place at once."""

    def test_libraries_of_another_contract_where_the_loader_looks_are_never_bound(self):
        ours = contract()
        built = os.path.dirname(os.environ["VELMAR_EXE"])
        linked = ("VelPlatform", "Velface", "VelRtfQt", "KordrvCore", "KordrvCx")
        # The libraries of the contract before, and those of the next.
        previous = [foreign("previous", "lib%s.so" % n) for n in linked + ("VelprocCx", "Trasso")]
        following = [foreign("next", "lib%s.so.%d" % (n, ours + 1)) for n in linked]
        cx = ("libVelprocCx.so", "libKordrvCx.so.%d" % ours, "libKordrvCx.so")
        # Both where the loader looks before the program's own folder: LD_LIBRARY_PATH naming the
        # two folders of stand-ins, and the hwcaps folder beside the program holding them.
        hazards = {"glibc-hwcaps/x86-64-v2": previous + following}
        env = {"LD_LIBRARY_PATH": os.path.dirname(previous[0]) + ":" + os.path.dirname(following[0])}
        cases = [
            # The program's folder copied whole to a folder whose path holds "$1" and a blank,
            # with the libraries of the build before that others link copied into it.
            ("the program's folder copied whole, the previous build's libraries copied in", (), {},
             dict(hazards, **{".": previous[:len(linked)]})),
            # A family's two plug-in files alone in a folder of the plug-in path, with the driver
            # cores of the next contract and of the one before beside them: the plug-in binds
            # the program's core, which the program linked.
            ("a family's two plug-in files in a plug-in folder, beside cores of other contracts",
             cx, {"plugins": cx[:2]}, dict(hazards, plugins=[foreign("previous", "libKordrvCore.so"),
                                                             foreign("next", "libKordrvCore.so.%d" % (ours + 1))],
                                           **{"plugins/glibc-hwcaps/x86-64-v2": previous + following})),
        ]
        for what, leave_out, ours_in, foreign_in in cases:
            with self.subTest(what):
                folder = os.path.join(self.home, "a $1 b", str(len(self.processes)))
                copy_program(built, folder, leave_out=leave_out)
                for place, names in ours_in.items():
                    os.makedirs(os.path.join(folder, place), exist_ok=True)
                    for name in names:
                        copy(os.path.join(built, name), os.path.join(folder, place, name))
                strangers = []
                for place, paths in foreign_in.items():
                    os.makedirs(os.path.join(folder, place), exist_ok=True)
                    for path in paths:
                        strangers.append(put(path, os.path.join(folder, place)))
                self.velmar = os.path.join(folder, "velmar")
                plugins = os.path.join(folder, "plugins") if "plugins" in ours_in else ""
                mapped = self.measure_snapshot(VELMAR_PLUGIN_PATH=plugins, **env)
                # The program's own libraries, from its folder (the family's from the plug-in
                # folder); none of the others.
                for name in ("libVelPlatform.so.%d" % ours, "libKordrvCore.so.%d" % ours, "libTrasso.so"):
                    self.assertIn(os.path.realpath(os.path.join(folder, name)), mapped)
                for name in cx[:2]:
                    self.assertIn(os.path.realpath(os.path.join(plugins or folder, name)), mapped)
                for path in strangers + previous + following:
                    self.assertNotIn(os.path.realpath(path), mapped)

    def test_folders_named_with_the_loaders_own_tokens_serve(self):
        # The loader reads "$ORIGIN", "${ORIGIN}", "$LIB" and "$PLATFORM" in a name it is given
        # as its own; a folder's path is only a path. The program's folder copied whole under
        # such folders, and a family's two plug-in files in a plug-in folder so named, beside a
        # program copied without them: each measures, with the plug-in and the driver it links
        # (found through the plug-in's RUNPATH, $ORIGIN) from that folder.
        ours = contract()
        built = os.path.dirname(os.environ["VELMAR_EXE"])
        cx = ("libVelprocCx.so", "libKordrvCx.so.%d" % ours, "libKordrvCx.so")
        cases = [
            ("the program's folder whole under $ORIGIN and $LIB", os.path.join("$ORIGIN", "a $LIB b"), None),
            ("a plug-in folder under ${ORIGIN} and $PLATFORM", "${LIB}", os.path.join("${ORIGIN}", "$PLATFORM")),
        ]
        for what, under, plugin_folder in cases:
            with self.subTest(what):
                folder = os.path.join(self.home, under, str(len(self.processes)))
                copy_program(built, folder, leave_out=cx if plugin_folder else ())
                plugins = os.path.join(folder, plugin_folder) if plugin_folder else folder
                os.makedirs(plugins, exist_ok=True)
                for name in cx[:2]:
                    if plugin_folder:
                        copy(os.path.join(built, name), os.path.join(plugins, name))
                self.velmar = os.path.join(folder, "velmar")
                mapped = self.measure_snapshot(VELMAR_PLUGIN_PATH=plugins if plugin_folder else "")
                for name in cx[:2]:
                    self.assertIn(os.path.realpath(os.path.join(plugins, name)), mapped)


@unittest.skipIf(Gio is None, "python3-gi is not installed")
class OtherBuilds(FamilyHarness):
    """Libraries of another build under this contract's own file names, which the loader binds
    as its own (their SONAME is this contract's): the program reads the stamp of each library
    of the project mapped in its process, and one of another contract is named, with both
    contracts, and nothing is measured."""

    def test_a_library_the_program_links_of_another_build_ends_it_at_start(self):
        # libVelface.so.<contract> of another build: in place in a copy of the program's folder,
        # and on LD_LIBRARY_PATH, which the loader searches before the program's folder.
        ours = contract()
        name = "libVelface.so.%d" % ours
        folder = os.path.join(self.home, "a $ORIGIN b")
        copy_program(os.path.dirname(os.environ["VELMAR_EXE"]), folder, leave_out=(name,))
        put(stamped(name), folder)
        # A folder whose name holds a line break is named in one line, the break a blank.
        broken = os.path.join(self.home, "two\nlines")
        copy_program(os.path.dirname(os.environ["VELMAR_EXE"]), broken, leave_out=(name,))
        put(stamped(name), broken)
        cases = [("in place", os.path.join(folder, "velmar"), {}, os.path.join(folder, name)),
                 ("on LD_LIBRARY_PATH", os.environ["VELMAR_EXE"],
                  {"LD_LIBRARY_PATH": os.path.dirname(stamped(name))}, stamped(name)),
                 ("in place, a line break in the folder's name", os.path.join(broken, "velmar"), {},
                  os.path.join(broken, name))]
        for what, velmar, env, named in cases:
            with self.subTest(what):
                program = self.start([velmar], self.program_env(**env), stderr=subprocess.PIPE, text=True)
                _, err = program.communicate(timeout=30)
                self.assertEqual(program.returncode, 127, err)
                line = re.search(r"^velmar: (.*), a platform library, was built for plug-in contract (\d+); "
                                 r"this program takes contract (\d+)\. .*its own folder.*whole", err, re.M)
                self.assertIsNotNone(line, err)
                self.assertEqual(line.group(1), os.path.realpath(named).replace("\n", " "))
                self.assertEqual((int(line.group(2)), int(line.group(3))), (ours + 1, ours))

    def test_a_library_of_another_project_under_the_driver_cores_name_ends_it_at_start(self):
        # A whole library of another project (one that calls itself libgpib.so.0) in place of
        # the driver core the program links: the loader binds it to the program under that name,
        # and the program ends at start, naming it as the core, not any family's driver.
        name = "libKordrvCore.so.%d" % contract()
        folder = os.path.join(self.home, "a $1 b")
        copy_program(os.path.dirname(os.environ["VELMAR_EXE"]), folder, leave_out=(name,))
        shutil.copy(stand_in_gpib(), os.path.join(folder, name))
        program = self.start([os.path.join(folder, "velmar")], self.program_env(VELMAR_PLUGIN_PATH=""),
                             stderr=subprocess.PIPE, text=True)
        _, err = program.communicate(timeout=30)
        self.assertEqual(program.returncode, 127, err)
        self.assertIn("velmar: %s, the driver core, carries no plug-in contract version (VelmarPluginContract); this "
                      "program takes contract %d. The program runs with the libraries of its own folder"
                      % (os.path.join(os.path.realpath(folder), name), contract()), err)
        self.assertNotIn("libKordrvCx", err)

    def test_a_driver_of_another_build_refuses_its_plugin(self):
        # The Cx driver of another build, libKordrvCx.so.<contract>, beside the Cx plug-in in a
        # plug-in folder reached through a link whose name holds a line break: the plug-in
        # opens, and is refused with the driver named by the folder's own path, on one line.
        ours = contract()
        built = os.path.dirname(os.environ["VELMAR_EXE"])
        folder = os.path.join(self.home, "program")
        copy_program(built, folder, leave_out=("libVelprocCx.so", "libKordrvCx.so.%d" % ours, "libKordrvCx.so"))
        plugins = os.path.join(self.home, "a $ORIGIN b")
        os.makedirs(plugins)
        copy(os.path.join(built, "libVelprocCx.so"), os.path.join(plugins, "libVelprocCx.so"))
        put(stamped("libKordrvCx.so.%d" % ours), plugins)
        link = os.path.join(self.home, "plug-ins\nlinked")
        os.symlink(plugins, link)
        self.velmar = os.path.join(folder, "velmar")
        err, setup = self.run_unbound("Cx", VELMAR_PLUGIN_PATH=link)
        self.assertIn('velmar: the plug-in of family "Cx" cannot be loaded: Cannot create object "VelprocCx.clsSupport": '
                      '%s, a driver, was built for plug-in contract %d; this program takes contract %d\n'
                      % (os.path.join(link.replace("\n", " "), "libKordrvCx.so.%d" % ours), ours + 1, ours), err)
        self.assertIn(setup + " not opened", err)

    def test_a_transport_of_another_contract_is_named_as_the_settings_name_it(self):
        # The transport of the contract before in a copy of the program's folder: the line names
        # the transport the settings file names (TCP/IP), and no measurement plug-in is bound.
        folder = os.path.join(self.home, "program")
        copy_program(os.path.dirname(os.environ["VELMAR_EXE"]), folder, leave_out=("libTrasso.so",))
        put(foreign("previous", "libTrasso.so"), folder)
        self.velmar = os.path.join(folder, "velmar")
        err, setup = self.run_unbound("Cx", VELMAR_PLUGIN_PATH="")
        self.assertIn('velmar: the transport "Trasso.clsEthernet" cannot be loaded: %s was built for plug-in '
                      'contract %d; this program takes contract %d\n'
                      % (os.path.join(os.path.realpath(folder), "libTrasso.so"), contract() - 1, contract()), err)
        self.assertNotIn("Trasso.clsGPIB", err)
        self.assertIn(setup + " not opened", err)


@unittest.skipIf(Gio is None, "python3-gi is not installed")
class DamagedLibraries(FamilyHarness):
    """Libraries whose bytes are not what their own headers say: each reader of them is bounded
    by the bytes there, and the library is named, never a hang or a signal."""

    def test_a_damaged_or_cut_library_is_named(self):
        ours = contract()
        built = os.path.dirname(os.environ["VELMAR_EXE"])
        damaged = DAMAGED
        cx = ("libVelprocCx.so", "libKordrvCx.so.%d" % ours, "libKordrvCx.so")
        for what in ("a plug-in whose System V hash chain loops", "a driver cut short",
                     "a driver zero-filled from 3 %", "a pipe under the driver's name", "a platform library's bucket"):
            with self.subTest(what):
                folder = os.path.join(self.home, "a $1 b", str(len(self.processes)))
                copy_program(built, folder, leave_out=cx if "plug-in" in what else ())
                self.velmar = os.path.join(folder, "velmar")
                if "plug-in" in what:
                    # The test family Zs's plug-in (its symbols hashed the System V way), its
                    # chain made to loop and its table said to hold 2^32-1 entries: refused at
                    # once, as the window comes up.
                    plugins = os.path.join(folder, "plugins")
                    os.mkdir(plugins)
                    elf = Elf(os.path.join(os.environ["VELMAR_FOREIGN_PLUGINS"], "foreign-right", "libVelprocZs.so"))
                    elf.loop_sysv_chain(STAMP)
                    elf.write(os.path.join(plugins, "libVelprocZs.so"))
                    err, _ = self.run_unbound("Zs", VELMAR_PLUGIN_PATH=plugins)
                    self.assertIn('Cannot create object "VelprocZs.clsSupport": %s%s\n'
                                  % (os.path.join(plugins, "libVelprocZs.so"), damaged), err)
                elif "driver" in what:
                    # The driver the Cx plug-in links, cut to 3 % of its size as a full disk
                    # leaves a copy, or zero-filled from there with its size kept as a crash
                    # can leave one (the loader dies of either), or a pipe under its name
                    # (the loader's open waits for a writer for good): named, never mapped,
                    # and the program comes up.
                    driver = os.path.join(folder, "libKordrvCx.so.%d" % ours)
                    os.unlink(driver)
                    why = damaged
                    if "pipe" in what:
                        os.mkfifo(driver)
                        why = " is not a regular file"
                    elif "cut" in what:
                        shutil.copy(os.path.join(built, "libKordrvCx.so.%d" % ours), driver)
                        os.truncate(driver, os.path.getsize(driver) * 3 // 100)
                    else:
                        zero_filled(os.path.join(built, "libKordrvCx.so.%d" % ours), driver)

                    def never_mapped(program):
                        self.assertNotIn(os.path.realpath(driver), mapped_files(program.pid))
                    err, _ = self.run_unbound("Cx", while_up=never_mapped, VELMAR_PLUGIN_PATH="")
                    self.assertIn('Cannot create object "VelprocCx.clsSupport": %s%s\n'
                                  % (os.path.realpath(driver), why), err)
                else:
                    # The bucket of the stamp's name in libVelface's GNU hash table led before
                    # its chains: the loader loads it and runs the program, which ends at start.
                    velface = os.path.join(folder, "libVelface.so.%d" % ours)
                    elf = Elf(velface)
                    elf.u32(elf.gnu_bucket(STAMP), 1)
                    elf.write(velface)
                    program = self.start([self.velmar], self.program_env(), stderr=subprocess.PIPE, text=True)
                    _, err = program.communicate(timeout=30)
                    self.assertEqual(program.returncode, 127, err)
                    self.assertIn("velmar: %s, a platform library,%s." % (os.path.realpath(velface), damaged), err)


@unittest.skipIf(Gio is None, "python3-gi is not installed")
class RefusedLibraries(FamilyHarness):
    """A library refused once it is loaded stays loaded: it blocks only what binds it."""

    def test_a_family_measures_after_another_familys_driver_was_refused(self):
        # Settings naming family Ax; the Bx driver of another build beside the program, a whole
        # Bx pair of this build in the next folder of the plug-in path. The Bx demo setup is
        # refused, in the next folder too, whose plug-in would bind the driver refused already
        # loaded; the quick setup of family Cx is measured; the Bx demo is refused again.
        ours = contract()
        built = os.path.dirname(os.environ["VELMAR_EXE"])
        folder = os.path.join(self.home, "program")
        copy_program(built, folder, leave_out=("libKordrvBx.so.%d" % ours,))
        put(stamped("libKordrvBx.so.%d" % ours), folder)
        plugins = os.path.join(self.home, "plugins")
        os.mkdir(plugins)
        for name in ("libVelprocBx.so", "libKordrvBx.so.%d" % ours):
            copy(os.path.join(built, name), os.path.join(plugins, name))
        self.velmar = os.path.join(folder, "velmar")
        bx = os.path.join(os.path.dirname(os.environ["VELMAR_DEMO_SETUP"]), "demo_bx.vms")
        refusal = ('velmar: the plug-in of family "Bx" cannot be loaded: Cannot create object "VelprocBx.clsSupport": '
                   '%s, a driver, was built for plug-in contract %d; this program takes contract %d: it was loaded '
                   'for "VelprocBx.clsSupport" and refused, and stays loaded; start the program again once it is '
                   'removed\n' % (os.path.join(os.path.realpath(folder), "libKordrvBx.so.%d" % ours), ours + 1, ours))

        def bx_refused(program, client):
            self.assertEqual(client.call("FileOpen", "s", bx), FAILURE)
            self.assertEqual(self.stderr_of(program).count(refusal), 1, self.stderr_of(program))
        self.measure_snapshot("Ax", 4, while_up=bx_refused, VELMAR_PLUGIN_PATH=plugins)
        program = self.processes[-1]
        self.assertNotIn('family "Cx" cannot be loaded', self.stderr_of(program))

    def test_a_library_of_another_build_preloaded_under_another_name_is_known_by_what_it_is(self):
        # Libraries of another build under names that are no names of the project, on
        # LD_PRELOAD, which the loader binds by their SONAME: the program ends at start. Each
        # is preloaded by its plain name, which the loader finds beside the program (its
        # RUNPATH): LD_PRELOAD is split at blanks, which the test's folder may hold.
        ours = contract()
        folder = os.path.join(self.home, "program")
        copy_program(os.path.dirname(os.environ["VELMAR_EXE"]), folder)
        for name, renamed, role in (("libKordrvCx.so.%d" % ours, "kordrvcx-old.so", "a driver"),
                                    ("libVelface.so.%d" % ours, "velface-old.so", "a platform library")):
            with self.subTest(renamed):
                shutil.copy(stamped(name), os.path.join(folder, renamed))
                program = self.start([os.path.join(folder, "velmar")], self.program_env(LD_PRELOAD=renamed),
                                     stderr=subprocess.PIPE, text=True)
                _, err = program.communicate(timeout=30)
                self.assertEqual(program.returncode, 127, err)
                # As the loader holds it: the program's own folder, resolved, as the kernel
                # gives it.
                self.assertIn("velmar: %s, %s, was built for plug-in contract %d; this program takes contract %d."
                              % (os.path.join(os.path.realpath(folder), renamed), role, ours + 1, ours), err)


@unittest.skipIf(Gio is None, "python3-gi is not installed")
class NoProc(FamilyHarness):
    """The program in a mount namespace with nothing at /proc (some containers, chroots and
    build sandboxes): its own folder is the one it was started from, and a plug-in is opened
    by its folder's path; only a folder whose path holds a word the loader reads as its own is
    refused, and the line says why. The loader finds the program's own libraries through
    LD_LIBRARY_PATH there (it reads the program's $ORIGIN from /proc)."""

    def setUp(self):
        super().setUp()
        why = can_hide_proc()
        if why:
            self.skipTest(why)

    def test_without_proc_plugins_open_by_their_folders_path(self):
        ours = contract()
        built = os.path.dirname(os.environ["VELMAR_EXE"])
        cx = ("libVelprocCx.so", "libKordrvCx.so.%d" % ours, "libKordrvCx.so")
        for what in ("beside the program, its folder the program folder", "in a plug-in folder named with $1 and a blank",
                     "in a plug-in folder named with $ORIGIN"):
            with self.subTest(what):
                folder = os.path.join(self.home, "a $1 b", str(len(self.processes)))
                beside = "beside" in what
                copy_program(built, folder, leave_out=() if beside else cx)
                plugins = os.path.join(folder, "$ORIGIN" if "ORIGIN" in what else "a $1 b")
                if not beside:
                    os.mkdir(plugins)
                    for name in cx[:2]:
                        copy(os.path.join(built, name), os.path.join(plugins, name))
                self.velmar = os.path.join(folder, "velmar")
                working = os.path.join(self.home, "working-%d" % len(self.processes))
                os.mkdir(working)
                start = dict(command=HIDDEN_PROC, cwd=working, LD_LIBRARY_PATH=folder,
                             VELMAR_PLUGIN_PATH="" if beside else plugins)
                if "ORIGIN" in what:
                    err, _ = self.run_unbound("Cx", **start)
                    self.assertRegex(err, 'Cannot create object "VelprocCx.clsSupport": %s cannot be opened: the '
                                     'system\'s loader would read "\\$ORIGIN" in its folder\'s path as its own word, '
                                     'and /proc/self/fd/[0-9]+: No such file or directory\n'
                                     % re.escape(os.path.join(plugins, "libVelprocCx.so")))
                    continue
                mapped = self.measure_snapshot(home="" if beside else None, **start)
                for name in cx[:2]:
                    self.assertIn(os.path.realpath(os.path.join(plugins if not beside else folder, name)), mapped)
                # The program folder is the program's own, never the working folder.
                self.assertEqual(os.listdir(working), [])
                if beside:
                    self.assertIn("Logs", os.listdir(folder))


@unittest.skipUnless(shutil.which("Xvfb") and shutil.which("xdotool"), "Xvfb or xdotool is not installed")
class OnAnXDisplay(SessionHarness):
    """The program's windows on an X display of the test's own (Xvfb), seen and answered
    through xdotool."""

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


@unittest.skipIf(Gio is None, "python3-gi is not installed")
class ChosenInTheOptions(OnAnXDisplay):
    """The program on an X display of the test's own (Xvfb), its settings naming a family
    without a plug-in and TCP/IP to korsim: a standard chosen in Tools > Options binds its
    family on the settings file's connection, and OK leaves that connection as it was."""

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



class RefusedStart(OnAnXDisplay):
    """A start refused for a library of another build that the program links (its folder's
    libVelface.so.<contract>, another build's): the refusal's words on stderr, and in a box
    where somebody sees them, a user's start on a screen; the program ends with 127 once the
    box is closed, at once where no box is shown."""

    def refused_start(self, env):
        """The refused program started with `env` (the program folder and the configuration
        folder the test's own); stderr in self.err."""
        name = "libVelface.so.%d" % contract()
        folder = os.path.join(self.home, "program")
        if not os.path.isdir(folder):
            copy_program(os.path.dirname(os.environ["VELMAR_EXE"]), folder, leave_out=(name,))
            put(stamped(name), folder)
        self.refusal = ("velmar: %s, a platform library, was built for plug-in contract %d; this program takes "
                        "contract %d. The program runs with the libraries of its own folder"
                        % (os.path.join(os.path.realpath(folder), name), contract() + 1, contract()))
        env = dict({k: v for k, v in os.environ.items() if k not in ("QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY")},
                   VELMAR_HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, "config"), **env)
        with open(self.err, "w") as err:
            self.program = self.start([os.path.join(folder, "velmar")], env, stderr=err)

    def assert_refused(self, seconds):
        """The program ends with 127 within `seconds`, its refusal said once on stderr."""
        self.assertEqual(wait_for_exit(self.program, seconds), 127, self.stderr())
        self.assertEqual(self.stderr().count(self.refusal), 1, self.stderr())

    def test_on_a_screen_the_refusal_waits_in_a_box_until_it_is_closed(self):
        self.start_display()
        for what in ("closed", "its display ended"):
            with self.subTest(what):
                if what != "closed":
                    self.start_display()
                self.refused_start({"DISPLAY": self.display})
                self.window("Velmar")
                self.assertIsNone(self.program.poll(), "the box waits for its answer")
                self.assertIn(self.refusal, self.stderr(), "said on stderr before the box")
                if what == "closed":
                    self.xdotool("key", "Return")
                else:
                    self.end_display()
                self.assert_refused(30)

    def test_where_nobody_sees_a_box_the_refusal_ends_it_at_once(self):
        # A box would wait; these end within the bound, none shown.
        self.start_display()
        display = take_unserved_display()
        if display is not None:
            self.addCleanup(os.unlink, display[1])
        cases = [("offscreen", {"QT_QPA_PLATFORM": "offscreen"}), ("minimal", {"QT_QPA_PLATFORM": "minimal"}),
                 ("no display", {}), ("started by the bus", {"DISPLAY": self.display, "DBUS_STARTER_BUS_TYPE": "session"})]
        if display is not None:
            cases.append(("an X display nobody serves", {"DISPLAY": ":%d" % display[0]}))
        for what, env in cases:
            with self.subTest(what):
                self.refused_start(env)
                self.assert_refused(30)
                self.assertEqual(self.shown("Velmar"), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
