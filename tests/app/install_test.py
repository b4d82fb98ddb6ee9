#!/usr/bin/env python3
"""`cmake --install --strip` of a build into a temporary prefix, as `make install` does: the
stripped game, its content, the desktop entry and the metainfo (which must validate), the icons
and the manual page land where a desktop looks for them, and the installed game starts from any
folder, by itself and through its entry. Then `make uninstall`'s script takes away every file the
install wrote and nothing else.

usage: install_test.py BUILD_DIR SOURCE_DIR"""

import gzip
import os
import re
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

BUILD = None
SOURCE = None
APP_ID = "org.vantrymobbel.VantryMobbel"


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
        done = subprocess.run(["cmake", "--install", BUILD, "--prefix", cls.prefix, "--strip"],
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
        for size in (48, 64, 128, 256):
            icon = self.path("share", "icons", "hicolor", "%dx%d" % (size, size), "apps",
                             "vantry-mobbel.png")
            with open(icon, "rb") as f:
                self.assertEqual(struct.unpack(">II", f.read(24)[16:24]), (size, size), icon)
        with open(self.path("share", "icons", "hicolor", "scalable", "apps", "vantry-mobbel.svg"),
                  encoding="utf-8") as f:
            self.assertIn("<svg", f.read())

    def test_the_game_is_stripped(self):
        sections = subprocess.run(["readelf", "-S", "-W", self.path("bin", "vantry-mobbel")],
                                  capture_output=True, text=True, check=True).stdout
        self.assertIn(".text", sections)
        self.assertNotIn(".symtab", sections)
        self.assertNotIn(".debug_info", sections)

    def test_the_manual_page_is_the_help_in_roff(self):
        page = self.path("share", "man", "man6", "vantry-mobbel.6.gz")
        with gzip.open(page, "rt", encoding="utf-8") as f:
            roff = f.read()
        self.assertTrue(roff.startswith(".TH VANTRY\\-MOBBEL 6 "), roff[:80])
        rendered = subprocess.run(["man", "--warnings", "-l", page], capture_output=True,
                                  text=True, env=dict(os.environ, MANWIDTH="80"))
        self.assertEqual(rendered.returncode, 0, rendered.stderr)
        self.assertEqual(rendered.stderr, "")
        text = re.sub(r".\x08", "", rendered.stdout).replace("\u2010", "-").replace("\u2212", "-")
        helped = subprocess.run([self.path("bin", "vantry-mobbel"), "--help"],
                                capture_output=True, text=True, check=True).stdout
        # Every option --help lists is in the page, with its value.
        options = re.findall(r"^  (--[a-z-]+)(?: ([A-Zx]+))?", helped, re.M)
        self.assertGreater(len(options), 10)
        for flag, value in options:
            self.assertRegex(text, r"\n\s+%s%s\s" % (re.escape(flag),
                                                    " " + re.escape(value) if value else ""))
        self.assertNotIn("--man", helped)

    def test_the_metainfo_validates_and_names_the_entry(self):
        metainfo = self.path("share", "metainfo", APP_ID + ".metainfo.xml")
        check = subprocess.run(["appstreamcli", "validate", "--no-net", "--pedantic", metainfo],
                               capture_output=True, text=True)
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
        self.assertNotRegex(check.stdout, r"(?m)^[EW]:")
        with open(metainfo, encoding="utf-8") as f:
            xml = f.read()
        self.assertIn("<launchable type=\"desktop-id\">%s.desktop</launchable>" % APP_ID, xml)
        version = self.version()
        self.assertIn("<release version=\"%s\"" % version, xml)
        # The screenshots it names are the committed ones.
        for name in re.findall(r"/screenshots/([a-z-]+\.png)</image>", xml):
            self.assertTrue(os.path.isfile(os.path.join(SOURCE, "packaging", "screenshots", name)),
                            name)

    def version(self):
        out = subprocess.run([self.path("bin", "vantry-mobbel"), "--version"],
                             capture_output=True, text=True, check=True).stdout
        self.assertRegex(out, r"^vantry-mobbel \d+\.\d+\.\d+\n$")
        return out.split()[1]

    def test_the_desktop_entry_validates_and_names_the_installed_game(self):
        entry_file = self.path("share", "applications", APP_ID + ".desktop")
        check = subprocess.run(["desktop-file-validate", entry_file], capture_output=True,
                               text=True)
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
        self.assertEqual(check.stdout + check.stderr, "")
        entry = desktop_entry(entry_file)
        self.assertEqual(shlex.split(entry["Exec"]), [self.path("bin", "vantry-mobbel")])
        self.assertEqual(entry["Icon"], "vantry-mobbel")
        for key in ("Name[ru]", "Comment[ru]", "Keywords", "Keywords[ru]"):
            self.assertTrue(entry.get(key), key)

    def test_the_installed_game_runs_from_another_folder(self):
        done = self.run_game([self.path("bin", "vantry-mobbel")], "data")
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertIn("headless: frames 5, objects ", done.stdout)
        with open(os.path.join(self.root, "data", "state", "log.txt"), encoding="utf-8") as f:
            log = f.read()
        self.assertIn("Content loaded", log)
        # Under the head with the start's time, the log says first which game wrote it.
        self.assertTrue(log.startswith("Log of the start at "), log[:200])
        self.assertIn("Vantry Mobbel " + self.version(), log.splitlines()[1])

    def test_the_desktop_entry_starts_the_game(self):
        entry = desktop_entry(self.path("share", "applications", APP_ID + ".desktop"))
        done = self.run_game(shlex.split(entry["Exec"]), "entry-data")
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertIn("headless: frames 5", done.stdout)


class Uninstall(unittest.TestCase):
    """Its own prefix: the install, then the uninstall, leave the prefix as it was."""

    def test_the_uninstall_takes_what_the_install_wrote_and_nothing_else(self):
        root = tempfile.mkdtemp(prefix="vm-uninstall-")
        try:
            prefix = os.path.join(root, "prefix")
            others = [os.path.join(prefix, "share", "applications", "other.desktop"),
                      os.path.join(prefix, "share", "vantry-mobbel", "content", "mine.json"),
                      os.path.join(prefix, "bin", "other-game")]
            for other in others:
                os.makedirs(os.path.dirname(other), exist_ok=True)
                with open(other, "w") as f:
                    f.write("not ours\n")
            subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix],
                           capture_output=True, text=True, check=True)
            manifest = os.path.join(BUILD, "install_manifest.txt")
            with open(manifest, encoding="utf-8") as f:
                installed = f.read().split()
            self.assertGreater(len(installed), 100)
            done = subprocess.run(["cmake", "-DMANIFEST=" + manifest, "-P",
                                   os.path.join(SOURCE, "packaging", "uninstall.cmake")],
                                  capture_output=True, text=True)
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
            self.assertIn("removed %d of the %d installed files" % (len(installed), len(installed)),
                          done.stdout)
            left = sorted(os.path.relpath(os.path.join(d, f), prefix)
                          for d, _, files in os.walk(prefix) for f in files)
            self.assertEqual(left, sorted(os.path.relpath(o, prefix) for o in others))
            # The game's own folders went once empty; the shared ones and ours with a file stay.
            self.assertFalse(os.path.exists(os.path.join(prefix, "share", "vantry-mobbel",
                                                         "content", "templates")))
            self.assertTrue(os.path.isdir(os.path.join(prefix, "share", "icons", "hicolor")))
        finally:
            shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    BUILD = sys.argv.pop(1)
    SOURCE = sys.argv.pop(1)
    unittest.main()
