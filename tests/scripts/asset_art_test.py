#!/usr/bin/env python3
"""Checks of the drawn placeholder set: every image comes from the drawing vocabulary (no plain labelled
boxes), labels are words rather than file names, and every in-hand tool works where its picture shows its
working end."""

import json
import math
import os
import re
import subprocess
import sys
import tempfile
import unittest

from PIL import Image, ImageChops

ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")
sys.path.insert(0, ASSETS)
import generate  # noqa: E402


def run(manifest_text, out):
    manifest = os.path.join(out, "manifest.txt")
    with open(manifest, "w", encoding="utf-8") as f:
        f.write(manifest_text)
    r = subprocess.run([sys.executable, os.path.join(ASSETS, "generate.py"), "--manifest", manifest, "--out", out],
                       capture_output=True, text=True)
    if r.returncode != 0:
        raise AssertionError(r.stderr)
    with open(os.path.join(out, generate.STAMPS), encoding="utf-8") as f:
        return json.load(f)


def file_name_label(name, label):
    """Why a label reads like a file name rather than words, or None."""
    stem_words = [w for w in re.split(r"[_\s]+", os.path.splitext(name)[0].lower()) if w]
    words = [w for w in label.lower().split() if w]
    if not words:
        return None
    if words == stem_words or (len(words) >= 2 and stem_words[-len(words):] == words):
        return "the file name"
    for w in words:
        if re.search(r"[a-z]\d|\d[a-z]|[._/]", w):
            return "the word '%s'" % w
    if len(words) >= 3 and all(w in stem_words for w in words):
        return "words of the file name"
    if sum(w.isdigit() for w in words) >= 2:
        return "numbered like a file"
    return None


def probe_points(entry):
    """Where an in-hand tool works, in its picture's pixels from the bottom-left corner.

    The scene puts the picture's centre at touch + hold and turns it clockwise by `turn`, and works at
    touch + probe (several hold/probe pairs where it moves the probe between offsets)."""
    w, h = generate.parse_size(entry["size"])
    holds = generate.parse_points(entry.get("hold", "0,0"))
    probes = generate.parse_points(entry["probe"])
    if len(holds) == 1:
        holds = holds * len(probes)
    a = math.radians(float(entry.get("turn", "0")))
    out = []
    for (hx, hy), (px, py) in zip(holds, probes):
        dx, dy = px - hx, py - hy
        # Undo the clockwise turn to reach the picture's own axes.
        out.append((w / 2 + dx * math.cos(a) - dy * math.sin(a), h / 2 + dx * math.sin(a) + dy * math.cos(a)))
    return out


def working_end_fault(path, entry, facts):
    """Why the tool's probe does not fall on its drawn working end, or None."""
    end = facts.get("end")
    if not end:
        return "no working end recorded"
    with Image.open(path) as image:
        rgba = image.convert("RGBA")
    w, h = rgba.size
    for x, y in probe_points(entry):
        if not (0 <= x < w and 0 <= y < h):
            return "probe (%.0f, %.0f) lies outside the %dx%d picture" % (x, y, w, h)
        if not (end[0] <= x <= end[2] and end[1] <= y <= end[3]):
            return "probe (%.0f, %.0f) lies outside the working end %s" % (x, y, end)
        # The pixels under the probe (and a few around it) are drawn, not see-through.
        around = [rgba.getpixel((min(w - 1, max(0, int(x) + dx)), min(h - 1, max(0, h - 1 - int(y) + dy))))[3]
                  for dx in (-2, 0, 2) for dy in (-2, 0, 2)]
        if sum(around) / len(around) < 128:
            return "the picture is see-through under the probe (%.0f, %.0f)" % (x, y)
    return None


class RealSetTest(unittest.TestCase):
    """The whole manifest, drawn once."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        with open(os.path.join(ASSETS, "manifest.txt"), encoding="utf-8") as f:
            text = f.read()
        cls.stamps = run(text, cls.tmp.name)
        cls.entries = [e for e in generate.parse_manifest(os.path.join(cls.tmp.name, "manifest.txt"))
                       if e["kind"] == "image"]

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_no_image_falls_back_to_a_plain_labelled_box(self):
        boxes = [e["name"] for e in self.entries if self.stamps[e["name"]]["drawer"] == "box"]
        self.assertEqual(boxes, [], "add an art= drawing for these entries")

    def test_labels_are_words_not_file_names(self):
        faults = []
        for e in self.entries:
            for label in self.stamps[e["name"]]["labels"]:
                why = file_name_label(e["name"], label)
                if why:
                    faults.append("%s: '%s' is %s" % (e["name"], label, why))
        self.assertEqual(faults, [])

    def test_every_tool_works_at_its_drawn_working_end(self):
        tools = [e for e in self.entries if "probe" in e]
        self.assertGreater(len(tools), 40)
        faults = []
        for e in tools:
            why = working_end_fault(os.path.join(self.tmp.name, e["name"]), e, self.stamps[e["name"]])
            if why:
                faults.append("%s: %s" % (e["name"], why))
        self.assertEqual(faults, [])


    def test_level_tile_words_stay_clear_of_the_finished_badge(self):
        tiles = [e for e in self.entries if "badge" in e]
        self.assertEqual(len(tiles), 10)
        for e in tiles:
            (bx, by), = generate.parse_points(e["badge"])
            boxes = self.stamps[e["name"]]["label_boxes"]
            self.assertEqual(len(boxes), 1, e["name"])
            self.assertIsNone(overlap_with_circle(boxes[0], bx, by, BADGE_RADIUS), e["name"])

    def test_popup_words_stay_clear_of_the_popups_own_buttons(self):
        popups = [e for e in self.entries if "buttons" in e]
        self.assertEqual(sorted(e["name"] for e in popups), ["CM_Popup.png", "Common_Popup.png"])
        for e in popups:
            self.assertEqual(buttons_under_words(e, self.stamps[e["name"]]), [], e["name"])

    def test_the_chosen_eye_colour_shows_through_the_face_and_the_eye_make_up_sits_on_the_eyes(self):
        # Scene order: eye whites, eye colour, then the face (open where the eyes are), then the make-up.
        for face_name, white, colour, layers in EYE_LAYERS:
            entries = {e["name"]: e for e in self.entries}
            eyes = generate.parse_points(entries[white]["at"])
            for v in (0, 1, 9):
                name = colour % v
                self.assertEqual(generate.parse_points(entries[name]["at"]), eyes, name)
                self.assertEqual(covered_eyes(self.tmp.name, face_name, name, eyes), [], name)
            for pattern in layers:
                spots = generate.parse_points(entries[pattern % 1]["at"])
                self.assertEqual(len(spots), 2, pattern)
                for (x, _), (ex, _) in zip(spots, eyes):
                    self.assertLessEqual(abs(x - ex), 3, pattern % 1)

    def test_round_buttons_are_whole_circles(self):
        buttons = [e for e in self.entries if e.get("art") == "button"
                   and generate.parse_size(e["size"])[0] <= generate.parse_size(e["size"])[1] * 1.6]
        self.assertGreater(len(buttons), 20)
        self.assertEqual([e["name"] for e in buttons if cut_by_the_edges(os.path.join(self.tmp.name, e["name"]))],
                         [])

    def test_variants_of_one_category_differ_visibly(self):
        # One manifest line with variant={1..15} is one category; any two of its pictures differ in colour or
        # shape somewhere in the area where the category draws.
        groups = {}
        for e in self.entries:
            if e.get("variant", "").isdigit():
                groups.setdefault(e["line"], []).append(e["name"])
        self.assertGreater(len(groups), 30)
        alike = []
        for names in groups.values():
            cells = reduced([os.path.join(self.tmp.name, n) for n in names])
            for i in range(len(names)):
                for j in range(i + 1, len(names)):
                    if difference(cells[i], cells[j]) < VISIBLE:
                        alike.append((names[i], names[j]))
        self.assertEqual(alike, [])


# The finished badge: an 80 x 80 picture shown at scale 0.75.
BADGE_RADIUS = 40 * 0.75


def overlap_with_circle(box, cx, cy, r):
    """How far a circle reaches into a box (None when it does not)."""
    nx, ny = min(max(cx, box[0]), box[2]), min(max(cy, box[1]), box[3])
    d = math.hypot(nx - cx, ny - cy)
    return None if d >= r else r - d


def buttons_under_words(entry, facts, buttons_of=None):
    """The buttons (x0, y0, x1, y1) a scene lays over a popup's words; `buttons_of` names where they go when
    the entry itself does not say."""
    where = buttons_of or entry
    bw, bh = generate.parse_size(where["button"], "button")
    rects = [(x - bw / 2, y - bh / 2, x + bw / 2, y + bh / 2) for x, y in generate.parse_points(where["buttons"])]
    return [r for r in rects for box in facts["label_boxes"]
            if box[0] < r[2] and r[0] < box[2] and box[1] < r[3] and r[1] < box[3]]


# (face, eye whites, eye colour %d, eye make-up layers %d): the two faces whose eyes are layers under them.
EYE_LAYERS = [
    ("macup_char_1.png", "makeup_EyeWhite.png", "makeup_use_item_2_%d.png",
     ["makeup_use_item_3_%d.png", "makeup_use_item_5_%d.png", "makeup_use_item_7_%d.png",
      "makeup_use_item_10_%d.png"]),
    ("Dressup_Body.png", "Dressup_EyeWhite.png", "Dressup_use_item_10_%d.png",
     ["Dressup_use_item_11_%d.png", "Dressup_use_item_13_%d.png", "Dressup_use_item_14_%d.png",
      "Dressup_use_item_15_%d.png"]),
]


def covered_eyes(folder, face_name, colour_name, eyes):
    """The eye points (design units from the bottom-left) where the face hides the eye colour under it."""
    with Image.open(os.path.join(folder, face_name)) as f, Image.open(os.path.join(folder, colour_name)) as c:
        face, colour = f.convert("RGBA"), c.convert("RGBA")
    hidden = []
    for x, y in eyes:
        px, py = int(x), face.size[1] - 1 - int(y)
        if colour.getpixel((px, py))[3] == 0 or face.getpixel((px, py))[3] > 0:
            hidden.append((x, y))
    return hidden


def cut_by_the_edges(path):
    """Whether a picture is drawn up to the middle of one of its edges (a round shape cut flat there)."""
    with Image.open(path) as image:
        alpha = image.convert("RGBA").getchannel("A")
    w, h = alpha.size
    return any(alpha.getpixel(xy) > 0 for xy in ((w // 2, 0), (w // 2, h - 1), (0, h // 2), (w - 1, h // 2)))


# Two pictures differ visibly when some part of them (a cell of a 12 x 12 grid over the drawn area) changes
# by this much on average in one channel.
VISIBLE = 24


def reduced(paths):
    """The pictures cut to the area where any of them is drawn, averaged down to 12 x 12 cells."""
    images = []
    for path in paths:
        with Image.open(path) as image:
            images.append(image.convert("RGBA"))
    boxes = [b for b in (im.getchannel("A").getbbox() for im in images) if b]
    if not boxes:
        return [im.resize((12, 12)) for im in images]
    box = (min(b[0] for b in boxes), min(b[1] for b in boxes), max(b[2] for b in boxes), max(b[3] for b in boxes))
    return [im.crop(box).resize((12, 12), Image.BOX) for im in images]


def difference(a, b):
    """The largest change (0..255) of one channel in one cell between two reduced pictures."""
    return max(max(hi for _, hi in ImageChops.difference(a, b).getextrema()), 0)


class ChecksTest(unittest.TestCase):
    """The checks above catch the faults they are for."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.tmp.cleanup()

    def test_a_plain_shape_or_an_unknown_drawing_is_recorded_as_a_box(self):
        stamps = run("image a.png size=60x40 label=HELLO\n"
                     "image b.png size=60x40 art=nothing_we_draw\n"
                     "image c.png size=60x40 art=button icon=play\n"
                     "image d.png size=60x40 draw=clear\n", self.tmp.name)
        self.assertEqual([stamps[n + ".png"]["drawer"] for n in "abcd"], ["box", "box", "button", "clear"])

    def test_file_name_labels_are_caught_and_words_pass(self):
        cases = [
            ("Botam_dressup_item_4.png", "BOTAM DRESSUP ITEM 4", True),
            ("Spa_Panel_Tool_1.png", "SPA PANEL TOOL 1", True),
            ("MS_More_3.png", "MORE 3", True),
            ("Dressup_View_panel_1_15.png", "ITEM 1 15", True),
            ("x.png", "LOOK2", True),
            ("level_case_3.png", "LEVEL 3", False),
            ("Spa_Panel_Tool_1.png", "FOAM", False),
            ("CM_Popup.png", "WATCH A VIDEO TO UNLOCK?", False),
        ]
        for name, label, bad in cases:
            with self.subTest(label=label):
                self.assertEqual(file_name_label(name, label) is not None, bad)

    def test_variants_that_ignore_their_number_are_caught(self):
        run("image a_{1..2}.png size=110x120 art=item item=shoes variant={1..2}\n"
            "image b_{1..2}.png size=110x120 art=item item=shoes variant=3\n", self.tmp.name)
        a = reduced([os.path.join(self.tmp.name, n) for n in ("a_1.png", "a_2.png")])
        b = reduced([os.path.join(self.tmp.name, n) for n in ("b_1.png", "b_2.png")])
        self.assertGreaterEqual(difference(*a), VISIBLE)
        self.assertLess(difference(*b), VISIBLE)

    def test_a_tile_label_under_the_badge_is_caught(self):
        # The old tiles wrote LEVEL n across their middle, where the finished badge lands.
        stamps = run("image old.png size=170x150 label=LEVEL_1\n"
                     "image new.png size=170x150 art=leveltile level=1 label=LEVEL_1\n", self.tmp.name)
        self.assertIsNotNone(overlap_with_circle(stamps["old.png"]["label_boxes"][0], 85, 75, BADGE_RADIUS))
        self.assertIsNone(overlap_with_circle(stamps["new.png"]["label_boxes"][0], 85, 75, BADGE_RADIUS))

    def test_popup_words_under_their_buttons_are_caught(self):
        # The old unlock popup wrote its words where its Yes and No buttons land.
        stamps = run("image old.png size=520x360 art=popup label=WATCH_A_VIDEO_TO_UNLOCK?\n"
                     "image new.png size=520x360 art=popup label=WATCH_A_VIDEO_TO_UNLOCK? "
                     "buttons=160,100;360,100 button=160x70\n", self.tmp.name)
        entries = {e["name"]: e for e in generate.parse_manifest(os.path.join(self.tmp.name, "manifest.txt"))}
        self.assertNotEqual(buttons_under_words(entries["old.png"], stamps["old.png"], entries["new.png"]), [])
        self.assertEqual(buttons_under_words(entries["new.png"], stamps["new.png"]), [])

    def test_a_face_painting_its_own_eyes_over_the_eye_colour_is_caught(self):
        stamps_text = ("image iris.png size=200x120 art=wear on=makeup item=iris variant=3 box=30x30 at=60,60;140,60\n"
                       "image old.png size=200x120 art=makeupface box=180x110 at=100,50 eyes=60,60;140,60 eye=50x30\n"
                       "image new.png size=200x120 art=makeupface box=180x110 at=100,50 eyes=60,60;140,60 eye=50x30 "
                       "parts=openeyes,brows,nose,lips\n")
        run(stamps_text, self.tmp.name)
        eyes = [(60, 60), (140, 60)]
        self.assertEqual(covered_eyes(self.tmp.name, "old.png", "iris.png", eyes), eyes)
        self.assertEqual(covered_eyes(self.tmp.name, "new.png", "iris.png", eyes), [])

    def test_a_shape_cut_by_the_picture_edges_is_caught(self):
        run("image cut.png size=120x120 art=panel\n"
            "image round.png size=240x240 art=button icon=play\n", self.tmp.name)
        self.assertTrue(cut_by_the_edges(os.path.join(self.tmp.name, "cut.png")))
        self.assertFalse(cut_by_the_edges(os.path.join(self.tmp.name, "round.png")))

    def test_a_tool_working_off_its_picture_is_caught(self):
        # A shower picture too small for its offsets works 130 units left of its centre: off the picture. The
        # same offsets with room for the head pass.
        text = ("image small.png size=120x120 art=tool tool=shower hold=0,75 probe=-130,140\n"
                "image big.png size=320x220 art=tool tool=shower hold=0,75 probe=-130,140\n"
                "image turned.png size=240x240 art=tool tool=dryer hold=0,75 probe=-50,75 turn=-25\n")
        stamps = run(text, self.tmp.name)
        entries = {e["name"]: e for e in generate.parse_manifest(os.path.join(self.tmp.name, "manifest.txt"))}
        fault = working_end_fault(os.path.join(self.tmp.name, "small.png"), entries["small.png"], stamps["small.png"])
        self.assertIn("outside", fault)
        for name in ("big.png", "turned.png"):
            self.assertIsNone(working_end_fault(os.path.join(self.tmp.name, name), entries[name], stamps[name]), name)
        # A working end recorded away from the probe is caught too.
        moved = dict(stamps["big.png"], end=[200, 0, 320, 60])
        fault = working_end_fault(os.path.join(self.tmp.name, "big.png"), entries["big.png"], moved)
        self.assertIn("working end", fault)


if __name__ == "__main__":
    unittest.main()
