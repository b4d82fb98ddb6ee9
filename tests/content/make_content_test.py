#!/usr/bin/env python3
"""scripts/make-content --check on a copy of the repository's content: it passes on the files as
committed and fails, naming the file, on every way a generated file can go wrong; writing puts a
broken copy right. The repository itself is never written."""

import contextlib
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
TOOL = os.path.join(ROOT, "scripts", "make-content")
CONTENT = os.path.join(ROOT, "content")


def run(*args):
    p = subprocess.run([sys.executable, TOOL, *args], capture_output=True, text=True)
    return p.returncode, p.stdout + p.stderr


def replace_in(path, old, new):
    with open(path) as f:
        text = f.read()
    assert old in text, (path, old)
    with open(path, "w") as f:
        f.write(text.replace(old, new, 1))


def repack_png(path):
    """The same pixels packed at another compression level: other bytes, the same picture."""
    with open(path, "rb") as f:
        data = f.read()
    pos, out = 8, data[:8]
    while pos < len(data):
        length = int.from_bytes(data[pos:pos + 4], "big")
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + length]
        if kind == b"IDAT":
            body = zlib.compress(zlib.decompress(body), 1)
        crc = zlib.crc32(kind + body).to_bytes(4, "big")
        out += len(body).to_bytes(4, "big") + kind + body + crc
        pos += 12 + length
    assert out != data
    with open(path, "wb") as f:
        f.write(out)


def change_number(d):
    replace_in(os.path.join(d, "templates", "CarTaxi.json"), '"mass": 1.0', '"mass": 1.5')


def reformat(d):
    # The same JSON value, other spacing: still not what the generator writes.
    replace_in(os.path.join(d, "templates", "Coin.json"), '"name": "Coin"', '"name":  "Coin"')


def remove(d):
    os.remove(os.path.join(d, "icons", "MilestoneStar.png"))


def add_stray(d):
    shutil.copy(os.path.join(d, "templates", "Coin.json"), os.path.join(d, "templates", "CoinOld.json"))


def change_pixel(d):
    path = os.path.join(d, "textures", "grandma_hair.png")
    with open(path, "rb") as f:
        data = bytearray(f.read())
    data[-20] ^= 0xFF  # inside the compressed pixels
    with open(path, "wb") as f:
        f.write(data)


def shift_sample(d, name, index, by):
    path = os.path.join(d, "sounds", name)
    with open(path, "rb") as f:
        data = bytearray(f.read())
    at = 44 + 2 * index
    (v,) = struct.unpack_from("<h", data, at)
    struct.pack_into("<h", data, at, v + by if v < 0 else v - by)
    with open(path, "wb") as f:
        f.write(data)


def change_sample(d):
    shift_sample(d, "car_horn.wav", 1000, 3)  # just past what another maths library could do


def nudge_samples(d):
    for index in (0, 500, 881):
        shift_sample(d, "ui_tick.wav", index, 2)


def change_rate(d):
    path = os.path.join(d, "sounds", "coin_get.wav")
    with open(path, "rb") as f:
        data = bytearray(f.read())
    struct.pack_into("<II", data, 24, 44100, 88200)
    with open(path, "wb") as f:
        f.write(data)


def cut_sound(d):
    # One sample short, the header telling the truth about it.
    path = os.path.join(d, "sounds", "punch.wav")
    with open(path, "rb") as f:
        data = bytearray(f.read()[:-2])
    struct.pack_into("<I", data, 4, len(data) - 8)
    struct.pack_into("<I", data, 40, len(data) - 44)
    with open(path, "wb") as f:
        f.write(data)


def change_hand_written(d):
    replace_in(os.path.join(d, "templates", "Beacon.json"), '"degreesPerSecond": 90', '"degreesPerSecond": 45')


def change_scene(d):
    replace_in(os.path.join(d, "scene.json"), '"objects"', '"objects"  ')


@contextlib.contextmanager
def content_copy():
    tmp = tempfile.mkdtemp(prefix="make-content-test-")
    try:
        content = os.path.join(tmp, "content")
        shutil.copytree(CONTENT, content)
        yield content
    finally:
        shutil.rmtree(tmp)


def repack_icon(d):
    repack_png(os.path.join(d, "icons", "MilestoneFlag.png"))


class MakeContentCheck(unittest.TestCase):
    def test_committed_content_is_as_made(self):
        with content_copy() as content:
            self.assertEqual(run("--check", "--content-dir", content), (0, ""))

    def test_faults_are_found_and_named(self):
        cases = [
            (change_number, "templates/CarTaxi.json: differs"),
            (reformat, "templates/Coin.json: differs"),
            (remove, "icons/MilestoneStar.png: missing"),
            (add_stray, "templates/CoinOld.json: not generated"),
            (change_pixel, "textures/grandma_hair.png: differs"),
            (change_sample, "sounds/car_horn.wav: differs"),
            (change_rate, "sounds/coin_get.wav: differs"),
            (cut_sound, "sounds/punch.wav: differs"),
        ]
        for fault, message in cases:
            with self.subTest(fault.__name__), content_copy() as content:
                fault(content)
                code, out = run("--check", "--content-dir", content)
                self.assertEqual(code, 1, out)
                self.assertIn(message, out)
                # Only the file at fault is named.
                self.assertEqual(len([line for line in out.splitlines() if content in line]), 1, out)

    def test_hand_written_files_and_equivalent_encodings_pass(self):
        for change in (change_hand_written, change_scene, repack_icon, nudge_samples):
            with self.subTest(change.__name__), content_copy() as content:
                change(content)
                self.assertEqual(run("--check", "--content-dir", content), (0, ""))

    def test_writing_puts_a_broken_copy_right(self):
        with content_copy() as content:
            change_number(content)
            remove(content)
            change_sample(content)
            code, out = run("--content-dir", content)
            self.assertEqual(code, 0, out)
            self.assertIn("3 written", out)
            self.assertEqual(run("--check", "--content-dir", content), (0, ""))

    def test_a_missing_folder_is_refused(self):
        code, out = run("--check", "--content-dir", os.path.join(tempfile.gettempdir(), "make-content-nowhere"))
        self.assertEqual(code, 2, out)
        self.assertIn("not a folder", out)


if __name__ == "__main__":
    unittest.main()
