#!/usr/bin/python3
"""The Windows packages under wine, as a new user would take them: the installer installs silently
for the user alone, the program started in its own folder keeps its file in %APPDATA%\\Peoplex,
the uninstaller takes the program away and leaves the data; the zip, unzipped beside an old
PEOPLEX.DAT, works on that file.

Usage: packages_test.py BUILD_DIR PREFIX. Makes PREFIX when it has none and ends its wine server."""
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

ADD_AND_QUIT = b"1Zupan Bor\rMaribor\rGlavni trg 2\r02 345 678\r9y"
RECORD_BYTES = 104
TIMEOUT_S = 60


def wait_until(condition):
    """Whether `condition` came true within TIMEOUT_S (the uninstaller goes on as a copy of itself)."""
    deadline = time.monotonic() + TIMEOUT_S
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.1)
    return True


def record(name):
    """One data-file record holding `name` only (the other fields empty)."""
    field = bytes([len(name)]) + name.encode("ascii")
    return (field + bytes(29 - len(field))).ljust(RECORD_BYTES, b"\0")


class WindowsPackages(unittest.TestCase):
    build = ""
    prefix = ""

    @classmethod
    def setUpClass(cls):
        cls.env = dict(os.environ, WINEPREFIX=cls.prefix, WINEDEBUG="-all")
        cls.env.pop("DISPLAY", None)
        cls.env.pop("WAYLAND_DISPLAY", None)
        if not os.path.exists(os.path.join(cls.prefix, "system.reg")):
            subprocess.run(["wineboot", "-i"], env=cls.env, capture_output=True, check=False)
        subprocess.run(["wineserver", "-p"], env=cls.env, check=True)

    @classmethod
    def tearDownClass(cls):
        subprocess.run(["wineserver", "-k"], env=cls.env, check=False)

    def wine(self, arguments, folder=None, keys=b""):
        return subprocess.run(["wine", *arguments], env=dict(self.env, PEOPLEX_VIDEO="headless"), cwd=folder,
                              input=keys, capture_output=True, timeout=TIMEOUT_S, check=False)

    def wine_quietly(self, arguments):
        """An installer's run: the services wine starts for it outlive it and would hold its pipes."""
        return subprocess.run(["wine", *arguments], env=self.env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=TIMEOUT_S,
                              check=False).returncode

    def user_folder(self, *parts):
        users = glob.glob(os.path.join(self.prefix, "drive_c", "users", "*", "AppData"))
        users = [path for path in users if "/Public/" not in path]
        self.assertEqual(len(users), 1, users)
        return os.path.join(users[0], *parts)

    def test_installer_installs_for_the_user_and_its_uninstaller_leaves_the_data(self):
        setup = glob.glob(os.path.join(self.build, "Peoplex-*-win64-setup.exe"))
        self.assertEqual(len(setup), 1, setup)
        # The data an earlier run of this test left behind, as the uninstaller does.
        data_folder = self.user_folder("Roaming", "Peoplex")
        shutil.rmtree(data_folder, ignore_errors=True)
        self.assertEqual(self.wine_quietly([setup[0], "/S"]), 0)
        program_folder = self.user_folder("Local", "Programs", "Peoplex")
        for name in ("peoplex.exe", "peoplex-convert.exe", "peoplex-window.dll", "peoplex-print-queue.dll",
                     "EGAVGA.BGI", "TRIP.CHR", "LITT.CHR", "uninstall.exe"):
            self.assertTrue(os.path.isfile(os.path.join(program_folder, name)), name)
        shortcut = self.user_folder("Roaming", "Microsoft", "Windows", "Start Menu", "Programs", "Peoplex.lnk")
        self.assertTrue(os.path.isfile(shortcut))

        run = self.wine([os.path.join(program_folder, "peoplex.exe")], folder=program_folder,
                        keys=b"\r" + ADD_AND_QUIT)
        self.assertEqual(run.returncode, 0, run.stderr)
        with open(os.path.join(data_folder, "peoplex.dat"), "rb") as data:
            self.assertEqual(len(data.read()), RECORD_BYTES)
        self.assertTrue(os.path.isfile(os.path.join(data_folder, "EGAVGA.BGI")))
        # The installed converter's default data file is that Peoplex's.
        exported = self.wine([os.path.join(program_folder, "peoplex-convert.exe"), "export", "--format", "csv"])
        self.assertEqual(exported.returncode, 0, exported.stderr)
        self.assertIn(b"Zupan Bor,Maribor,Glavni trg 2,02 345 678\r\n", exported.stdout)
        self.assertFalse(os.path.exists(os.path.join(program_folder, "peoplex.dat")))

        self.assertEqual(self.wine_quietly([os.path.join(program_folder, "uninstall.exe"), "/S"]), 0)
        self.assertTrue(wait_until(lambda: not os.path.exists(program_folder)))
        self.assertFalse(os.path.exists(shortcut))
        self.assertTrue(os.path.isfile(os.path.join(data_folder, "peoplex.dat")))

    def test_the_zip_works_on_an_old_file_beside_it(self):
        archives = glob.glob(os.path.join(self.build, "Peoplex-*-win64.zip"))
        self.assertEqual(len(archives), 1, archives)
        folder = tempfile.mkdtemp(prefix="peoplex-zip-")
        try:
            zipfile.ZipFile(archives[0]).extractall(folder)
            program_folder = os.path.join(folder, "Peoplex")
            old = record("Novak Ana")
            # The old machine's name for it: Windows compares names without case.
            with open(os.path.join(program_folder, "PEOPLEX.DAT"), "wb") as data:
                data.write(old)
            run = self.wine([os.path.join(program_folder, "peoplex.exe")], folder=program_folder,
                            keys=ADD_AND_QUIT)
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertEqual(sorted(os.listdir(program_folder)),
                             sorted(["EGAVGA.BGI", "LICENSE.txt", "LITT.CHR", "PEOPLEX.DAT", "TRIP.CHR",
                                     "peoplex-convert.exe", "peoplex-print-queue.dll", "peoplex-window.dll",
                                     "peoplex.exe"]))
            with open(os.path.join(program_folder, "PEOPLEX.DAT"), "rb") as data:
                saved = data.read()
            self.assertEqual(len(saved), 2 * RECORD_BYTES)
            self.assertIn(old, [saved[:RECORD_BYTES], saved[RECORD_BYTES:]])
            # The converter beside it reads the same file by its name in any case.
            exported = self.wine([os.path.join(program_folder, "peoplex-convert.exe"), "export", "--format", "csv",
                                  "--from", "peoplex.dat"], folder=program_folder)
            self.assertEqual(exported.returncode, 0, exported.stderr)
            self.assertIn(b"Novak Ana,,,\r\n", exported.stdout)
            self.assertEqual(exported.stdout.count(b"\r\n"), 3, exported.stdout)
            # A name on its command line beyond the ANSI code page.
            out_name = "Adres\u00e1\u0159 \u20ac.csv"
            exported = self.wine([os.path.join(program_folder, "peoplex-convert.exe"), "export", "--from",
                                  "PEOPLEX.DAT", "--out", out_name], folder=program_folder)
            self.assertEqual(exported.returncode, 0, exported.stderr)
            with open(os.path.join(program_folder, out_name), "rb") as out:
                self.assertIn(b"Novak Ana,,,\r\n", out.read())
        finally:
            shutil.rmtree(folder)


if __name__ == "__main__":
    WindowsPackages.build, WindowsPackages.prefix = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1])
