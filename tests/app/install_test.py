#!/usr/bin/env python3
"""`cmake --install` of a build into a temporary prefix: the game, its content, the desktop entry
(which must validate) and the icon land where a desktop looks for them, and the installed game
starts from any folder, by itself and through its entry.

usage: install_test.py BUILD_DIR"""

import os
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

BUILD = None


def desktop_entry(path):
    entry = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            if "=" in line and not line.startswith("#"):
                key, value = line.rstrip("\n").split("=", 1)
                entry[key] = value
    return entry


class Install(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="vm-install-")
        # A prefix with a space: the entry's Exec line must quote it.
        cls.prefix = os.path.join(cls.root, "game prefix")
        done = subprocess.run(["cmake", "--install", BUILD, "--prefix", cls.prefix],
                              capture_output=True, text=True)
        if done.returncode != 0:
            raise AssertionError("cmake --install failed:\n" + done.stdout + done.stderr)
        cls.elsewhere = os.path.join(cls.root, "elsewhere")
        os.makedirs(cls.elsewhere)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def path(self, *parts):
        return os.path.join(self.prefix, *parts)

    def run_game(self, command, data):
        return subprocess.run(command + ["--headless", "--frames", "5", "--data-dir",
                                         os.path.join(self.root, data)],
                              cwd=self.elsewhere, capture_output=True, text=True, timeout=90)

    def test_files_land_where_a_desktop_looks(self):
        self.assertTrue(os.access(self.path("bin", "vantry-mobbel"), os.X_OK))
        for part in ("scene.json", "locales/locales.json", "icons/vantry-mobbel.png"):
            self.assertTrue(os.path.isfile(self.path("share", "vantry-mobbel", "content", part)),
                            part)
        icon = self.path("share", "icons", "hicolor", "256x256", "apps", "vantry-mobbel.png")
        with open(icon, "rb") as f:
            head = f.read(24)
        self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n")
        self.assertEqual(struct.unpack(">II", head[16:24]), (256, 256))

    def test_the_desktop_entry_validates_and_names_the_installed_game(self):
        entry_file = self.path("share", "applications", "vantry-mobbel.desktop")
        check = subprocess.run(["desktop-file-validate", entry_file], capture_output=True,
                               text=True)
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
        self.assertEqual(check.stdout + check.stderr, "")
        entry = desktop_entry(entry_file)
        self.assertEqual(shlex.split(entry["Exec"]), [self.path("bin", "vantry-mobbel")])
        self.assertEqual(entry["Icon"], "vantry-mobbel")

    def test_the_installed_game_runs_from_another_folder(self):
        done = self.run_game([self.path("bin", "vantry-mobbel")], "data")
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertIn("headless: frames 5, objects ", done.stdout)
        with open(os.path.join(self.root, "data", "state", "log.txt"), encoding="utf-8") as f:
            log = f.read()
        self.assertIn("Content loaded", log)

    def test_the_desktop_entry_starts_the_game(self):
        entry = desktop_entry(self.path("share", "applications", "vantry-mobbel.desktop"))
        done = self.run_game(shlex.split(entry["Exec"]), "entry-data")
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertIn("headless: frames 5", done.stdout)


if __name__ == "__main__":
    BUILD = sys.argv.pop(1)
    unittest.main()
