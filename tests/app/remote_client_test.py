#!/usr/bin/python3
"""Drives velmar from a client process of its own through the session bus, as any
automation client would (GLib's GDBus through python3-gi): the program runs offscreen in
a temporary program folder against korsim on loopback.

Environment: VELMAR_EXE, KORSIM_EXE, VELMAR_DEMO_SETUP, VELMAR_SERVICE_FILE (the bus
activation file the build writes); DBUS_SESSION_BUS_ADDRESS for the session bus
(scripts/test runs the tests inside dbus-run-session).
"""
import hashlib
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

try:
    from gi.repository import Gio, GLib
except ImportError:  # python3-gi is installed by scripts/setup-deps
    Gio = GLib = None

SERVICE = "Velmar.RemoteControl"
PATH = "/RemoteControl"
INTERFACE = "Velmar.RemoteControl"
PROPERTIES = "org.freedesktop.DBus.Properties"
SUCCESS, FAILURE = -1, 0
STOPPED, RUNNING = 1, 2
# The first two channels of the demo (Hz) and their symbol rate (symbols per second).
CHANNELS = [213e6, 473e6]
SYMBOL_RATE = 10.7622378e6
RF_LEVEL = 19  # the one parameter type measured here


def quick_setup(demo_text, captions=None):
    """The demo setup cut down to its first two channels and the RF level, so that a
    snapshot in real time takes a few seconds (the whole demo is measured by app_tests
    on the virtual clock); `captions` replaces parameter types' captions."""
    lines, section = [], ""
    for line in demo_text.splitlines():
        if line.startswith("["):
            section = line
        elif section == "[Frequency List]" and line.startswith("Count="):
            line = "Count=%d" % len(CHANNELS)
        elif section in ("[Parameters to Display]", "[Parameters to Save]") and line.startswith("Parameter "):
            number = int(line.split("=")[0].split()[1])
            line = "Parameter %02d=%s" % (number, "-1" if number == RF_LEVEL else "0")
        elif section == "[Parameter Captions]" and line.startswith("Parameter ") and captions:
            number = int(line.split("=")[0].split()[1])
            if number in captions:
                line = "Parameter %02d=%s" % (number, captions[number])
        lines.append(line)
    return "\r\n".join(lines) + "\r\n"


def pump_until(done, seconds):
    """Lets the client's main context run until done() or the time is up."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while not done():
        if time.monotonic() > end:
            return False
        if not context.iteration(False):
            time.sleep(0.005)
    return True


class Client:
    """One connection to a bus, calling the service as a stock client does."""

    def __init__(self, address=None):
        # A connection of its own (not the process's shared one), so that leaving closes it.
        if address is None:
            address = Gio.dbus_address_get_for_bus_sync(Gio.BusType.SESSION, None)
        self.bus = Gio.DBusConnection.new_for_address_sync(
            address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, None)

    def call(self, method, signature=None, *args, interface=INTERFACE, timeout=25):
        parameters = GLib.Variant("(" + signature + ")", args) if signature else None
        reply = self.bus.call_sync(SERVICE, PATH, interface, method, parameters, None,
                                   Gio.DBusCallFlags.NONE, int(timeout * 1000), None)
        values = reply.unpack() if reply is not None else ()
        return values[0] if len(values) == 1 else values

    def get(self, name, timeout=25):
        return self.call("Get", "ss", INTERFACE, name, interface=PROPERTIES, timeout=timeout)

    def owner(self):
        """The unique name that holds the service, or None."""
        try:
            reply = self.bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                       "GetNameOwner", GLib.Variant("(s)", (SERVICE,)), None,
                                       Gio.DBusCallFlags.NONE, 2000, None)
            return reply.unpack()[0]
        except GLib.Error:
            return None

    def owner_pid(self):
        """The process id of the program that holds the service."""
        return self.bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                  "GetConnectionUnixProcessID", GLib.Variant("(s)", (self.owner(),)), None,
                                  Gio.DBusCallFlags.NONE, 2000, None).unpack()[0]

    def subscribe(self, sender, interface, member, handler, arg0=None):
        self.bus.signal_subscribe(sender, interface, member, PATH, arg0, Gio.DBusSignalFlags.NONE,
                                  lambda _c, _s, _p, _i, _m, parameters: handler(*parameters.unpack()))

    def leave(self):
        self.bus.close_sync(None)


def exec_arguments(value):
    """The argument vector a desktop launcher makes of an entry's Exec value: the value's
    own escapes first (\\s, \\n, \\t, \\r, \\\\), then the words, a double-quoted one with
    its backslash escapes, and "%%" as "%" (the entry has no other field code)."""
    escapes = {"s": " ", "n": "\n", "t": "\t", "r": "\r", "\\": "\\"}
    text, i = "", 0
    while i < len(value):
        if value[i] == "\\" and i + 1 < len(value):
            text += escapes.get(value[i + 1], "\\" + value[i + 1])
            i += 2
        else:
            text += value[i]
            i += 1
    args, i = [], 0
    while i < len(text):
        if text[i] == " ":
            i += 1
            continue
        arg = ""
        if text[i] == '"':
            i += 1
            while text[i] != '"':
                if text[i] == "\\" and text[i + 1] in '"`$\\':
                    i += 1
                arg += text[i]
                i += 1
            i += 1
        else:
            while i < len(text) and text[i] != " ":
                arg += text[i]
                i += 1
        if "%" in arg.replace("%%", ""):
            raise ValueError("a field code in " + value)
        args.append(arg.replace("%%", "%"))
    return args


def resume_entry(config, folder):
    """The resume entry of the program folder `folder` in the autostart folder of the
    configuration folder `config` (XDG_CONFIG_HOME): named after the first 32 hexadecimal
    digits of the SHA-256 of the folder's path, links resolved."""
    digest = hashlib.sha256(os.fsencode(os.path.realpath(folder))).hexdigest()[:32]
    return os.path.join(config, "autostart", "velmar-resume-%s.desktop" % digest)


def entry_command(entry):
    """The argument vector of the entry's command line, as a desktop launcher makes it."""
    with open(entry) as f:
        return exec_arguments([line[5:].rstrip("\n") for line in f if line.startswith("Exec=")][0])


def start_private_bus(start, config, address, services=None, env=None, stderr=subprocess.DEVNULL):
    """A session bus of the test's own on `address` (an abstract socket), configured in the
    file `config`, started by the harness's `start` (which ends it): the program and the test
    meet on it, and no other program holds its name there. With `services`, a folder of
    activation files: the bus starts a service's program for the first client that calls it,
    as a desktop's session bus does, with the bus's environment `env` and its stderr. True
    once it listens."""
    folder = "<servicedir>%s</servicedir>" % services if services else ""
    with open(config, "w") as f:
        f.write("<busconfig><type>session</type><listen>%s</listen>%s<auth>EXTERNAL</auth>"
                "<policy context=\"default\"><allow send_destination=\"*\"/><allow receive_sender=\"*\"/>"
                "<allow own=\"*\"/></policy></busconfig>\n" % (address, folder))
    daemon = start(["dbus-daemon", "--config-file=" + config, "--nofork", "--print-address=1"],
                   env or os.environ.copy(), stdout=subprocess.PIPE, stderr=stderr, text=True)
    return bool(daemon.stdout.readline().strip())


def running(pid):
    """True while the process exists and has not ended (a zombie has ended)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def wait_for_exit(process, seconds):
    try:
        return process.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        return None


UNSERVED_DISPLAYS = (97, 199)  # the X display numbers tried for one that nobody serves


def x_server_answers(number):
    """True when something takes a connection where an X client looks for display `number`:
    its socket in the abstract namespace and in /tmp/.X11-unix, or its TCP port."""
    places = [(socket.AF_UNIX, "\0/tmp/.X11-unix/X%d" % number), (socket.AF_UNIX, "/tmp/.X11-unix/X%d" % number),
              (socket.AF_INET, ("127.0.0.1", 6000 + number))]
    for family, address in places:
        with socket.socket(family, socket.SOCK_STREAM) as s:
            s.settimeout(2)
            try:
                s.connect(address)
                return True
            except OSError:
                pass
    return False


def take_unserved_display():
    """(number, lock) of an X display that no server serves, or None: one with no socket
    and no lock file, whose lock the test takes as an X server does (its process id in ten
    columns), so that no server starts on it until the lock is removed, and where nothing
    answers once it is taken. A lock left by a test that was killed names a process that
    has gone, which X servers take for stale."""
    for number in range(UNSERVED_DISPLAYS[0], UNSERVED_DISPLAYS[1] + 1):
        lock = "/tmp/.X%d-lock" % number
        if os.path.lexists("/tmp/.X11-unix/X%d" % number) or os.path.lexists(lock):
            continue
        try:
            fd = os.open(lock, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o444)
        except OSError:
            continue
        with os.fdopen(fd, "w") as f:
            f.write("%10d\n" % os.getpid())
        if not x_server_answers(number):
            return number, lock
        os.unlink(lock)
    return None


class ProgramHarness(unittest.TestCase):
    """The program folder of a test, the processes it starts and ends, and korsim."""
    def setUp(self):
        self.velmar = os.environ["VELMAR_EXE"]
        self.home = tempfile.mkdtemp(prefix="velmar-client-")
        self.processes = []
        self.activated = None

    def tearDown(self):
        if self.activated and running(self.activated):
            os.kill(self.activated, 9)
        for p in self.processes:
            if p.poll() is None:
                p.kill()
                p.wait()
            for stream in (p.stdout, p.stderr):
                if stream:
                    stream.close()
        shutil.rmtree(self.home, ignore_errors=True)

    def start(self, args, env, **kw):
        p = subprocess.Popen(args, env=env, **kw)
        self.processes.append(p)
        return p

    def start_korsim(self):
        korsim = self.start([os.environ["KORSIM_EXE"], "--port", "0", "--family", "Cx"], os.environ.copy(),
                            stdout=subprocess.PIPE, text=True)
        line = korsim.stdout.readline()
        self.assertIn("listening on 127.0.0.1:", line)
        return int(line.rsplit(":", 1)[1])

    def program_env(self, **extra):
        env = os.environ.copy()
        # A run's resume entry goes to the program folder's own autostart folder.
        env.update(VELMAR_HOME=self.home, QT_QPA_PLATFORM="offscreen",
                   XDG_CONFIG_HOME=os.path.join(self.home, "config"))
        env.update(extra)
        return env

    def start_for_a_client(self, client, captions=None, settings=""):
        """Settings naming korsim (and holding `settings`), the quick setup in the program
        folder, and velmar started as the bus starts it for a client; returns the process,
        its bus name and the setup's path."""
        port = self.start_korsim()
        with open(os.path.join(self.home, "Velmar.ini"), "w") as f:
            f.write("[Hardware]\nModel=Cx\nMode=14\n[Save]\nAuto Name=-1\n[Comms]\n"
                    "Remote Control=Trasso.clsEthernet\nIP Address=127.0.0.1\nPort=%d\n" % port + settings)
        setup = os.path.join(self.home, "quick.vms")
        # Setup files are Windows-1252, as the program writes them.
        with open(os.environ["VELMAR_DEMO_SETUP"], newline="", encoding="cp1252") as f:
            text = quick_setup(f.read(), captions)
        with open(setup, "w", newline="", encoding="cp1252") as f:
            f.write(text)

        self.assertIsNone(client.owner(), "another program holds %s on this bus" % SERVICE)
        # What the bus sets for a program it starts for a client.
        program = self.start([self.velmar], self.program_env(DBUS_STARTER_BUS_TYPE="session"))
        self.assertTrue(pump_until(lambda: client.owner() is not None or program.poll() is not None, 20))
        owner = client.owner()
        self.assertIsNotNone(owner, "velmar ended with %s before taking its name" % program.poll())
        return program, owner, setup

    def results_files(self):
        return sorted(n for n in os.listdir(self.home) if n.upper().endswith(".CSV"))


@unittest.skipIf(Gio is None, "python3-gi is not installed")
class RemoteClient(ProgramHarness):
    def test_opens_a_setup_takes_a_snapshot_and_ends_with_its_client(self):
        client = Client()
        program, owner, setup = self.start_for_a_client(client)

        changes, states, statuses = [], [], []
        client.subscribe(owner, INTERFACE, "Change", lambda f, v: changes.append((f, v)))

        def properties_changed(interface, changed, invalidated):
            if "ScanState" in changed:
                states.append(changed["ScanState"])
            if "Status" in changed:
                statuses.append(changed["Status"])
        client.subscribe(owner, PROPERTIES, "PropertiesChanged", properties_changed, arg0=INTERFACE)

        self.assertIs(client.call("OpenInterface"), True)
        self.assertFalse(client.get("Visible"), "an automation start stays hidden")
        self.assertEqual(client.call("FileOpen", "s", setup), SUCCESS)
        self.assertEqual(client.call("ScanSnapshot", "s", ""), SUCCESS)
        self.assertEqual(client.call("ScanSnapshot", "s", ""), FAILURE, "one remote action at a time")
        self.assertTrue(pump_until(lambda: states[-1:] == [STOPPED], 30),
                        "ScanState %s, status %s" % (states, statuses[-3:]))
        self.assertEqual(states, [RUNNING, STOPPED])
        self.assertEqual(statuses[-1], "Measurement complete")
        self.assertEqual(client.get("Status"), "Measurement complete")
        self.assertEqual([f for f, _ in changes], CHANNELS)
        for _, rate in changes:
            self.assertAlmostEqual(rate, SYMBOL_RATE, delta=1)

        client.call("CloseInterface")
        client.leave()
        self.assertEqual(wait_for_exit(program, 15), 0, "the program ends with its last client")

    def test_a_snapshot_asked_for_by_a_client_that_leaves_at_once_is_measured_and_written(self):
        client = Client()
        program, _, setup = self.start_for_a_client(client)
        self.assertEqual(client.call("FileOpen", "s", setup), SUCCESS)
        self.assertEqual(client.call("ScanSnapshot", "s", ""), SUCCESS)
        client.leave()  # at once, as a command-line call does with its reply
        self.assertEqual(wait_for_exit(program, 30), 0, "the program ends once the snapshot has ended")
        files = self.results_files()
        self.assertEqual(len(files), 1, "one results file in %s" % os.listdir(self.home))
        with open(os.path.join(self.home, files[0]), encoding="utf-8") as f:
            results = f.read()
        # The quick setup saves the RF level alone: its row holds one reading per channel.
        rows = [line for line in results.splitlines() if line.startswith('"RF Level')]
        self.assertEqual(len(rows), 1, results)
        readings = []
        for field in rows[0].split(",")[1:]:
            try:
                readings.append(float(field.strip('"')))
            except ValueError:
                pass
        self.assertEqual(len(readings), len(CHANNELS), rows[0])

    def test_a_run_whose_client_left_ends_with_the_client_that_stopped_it(self):
        a = Client()
        program, owner, setup = self.start_for_a_client(a)
        self.assertEqual(a.call("FileOpen", "s", setup), SUCCESS)
        self.assertEqual(a.call("ScanRun", "s", ""), SUCCESS)
        a.leave()  # the run goes on until a client stops it
        b = Client()
        # Stopped once it measures: its backup is written just before the first pass.
        backup = lambda: any(n.upper().startswith("BACKUP_") for n in os.listdir(self.home))
        self.assertTrue(pump_until(lambda: b.get("ScanState") == RUNNING and backup(), 40), "the run measures")
        self.assertEqual(b.call("ScanStop"), SUCCESS)
        self.assertTrue(pump_until(lambda: b.get("ScanState") == STOPPED, 60), "the run ended")
        time.sleep(0.5)
        self.assertIsNone(program.poll(), "the program ended although B holds its object")
        self.assertEqual(b.owner(), owner)
        self.assertEqual(b.get("Status"), "Measurement complete")
        b.leave()
        self.assertEqual(wait_for_exit(program, 15), 0, "the program ends with its last client")

    def test_a_run_ended_by_the_logout_resumes_in_its_own_folder_when_the_session_starts_its_entry(self):
        def launch(entry, env):
            return self.start(entry_command(entry), env, cwd="/")
        self.resume_after_logout(launch)

    def test_a_program_whose_path_holds_an_equals_sign_resumes_when_a_desktop_launcher_starts_its_entry(self):
        # The program installed in a folder whose name env would take for an assignment
        # (with more a shell would read), with the libraries it links beside it, where it
        # finds them ($ORIGIN); the plug-ins are found on VELMAR_PLUGIN_PATH.
        folder = os.path.join(self.home, "opt", "x=y $HOME 'q' %f")
        os.makedirs(folder)
        self.velmar = os.path.join(folder, "velmar")
        shutil.copy2(os.environ["VELMAR_EXE"], self.velmar)
        built = os.path.dirname(os.environ["VELMAR_EXE"])
        linked = subprocess.run(["readelf", "-d", self.velmar], check=True, capture_output=True, text=True).stdout
        for name in re.findall(r"\(NEEDED\)\s+Shared library: \[(.*)\]", linked):
            if os.path.exists(os.path.join(built, name)):
                shutil.copy2(os.path.join(built, name), folder)

        def launch(entry, env):
            # GLib's launcher, as a desktop session starts its autostart entries.
            info = Gio.DesktopAppInfo.new_from_filename(entry)
            self.assertIsNotNone(info, "a launcher rejects the entry")
            context = Gio.AppLaunchContext()
            for name in set(os.environ) - set(env):
                context.unsetenv(name)
            for name, value in env.items():
                context.setenv(name, value)
            pids = []
            cwd = os.getcwd()
            os.chdir("/")
            try:
                info.launch_uris_as_manager([], context,
                                            GLib.SpawnFlags.SEARCH_PATH | GLib.SpawnFlags.DO_NOT_REAP_CHILD,
                                            None, None, lambda _info, pid, _data: pids.append(pid), None)
            finally:
                os.chdir(cwd)
            self.assertEqual(len(pids), 1)
            return self.adopt(pids[0])
        self.resume_after_logout(launch)
        # The kernel names the program by its resolved path: a temporary folder may be reached
        # through a symbolic link.
        self.assertEqual(os.readlink("/proc/%d/exe" % self.processes[-1].pid), os.path.realpath(self.velmar),
                         "the resumed program is this one")

    def adopt(self, pid):
        """A process started elsewhere, kept and ended as the ones self.start starts."""
        class Adopted:
            def __init__(self, pid):
                self.pid, self.returncode, self.stdout, self.stderr = pid, None, None, None

            def poll(self):
                if self.returncode is None:
                    done, status = os.waitpid(self.pid, os.WNOHANG)
                    if done:
                        self.returncode = os.waitstatus_to_exitcode(status)
                return self.returncode

            def kill(self):
                os.kill(self.pid, 9)

            def wait(self):
                if self.returncode is None:
                    self.returncode = os.waitstatus_to_exitcode(os.waitpid(self.pid, 0)[1])
                return self.returncode
        p = Adopted(pid)
        self.processes.append(p)
        return p

    def resume_after_logout(self, launch):
        """A run of the program self.velmar killed in its period wait, as a logout ends it,
        and resumed by launch(entry, environment), as the next login starts the entry: the
        pass it measures goes on in the interrupted run's results file."""
        client = Client()
        program, _, setup = self.start_for_a_client(client, settings="[Measurement Loop]\nPeriod=1\nUnit (s,m,h,d)=h\n")
        self.assertEqual(client.call("FileOpen", "s", setup), SUCCESS)
        self.assertEqual(client.call("ScanRun", "s", ""), SUCCESS)
        entry = resume_entry(os.path.join(self.home, "config"), self.home)
        waiting = lambda: str(client.get("Status")).startswith("Next measurement in ")
        self.assertTrue(pump_until(lambda: waiting() and os.path.exists(entry), 120), "the first pass measured")
        # The logout's last word: the program has no time to end the run.
        program.kill()
        program.wait()
        client.leave()
        files = self.results_files()
        self.assertEqual(len(files), 1, os.listdir(self.home))
        results = os.path.join(self.home, files[0])
        with open(results, newline="") as f:
            interrupted = f.read()
        lines = interrupted.split("\r\n")[:-1]

        # The next login: the session starts the entry's command line, in a folder of its
        # own and without the program folder that scripts/run sets.
        env = os.environ.copy()
        env.pop("VELMAR_HOME", None)
        env.update(QT_QPA_PLATFORM="offscreen", XDG_CONFIG_HOME=os.path.join(self.home, "config"))
        resumed = launch(entry, env)

        def pass_appended():
            with open(results, newline="") as f:
                return len(f.read().split("\r\n")) - 1 >= len(lines) + len(CHANNELS)
        self.assertTrue(pump_until(lambda: pass_appended() or resumed.poll() is not None, 120),
                        "no pass resumed into %s" % results)
        self.assertTrue(pass_appended(),
                        "no pass resumed into %s: the program ended with %s" % (results, resumed.poll()))
        with open(results, newline="") as f:
            text = f.read()
        self.assertTrue(text.startswith(interrupted), text)
        added = text[len(interrupted):].split("\r\n")
        self.assertEqual(added[len(CHANNELS):], [""], "a row per channel, each a whole line: %r" % added)
        for row in added[:len(CHANNELS)]:
            self.assertEqual(row.count(","), lines[-1].count(","), row)
        self.assertEqual(self.results_files(), files, "the run goes on in its results file")

    def test_a_run_stopped_while_the_link_opens_leaves_nothing_to_save(self):
        client = Client()
        program, _, setup = self.start_for_a_client(client)
        # Shown, the program would ask at its close about changes, and wait for an answer.
        client.call("Set", "ssv", INTERFACE, "Visible", GLib.Variant("b", True), interface=PROPERTIES)
        self.assertEqual(client.call("FileOpen", "s", setup), SUCCESS)
        self.assertEqual(client.call("ScanRun", "s", ""), SUCCESS)
        self.assertTrue(pump_until(lambda: client.get("Status") == "Opening channel", 20))
        self.assertEqual(client.call("ScanStop"), SUCCESS)
        self.assertTrue(pump_until(lambda: client.get("ScanState") == STOPPED, 30), "the run ended")
        self.assertEqual(client.get("Status"), "Measurement complete")
        client.leave()
        self.assertEqual(wait_for_exit(program, 15), 0, "the program ends with its last client, asking nothing")

    def test_a_hidden_program_ends_with_its_client_without_saving_a_changed_setup(self):
        client = Client()
        # The receiver's firmware captions the symbol-rate offset "(Hz)" when the link
        # opens: the snapshot has changed the setup by its hardware check.
        program, _, setup = self.start_for_a_client(client, {21: "Symbol Rate Offset (PPM)"})
        with open(setup, "rb") as f:
            before = f.read()
        self.assertEqual(client.call("FileOpen", "s", setup), SUCCESS)
        self.assertEqual(client.call("ScanSnapshot", "s", ""), SUCCESS)
        self.assertTrue(pump_until(lambda: client.get("Status") == "Checking hardware", 20))
        self.assertEqual(client.call("ScanStop"), SUCCESS)
        self.assertTrue(pump_until(lambda: client.get("ScanState") == STOPPED, 30), "the snapshot ended")
        client.leave()
        self.assertEqual(wait_for_exit(program, 15), 0, "nobody can answer a hidden program's question")
        with open(setup, "rb") as f:
            self.assertEqual(f.read(), before, "saved unasked")

    def test_started_by_the_bus_for_a_property_read_it_answers_and_ends_when_its_client_leaves(self):
        # A bus of its own that starts velmar for its first client, as a desktop's session
        # bus does with the activation file; no settings file: the program's first start.
        bus_dir = os.path.join(self.home, "bus")
        services = os.path.join(bus_dir, "services")
        os.makedirs(services)
        # A socket in the abstract namespace, which no file holds: a socket file's path in the
        # temporary folder would be refused beyond 107 bytes.
        address = "unix:abstract=velmar-test-bus-%d-%s" % (os.getpid(), os.path.basename(self.home))
        # The activation file the build writes.
        shutil.copy(os.environ["VELMAR_SERVICE_FILE"], services)
        self.assertTrue(start_private_bus(self.start, os.path.join(bus_dir, "bus.conf"), address, services,
                                          self.program_env(DBUS_SESSION_BUS_ADDRESS=address), None),
                        "the bus did not start")

        client = Client(address)
        self.assertEqual(client.get("ScanState"), STOPPED)  # the bus starts velmar for this read
        self.assertEqual(client.get("Status"), "Ready", "no first-start dialog holds the calls")
        self.assertIs(client.get("Visible"), False)
        pid = client.owner_pid()
        self.activated = pid

        client.leave()
        self.assertTrue(pump_until(lambda: not running(pid), 15), "velmar stays up with no client")
        with open(os.path.join(self.home, "Velmar.ini"), newline="") as f:
            # The first start's family: Ax where its plug-in is built, else Cx.
            plugins = os.environ.get("VELMAR_PLUGIN_PATH", "")
            family = "Ax" if os.path.exists(os.path.join(plugins, "libVelprocAx.so")) else "Cx"
            self.assertIn("Model=" + family, f.read(), "it closed as a user's exit does, with the defaults taken")

    def test_without_a_display_it_ends_with_a_message(self):
        env = self.program_env(DBUS_STARTER_BUS_TYPE="session")
        for name in ("QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"):
            env.pop(name, None)
        display = take_unserved_display()
        if display is not None:
            self.addCleanup(os.unlink, display[1])
        cases = [("no display set", env), ("an X display nobody serves", None if display is None else
                                           dict(env, DISPLAY=":%d" % display[0]))]
        for what, case in cases:
            with self.subTest(what):
                if case is None:
                    self.skipTest("no display number from %d to %d is free" % UNSERVED_DISPLAYS)
                program = self.start([self.velmar], case, stderr=subprocess.PIPE, text=True)
                _, err = program.communicate(timeout=20)
                self.assertEqual(program.returncode, 1, err)
                self.assertIn("QT_QPA_PLATFORM=offscreen", err)


@unittest.skipIf(Gio is None, "python3-gi is not installed")
class TwoProgramFolders(ProgramHarness):
    """Two programs run at once from two program folders in one session, a receiver each, as a
    lab with two receivers runs them: each run has a resume entry of its own in the session's
    autostart folder. Each program runs offscreen against a korsim of its own, on a bus of its
    own through which the test drives it."""
    def folder(self, name):
        """A program folder with settings naming a korsim of its own, an hourly run and the
        quick setup; returns (folder, environment of its programs, setup)."""
        folder = os.path.join(self.home, name)
        os.makedirs(folder)
        with open(os.path.join(folder, "Velmar.ini"), "w") as f:
            f.write("[Hardware]\nModel=Cx\nMode=14\n[Save]\nAuto Name=-1\n[Comms]\nRemote Control=Trasso.clsEthernet\n"
                    "IP Address=127.0.0.1\nPort=%d\n[Measurement Loop]\nPeriod=1\nUnit (s,m,h,d)=h\n"
                    % self.start_korsim())
        setup = os.path.join(folder, "quick.vms")
        with open(os.environ["VELMAR_DEMO_SETUP"], newline="", encoding="cp1252") as f:
            text = quick_setup(f.read())
        with open(setup, "w", newline="", encoding="cp1252") as f:
            f.write(text)
        # A bus of the folder's programs: both hold the service name, each on its own bus.
        address = "unix:abstract=velmar-folder-bus-%s-%d" % (os.path.basename(self.home), len(self.processes))
        self.assertTrue(start_private_bus(self.start, os.path.join(folder, "bus.conf"), address),
                        "the bus did not start")
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_CONFIG_HOME=os.path.join(self.home, "config"),
                   DBUS_SESSION_BUS_ADDRESS=address)
        env.pop("VELMAR_HOME", None)
        return folder, env, setup

    def client_of(self, env, program):
        """A client on the program's bus once the program has taken its name and shown its
        window."""
        client = Client(env["DBUS_SESSION_BUS_ADDRESS"])
        self.assertTrue(pump_until(lambda: client.owner() is not None or program.poll() is not None, 60))
        self.assertIsNotNone(client.owner(), "velmar ended with %s before taking its name" % program.poll())
        self.assertTrue(pump_until(lambda: client.get("Visible") is True, 30), "the window is not shown")
        return client

    def waiting(self, client):
        return str(client.get("Status")).startswith("Next measurement in ")

    def rows(self, folder):
        """The name of the folder's results file and its lines."""
        files = sorted(n for n in os.listdir(folder) if n.upper().endswith(".CSV"))
        self.assertEqual(len(files), 1, os.listdir(folder))
        with open(os.path.join(folder, files[0]), newline="") as f:
            return files[0], f.read().split("\r\n")[:-1]

    def backups(self, folder):
        return [os.path.join(folder, n) for n in os.listdir(folder) if n.startswith("BACKUP_")]

    def entries(self):
        autostart = os.path.join(self.home, "config", "autostart")
        return sorted(os.path.join(autostart, n) for n in os.listdir(autostart) if n.endswith(".desktop"))

    def test_the_runs_of_two_folders_have_an_entry_each_and_each_resumes_from_its_own(self):
        config = os.path.join(self.home, "config")
        # Blanks and UTF-8 in one folder's path, a link in the other's.
        folders = [self.folder("lab 1"), self.folder("r\u00e9cepteur 2")]
        os.symlink(folders[1][0], os.path.join(self.home, "link"))
        homes = [folders[0][0], os.path.join(self.home, "link")]
        programs = [self.start([self.velmar, setup], dict(env, VELMAR_HOME=home))
                    for (_, env, setup), home in zip(folders, homes)]
        clients = [self.client_of(env, p) for (_, env, _), p in zip(folders, programs)]
        for client in clients:
            self.assertEqual(client.call("ScanRun", "s", ""), SUCCESS)
        expected = sorted(resume_entry(config, folder) for folder, _, _ in folders)
        self.assertTrue(pump_until(lambda: all(self.waiting(c) for c in clients), 120), "the first passes measured")
        self.assertEqual(self.entries(), expected, "an entry for each folder")
        for folder, _, _ in folders:
            backups = self.backups(folder)
            self.assertEqual(len(backups), 1, os.listdir(folder))
            self.assertTrue(os.path.samefile(entry_command(resume_entry(config, folder))[-1], backups[0]),
                            "the entry names its own folder's backup")

        # The logout's last word for both; the next login starts each entry's command line,
        # in a folder of its own and without the program folder, the link gone by then.
        for client, program in zip(clients, programs):
            program.kill()
            program.wait()
            client.leave()
        os.unlink(homes[1])
        before = [self.rows(folder) for folder, _, _ in folders]
        programs = [self.start(entry_command(entry), env, cwd="/")
                    for entry, (_, env, _) in zip([resume_entry(config, f) for f, _, _ in folders], folders)]
        clients = [self.client_of(env, p) for (_, env, _), p in zip(folders, programs)]

        def resumed():
            return all(len(self.rows(folder)[1]) >= len(rows) + len(CHANNELS)
                       for (folder, _, _), (_, rows) in zip(folders, before))
        self.assertTrue(pump_until(lambda: resumed() and all(self.waiting(c) for c in clients), 120),
                        "each run resumed into its own results file")
        for (folder, _, _), (name, rows) in zip(folders, before):
            self.assertEqual(self.rows(folder)[0], name)
            self.assertEqual(self.rows(folder)[1][:len(rows)], rows)

        # The first run stopped: its backup and entry go, the other's stay.
        self.assertEqual(clients[0].call("ScanStop"), SUCCESS)
        self.assertTrue(pump_until(lambda: clients[0].get("ScanState") == STOPPED, 60), "the run ended")
        self.assertEqual(self.backups(folders[0][0]), [])
        self.assertEqual(self.entries(), [resume_entry(config, folders[1][0])])
        self.assertTrue(os.path.samefile(entry_command(self.entries()[0])[-1], self.backups(folders[1][0])[0]))
        for client in clients:
            client.leave()


if __name__ == "__main__":
    unittest.main(verbosity=2)
