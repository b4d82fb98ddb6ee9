#!/usr/bin/env python3
"""`make deb`'s package, built in the Release tree build/deb (made when missing, else brought up
to date, so a tree a `make deb` left costs only the packaging): what `dpkg-deb` lists and says
of it, lintian's verdict, and the game unpacked from it starting from its desktop entry's folder.

usage: package_test.py SOURCE_DIR"""

import gzip
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = None
APP_ID = "org.vantrymobbel.VantryMobbel"


def run(command, **kwargs):
    done = subprocess.run(command, capture_output=True, text=True, **kwargs)
    if done.returncode != 0:
        raise AssertionError("%s failed:\n%s%s" % (" ".join(command), done.stdout, done.stderr))
    return done.stdout


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        tree = os.path.join(SOURCE, "build", "deb")
        configure = ["cmake", "-S", SOURCE, "-B", tree, "-G", "Ninja",
                     "-DCMAKE_BUILD_TYPE=Release", "-DVM_INSTALL_BINDIR=games"]
        if shutil.which("ccache"):
            configure += ["-DCMAKE_CXX_COMPILER_LAUNCHER=ccache",
                          "-DCMAKE_C_COMPILER_LAUNCHER=ccache"]
        run(configure)
        run(["cmake", "--build", tree, "-j", "4", "--target", "vantry-mobbel", "manpage",
             "debian_docs"])
        shutil.rmtree(os.path.join(tree, "package"), ignore_errors=True)
        run(["cpack"], cwd=tree)
        debs = [f for f in os.listdir(os.path.join(tree, "package")) if f.endswith(".deb")]
        assert len(debs) == 1, debs
        cls.deb = os.path.join(tree, "package", debs[0])
        cls.listing = run(["dpkg-deb", "-c", cls.deb])
        cls.files = {}
        for line in cls.listing.splitlines():
            fields = line.split(None, 5)
            cls.files[fields[5]] = fields
        cls.root = tempfile.mkdtemp(prefix="vm-package-")
        cls.unpacked = os.path.join(cls.root, "unpacked")
        run(["dpkg-deb", "-x", cls.deb, cls.unpacked])

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def field(self, name):
        return run(["dpkg-deb", "-f", self.deb, name]).strip()

    def version(self):
        out = run([os.path.join(self.unpacked, "usr", "games", "vantry-mobbel"), "--version"])
        return out.split()[1]

    def test_the_package_holds_the_game_and_everything_a_desktop_reads(self):
        wanted = ["./usr/games/vantry-mobbel",
                  "./usr/share/vantry-mobbel/content/scene.json",
                  "./usr/share/vantry-mobbel/content/locales/ru.json",
                  "./usr/share/vantry-mobbel/content/icons/vantry-mobbel-128.png",
                  "./usr/share/applications/%s.desktop" % APP_ID,
                  "./usr/share/metainfo/%s.metainfo.xml" % APP_ID,
                  "./usr/share/icons/hicolor/scalable/apps/vantry-mobbel.svg",
                  "./usr/share/man/man6/vantry-mobbel.6.gz",
                  "./usr/share/doc/vantry-mobbel/copyright",
                  "./usr/share/doc/vantry-mobbel/changelog.Debian.gz",
                  "./usr/share/doc/vantry-mobbel/changelog.gz"]
        wanted += ["./usr/share/icons/hicolor/%dx%d/apps/vantry-mobbel.png" % (s, s)
                   for s in (48, 64, 128, 256)]
        for path in wanted:
            self.assertIn(path, self.files)
        self.assertEqual(self.files["./usr/games/vantry-mobbel"][0], "-rwxr-xr-x")
        for path, fields in self.files.items():
            self.assertTrue(path.startswith("./usr/"), path)
            self.assertEqual(fields[1], "root/root", path)
            self.assertNotIn("README", path)
        # A sanitizer or unstripped build would be ten times this.
        self.assertLess(int(self.files["./usr/games/vantry-mobbel"][2]), 40 * 1024 * 1024)

    def test_the_control_fields(self):
        self.assertEqual(self.field("Package"), "vantry-mobbel")
        self.assertEqual(self.field("Version"), self.version() + "-1")
        self.assertEqual(self.field("Section"), "games")
        self.assertRegex(self.field("Maintainer"), r"^[^<]+ <[^@>]+@[^>]+>$")
        depends = self.field("Depends")
        for package in ("fonts-dejavu-core", "libsdl2-2.0-0", "libopenal1", "libfreetype6",
                        "libepoxy0", "libc6"):
            self.assertRegex(depends, r"(^|, )%s( \(|,|$)" % re.escape(package))
        for line in self.field("Description").splitlines():
            self.assertLessEqual(len(line), 80, line)

    def test_the_documents_are_as_debian_keeps_them(self):
        for doc in ("usr/share/man/man6/vantry-mobbel.6.gz",
                    "usr/share/doc/vantry-mobbel/changelog.Debian.gz"):
            with open(os.path.join(self.unpacked, doc), "rb") as f:
                head = f.read(10)
            # gzip -9n: best compression, no time stamp.
            self.assertEqual(head[:2], b"\x1f\x8b", doc)
            self.assertEqual(head[4:8], b"\0\0\0\0", doc)
            self.assertEqual(head[8], 2, doc)
        with gzip.open(os.path.join(self.unpacked, "usr/share/doc/vantry-mobbel/changelog.Debian.gz"),
                       "rt") as f:
            self.assertTrue(f.readline().startswith("vantry-mobbel (%s-1) " % self.version()))
        check = subprocess.run(["appstreamcli", "validate", "--no-net", os.path.join(
            self.unpacked, "usr/share/metainfo/%s.metainfo.xml" % APP_ID)],
            capture_output=True, text=True)
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)

    def test_lintian_finds_no_error(self):
        done = subprocess.run(["lintian", "--no-tag-display-limit", self.deb],
                              capture_output=True, text=True)
        errors = [line for line in done.stdout.splitlines() if line.startswith("E:")]
        self.assertEqual(errors, [], done.stdout + done.stderr)

    def test_the_unpacked_game_starts_from_its_desktop_entry(self):
        entry = {}
        with open(os.path.join(self.unpacked, "usr/share/applications/%s.desktop" % APP_ID),
                  encoding="utf-8") as f:
            for line in f:
                if "=" in line and not line.startswith("#"):
                    key, value = line.rstrip("\n").split("=", 1)
                    entry[key] = value
        command = shlex.split(entry["Exec"])
        self.assertEqual(command, ["/usr/games/vantry-mobbel"])
        # The same program where it was unpacked, from another folder.
        game = self.unpacked + command[0]
        sections = run(["readelf", "-S", "-W", game])
        self.assertNotIn(".symtab", sections)
        done = subprocess.run([game, "--headless", "--frames", "5", "--data-dir",
                               os.path.join(self.root, "data")],
                              cwd=self.root, capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertIn("headless: frames 5, objects ", done.stdout)


if __name__ == "__main__":
    SOURCE = sys.argv.pop(1)
    unittest.main()
