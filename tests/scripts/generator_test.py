#!/usr/bin/env python3
"""Tests of the placeholder generator: patterns, outputs that the game can read, skipping and bad entries."""

import os
import plistlib
import subprocess
import sys
import tempfile
import unittest

from PIL import Image

ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")
sys.path.insert(0, ASSETS)
import generate  # noqa: E402


def read_png(path):
    """(width, height, rows of straight RGBA bytes, top row first)."""
    with Image.open(path) as image:
        rgba = image.convert("RGBA")
        w, h = rgba.size
        data = rgba.tobytes()
    return w, h, [data[y * 4 * w:(y + 1) * 4 * w] for y in range(h)]


class GeneratorTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.out = os.path.join(self.tmp.name, "out")

    def tearDown(self):
        self.tmp.cleanup()

    def run_manifest(self, text, *extra):
        manifest = os.path.join(self.tmp.name, "manifest.txt")
        with open(manifest, "w", encoding="utf-8") as f:
            f.write(text)
        return subprocess.run([sys.executable, os.path.join(ASSETS, "generate.py"), "--manifest", manifest,
                               "--out", self.out, *extra], capture_output=True, text=True)

    def test_patterns_expand_names_and_fields_together(self):
        self.assertEqual(generate.expand("a_{1..3}_{1,4}.png"),
                         ["a_1_1.png", "a_1_4.png", "a_2_1.png", "a_2_4.png", "a_3_1.png", "a_3_4.png"])
        self.assertEqual(generate.expand("plain.png"), ["plain.png"])
        r = self.run_manifest("image b_{1..2}.png size=40x20 label=B_{7..8}\n")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(os.path.isfile(os.path.join(self.out, "b_2.png")))

    def test_overlay_is_transparent_except_where_its_shape_sits(self):
        r = self.run_manifest("image o.png size=100x200 draw=overlay color=#ff0000 box=20x20 at=30,50 label=\n")
        self.assertEqual(r.returncode, 0, r.stderr)
        w, h, rows = read_png(os.path.join(self.out, "o.png"))
        self.assertEqual((w, h), (100, 200))
        # (30, 50) from the bottom-left is row 150 from the top.
        r, g, b, a = rows[150][30 * 4:30 * 4 + 4]
        self.assertEqual(a, 255)
        self.assertGreater(r, 200)
        self.assertLess(max(g, b), 40)
        self.assertEqual(rows[10][10 * 4 + 3], 0)
        self.assertEqual(rows[150][80 * 4 + 3], 0)

    def test_sounds_particles_and_font_are_readable(self):
        r = self.run_manifest(
            'image dot.png size=8x8 draw=dot\n'
            'particle p.plist texture=dot.png color=#ff8000 count=30 duration=0.5 blend=normal\n'
            'sound "two words.mp3" tone=440 length=0.1\n'
            'sound s.wav notes=440,0,660 length=0.2\n'
            'font f.ttf from=%s\n' % os.path.join(ASSETS, "paint.py"))
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(os.path.join(self.out, "p.plist"), "rb") as f:
            p = plistlib.load(f)
        self.assertEqual(p["textureFileName"], "dot.png")
        self.assertEqual(p["maxParticles"], 30)
        self.assertEqual((p["blendFuncSource"], p["blendFuncDestination"]), (770, 771))
        self.assertAlmostEqual(p["startColorGreen"], 128 / 255, places=3)
        with open(os.path.join(self.out, "s.wav"), "rb") as f:
            wav = f.read()
        self.assertEqual(wav[:4] + wav[8:12], b"RIFFWAVE")
        self.assertEqual(len(wav), 44 + 2 * int(0.2 * generate.RATE))
        with open(os.path.join(self.out, "two words.mp3"), "rb") as f:
            head = f.read(4)
        # An MP3 frame or ID3 tag where the encoder is installed, WAV data otherwise.
        self.assertTrue(head == b"RIFF" or head[:3] == b"ID3" or (head[0] == 0xFF and head[1] & 0xE0 == 0xE0), head)

    def test_up_to_date_files_are_skipped_and_changed_entries_rewritten(self):
        first = "image a.png size=10x10\nimage b.png size=10x10\n"
        self.assertIn("2 written", self.run_manifest(first).stdout)
        again = self.run_manifest(first)
        self.assertIn("0 written", again.stdout)
        changed = self.run_manifest("image a.png size=10x10\nimage b.png size=12x10\n")
        self.assertIn("1 written", changed.stdout)
        self.assertEqual(read_png(os.path.join(self.out, "b.png"))[0], 12)
        os.remove(os.path.join(self.out, "a.png"))
        self.assertIn("1 written", self.run_manifest("image a.png size=10x10\nimage b.png size=12x10\n").stdout)

    def test_bad_entries_fail_the_run_naming_their_line(self):
        cases = [
            ("image a.png size=10\n", "line 1"),
            ("image a.png size=10x10 color=pink\n", "color"),
            ("sprite a.png\n", "unknown kind"),
            ("image a.png size=10x10\nimage a.png size=10x10\n", "already listed"),
            ("image ../a.png size=10x10\n", "plain file name"),
            ("particle p.plist texture=none.png\n", "not in the manifest"),
            ("image a_{1..2}.png size=10x10 label=A_{1..3}\n", "3 values for 2 names"),
        ]
        for text, message in cases:
            with self.subTest(text=text):
                r = self.run_manifest(text)
                self.assertEqual(r.returncode, 1)
                self.assertIn(message, r.stderr)

    def test_the_real_manifest_reads(self):
        entries = generate.parse_manifest(os.path.join(ASSETS, "manifest.txt"))
        names = {e["name"] for e in entries}
        for name in ("DDBlack_Part.png", "Spa_Panel_Tool_14.png", "Dressup_View_panel_8_15.png",
                     "Boy_Dressup_use_item_5_15.png", "soap rub.mp3", "appritation_9.mp3", "arlrdbd.ttf"):
            self.assertIn(name, names)
        for e in entries:
            if e["kind"] == "particle":
                self.assertIn(e["texture"], names, e["name"])


if __name__ == "__main__":
    unittest.main()
