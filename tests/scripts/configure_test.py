#!/usr/bin/python3
"""The build configured as a user configures it (cmake, as scripts/build runs it) in a build
folder of the test's own: what a build of another plug-in contract left in its bin/ is
removed, every library of the project alike (the libraries others link, the plug-ins and the
transport opened by identifier), and what this contract's build makes is kept.

Environment: VELMAR_CMAKE, the cmake that configured the build under test.
"""
import os
import re
import shutil
import subprocess
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def contract():
    with open(os.path.join(ROOT, "platform", "com", "PluginContract.h")) as f:
        return int(re.search(r"^constexpr uint32_t kPluginContractVersion = (\d+);", f.read(), re.M).group(1))


class Configure(unittest.TestCase):
    def test_the_files_of_other_contracts_are_removed_from_bin(self):
        ours = contract()
        build = tempfile.mkdtemp(prefix="velmar configure ")
        self.addCleanup(shutil.rmtree, build, ignore_errors=True)
        bin_folder = os.path.join(build, "bin")
        os.mkdir(bin_folder)
        removed = ["libKordrvCore.so.%d" % (ours - 1), "libKordrvCore.so.%d" % (ours + 1),
                   "libVelPlatform.so.%d" % (ours + 1), "libKordrvCx.so.%d" % (ours - 1),
                   "libTrasso.so.%d" % (ours + 1), "libVelprocCx.so.%d" % (ours - 1)]
        kept = ["libKordrvCore.so.%d" % ours, "libKordrvCx.so", "libTrasso.so", "libVelprocCx.so",
                "libKordrvCore.so.%d.old" % (ours - 1), "Velmar.ini"]
        for name in removed + kept:
            with open(os.path.join(bin_folder, name), "w") as f:
                f.write("left by another build\n")
        done = subprocess.run([os.environ.get("VELMAR_CMAKE", "cmake"), "-S", ROOT, "-B", build, "-G", "Ninja",
                               "-DCMAKE_BUILD_TYPE=RelWithDebInfo"], capture_output=True, text=True, timeout=240)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        left = os.listdir(bin_folder)
        for name in removed:
            with self.subTest(removed=name):
                self.assertNotIn(name, left)
                self.assertIn("Removing %s, of plug-in contract" % os.path.join(bin_folder, name), done.stdout)
        for name in kept:
            with self.subTest(kept=name):
                self.assertIn(name, left)


if __name__ == "__main__":
    unittest.main(verbosity=2)
