#!/usr/bin/python3
"""scripts/run as a user runs it, offscreen (no window is drawn anywhere) and on a session
bus of its own: it starts the receiver simulator, then Velmar against it; when the
simulator cannot take its port, it says so, naming KORSIM_PORT, ends with a failure and
starts no program; an existing demo folder that names another port is said to.

Environment: VELMAR_BUILD_DIR, the build that scripts/run runs (built already).
"""
import os
import signal
import socket
import subprocess
import tempfile
import time
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.environ.get("VELMAR_BUILD_DIR", os.path.join(ROOT, "build"))
VELMAR = os.path.realpath(os.path.join(BUILD, "bin", "velmar"))
BOUND = 120  # seconds for scripts/run to end: its build step has nothing to do


def run_script(home, port, bus):
    """scripts/run in a session of its own (so that all it started can be ended)."""
    env = dict(os.environ, VELMAR_BUILD_DIR=BUILD, VELMAR_HOME=home, KORSIM_PORT=str(port),
               VELMAR_DEMO_FAMILY="Cx", QT_QPA_PLATFORM="offscreen", XDG_CONFIG_HOME=home + "-config",
               DBUS_SESSION_BUS_ADDRESS=bus)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "VELMAR_JOBS"):
        env.pop(name, None)
    return subprocess.Popen([os.path.join(ROOT, "scripts", "run")], env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, start_new_session=True)


def readme_example(after):
    """The README's first sh block after the line that begins with `after`."""
    with open(os.path.join(ROOT, "README.md")) as f:
        text = f.read()
    start = text.index("```sh\n", text.index("\n" + after)) + len("```sh\n")
    return text[start:text.index("```", start)]


def offered(bus):
    """True when the automation service has its name on the bus (the program is up)."""
    asked = subprocess.run(["dbus-send", "--bus=" + bus, "--print-reply", "--dest=org.freedesktop.DBus", "/",
                            "org.freedesktop.DBus.NameHasOwner", "string:Velmar.RemoteControl"],
                           capture_output=True, text=True, timeout=30)
    return "boolean true" in asked.stdout


def finish(process, seconds):
    """(status, stdout, stderr), or status None when it had to be killed after `seconds`."""
    try:
        out, err = process.communicate(timeout=seconds)
        return process.returncode, out, err
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        out, err = process.communicate()
        return None, out, err


def velmar_processes(home):
    """The ids of the velmar processes that run with VELMAR_HOME=home."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            if os.path.realpath("/proc/%s/exe" % pid) != VELMAR:
                continue
            with open("/proc/%s/environ" % pid, "rb") as f:
                if ("VELMAR_HOME=" + home).encode() in f.read().split(b"\0"):
                    found.append(int(pid))
        except OSError:
            pass
    return found


def answers(port):
    """True when a receiver answers "*IDN?" on the port."""
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=5) as link:
            link.sendall(b"*IDN?\n")
            return bool(link.recv(256))
    except OSError:
        return False


def unserved_port():
    """A socket that holds a port of 127.0.0.1 without listening on it, so that no other
    program is given the port until it is closed; korsim (SO_REUSEADDR) listens on it all
    the same."""
    held = socket.socket()
    held.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    held.bind(("127.0.0.1", 0))
    return held


class ScriptsRun(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.home = os.path.join(self.folder.name, "demo")
        # A session bus of the test's own, which no other test's program shares.
        self.daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.bus = self.daemon.stdout.readline().strip()
        self.assertTrue(self.bus, "a session bus")

    def tearDown(self):
        self.daemon.kill()
        self.daemon.wait()
        self.daemon.stdout.close()
        self.folder.cleanup()

    def test_a_port_taken_by_another_program_starts_no_velmar(self):
        # Another program holds the port: it would take the program's connection.
        with socket.socket() as holder:
            holder.bind(("127.0.0.1", 0))
            holder.listen(8)
            port = holder.getsockname()[1]
            holder.settimeout(0.2)
            process = run_script(self.home, port, self.bus)
            connected = started = False
            end = time.monotonic() + BOUND
            while process.poll() is None and not (connected or started) and time.monotonic() < end:
                try:
                    holder.accept()[0].close()
                    connected = True
                except socket.timeout:
                    started = offered(self.bus)
            status, out, err = finish(process, 0 if connected or started else 5)
            self.assertFalse(connected, "a program connected to the port's holder\n" + err)
            self.assertFalse(started, "Velmar started\n" + err)
            self.assertIsNotNone(status, "scripts/run did not end\n" + err)
            self.assertNotEqual(status, 0, err)
            self.assertIn("listen on 127.0.0.1:%d: Address already in use" % port, err)
            self.assertIn("KORSIM_PORT", err)
        self.assertFalse(os.path.exists(self.home), "no demo folder that names the taken port")

    def serve(self, port, check=lambda: None):
        """scripts/run until its Velmar is up, then check() and the program closed by
        SIGTERM, as a logout closes it; (status, stdout, stderr) of scripts/run."""
        process = run_script(self.home, port, self.bus)
        try:
            end = time.monotonic() + BOUND
            while not offered(self.bus) and process.poll() is None and time.monotonic() < end:
                time.sleep(0.2)
            programs = velmar_processes(self.home)
            self.assertEqual(len(programs), 1, "one velmar started, up")
            self.assertTrue(offered(self.bus), "one velmar started, up")
            check()
            os.kill(programs[0], signal.SIGTERM)
            return finish(process, BOUND)
        finally:
            if process.poll() is None:
                os.killpg(process.pid, signal.SIGKILL)
                process.communicate()

    def test_a_free_port_serves_the_demo_until_velmar_ends(self):
        held = unserved_port()
        self.addCleanup(held.close)
        port = held.getsockname()[1]

        def check():
            self.assertTrue(answers(port), "the simulator serves the port")
            with open(os.path.join(self.home, "Velmar.ini")) as f:
                self.assertIn("Port=%d\n" % port, f.read())
        status, out, err = self.serve(port, check)
        self.assertEqual(status, 0, err)
        self.assertIn("listening on 127.0.0.1:%d" % port, out)
        end = time.monotonic() + 10
        while answers(port) and time.monotonic() < end:
            time.sleep(0.1)
        self.assertFalse(answers(port), "the simulator ends with the program")

    def test_the_readmes_client_example_pasted_as_scripts_run_starts_snapshots_the_demo(self):
        held = unserved_port()
        self.addCleanup(held.close)
        example = readme_example("A snapshot of the demo, against the Velmar that `scripts/run` started")
        process = run_script(self.home, held.getsockname()[1], self.bus)
        try:
            # Pasted at once, before the program has taken its name on the bus.
            env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.bus, VELMAR_HOME=self.home, VELMAR_BUILD_DIR=BUILD)
            pasted = subprocess.run(["bash", "-c", example], cwd=ROOT, env=env, capture_output=True, text=True,
                                    timeout=BOUND + 180)
            self.assertEqual(pasted.returncode, 0, pasted.stdout + pasted.stderr)
            self.assertEqual(pasted.stdout.split("\n")[-2], "(<'Measurement complete'>,)", pasted.stdout)
            programs = velmar_processes(self.home)
            self.assertEqual(len(programs), 1)
            os.kill(programs[0], signal.SIGTERM)
            status, _, err = finish(process, BOUND)
            self.assertEqual(status, 0, err)
        finally:
            if process.poll() is None:
                os.killpg(process.pid, signal.SIGKILL)
                process.communicate()

    def test_an_existing_demo_folder_that_names_another_port_is_said_to(self):
        held, other = unserved_port(), unserved_port()
        self.addCleanup(held.close)
        self.addCleanup(other.close)
        port = held.getsockname()[1]
        for what, named in (("the same port", port), ("another port", other.getsockname()[1])):
            with self.subTest(what):
                os.makedirs(self.home, exist_ok=True)
                # As the program writes it again after the user's options: CR LF, another case.
                with open(os.path.join(self.home, "Velmar.ini"), "w", newline="") as f:
                    f.write("[Hardware]\r\nModel=Cx\r\nMode=14\r\n[COMMS]\r\nRemote Control=Trasso.clsEthernet\r\n"
                            "IP Address=127.0.0.1\r\nport = %d\r\n" % named)
                status, _, err = self.serve(port)
                self.assertEqual(status, 0, err)
                said = [line for line in err.splitlines() if "KORSIM_PORT" in line]
                if named == port:
                    self.assertEqual(said, [], err)
                else:
                    self.assertEqual(len(said), 1, err)
                    for part in (self.home, "port %d" % named, "KORSIM_PORT %d" % port):
                        self.assertIn(part, said[0])


if __name__ == "__main__":
    unittest.main()
