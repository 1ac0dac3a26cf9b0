#!/usr/bin/python3
"""scripts/install as a user runs it, into program folders of the test's own (their paths
holding blanks, quotes, `$` and backslashes, reached through links): a first install and an
upgrade over it put the build's files in place alike, the upgrade by renaming each over the
one of its name, so that a program running from the folder goes on; what an older build's
install left that this build does not have goes, the user's files stay; the installed bus
activation file, copied where the README says, lets the session bus start the installed
program, and that program is the build's; an install killed during its renames leaves the folder
marked, the program refuses to start from it, and the next install finishes it, and one ended by
SIGTERM says so; over an install of a build whose program knows no mark, a start during the
renames runs one build whole or is refused; a folder under a name the install writes is found
before anything changes; an install holds its folder until its end.

Environment: VELMAR_BUILD_DIR, the build that scripts/install installs (built already);
VELMAR_FOREIGN_PLUGINS, the folder of the libraries of other builds that tests/platform builds;
VELMAR_BEFORE_THE_MARK, the program of a build made before the mark (tests/scripts builds it).
"""
import fcntl
import filecmp
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.environ.get("VELMAR_BUILD_DIR", os.path.join(ROOT, "build"))
BIN = os.path.join(BUILD, "bin")
# The program of a build made before the mark, which looks for none.
BEFORE_THE_MARK = os.environ.get("VELMAR_BEFORE_THE_MARK") or os.path.join(BUILD, "tests", "scripts", "before-the-mark",
                                                                           "velmar")
sys.path.insert(0, os.path.join(ROOT, "tests", "app"))
from remote_client_test import Client, Gio, pump_until, quick_setup, running  # noqa: E402
from no_plugin_test import contract, mapped_files, stamped  # noqa: E402

SERVICE = "Velmar.RemoteControl.service"
LISTED = ".velmar-installed"
MARK = ".velmar-install-unfinished"
# The files of the project a program maps: itself and the project's libraries.
PROJECT_FILE = re.compile(r"^(velmar|lib(Vel|Kordrv|Trasso).*\.so(\.[0-9]+)?)$")


def install(folder, before=(), **env):
    """scripts/install `folder`, its command line after `before`, with `env` added to the
    environment: (status, stdout, stderr)."""
    done = subprocess.run([*before, os.path.join(ROOT, "scripts", "install"), folder],
                          env=dict(os.environ, VELMAR_BUILD_DIR=BUILD, **env), stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, errors="surrogateescape", timeout=300)
    return done.returncode, done.stdout, done.stderr


def inodes(folder, names):
    return {name: os.stat(os.path.join(folder, name)).st_ino for name in names}


def staged(folder):
    """What an install leaves in `folder` of its work: its stages and its mark."""
    return sorted(n for n in os.listdir(folder) if n.startswith(".velmar-install.") or n == MARK)


def stand_in_mv(tools):
    """A `mv` in the folder `tools` that, as the install runs it for the path it renames to
    (its last argument): kills the install before the rename for $VELMAR_TEST_KILL_AT, sends it
    SIGTERM and renames for $VELMAR_TEST_TERM_AT, and for $VELMAR_TEST_PAUSE_AT makes the file
    $VELMAR_TEST_PAUSED and renames once it is gone (300 s at most). The environment that puts
    it first on PATH."""
    os.makedirs(tools)
    with open(os.path.join(tools, "mv"), "w") as f:
        f.write('#!/bin/sh\nfor last; do :; done\n'
                'if [ "$last" = "$VELMAR_TEST_KILL_AT" ]; then kill -KILL "$PPID"; exit 1; fi\n'
                'if [ "$last" = "$VELMAR_TEST_TERM_AT" ]; then kill -TERM "$PPID"; fi\n'
                'if [ "$last" = "$VELMAR_TEST_PAUSE_AT" ]; then\n'
                '  : > "$VELMAR_TEST_PAUSED"; n=0\n'
                '  while [ -e "$VELMAR_TEST_PAUSED" ] && [ "$n" -lt 3000 ]; do sleep 0.1; n=$((n + 1)); done\n'
                'fi\n'
                'exec %s "$@"\n' % shutil.which("mv"))
    os.chmod(os.path.join(tools, "mv"), 0o755)
    return {"PATH": tools + os.pathsep + os.environ["PATH"]}


def listing(folder):
    """Each entry of `folder` with what its status tells of its bytes."""
    return {name: (st.st_ino, st.st_size, st.st_mtime_ns)
            for name, st in ((n, os.lstat(os.path.join(folder, n))) for n in os.listdir(folder))}


@unittest.skipIf(Gio is None, "python3-gi is not installed")
class ScriptsInstall(unittest.TestCase):
    def setUp(self):
        self.temp = os.path.realpath(tempfile.mkdtemp(prefix="velmar install "))
        self.processes = []
        self.activated = []

    def tearDown(self):
        for pid in self.activated:
            if running(pid):
                os.kill(pid, 9)
        for p in self.processes:
            p.kill()
            p.wait()
            p.stdout.close()
        shutil.rmtree(self.temp, ignore_errors=True)

    def folder(self, name="a b 'c' $HOME\\d"):
        """The program folder `name`/velmar in the test's folder, and the path the install is
        given: the same reached through a link."""
        real = os.path.join(self.temp, name, "velmar")
        os.makedirs(os.path.dirname(real))
        os.symlink(os.path.join(self.temp, name), os.path.join(self.temp, "link"))
        return real, os.path.join(self.temp, "link", "velmar")

    def assert_installed(self, folder, out):
        """Every file the folder's list names is the build's, and the list names the program."""
        with open(os.path.join(folder, LISTED)) as f:
            listed = f.read().split("\n")[:-1]
        self.assertIn("velmar", listed)
        self.assertIn("libVelprocCx.so", listed)
        for name in listed:
            if name != SERVICE:
                with self.subTest(name):
                    self.assertTrue(filecmp.cmp(os.path.join(BIN, name), os.path.join(folder, name), shallow=False))
        self.assertIn("install: Velmar is installed in %s" % folder, out)
        return listed

    def first_install(self):
        """The folder of self.folder() with the build installed: its path, the path the install is
        given, and the names its list gives."""
        folder, given = self.folder()
        status, out, err = install(given)
        self.assertEqual(status, 0, err)
        return folder, given, self.assert_installed(folder, out)

    def program_env(self):
        """The environment a program of the folder runs in: offscreen, in its own folder (no
        VELMAR_HOME), with nothing that points the loader elsewhere; and a session bus of its
        own, started in it."""
        data = tempfile.mkdtemp(prefix="data-", dir=self.temp)
        os.makedirs(os.path.join(data, "dbus-1", "services"))
        env = {k: v for k, v in os.environ.items()
               if k not in ("VELMAR_HOME", "VELMAR_PLUGIN_PATH", "LD_LIBRARY_PATH", "DISPLAY", "WAYLAND_DISPLAY")}
        # Its runtime folder the test's own too, never one it would make in the temporary folder.
        runtime = os.path.join(self.temp, "runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        env.update(XDG_DATA_HOME=data, QT_QPA_PLATFORM="offscreen", XDG_CONFIG_HOME=os.path.join(self.temp, "config"),
                   XDG_RUNTIME_DIR=runtime)
        return env

    def start_bus(self, env):
        """A session bus of the test's own, started in `env`: its address."""
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"], env=env,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.processes.append(bus)
        return bus.stdout.readline().strip()

    def quick_setup_file(self):
        """The demo's quick setup, of family Cx, in the test's folder: its path."""
        setup = os.path.join(self.temp, "quick.vms")
        with open(os.path.join(ROOT, "app", "demo", "demo.vms"), newline="", encoding="cp1252") as f:
            text = quick_setup(f.read())
        with open(setup, "w", newline="", encoding="cp1252") as f:
            f.write(text)
        return setup

    def client_of_the_installed(self, folder):
        """A session bus that starts the installed program for its first client from the
        installed activation file, copied to $XDG_DATA_HOME/dbus-1/services/; the client, once
        the bus has started the program, and the program's process id. The program runs
        offscreen, in its own folder (no VELMAR_HOME)."""
        env = self.program_env()
        shutil.copy(os.path.join(folder, SERVICE), os.path.join(env["XDG_DATA_HOME"], "dbus-1", "services"))
        client = Client(self.start_bus(env))
        self.assertEqual(client.get("Status", timeout=60), "Ready")  # the bus starts it for this read
        pid = client.owner_pid()
        self.activated.append(pid)
        self.assertEqual(os.path.realpath("/proc/%d/exe" % pid), os.path.join(folder, "velmar"))
        return client, pid

    def assert_runs_the_build(self, pid, folder):
        """The program's own files that the process maps are the folder's, and the build's."""
        mapped = [path for path in mapped_files(pid) if PROJECT_FILE.match(os.path.basename(path))]
        self.assertIn(os.path.join(folder, "libVelface.so.%d" % contract()), mapped)
        for path in mapped:
            with self.subTest(path):
                self.assertEqual(os.path.dirname(path), folder)
                self.assertTrue(filecmp.cmp(os.path.join(BIN, os.path.basename(path)), path, shallow=False))

    def start_from(self, folder):
        """The folder's velmar started as the bus starts it for a client, on a bus of the
        test's own, and the quick setup of family Cx opened by the client: (status, its lines on
        stderr, set()) when it ends before it takes its name on the bus, or (None, its lines, the
        files of the program's own it maps with its family bound) once it has; it has ended
        then, by SIGTERM, with 0."""
        env = self.program_env()
        address = self.start_bus(env)
        env.update(DBUS_SESSION_BUS_ADDRESS=address, DBUS_STARTER_BUS_TYPE="session")
        err = os.path.join(env["XDG_DATA_HOME"], "stderr")
        with open(err, "w") as f:
            program = subprocess.Popen([os.path.join(folder, "velmar")], env=env, stdin=subprocess.DEVNULL,
                                       stdout=subprocess.DEVNULL, stderr=f)
        self.activated.append(program.pid)

        def lines():
            with open(err, errors="replace") as f:
                return [line for line in f.read().splitlines() if line.startswith("velmar:")]
        client = Client(address)
        self.assertTrue(pump_until(lambda: client.owner() is not None or program.poll() is not None, 60))
        if program.poll() is not None:
            client.leave()
            return program.returncode, lines(), set()
        self.assertEqual(client.call("FileOpen", "s", self.quick_setup_file(), timeout=60), -1, lines())
        mapped = {path for path in mapped_files(program.pid) if PROJECT_FILE.match(os.path.basename(path))}
        program.terminate()
        self.assertEqual(program.wait(timeout=60), 0, lines())
        client.leave()
        return None, lines(), mapped

    def test_an_upgrade_over_a_running_program_replaces_its_files_as_the_first_install_wrote_them(self):
        folder, given = self.folder()
        status, out, err = install(given)
        self.assertEqual(status, 0, err)
        listed = self.assert_installed(folder, out)
        client, pid = self.client_of_the_installed(folder)
        self.assert_runs_the_build(pid, folder)
        before = {name: os.stat(os.path.join(folder, name)).st_ino for name in listed}

        # Twice: the second time the program runs a velmar the first replaced.
        for upgrade in (1, 2):
            status, out, err = install(given)
            self.assertEqual(status, 0, err)
            self.assertEqual(self.assert_installed(folder, out), listed)
            self.assertIn("install: velmar (process %d) runs the build it started with from %s until it ends"
                          % (pid, folder), err)
            for name in listed:
                with self.subTest(name, upgrade=upgrade):
                    inode = os.stat(os.path.join(folder, name)).st_ino
                    self.assertNotEqual(inode, before[name], "replaced, not written over where the program reads it")
                    before[name] = inode
        # The running program goes on, and binds a family from the files now installed.
        self.assertEqual(client.call("FileOpen", "s", self.quick_setup_file()), -1)
        self.assertIn(os.path.join(folder, "libVelprocCx.so"), mapped_files(pid))
        client.leave()
        self.assertTrue(pump_until(lambda: not running(pid), 30), "the program ends with its client")
        # Its settings file, written at its close into its folder, the install's.
        self.assertTrue(os.path.isfile(os.path.join(folder, "Velmar.ini")))

    def test_an_install_over_an_older_builds_leaves_nothing_of_it_that_runs_and_keeps_the_users_files(self):
        folder, given = self.folder()
        status, out, err = install(given)
        self.assertEqual(status, 0, err)
        # The install of an older build: its libVelface of another build, a plug-in this build
        # does not have, which its list names; and the user's files beside them.
        ours = "libVelface.so.%d" % contract()
        shutil.copy(stamped(ours), os.path.join(folder, ours))
        shutil.copy(os.path.join(folder, "libVelprocCx.so"), os.path.join(folder, "libVelprocQx.so"))
        # Names of the list that are paths, of files there: never the install's to remove.
        outside = os.path.join(os.path.dirname(folder), "outside")
        with open(os.path.join(folder, LISTED), "a") as f:
            f.write("libVelprocQx.so\n../outside\n%s\nLogs/Velmar.log\n/Logs/Velmar.log\n" % outside)
        with open(outside, "w") as f:
            f.write("not the install's\n")
        users = {"Velmar.ini": "[Hardware]\nModel=Cx\nMode=14\n", os.path.join("Logs", "Velmar.log"): "a fault\n",
                 "VM_250101_1200.CSV": "results\n", "BACKUP_VM_250101_1200_1.vms": "a backup\n",
                 "libMine.so": "the user's own\n"}
        for name, text in users.items():
            os.makedirs(os.path.dirname(os.path.join(folder, name)), exist_ok=True)
            with open(os.path.join(folder, name), "w") as f:
                f.write(text)
        old = subprocess.run([os.path.join(folder, "velmar")], env=self.program_env(),
                             stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
        self.assertEqual(old.returncode, 127, "the older build is what runs\n" + old.stderr)
        self.assertIn("velmar: %s, a platform library, was built for plug-in contract" % os.path.join(folder, ours),
                      old.stderr)

        status, out, err = install(given)
        self.assertEqual(status, 0, err)
        listed = self.assert_installed(folder, out)
        self.assertNotIn("libVelprocQx.so", listed)
        self.assertFalse(os.path.exists(os.path.join(folder, "libVelprocQx.so")))
        self.assertIn("install: removed %s, which this build does not have" % os.path.join(folder, "libVelprocQx.so"),
                      out)
        with open(outside) as f:
            self.assertEqual(f.read(), "not the install's\n")
        for name, text in users.items():
            with self.subTest(name):
                with open(os.path.join(folder, name)) as f:
                    self.assertEqual(f.read(), text)
        self.assertEqual(staged(folder), [], "nothing staged left")
        _, pid = self.client_of_the_installed(folder)
        self.assert_runs_the_build(pid, folder)

    def test_an_install_killed_during_its_renames_stops_the_programs_start_and_the_next_install_finishes_it(self):
        folder, given, listed = self.first_install()
        # A plug-in of an older build that the list names.
        shutil.copy(os.path.join(folder, "libVelprocCx.so"), os.path.join(folder, "libVelprocQx.so"))
        with open(os.path.join(folder, LISTED), "a") as f:
            f.write("libVelprocQx.so\n")
        before = inodes(folder, listed + [LISTED])

        # Killed as it is about to rename a driver into place: the `mv` it runs for that kills
        # it first.
        status, _, err = install(given, **stand_in_mv(os.path.join(self.temp, "tools")),
                                 VELMAR_TEST_KILL_AT=os.path.join(folder, "libKordrvCx.so.6"))
        self.assertEqual(status, -signal.SIGKILL, err)
        # The program first, in a file of its own; the driver and the list are the old ones
        # still, and its stage is left.
        after = inodes(folder, listed + [LISTED])
        for name in ("velmar", "libKordrvCx.so.6", LISTED):
            with self.subTest(name):
                self.assertEqual(after[name] != before[name], name == "velmar")
        self.assertEqual(len(staged(folder)), 2, staged(folder))
        self.assertIn(MARK, staged(folder))
        # What a cut install of another build may have put there, its mark naming it.
        shutil.copy(os.path.join(folder, "libVelprocCx.so"), os.path.join(folder, "libVelprocZx.so"))
        with open(os.path.join(folder, MARK), "a") as f:
            f.write("libVelprocZx.so\n")

        # The program does not start from the folder, and says why in one line.
        start = subprocess.run([os.path.join(folder, "velmar")], env=self.program_env(),
                               stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
        self.assertEqual(start.returncode, 127, start.stderr)
        self.assertEqual([line for line in start.stderr.splitlines() if line.startswith("velmar:")],
                         ["velmar: %s is installed only in part, for an install into it was cut short or is under "
                          "way: let it end, or run the install again (scripts/install %s)" % (folder, folder)])
        self.assertFalse(os.path.exists(os.path.join(folder, "Velmar.ini")), "nothing of the program ran")

        # The next install finishes it: what the list and the mark name that this build does
        # not have goes, and nothing of the cut install is left.
        status, out, err = install(given)
        self.assertEqual(status, 0, err)
        self.assertEqual(self.assert_installed(folder, out), listed)
        for name in ("libVelprocQx.so", "libVelprocZx.so"):
            with self.subTest(name):
                self.assertFalse(os.path.exists(os.path.join(folder, name)))
                self.assertIn("install: removed %s, which this build does not have" % os.path.join(folder, name), out)
        self.assertEqual(staged(folder), [])
        _, pid = self.client_of_the_installed(folder)
        self.assert_runs_the_build(pid, folder)

    def test_over_an_install_whose_program_knows_no_mark_a_start_during_the_renames_runs_one_build_or_is_refused(self):
        # The install of an earlier build, made before the mark: its program one that looks for
        # no mark, each of its files that build's (its bytes with bytes of that build's after
        # them), and its list.
        previous, _, listed = self.first_install()
        shutil.copy(BEFORE_THE_MARK, os.path.join(previous, "velmar"))
        for name in listed:
            with open(os.path.join(previous, name), "ab") as f:
                f.write(b"\0of an earlier build\0")

        def build_of(path):
            for build, folder in (("this build", BIN), ("the earlier build", previous)):
                if filecmp.cmp(os.path.join(folder, os.path.basename(path)), path, shallow=False):
                    return build
            return path

        # Killed as it is about to rename each of these: the program, a plug-in, its driver, the
        # list. Only before the program is renamed does a program start, the earlier one, whole.
        refusal = "velmar: %s is installed only in part, for an install into it was cut short or is under way: let " \
                  "it end, or run the install again (scripts/install %s)"
        tools = stand_in_mv(os.path.join(self.temp, "tools"))
        for at, runs in (("velmar", "the earlier build"), ("libVelprocCx.so", None), ("libKordrvCx.so.6", None),
                         (LISTED, None)):
            with self.subTest(killed_at=at):
                folder = os.path.join(self.temp, "upgraded at " + at)
                os.mkdir(folder)
                for name in os.listdir(previous):
                    os.link(os.path.join(previous, name), os.path.join(folder, name))
                status, _, err = install(folder, **tools, VELMAR_TEST_KILL_AT=os.path.join(folder, at))
                self.assertEqual(status, -signal.SIGKILL, err)
                self.assertIn(MARK, staged(folder))
                status, said, mapped = self.start_from(folder)
                if runs is None:
                    self.assertEqual((status, said), (127, [refusal % (folder, folder)]))
                else:
                    self.assertIsNone(status, said)
                    self.assertIn(os.path.join(folder, "libKordrvCx.so.6"), mapped)
                    self.assertEqual({path: build_of(path) for path in mapped}, {path: runs for path in mapped})

    def test_a_folder_under_a_name_the_install_writes_is_found_before_anything_of_the_install_changes(self):
        folder, given, listed = self.first_install()
        for name in ("libKordrvCx.so.6", LISTED, MARK):
            with self.subTest(name):
                path = os.path.join(folder, name)
                aside = os.path.join(self.temp, "aside")
                if os.path.exists(path):
                    os.rename(path, aside)
                os.mkdir(path)
                with open(os.path.join(path, "kept"), "w") as f:
                    f.write("the user's\n")
                before = listing(folder)
                status, _, err = install(given)
                self.assertEqual(status, 1, err)
                self.assertEqual([line for line in err.splitlines() if line.startswith("install:")],
                                 ["install: %s is a folder, where the install puts a file: move it away and run the "
                                  "install again" % path,
                                  "install: nothing of the install in %s has changed" % folder])
                self.assertEqual(listing(folder), before)
                self.assertEqual(os.listdir(path), ["kept"])
                shutil.rmtree(path)
                if os.path.exists(aside):
                    os.rename(aside, path)
        # Nothing of the install was changed, so the program starts.
        _, pid = self.client_of_the_installed(folder)
        self.assert_runs_the_build(pid, folder)

    def test_an_install_ended_by_sigterm_after_its_mark_is_renamed_in_says_so_and_the_next_finishes_it(self):
        folder, given, listed = self.first_install()
        tools = stand_in_mv(os.path.join(self.temp, "tools"))
        # The signal while the mark, or the list, is renamed: each rename is done.
        for at in (MARK, LISTED):
            with self.subTest(at=at):
                status, _, err = install(given, **tools, VELMAR_TEST_TERM_AT=os.path.join(folder, at))
                self.assertEqual(status, -signal.SIGTERM, err)
                self.assertEqual([line for line in err.splitlines() if line.startswith("install:")],
                                 ["install: %s is installed only in part: run the install again" % folder])
                self.assertEqual(staged(folder), [MARK])
        status, out, err = install(given)
        self.assertEqual(status, 0, err)
        self.assertEqual(self.assert_installed(folder, out), listed)
        self.assertEqual(staged(folder), [])

    def test_an_install_holds_its_folder_to_its_last_rename_and_another_meanwhile_changes_nothing(self):
        folder, given, listed = self.first_install()
        paused = os.path.join(self.temp, "paused")
        first = subprocess.Popen([os.path.join(ROOT, "scripts", "install"), given], stdin=subprocess.DEVNULL,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                 env=dict(os.environ, VELMAR_BUILD_DIR=BUILD, **stand_in_mv(os.path.join(self.temp, "tools")),
                                          VELMAR_TEST_PAUSE_AT=os.path.join(folder, LISTED), VELMAR_TEST_PAUSED=paused))
        self.processes.append(first)
        end = time.monotonic() + 240
        while not os.path.exists(paused) and first.poll() is None and time.monotonic() < end:
            time.sleep(0.05)
        self.assertTrue(os.path.exists(paused), "the install never came to renaming its list")
        # Stopped as it renames its list, its mark in the folder: another install is refused.
        before = listing(folder)
        self.assertIn(MARK, before)
        status, _, err = install(given)
        self.assertEqual(status, 1, err)
        self.assertIn("install: another install into %s is under way; nothing is installed" % folder, err)
        self.assertEqual(listing(folder), before)
        os.unlink(paused)
        out, err = first.communicate(timeout=120)
        self.assertEqual(first.returncode, 0, err)
        self.assertEqual(self.assert_installed(folder, out), listed)
        self.assertEqual(staged(folder), [])

    def test_a_folder_that_cannot_be_written_or_that_another_install_holds_is_left_as_it_is(self):
        folder, given, _ = self.first_install()
        # Another install at work in the folder: it holds the folder, and its stage is in it.
        held_stage = os.path.join(folder, ".velmar-install.held")
        os.mkdir(held_stage)
        with open(os.path.join(held_stage, "velmar"), "w") as f:
            f.write("being written\n")
        before = listing(folder)
        held = os.open(folder, os.O_RDONLY)
        try:
            fcntl.flock(held, fcntl.LOCK_EX)
            status, _, err = install(given)
        finally:
            os.close(held)
        self.assertEqual(status, 1, err)
        self.assertIn("install: another install into %s is under way; nothing is installed" % folder, err)
        self.assertEqual(listing(folder), before)
        self.assertEqual(os.listdir(held_stage), ["velmar"])

        # A folder its user cannot write: for root, one mounted read-only.
        os.chmod(folder, 0o555)
        try:
            before = listing(folder)
            if os.access(folder, os.W_OK) or os.geteuid() == 0:
                if not shutil.which("unshare"):
                    self.skipTest("unshare is not installed")
                read_only = ["unshare", "--mount", "--propagation", "private", "/bin/sh", "-c",
                             'mount --bind "$0" "$0" && mount -o remount,bind,ro "$0" "$0" || exit 99; exec "$@"',
                             folder]
                status, _, err = install(given, read_only)
                if status == 99:
                    self.skipTest("no read-only mount can be made here: " + err)
            else:
                status, _, err = install(given)
        finally:
            os.chmod(folder, 0o755)
        self.assertEqual(status, 1, err)
        self.assertIn("install: nothing of the install in %s has changed" % folder, err)
        self.assertEqual(listing(folder), before)

    def test_a_folder_the_bus_cannot_start_a_program_from_gets_the_program_and_no_activation_file(self):
        folder = os.path.join(os.fsencode(self.temp), b"not \xff UTF-8")
        status, out, err = install(os.fsdecode(folder))
        self.assertEqual(status, 0, err)
        self.assertIn("install: no bus activation file is written, for the bus cannot start a program in %s: its path "
                      "is not valid UTF-8" % os.fsdecode(folder), err)
        self.assertFalse(os.path.exists(os.path.join(folder, SERVICE.encode())))
        self.assertTrue(filecmp.cmp(os.path.join(BIN, "velmar"), os.path.join(os.fsdecode(folder), "velmar"),
                                    shallow=False))

    def test_a_target_that_cannot_be_a_program_folder_and_cmakes_install_are_refused_and_nothing_changes(self):
        a_file = os.path.join(self.temp, "a file")
        with open(a_file, "w") as f:
            f.write("kept\n")
        os.symlink(BIN, os.path.join(self.temp, "to the build"))
        before = listing(BIN)
        cases = [("a file", a_file, "install: %s is not a folder; nothing is installed" % a_file),
                 ("the build's own folder", os.path.join(self.temp, "to the build"),
                  "install: %s is the build's own folder; nothing is installed" % os.path.join(self.temp, "to the build"))]
        for what, target, said in cases:
            with self.subTest(what):
                status, _, err = install(target)
                self.assertEqual(status, 1, err)
                self.assertIn(said, err)
        # cmake --install installs nothing, and names what does.
        prefix = os.path.join(self.temp, "prefix")
        done = subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=120)
        self.assertNotEqual(done.returncode, 0, done.stdout)
        self.assertIn("Velmar is installed by scripts/install <program folder>", done.stderr)
        self.assertFalse(os.path.exists(prefix))
        with open(a_file) as f:
            self.assertEqual(f.read(), "kept\n")
        self.assertEqual(listing(BIN), before)


if __name__ == "__main__":
    unittest.main(verbosity=2)
