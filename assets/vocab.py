"""The drawing vocabulary: what an entry's `art=` names (a face, a figure, a tool, a button, a piece ...).

Every drawer gets the painter, the manifest entry, its colour and opacity. Points of the manifest (`at=`,
`eyes=`, ...) are in the image's pixels from its bottom-left corner, so layers drawn for one character land
on the features drawn by another entry for the same frame.
"""

import math
import random
import re

import paint
from paint import (GOLD, HAIR_BRIDE, HAIR_GROOM, INK, METAL, SILVER, SKIN, SKIN_GROOM, darker, lighter, mix,
                   variant_color)


class Unknown(Exception):
    pass


DRAWERS = {}


def drawer(*names):
    def register(fn):
        for n in names:
            DRAWERS[n] = fn
        return fn
    return register


def draw(p, entry, rgb, alpha):
    fn = DRAWERS.get(entry["art"])
    if fn is None:
        raise Unknown("unknown art '%s'" % entry["art"])
    fn(p, entry, rgb, alpha)


# ------------------------------------------------------------------------------------------------ fields

def points(text):
    out = []
    for part in (text or "").split(";"):
        if part.strip():
            x, y = part.split(",")
            out.append((float(x), float(y)))
    return out


def size_of(text, default=(40, 40)):
    m = re.fullmatch(r"(\d+)x(\d+)", text or "")
    return (int(m.group(1)), int(m.group(2))) if m else default


def number(e, key, default=0):
    try:
        return int(e.get(key, default))
    except ValueError:
        return default


def places(p, e):
    """(x, y, w, h) of each spot an overlay entry names, or the whole image."""
    at = points(e.get("at"))
    if not at:
        return [(p.w / 2, p.h / 2, p.w, p.h)]
    bw, bh = size_of(e.get("box"), (p.w, p.h))
    return [(x, y, bw, bh) for x, y in at]


def rng(e):
    return random.Random(e["name"])


def label_of(e, default=""):
    return e.get("label", default).replace("_", " ").strip()


def tile_label(p, e, y0, y1, ink=INK):
    words = label_of(e)
    if words:
        p.text(words, p.w / 2, (y0 + y1) / 2, p.w * 0.9, y1 - y0, ink)


# ----------------------------------------------------------------------------------------- backgrounds

THEMES = {
    "spa": ("bubble", (0xb3, 0xe5, 0xfc)), "hair": ("bubble", (0xff, 0xe0, 0xb2)),
    "nails": ("heart", (0xf8, 0xbb, 0xd0)), "feet": ("bubble", (0xb2, 0xeb, 0xf2)),
    "makeup": ("heart", (0xe1, 0xbe, 0xe7)), "dress": ("heart", (0xf8, 0xbb, 0xd0)),
    "groom": ("star", (0xbb, 0xde, 0xfb)), "stage": ("star", (0xd1, 0xc4, 0xe9)),
    "hall": ("heart", (0xff, 0xe0, 0xb2)), "garden": ("leaf", (0xc8, 0xe6, 0xc9)),
    "map": ("flower", (0xc8, 0xe6, 0xc9)), "couple": ("heart", (0xf3, 0xe5, 0xf5)),
}


@drawer("bg")
def bg(p, e, rgb, alpha):
    motif, _ = THEMES.get(e.get("theme", ""), ("heart", rgb))
    w, h = p.w, p.h
    p.c.rectangle(0, 0, w, h)
    p.shade(rgb, 0, h, t=0.3)
    theme = e.get("theme", "")
    if theme == "map":
        map_background(p, e, rgb)
        return
    # A floor for the room scenes, a wall pattern above it.
    floor = h * 0.3
    p.c.rectangle(0, 0, w, floor)
    p.shade(darker(rgb, 0.12), 0, floor, t=0.15)
    p.c.move_to(0, floor)
    p.c.line_to(w, floor)
    p.stroke(darker(rgb, 0.25), 4)
    r = rng(e)
    for i in range(26):
        x, y = r.uniform(0, w), r.uniform(floor + 40, h)
        s = r.uniform(14, 34)
        motif_at(p, motif, x, y, s, lighter(rgb, 0.55), 0.55)
    if theme == "couple":
        couple(p, e)


def motif_at(p, motif, x, y, s, rgb, a):
    if motif == "heart":
        p.heart(x, y, s)
        p.fill(rgb, a)
    elif motif == "star":
        p.star(x, y, s)
        p.fill(rgb, a)
    elif motif == "flower":
        flower(p, x, y, s, rgb, a)
    elif motif == "leaf":
        # A sprig of two green leaves: nothing like the pale flower outlines a scene may set over it.
        for turn in (-0.6, 0.6):
            p.c.save()
            p.c.translate(x, y)
            p.c.rotate(turn)
            p.ellipse(0, s * 0.5, s * 0.22, s * 0.5)
            p.c.restore()
            p.fill((0x81, 0xc7, 0x84), a)
    else:
        p.ellipse(x, y, s, s)
        p.stroke(rgb, max(2, s / 6), a)
        p.shine(x - s * 0.35, y + s * 0.35, s * 0.2, s * 0.14, a * 0.8)


def flower(p, x, y, s, rgb, a=1.0, centre=(0xff, 0xd5, 0x4f)):
    for i in range(5):
        ang = math.radians(90 + i * 72)
        p.ellipse(x + math.cos(ang) * s * 0.55, y + math.sin(ang) * s * 0.55, s * 0.45, s * 0.45)
        p.fill(rgb, a)
    p.ellipse(x, y, s * 0.3, s * 0.3)
    p.fill(centre, a)


def map_background(p, e, rgb):
    """One half of the level map: hills, trees and flowers around a winding path."""
    w, h = p.w, p.h
    r = rng(e)
    for i in range(4):
        y = h * (0.15 + 0.25 * i)
        p.ellipse(r.uniform(0, w), y, r.uniform(260, 420), r.uniform(90, 150))
        p.fill(darker(rgb, 0.08 + 0.04 * (i % 2)), 0.7)
    path = [(w * 0.55, -20), (w * 0.3, h * 0.2), (w * 0.7, h * 0.45), (w * 0.3, h * 0.7), (w * 0.6, h + 20)]
    p.smooth(path, close=False)
    p.stroke((0xd7, 0xcc, 0xc8), 70, 0.9)
    p.smooth(path, close=False)
    p.c.set_dash([18, 22])
    p.stroke((0xff, 0xff, 0xff), 6, 0.8)
    p.c.set_dash([])
    for i in range(18):
        x, y = r.uniform(20, w - 20), r.uniform(20, h - 20)
        if i % 3 == 0:
            p.c.rectangle(x - 6, y - 30, 12, 30)
            p.fill((0x8d, 0x6e, 0x63))
            p.ellipse(x, y + 10, 34, 40)
            p.shade((0x66, 0xbb, 0x6a), y - 30, y + 50)
        else:
            flower(p, x, y, r.uniform(10, 16), paint.PALETTE[i % 12], 0.9)


# ------------------------------------------------------------------------------------------ faces, heads

def face(p, cx, cy, fw, fh, who="bride", eyes=None, mouth=None, parts="all", skin=None, eye_size=None, brows=None):
    """A face oval centred on (cx, cy), fw x fh, with its features. `parts` names what to draw besides the
    skin ("all", or a comma list of hair, ears, neck, eyes, openeyes, sockets, brows, nose, lips, cheeks).
    `openeyes` cuts the eyes out, lids and lashes drawn, so that eye-white and eye-colour layers drawn under
    the face show through; `eye_size` is their (w, h), `brows` the brows' centres when not above the eyes."""
    want = set(("hair,ears,neck,eyes,brows,nose,lips,cheeks" if parts == "all" else parts).split(","))
    skin = skin or (SKIN if who == "bride" else SKIN_GROOM)
    hair = HAIR_BRIDE if who == "bride" else HAIR_GROOM
    if eyes is None:
        eyes = [(cx - fw * 0.27, cy + fh * 0.1), (cx + fw * 0.27, cy + fh * 0.1)]
    if mouth is None:
        mouth = (cx, cy - fh * 0.24)
    eye_w = eye_size[0] / 2 if eye_size else fw * 0.135
    eye_h = eye_size[1] / 2 if eye_size else eye_w * 0.62
    if "hair" in want and who == "bride":
        # Long hair behind the head and shoulders.
        p.smooth([(cx - fw * 0.62, cy - fh * 0.55), (cx - fw * 0.66, cy + fh * 0.2), (cx - fw * 0.4, cy + fh * 0.62),
                  (cx, cy + fh * 0.7), (cx + fw * 0.4, cy + fh * 0.62), (cx + fw * 0.66, cy + fh * 0.2),
                  (cx + fw * 0.62, cy - fh * 0.55), (cx, cy - fh * 0.35)])
        p.shade(hair, cy - fh * 0.55, cy + fh * 0.7)
    if "neck" in want:
        p.rrect(cx - fw * 0.18, cy - fh * 0.75, cx + fw * 0.18, cy - fh * 0.3, fw * 0.05)
        p.shade(darker(skin, 0.06), cy - fh * 0.75, cy - fh * 0.3)
    if "ears" in want:
        for sx in (-1, 1):
            p.ellipse(cx + sx * fw * 0.49, cy - fh * 0.02, fw * 0.08, fh * 0.1)
            p.shade(skin, cy - fh * 0.12, cy + fh * 0.08, keep=True)
            p.stroke(darker(skin, 0.18), 2)
    p.smooth([(cx, cy + fh / 2), (cx + fw * 0.42, cy + fh * 0.36), (cx + fw / 2, cy), (cx + fw * 0.38, cy - fh * 0.34),
              (cx, cy - fh / 2), (cx - fw * 0.38, cy - fh * 0.34), (cx - fw / 2, cy), (cx - fw * 0.42, cy + fh * 0.36)])
    p.shade(skin, cy - fh / 2, cy + fh / 2, keep=True, t=0.25)
    p.stroke(darker(skin, 0.2), max(1.5, fw / 90))
    if "cheeks" in want:
        for sx in (-1, 1):
            p.glow(cx + sx * fw * 0.3, cy - fh * 0.1, fw * 0.1, (0xff, 0x9e, 0x9e), 0.35)
    if "wrap" in want:
        # A towel wrapped round the head, above the forehead.
        top = cy + fh / 2
        p.smooth([(cx - fw * 0.56, cy + fh * 0.38), (cx - fw * 0.5, top + fh * 0.12), (cx, top + fh * 0.26),
                  (cx + fw * 0.5, top + fh * 0.12), (cx + fw * 0.56, cy + fh * 0.38), (cx, cy + fh * 0.5)])
        p.shade((0xf8, 0xbb, 0xd0), cy + fh * 0.36, top + fh * 0.26, keep=True)
        p.stroke((0xe9, 0x1e, 0x63), 2.5)
        for k in (0.5, 0.64):
            p.c.move_to(cx - fw * 0.45, cy + fh * k)
            p.c.curve_to(cx - fw * 0.2, cy + fh * (k + 0.12), cx + fw * 0.2, cy + fh * (k + 0.12), cx + fw * 0.45,
                         cy + fh * k)
            p.stroke((0xf4, 0x8f, 0xb1), 3)
    elif "hair" in want:
        # The hair line: a cap over the forehead with a side parting.
        top = cy + fh / 2
        p.smooth([(cx - fw * 0.52, cy + fh * 0.12), (cx - fw * 0.48, cy + fh * 0.42), (cx - fw * 0.2, top + fh * 0.06),
                  (cx + fw * 0.25, top + fh * 0.05), (cx + fw * 0.5, cy + fh * 0.4), (cx + fw * 0.52, cy + fh * 0.12),
                  (cx + fw * 0.4, cy + fh * 0.32), (cx + fw * 0.05, cy + fh * 0.36), (cx - fw * 0.15, cy + fh * 0.28),
                  (cx - fw * 0.42, cy + fh * 0.3)])
        p.shade(hair, cy + fh * 0.1, top + fh * 0.06)
    for i, (ex, ey) in enumerate(eyes):
        if "sockets" in want:
            p.ellipse(ex, ey, eye_w * 1.1, eye_w * 0.7)
            p.stroke(darker(skin, 0.3), max(1.5, fw / 120))
        if "openeyes" in want:
            open_eye(p, ex, ey, eye_w, eye_h, who)
        elif "eyes" in want:
            eye(p, ex, ey, eye_w, who)
        if "brows" in want:
            side = -1 if ex < cx else 1
            bx, by = brows[i] if brows else (ex, ey + eye_w * 1.15)
            p.c.move_to(bx - eye_w * 0.9, by - eye_w * 0.2 - side * eye_w * 0.1)
            p.c.curve_to(bx - eye_w * 0.4, by + eye_w * 0.2, bx + eye_w * 0.4, by + eye_w * 0.2,
                         bx + eye_w * 0.95, by - eye_w * 0.2 + side * eye_w * 0.1)
            p.stroke(darker(hair, 0.1), max(2, eye_w * 0.16))
    if "nose" in want:
        nx, ny = cx, (eyes[0][1] + mouth[1]) / 2
        p.c.move_to(nx - fw * 0.03, ny + fh * 0.06)
        p.c.curve_to(nx - fw * 0.05, ny - fh * 0.02, nx - fw * 0.02, ny - fh * 0.03, nx + fw * 0.04, ny - fh * 0.025)
        p.stroke(darker(skin, 0.28), max(1.5, fw / 100))
    if "lips" in want:
        lips(p, mouth[0], mouth[1], fw * 0.26, fh * 0.07, (0xe5, 0x73, 0x73))


def eye(p, x, y, r, who="bride", iris=(0x6d, 0x4c, 0x41)):
    p.ellipse(x, y, r, r * 0.62)
    p.fill((255, 255, 255), keep=False)
    p.ellipse(x, y, r * 0.5, r * 0.5)
    p.fill(iris)
    p.ellipse(x, y, r * 0.24, r * 0.24)
    p.fill((0x21, 0x21, 0x21))
    p.shine(x + r * 0.16, y + r * 0.16, r * 0.1, r * 0.1, 0.9)
    p.ellipse(x, y, r, r * 0.62)
    p.stroke((0x3e, 0x27, 0x23), max(1.5, r / 6))
    if who == "bride":
        for k in (-0.7, -0.2, 0.3, 0.8):
            p.c.move_to(x + r * k, y + r * 0.56)
            p.c.line_to(x + r * (k * 1.2 + 0.15), y + r * 0.85)
        p.stroke((0x21, 0x21, 0x21), max(1.2, r / 9))


def open_eye(p, x, y, rx, ry, who="bride"):
    """An eye cut out of the face (the layers under the face show through), with its lid line and lashes."""
    c = p.c
    c.save()
    p.ellipse(x, y, rx, ry)
    c.set_operator(paint.cairo.OPERATOR_CLEAR)
    c.fill()
    c.restore()
    p.ellipse(x, y, rx, ry)
    p.stroke((0x3e, 0x27, 0x23), max(1.5, rx / 6))
    if who == "bride":
        for k in (-0.7, -0.2, 0.3, 0.8):
            p.c.move_to(x + rx * k, y + ry * 0.9)
            p.c.line_to(x + rx * (k * 1.2 + 0.15), y + ry * 1.37)
        p.stroke((0x21, 0x21, 0x21), max(1.2, rx / 9))


def lips(p, x, y, w, h, rgb, a=1.0):
    p.c.move_to(x - w / 2, y)
    p.c.curve_to(x - w * 0.3, y + h * 0.7, x - w * 0.1, y + h * 0.8, x, y + h * 0.45)
    p.c.curve_to(x + w * 0.1, y + h * 0.8, x + w * 0.3, y + h * 0.7, x + w / 2, y)
    p.c.curve_to(x + w * 0.25, y - h * 0.9, x - w * 0.25, y - h * 0.9, x - w / 2, y)
    p.c.close_path()
    p.shade(rgb, y - h, y + h, a, keep=True)
    p.stroke(darker(rgb, 0.3), max(1, h / 6), a)
    p.c.move_to(x - w * 0.45, y)
    p.c.curve_to(x - w * 0.2, y - h * 0.1, x + w * 0.2, y - h * 0.1, x + w * 0.45, y)
    p.stroke(darker(rgb, 0.35), max(1, h / 7), a)


@drawer("face", "makeupface", "hairhead")
def face_entry(p, e, rgb, alpha):
    cx, cy, fw, fh = places(p, e)[0]
    who = e.get("who", "bride")
    parts = e.get("parts", "all")
    if e.get("hair") == "wrap":
        parts = "wrap,ears,neck,eyes,brows,nose,lips,cheeks"
    if e["art"] == "hairhead":
        parts = "ears,neck,eyes,brows,nose,lips,cheeks"
    eyes = points(e.get("eyes")) or None
    mouth = (points(e.get("mouth")) or [None])[0]
    eye_size = size_of(e.get("eye"), None) if e.get("eye") else None
    shoulders(p, cx, cy - fh * 0.72, fw * 1.5, rgb if who == "groom" else (0xf8, 0xf8, 0xff), who)
    face(p, cx, cy, fw, fh, who, eyes, mouth, parts, skin=rgb, eye_size=eye_size,
         brows=points(e.get("brows")) or None)


def shoulders(p, cx, top, width, cloth, who):
    """A bathrobe or shirt below the neck, down to the bottom of the image."""
    p.smooth([(cx - width * 0.55, -40), (cx - width * 0.55, top - width * 0.12), (cx - width * 0.3, top),
              (cx + width * 0.3, top), (cx + width * 0.55, top - width * 0.12), (cx + width * 0.55, -40)])
    p.shade(cloth, 0, top)
    p.c.move_to(cx - width * 0.14, top)
    p.c.line_to(cx, top - width * 0.25)
    p.c.line_to(cx + width * 0.14, top)
    p.stroke(darker(cloth, 0.2), 4)


def couple(p, e):
    """The main screen's bride and groom; their eyes sit where the blinking lids of the main screen land
    (design points given as `groom=` and `bride=` eye pairs, the image centred on the design centre)."""
    ox, oy = (p.w - 640) / 2, (p.h - 1136) / 2
    for who, key, veil in (("groom", "groom", False), ("bride", "bride", True)):
        eyes = [(x + ox, y + oy) for x, y in points(e.get(key))]
        if len(eyes) != 2:
            continue
        cx = (eyes[0][0] + eyes[1][0]) / 2
        fw = (eyes[1][0] - eyes[0][0]) / 0.54
        fh = fw * 1.22
        cy = eyes[0][1] - fh * 0.1
        if veil:
            p.smooth([(cx - fw * 0.9, cy - fh * 1.9), (cx - fw * 0.7, cy + fh * 0.3), (cx, cy + fh * 0.75),
                      (cx + fw * 0.7, cy + fh * 0.3), (cx + fw * 0.9, cy - fh * 1.9)])
            p.fill((255, 255, 255), 0.6)
        body_top = cy - fh * 0.62
        cloth = (0xff, 0xff, 0xff) if who == "bride" else (0x37, 0x47, 0x4f)
        p.smooth([(cx - fw * 0.95, cy - fh * 2.4), (cx - fw * 0.9, body_top - fh * 0.2), (cx - fw * 0.4, body_top),
                  (cx + fw * 0.4, body_top), (cx + fw * 0.9, body_top - fh * 0.2), (cx + fw * 0.95, cy - fh * 2.4)])
        p.shade(cloth, cy - fh * 2.4, body_top, keep=True)
        p.stroke(darker(cloth, 0.25), 3)
        if who == "groom":
            p.poly([(cx - fw * 0.16, body_top), (cx, body_top - fh * 0.55), (cx + fw * 0.16, body_top)])
            p.fill((255, 255, 255))
            bow_tie(p, cx, body_top - fh * 0.06, fw * 0.3, fh * 0.12, (0x21, 0x21, 0x21), 1)
        else:
            necklace(p, cx, body_top - fh * 0.08, fw * 0.5, fh * 0.2, (0xff, 0xff, 0xff), 1)
        face(p, cx, cy, fw, fh, who, eyes)
        if who == "bride":
            crown(p, cx, cy + fh * 0.55, fw * 0.5, fh * 0.22, GOLD, 1)


@drawer("eyelids")
def eyelids(p, e, rgb, alpha):
    """Closed lids over a pair of eyes: skin with a lash line, for the blink."""
    for x, y, bw, bh in places(p, e):
        r = bw / 2
        p.ellipse(x, y, r * 1.05, r * 0.7)
        p.fill(rgb)
        p.c.move_to(x - r, y)
        p.c.curve_to(x - r * 0.4, y - r * 0.45, x + r * 0.4, y - r * 0.45, x + r, y)
        p.stroke((0x3e, 0x27, 0x23), max(2, r / 6))


# ---------------------------------------------------------------------------------- facial-spa overlays

@drawer("pimple")
def pimple(p, e, rgb, alpha):
    w, h = p.w, p.h
    p.glow(w / 2, h / 2, w / 2, (0xef, 0x53, 0x50), 0.6)
    p.ellipse(w / 2, h / 2, w * 0.26, h * 0.26)
    p.shade((0xe5, 0x39, 0x35), h * 0.24, h * 0.76)
    p.ellipse(w / 2, h * 0.56, w * 0.1, h * 0.1)
    p.fill((0xff, 0xf3, 0xe0))


@drawer("brows")
def brows(p, e, rgb, alpha):
    """Bushy, untidy eyebrows: many short hairs along an arch."""
    w, h = p.w, p.h
    r = rng(e)
    mirror = e.get("side") == "right"
    for i in range(70):
        t = r.random()
        x = w * (0.06 + 0.88 * t)
        base = h * (0.3 + 0.35 * math.sin(math.pi * (t if not mirror else 1 - t) * 0.9 + 0.2))
        y = base + r.uniform(-h * 0.2, h * 0.2)
        dx = (1 if not mirror else -1) * r.uniform(3, 8)
        p.c.move_to(x, y)
        p.c.line_to(x + dx, y + r.uniform(-3, 6))
        p.stroke(mix(rgb, (0, 0, 0), r.uniform(0, 0.4)), r.uniform(1.6, 3))


@drawer("eyebags")
def eyebags(p, e, rgb, alpha):
    w, h = p.w, p.h
    for k, a in ((0, 0.55), (1, 0.35)):
        p.c.move_to(w * 0.06, h * (0.85 - 0.2 * k))
        p.c.curve_to(w * 0.3, h * (0.1 - 0.05 * k), w * 0.7, h * (0.1 - 0.05 * k), w * 0.94, h * (0.85 - 0.2 * k))
        p.stroke(rgb, h * 0.22, a)


@drawer("bubble")
def bubble(p, e, rgb, alpha):
    w, h = p.w, p.h
    r = min(w, h) / 2 - 2
    p.ellipse(w / 2, h / 2, r, r)
    p.fill((255, 255, 255), 0.35, keep=True)
    p.stroke((0x81, 0xd4, 0xfa), max(2, r / 8), 0.9)
    p.ellipse(w / 2, h / 2, r * 0.8, r * 0.8)
    p.stroke((0xf4, 0x8f, 0xb1), max(1, r / 14), 0.5)
    p.shine(w / 2 - r * 0.35, h / 2 + r * 0.35, r * 0.22, r * 0.14, 0.9)


@drawer("drop")
def drop(p, e, rgb, alpha):
    w, h = p.w, p.h
    p.c.move_to(w / 2, h - 1)
    p.c.curve_to(w * 0.5, h * 0.7, w * 0.05, h * 0.45, w * 0.1, h * 0.3)
    p.c.curve_to(w * 0.15, -h * 0.02, w * 0.85, -h * 0.02, w * 0.9, h * 0.3)
    p.c.curve_to(w * 0.95, h * 0.45, w * 0.5, h * 0.7, w / 2, h - 1)
    p.c.close_path()
    p.shade((0x4f, 0xc3, 0xf7), 0, h, keep=True)
    p.stroke((0x02, 0x88, 0xd1), 1.5)
    p.shine(w * 0.38, h * 0.3, w * 0.1, h * 0.08, 0.9)


def face_blob(p, x, y, w, h, holes=True):
    """A face-shaped area with holes for the eyes and the mouth (even-odd fill)."""
    p.c.set_fill_rule(1)  # cairo.FILL_RULE_EVEN_ODD
    p.smooth([(x, y + h / 2), (x + w * 0.43, y + h * 0.36), (x + w / 2, y), (x + w * 0.38, y - h * 0.34),
              (x, y - h / 2), (x - w * 0.38, y - h * 0.34), (x - w / 2, y), (x - w * 0.43, y + h * 0.36)])
    if holes:
        for sx in (-1, 1):
            p.ellipse(x + sx * w * 0.29, y + h * 0.11, w * 0.11, h * 0.06)
        p.ellipse(x, y - h * 0.23, w * 0.15, h * 0.06)


@drawer("mask")
def mask(p, e, rgb, alpha):
    """A face mask: a thick cream with eye and mouth holes and a few lumps, in its colour."""
    a = alpha / 255
    r = rng(e)
    for x, y, bw, bh in places(p, e):
        face_blob(p, x, y, bw, bh, holes=e.get("holes", "1") == "1")
        p.shade(rgb, y - bh / 2, y + bh / 2, a, keep=True, t=0.25)
        p.stroke(darker(rgb, 0.2), 3, a)
        p.c.set_fill_rule(0)
        for i in range(14):
            px, py = x + r.uniform(-0.35, 0.35) * bw, y + r.uniform(-0.35, 0.35) * bh
            if abs(py - (y + bh * 0.11)) < bh * 0.08:
                continue
            p.ellipse(px, py, r.uniform(6, 14), r.uniform(4, 9))
            p.fill(lighter(rgb, 0.4), 0.6 * a)


@drawer("dirt", "stubble", "eyedirt")
def dirt(p, e, rgb, alpha):
    """Smudges and specks spread over each spot (or the whole image)."""
    a = alpha / 255
    r = rng(e)
    for x, y, bw, bh in places(p, e):
        count = 40 if e["art"] != "stubble" else 600
        for i in range(count):
            # Points spread over an ellipse, denser in the middle.
            ang, rad = r.uniform(0, 2 * math.pi), math.sqrt(r.random()) * 0.46
            px, py = x + math.cos(ang) * rad * bw, y + math.sin(ang) * rad * bh
            if e["art"] == "stubble":
                if py > y + bh * 0.1:
                    continue
                p.c.move_to(px, py)
                p.c.line_to(px + r.uniform(-1.5, 1.5), py + 3)
                p.stroke(rgb, 1.6, min(1, a * 1.5))
            else:
                s = r.uniform(bw * 0.025, bw * 0.06)
                p.glow(px, py, s * 1.6, mix(rgb, (0x5d, 0x40, 0x37), r.random() * 0.4), a)
                if i % 3 == 0:
                    p.ellipse(px, py, s * 0.35, s * 0.3)
                    p.fill(darker(rgb, 0.2), a)


@drawer("foam")
def foam(p, e, rgb, alpha):
    r = rng(e)
    a = alpha / 255
    for x, y, bw, bh in places(p, e):
        for i in range(60):
            ang, rad = r.uniform(0, 2 * math.pi), math.sqrt(r.random()) * 0.44
            px, py = x + math.cos(ang) * rad * bw, y + math.sin(ang) * rad * bh
            s = r.uniform(bw * 0.04, bw * 0.1)
            p.ellipse(px, py, s, s)
            p.fill((255, 255, 255), a, keep=True)
            p.stroke((0xb3, 0xe5, 0xfc), 1.5, a)


@drawer("water")
def water(p, e, rgb, alpha):
    r = rng(e)
    a = alpha / 255
    for x, y, bw, bh in places(p, e):
        p.ellipse(x, y, bw / 2, bh / 2)
        p.fill(rgb, a * 0.5)
        for i in range(14):
            px, py = x + r.uniform(-0.35, 0.35) * bw, y + r.uniform(-0.35, 0.35) * bh
            p.ellipse(px, py, 5, 7)
            p.fill((0x4f, 0xc3, 0xf7), min(1, a * 2))
            p.shine(px - 1.5, py + 2, 1.5, 2, 0.9)


@drawer("cucumber")
def cucumber(p, e, rgb, alpha):
    w, h = p.w, p.h
    r = min(w, h) / 2 - 1
    cx, cy = w / 2, h / 2
    p.ellipse(cx, cy, r, r)
    p.fill((0x33, 0x69, 0x1e))
    p.ellipse(cx, cy, r * 0.86, r * 0.86)
    p.fill((0xc5, 0xe1, 0xa5))
    p.ellipse(cx, cy, r * 0.6, r * 0.6)
    p.fill((0xdc, 0xed, 0xc8))
    for i in range(8):
        ang = i * math.pi / 4
        p.ellipse(cx + math.cos(ang) * r * 0.35, cy + math.sin(ang) * r * 0.35, r * 0.07, r * 0.1)
        p.fill((0xf1, 0xf8, 0xe9))


@drawer("eyepad")
def eyepad(p, e, rgb, alpha):
    w, h = p.w, p.h
    flip = -1 if e.get("side") == "right" else 1
    cx, cy = w / 2, h / 2
    p.smooth([(cx - flip * w * 0.45, cy + h * 0.05), (cx - flip * w * 0.1, cy + h * 0.4),
              (cx + flip * w * 0.42, cy + h * 0.2), (cx + flip * w * 0.35, cy - h * 0.3),
              (cx - flip * w * 0.05, cy - h * 0.4), (cx - flip * w * 0.38, cy - h * 0.25)])
    p.shade(rgb, cy - h * 0.4, cy + h * 0.4, keep=True)
    p.stroke(darker(rgb, 0.25), max(1.5, w / 40))
    p.shine(cx - flip * w * 0.1, cy + h * 0.15, w * 0.15, h * 0.07)


# -------------------------------------------------------------------------------------------------- tools

def offsets(text):
    return points(text)


def tool_points(w, h, e):
    """Where the touch (grip) and the working points fall in an in-hand tool's own pixels.

    `hold=` is the picture's centre from the touch and `probe=` the working point from the touch, in design
    units with y up (several pairs separated by `;` when the scene moves the probe between two offsets);
    `turn=` is the clockwise rotation the scene gives the picture."""
    holds = offsets(e.get("hold", "0,0"))
    probes = offsets(e.get("probe", e.get("hold", "0,0")))
    if len(holds) == 1 and len(probes) > 1:
        holds = holds * len(probes)
    if len(holds) != len(probes):
        raise ValueError("hold= and probe= need the same number of points")
    turn = math.radians(float(e.get("turn", "0")))

    def unturn(x, y):  # the scene turns the picture clockwise; undo it to reach the picture's own axes
        return x * math.cos(turn) - y * math.sin(turn), x * math.sin(turn) + y * math.cos(turn)

    work = []
    for (hx, hy), (px, py) in zip(holds, probes):
        rx, ry = unturn(px - hx, py - hy)
        work.append((w / 2 + rx, h / 2 + ry))
    gx, gy = unturn(-holds[0][0], -holds[0][1])
    grip = (w / 2 + gx, h / 2 + gy)
    return grip, work


def tool_frame(p, e):
    """(grip, working point, unit axis from grip to work, working radius) for drawing a tool."""
    grip, work = tool_points(p.w, p.h, e)
    kx = sum(x for x, _ in work) / len(work)
    ky = sum(y for _, y in work) / len(work)
    spread = max(math.hypot(x - kx, y - ky) for x, y in work)
    m = 8
    gx = min(max(grip[0], m), p.w - m)
    gy = min(max(grip[1], m), p.h - m)
    if math.hypot(gx - kx, gy - ky) < min(p.w, p.h) * 0.3:
        # The tool works where it is held (or nearly): hold it from below.
        gx, gy = kx + p.w * 0.12, m
        if math.hypot(gx - kx, gy - ky) < min(p.w, p.h) * 0.25:
            gx, gy = p.w - m, m
    d = math.hypot(kx - gx, ky - gy) or 1
    ux, uy = (kx - gx) / d, (ky - gy) / d
    # The handle runs on past the finger, as far as the picture allows (at most half the tool's length again).
    back = d * 0.5
    for limit, step in ((gx - m, -ux), (p.w - m - gx, ux), (gy - m, -uy), (p.h - m - gy, uy)):
        if step < -1e-6:
            back = min(back, limit / -step)
    back = max(0.0, back)
    gx, gy = gx - ux * back, gy - uy * back
    room = min(kx, p.w - kx, ky, p.h - ky) - 2
    return (gx, gy), (kx, ky), (ux, uy), spread, room


def along(g, u, t):
    return g[0] + u[0] * t, g[1] + u[1] * t


def side(u, t):
    return -u[1] * t, u[0] * t


def bar(p, a, b, width, rgb, a_=1.0):
    p.c.move_to(*a)
    p.c.line_to(*b)
    p.stroke(darker(rgb, 0.3), width + 3, a_)
    p.c.move_to(*a)
    p.c.line_to(*b)
    p.stroke(rgb, width, a_)
    p.c.move_to(*a)
    p.c.line_to(*b)
    p.stroke(lighter(rgb, 0.5), max(1, width * 0.25), a_ * 0.8)


def set_end(p, x0, y0, x1, y1):
    p.end = (max(0, x0), max(0, y0), min(p.w, x1), min(p.h, y1))


def disc_end(p, k, r):
    set_end(p, k[0] - r, k[1] - r, k[0] + r, k[1] + r)


def tool_color(e, default):
    v = e.get("variant", "")
    named = {"green": (0x81, 0xc7, 0x84), "blue": (0x64, 0xb5, 0xf6), "purple": (0xba, 0x68, 0xc8),
             "pink": (0xf4, 0x8f, 0xb1)}
    if v in named:
        return named[v]
    if v.isdigit() and int(v) > 1:
        return variant_color(int(v) + 6)
    return default


TOOLS = {}


def tool(*names):
    def register(fn):
        for n in names:
            TOOLS[n] = fn
        return fn
    return register


@drawer("tool")
def tool_entry(p, e, rgb, alpha):
    kind = e.get("tool", "")
    fn = TOOLS.get(kind)
    if fn is None:
        raise Unknown("unknown tool '%s'" % kind)
    g, k, u, spread, room = tool_frame(p, e)
    fn(p, e, g, k, u, spread, room)


def head_radius(spread, room, want):
    return max(spread + 6, min(want, room))


@tool("shower")
def shower(p, e, g, k, u, spread, room):
    r = head_radius(spread, room, min(p.w, p.h) * 0.2)
    neck = along(k, u, -r * 0.6)
    bar(p, g, neck, max(10, r * 0.45), METAL)
    p.ellipse(g[0], g[1], 9, 9)
    p.fill(darker(METAL))
    p.ellipse(k[0], k[1], r, r)
    p.shade(SILVER, k[1] - r, k[1] + r, keep=True)
    p.stroke(darker(METAL, 0.3), 3)
    p.ellipse(k[0], k[1], r * 0.72, r * 0.72)
    p.fill((0x81, 0xd4, 0xfa))
    for i in range(7):
        for j in range(7):
            x, y = k[0] + (i - 3) * r * 0.2, k[1] + (j - 3) * r * 0.2
            if math.hypot(x - k[0], y - k[1]) < r * 0.62:
                p.ellipse(x, y, r * 0.05, r * 0.05)
                p.fill((0x01, 0x57, 0x9b))
    # Water falling from the spray face.
    for i in range(5):
        x = k[0] + (i - 2) * r * 0.3
        y0 = k[1] - r * 0.85
        y1 = max(2, y0 - r * (0.6 + 0.25 * (i % 2)))
        if y0 > y1 + 4:
            p.c.move_to(x, y0)
            p.c.line_to(x - r * 0.1, y1)
            p.stroke((0x29, 0xb6, 0xf6), max(2, r * 0.08), 0.8)
    disc_end(p, k, r)


@tool("comb")
def comb(p, e, g, k, u, spread, room):
    length = math.hypot(k[0] - g[0], k[1] - g[1])
    s = side(u, 1)
    width = min(26, room + 4)
    teeth_len = max(spread + 10, min(38, room))
    base = along(g, u, length * 0.25)
    end = along(k, u, min(room, 20))
    # Spine, then teeth hanging from it on one side, the working point at their roots.
    bar(p, g, end, width * 0.6, (0xf0, 0x62, 0x92))
    x0 = y0 = 1e9
    x1 = y1 = -1e9
    n = 12
    for i in range(n + 1):
        t = i / n
        a = (base[0] + (end[0] - base[0]) * t, base[1] + (end[1] - base[1]) * t)
        b = (a[0] - s[0] * teeth_len, a[1] - s[1] * teeth_len)
        c = (a[0] + s[0] * 4, a[1] + s[1] * 4)
        p.c.move_to(*c)
        p.c.line_to(*b)
        p.stroke((0xd8, 0x1b, 0x60), 4)
        for x, y in (b, c):
            x0, y0, x1, y1 = min(x0, x), min(y0, y), max(x1, x), max(y1, y)
    set_end(p, x0, y0, x1, y1)


@tool("shampoo", "polish_bottle")
def shampoo(p, e, g, k, u, spread, room):
    col = tool_color(e, (0xba, 0x68, 0xc8))
    bw, bh = min(p.w * 0.6, room * 2), min(p.h * 0.55, room * 2)
    bw, bh = max(bw, spread * 2 + 12), max(bh, spread * 2 + 12)
    p.solid(lambda: p.rrect(k[0] - bw / 2, k[1] - bh / 2, k[0] + bw / 2, k[1] + bh / 2, bw * 0.25), col,
            y0=k[1] - bh / 2, y1=k[1] + bh / 2)
    p.rrect(k[0] - bw * 0.35, k[1] - bh * 0.2, k[0] + bw * 0.35, k[1] + bh * 0.15, 6)
    p.fill((255, 255, 255), 0.85)
    p.heart(k[0], k[1] - bh * 0.02, bw * 0.12)
    p.fill(col)
    cap_y = k[1] + bh / 2
    p.rrect(k[0] - bw * 0.2, cap_y - 2, k[0] + bw * 0.2, min(p.h - 2, cap_y + bh * 0.18), 4)
    p.shade(darker(col, 0.2), cap_y, cap_y + bh * 0.18)
    for i in range(4):
        p.ellipse(k[0] + bw * (0.5 - i * 0.15), min(p.h - 10, cap_y + 8 + i * 6), 7 - i, 7 - i)
        p.fill((255, 255, 255), 0.95, keep=True)
        p.stroke((0x81, 0xd4, 0xfa), 1.5)
    set_end(p, k[0] - bw / 2, k[1] - bh / 2, k[0] + bw / 2, k[1] + bh / 2)


@tool("foam")
def foam_bottle(p, e, g, k, u, spread, room):
    """A pump bottle of face foam, a cloud of foam on its body where it touches the face."""
    shampoo(p, dict(e, variant="pink"), g, k, u, spread, room)
    r = rng(e)
    for i in range(9):
        x, y = k[0] + r.uniform(-1, 1) * p.w * 0.25, k[1] + r.uniform(-1, 1) * p.h * 0.18
        p.ellipse(x, y, r.uniform(6, 12), r.uniform(6, 12))
        p.fill((255, 255, 255), 0.95, keep=True)
        p.stroke((0x81, 0xd4, 0xfa), 1.5)


@tool("towel")
def towel(p, e, g, k, u, spread, room):
    col = tool_color(e, (0x4f, 0xc3, 0xf7))
    tw, th = max(spread * 2 + 12, min(p.w * 0.8, room * 2)), max(spread * 2 + 12, min(p.h * 0.7, room * 2))
    x0, y0 = k[0] - tw / 2, k[1] - th / 2
    p.solid(lambda: p.rrect(x0, y0, x0 + tw, y0 + th, tw * 0.12), col, y0=y0, y1=y0 + th)
    for i in range(3):
        y = y0 + th * (0.2 + i * 0.08)
        p.c.move_to(x0 + 4, y)
        p.c.line_to(x0 + tw - 4, y)
        p.stroke((255, 255, 255), 4, 0.9)
    p.c.move_to(x0 + tw * 0.1, y0 + th * 0.62)
    p.c.curve_to(x0 + tw * 0.4, y0 + th * 0.75, x0 + tw * 0.6, y0 + th * 0.5, x0 + tw * 0.9, y0 + th * 0.65)
    p.stroke(darker(col, 0.2), 3)
    set_end(p, x0, y0, x0 + tw, y0 + th)


@tool("brush", "nailbrush", "foambrush", "sponge_brush")
def brush(p, e, g, k, u, spread, room):
    kind = e.get("tool")
    col = tool_color(e, (0x81, 0xc7, 0x84) if kind == "brush" else (0xff, 0xff, 0xff))
    r = head_radius(spread, room, min(p.w, p.h) * (0.16 if kind != "foambrush" else 0.22))
    neck = along(k, u, -r * 1.1)
    bar(p, g, neck, max(10, r * 0.6), (0xa1, 0x88, 0x7f) if kind != "nailbrush" else (0xf0, 0x62, 0x92))
    p.ellipse(neck[0], neck[1], r * 0.55, r * 0.55)
    p.fill(SILVER)
    # The tuft, loaded with what it paints.
    tip = along(k, u, r * 0.35)
    p.smooth([(neck[0] + side(u, r * 0.5)[0], neck[1] + side(u, r * 0.5)[1]),
              (k[0] + side(u, r)[0], k[1] + side(u, r)[1]), tip,
              (k[0] - side(u, r)[0], k[1] - side(u, r)[1]),
              (neck[0] - side(u, r * 0.5)[0], neck[1] - side(u, r * 0.5)[1])])
    p.shade((0xf5, 0xf5, 0xdc), k[1] - r, k[1] + r, keep=True)
    p.stroke(darker((0xf5, 0xf5, 0xdc), 0.3), 2)
    p.ellipse(tip[0] - u[0] * r * 0.3, tip[1] - u[1] * r * 0.3, r * 0.75, r * 0.75)
    p.fill(col if kind != "foambrush" else (255, 255, 255), 0.95, keep=True)
    p.stroke(darker(col, 0.2) if kind != "foambrush" else (0xb3, 0xe5, 0xfc), 2)
    disc_end(p, k, r)


@tool("pimple")
def pimple_tool(p, e, g, k, u, spread, room):
    r = head_radius(spread, room, 16)
    neck = along(k, u, -r)
    bar(p, g, along(g, u, math.hypot(k[0] - g[0], k[1] - g[1]) * 0.55), 16, (0x26, 0xa6, 0x9a))
    bar(p, g, neck, 6, SILVER)
    p.ellipse(k[0], k[1], r, r)
    p.stroke(darker(SILVER, 0.2), 6)
    p.ellipse(k[0], k[1], r * 0.6, r * 0.6)
    p.fill(lighter(SILVER, 0.3), 0.9)
    disc_end(p, k, r + 3)


@tool("tweezers")
def tweezers(p, e, g, k, u, spread, room):
    closed = e.get("state") == "closed"
    length = math.hypot(k[0] - g[0], k[1] - g[1])
    back = along(g, u, -min(20, length * 0.1))
    open_w = 4 if closed else max(12, length * 0.1)
    for sgn in (-1, 1):
        mid = along(g, u, length * 0.55)
        mid = (mid[0] + side(u, sgn * open_w)[0], mid[1] + side(u, sgn * open_w)[1])
        tip = (k[0] + side(u, sgn * (2 if closed else 5))[0], k[1] + side(u, sgn * (2 if closed else 5))[1])
        p.c.move_to(*back)
        p.c.line_to(*mid)
        p.c.line_to(*tip)
        p.stroke(darker(SILVER, 0.35), 10)
        p.c.move_to(*back)
        p.c.line_to(*mid)
        p.c.line_to(*tip)
        p.stroke(SILVER, 6)
    p.ellipse(k[0], k[1], 6, 6)
    p.fill(darker(SILVER, 0.2))
    r = max(spread + 6, 12)
    disc_end(p, k, r)


@tool("steamer")
def steamer(p, e, g, k, u, spread, room):
    """A face steamer: a round body below, a neck and a funnel whose mouth is the working point."""
    bw = p.w * 0.6
    base_top = max(24, k[1] - p.h * 0.2)
    p.solid(lambda: p.rrect(p.w / 2 - bw / 2, 4, p.w / 2 + bw / 2, base_top, 14), (0x90, 0xca, 0xf9),
            y0=4, y1=base_top)
    bar(p, (p.w / 2, base_top - 4), along(k, (0, 1), -10), 12, SILVER)
    r = head_radius(spread, room, min(p.w, p.h) * 0.18)
    p.poly([(k[0] - r * 0.4, k[1] - r * 0.8), (k[0] - r, k[1] + r * 0.6), (k[0] + r, k[1] + r * 0.6),
            (k[0] + r * 0.4, k[1] - r * 0.8)])
    p.shade((0xe3, 0xf2, 0xfd), k[1] - r, k[1] + r, keep=True)
    p.stroke(darker(METAL, 0.2), 2.5)
    for i in range(3):
        p.glow(k[0] + (i - 1) * r * 0.5, min(p.h - 8, k[1] + r * 0.8 + i * 4), r * 0.35, (255, 255, 255), 0.9)
    set_end(p, k[0] - r, k[1] - r * 0.8, k[0] + r, k[1] + r * 0.6)


@tool("dryer")
def dryer(p, e, g, k, u, spread, room):
    col = tool_color(e, (0xf0, 0x62, 0x92))
    length = math.hypot(k[0] - g[0], k[1] - g[1])
    # The grip below, the body behind the nozzle; the nozzle's mouth is the working point.
    r = head_radius(spread, room, min(p.w, p.h) * 0.14)
    body_c = along(k, u, -length * 0.45)
    bar(p, g, (body_c[0] + side(u, 0)[0], body_c[1]), 26, darker(col, 0.15))
    p.ellipse(body_c[0], body_c[1], length * 0.3, length * 0.3)
    p.shade(col, body_c[1] - length * 0.3, body_c[1] + length * 0.3, keep=True)
    p.stroke(darker(col, 0.3), 3)
    p.ellipse(body_c[0], body_c[1], length * 0.14, length * 0.14)
    p.fill(lighter(col, 0.4))
    bar(p, body_c, along(k, u, -r * 0.3), r * 1.3, darker(col, 0.1))
    p.ellipse(k[0], k[1], r, r)
    p.fill((0x42, 0x42, 0x42), keep=True)
    p.stroke(darker(col, 0.3), 2)
    disc_end(p, k, r)


@tool("scissors")
def scissors(p, e, g, k, u, spread, room):
    closed = e.get("state") == "closed"
    length = math.hypot(k[0] - g[0], k[1] - g[1])
    pivot = along(g, u, length * 0.42)
    spread_w = 3 if closed else length * 0.22
    for sgn in (-1, 1):
        ring = (g[0] + side(u, sgn * 22)[0], g[1] + side(u, sgn * 22)[1])
        p.ellipse(ring[0], ring[1], 16, 16)
        p.stroke((0xf0, 0x62, 0x92), 8)
        p.c.move_to(*ring)
        p.c.line_to(*pivot)
        p.stroke((0xf0, 0x62, 0x92), 9)
        tip = along(k, u, 10)
        tip = (tip[0] + side(u, sgn * spread_w)[0], tip[1] + side(u, sgn * spread_w)[1])
        p.poly([(pivot[0] + side(u, 6)[0], pivot[1] + side(u, 6)[1]), tip,
                (pivot[0] - side(u, 6)[0], pivot[1] - side(u, 6)[1])])
        p.fill(SILVER, keep=True)
        p.stroke(darker(SILVER, 0.35), 2)
    p.ellipse(pivot[0], pivot[1], 6, 6)
    p.fill(darker(METAL))
    # The blades meet over the working point.
    p.ellipse(k[0], k[1], 5, 5)
    p.fill(darker(SILVER, 0.1))
    r = max(spread + 8, spread_w + 8, 14)
    disc_end(p, k, r)


@tool("trimmer", "laser", "roller", "nailfile", "clipper", "spray")
def device(p, e, g, k, u, spread, room):
    """Hand-held devices: a body along the axis from the grip to a working head."""
    kind = e.get("tool")
    length = math.hypot(k[0] - g[0], k[1] - g[1])
    col = {"trimmer": (0x37, 0x47, 0x4f), "laser": (0x7e, 0x57, 0xc2), "roller": (0x26, 0xa6, 0x9a),
           "nailfile": (0xf4, 0x8f, 0xb1), "clipper": SILVER, "spray": (0x29, 0xb6, 0xf6)}[kind]
    r = head_radius(spread, room, {"trimmer": 26, "laser": 12, "roller": 22, "nailfile": 16, "clipper": 20,
                                   "spray": 14}[kind])
    if kind == "spray":
        bottle_c = along(g, u, length * 0.3)
        p.solid(lambda: p.rrect(bottle_c[0] - 30, bottle_c[1] - 50, bottle_c[0] + 30, bottle_c[1] + 40, 14), col,
                y0=bottle_c[1] - 50, y1=bottle_c[1] + 40)
        bar(p, (bottle_c[0], bottle_c[1] + 40), along(k, u, -r), 14, (0xfa, 0xfa, 0xfa))
        puff = e.get("state") == "puff"
        p.ellipse(k[0], k[1], r, r)
        p.fill((0x42, 0x42, 0x42))
        if puff:
            for i in range(5):
                p.glow(k[0] + u[0] * (r + i * 6), k[1] + u[1] * (r + i * 6), 8 + i * 2, (0xe1, 0xf5, 0xfe), 0.9)
        disc_end(p, k, r)
        return
    if kind == "nailfile":
        width = max(16, r)
        bar(p, g, k, width, col)
        for i in range(10):
            t = 0.45 + i * 0.055
            x, y = along(g, u, length * t)
            p.ellipse(x, y, 2, 2)
            p.fill(darker(col, 0.4))
        p.ellipse(k[0], k[1], width / 2, width / 2)
        p.fill(col)
        disc_end(p, k, max(width / 2 + 4, spread + 6))
        return
    body_end = along(k, u, -r)
    bar(p, g, body_end, 30 if kind != "laser" else 20, col)
    if kind == "trimmer":
        head_w = r
        a = (k[0] + side(u, head_w)[0], k[1] + side(u, head_w)[1])
        b = (k[0] - side(u, head_w)[0], k[1] - side(u, head_w)[1])
        p.c.move_to(*a)
        p.c.line_to(*b)
        p.stroke(SILVER, 16)
        for i in range(9):
            t = i / 8
            x, y = a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t
            p.c.move_to(x, y)
            p.c.line_to(x + u[0] * 10, y + u[1] * 10)
            p.stroke(darker(SILVER, 0.3), 3)
        disc_end(p, k, head_w + 4)
    elif kind == "laser":
        p.glow(k[0], k[1], r + 6, (0xff, 0x17, 0x44), 1.0)
        p.ellipse(k[0], k[1], r * 0.5, r * 0.5)
        p.fill((0xff, 0xff, 0xff))
        disc_end(p, k, r)
    elif kind == "roller":
        a = (k[0] + side(u, r)[0], k[1] + side(u, r)[1])
        b = (k[0] - side(u, r)[0], k[1] - side(u, r)[1])
        p.c.move_to(*a)
        p.c.line_to(*b)
        p.stroke((0xa5, 0xd6, 0xa7), 24)
        p.c.move_to(*a)
        p.c.line_to(*b)
        p.stroke((0xe8, 0xf5, 0xe9), 8)
        disc_end(p, k, r + 4)
    else:  # clipper
        closed = e.get("state") == "closed"
        gap = 2 if closed else 8
        for sgn in (-1, 1):
            a = (body_end[0] + side(u, sgn * 10)[0], body_end[1] + side(u, sgn * 10)[1])
            b = (k[0] + side(u, sgn * gap)[0] + u[0] * 8, k[1] + side(u, sgn * gap)[1] + u[1] * 8)
            bar(p, a, b, 10, SILVER)
        p.ellipse(k[0], k[1], 6, 6)
        p.fill(darker(SILVER, 0.2))
        disc_end(p, k, max(spread + 8, 16))


@tool("scrub", "sponge")
def sponge(p, e, g, k, u, spread, room):
    col = tool_color(e, (0xff, 0xd5, 0x4f) if e.get("tool") == "sponge" else (0xa5, 0xd6, 0xa7))
    sw = max(spread * 2 + 12, min(p.w * 0.8, room * 2))
    sh = max(spread * 2 + 12, min(p.h * 0.5, room * 2))
    x0, y0 = k[0] - sw / 2, k[1] - sh / 2
    p.solid(lambda: p.rrect(x0, y0, x0 + sw, y0 + sh, min(sw, sh) * 0.3), col, y0=y0, y1=y0 + sh)
    r = rng(e)
    for i in range(16):
        p.ellipse(x0 + r.uniform(0.15, 0.85) * sw, y0 + r.uniform(0.15, 0.85) * sh, r.uniform(2, 5), r.uniform(2, 4))
        p.fill(darker(col, 0.25), 0.7)
    if e.get("tool") == "scrub":
        p.rrect(x0 + sw * 0.2, y0 + sh - 6, x0 + sw * 0.8, y0 + sh + min(24, p.h - y0 - sh - 2), 8)
        p.shade((0x8d, 0x6e, 0x63), y0 + sh, y0 + sh + 24)
    set_end(p, x0, y0, x0 + sw, y0 + sh)


@tool("hairbrush")
def hairbrush(p, e, g, k, u, spread, room):
    r = head_radius(spread, room, min(p.w, p.h) * 0.3)
    bar(p, g, along(k, u, -r * 0.8), 22, (0x8d, 0x6e, 0x63))
    p.ellipse(k[0], k[1], r, r * 0.85)
    p.shade((0x8d, 0x6e, 0x63), k[1] - r, k[1] + r, keep=True)
    p.stroke(darker((0x8d, 0x6e, 0x63)), 2)
    p.ellipse(k[0], k[1], r * 0.8, r * 0.66)
    p.fill((0x42, 0x42, 0x42))
    for i in range(-3, 4):
        for j in range(-3, 4):
            x, y = k[0] + i * r * 0.2, k[1] + j * r * 0.17
            if ((x - k[0]) / (r * 0.75)) ** 2 + ((y - k[1]) / (r * 0.6)) ** 2 < 1:
                p.ellipse(x, y, 2.5, 2.5)
                p.fill((0xff, 0xff, 0xff))
    disc_end(p, k, r * 0.85)


@tool("cucumber")
def cucumber_tool(p, e, g, k, u, spread, room):
    cucumber(p, e, None, 255)
    set_end(p, 0, 0, p.w, p.h)


# ------------------------------------------------------------------------------------ pictures in tiles

def picture(p, fn, cx, cy, w, h):
    """Draw `fn(sub)` on a painter of its own, w x h, and lay it into p centred at (cx, cy)."""
    sub = paint.Painter(max(1, int(w)), max(1, int(h)))
    fn(sub)
    sub.surface.flush()
    c = p.c
    c.save()
    c.identity_matrix()
    c.set_source_surface(sub.surface, cx - w / 2, p.h - (cy + h / 2))
    c.paint()
    c.restore()


def tool_picture(kind, variant="", state=""):
    """A tool drawn for an icon: held from the bottom-right, working at the top-left."""
    def fn(sub):
        e = {"name": kind, "tool": kind, "variant": variant, "state": state,
             "hold": "0,0", "probe": "%d,%d" % (-sub.w * 0.26, sub.h * 0.26)}
        g, k, u, spread, room = tool_frame(sub, e)
        g = (sub.w * 0.88, sub.h * 0.12)
        d = math.hypot(k[0] - g[0], k[1] - g[1])
        u = ((k[0] - g[0]) / d, (k[1] - g[1]) / d)
        if kind in ("shampoo", "foam", "towel", "scrub", "sponge", "steamer"):
            k, spread, room = (sub.w / 2, sub.h / 2), 0, sub.w * 0.42
            e["probe"] = "0,0"
            g, _, u, _, _ = tool_frame(sub, e)
        TOOLS[kind](sub, e, g, k, u, spread, room)
    return fn


def tile(p, rgb, held=False):
    p.solid(lambda: p.rrect(3, 3, p.w - 3, p.h - 3, min(p.w, p.h) * 0.2), rgb if not held else (0xff, 0xe0, 0x82),
            rim=4, y0=0, y1=p.h)
    if held:
        p.rrect(7, 7, p.w - 7, p.h - 7, min(p.w, p.h) * 0.17)
        p.stroke((0xff, 0x8f, 0x00), 3)


ICON_PIECES = {}


def icon_piece(*names):
    def register(fn):
        for n in names:
            ICON_PIECES[n] = fn
        return fn
    return register


@drawer("icon")
def icon(p, e, rgb, alpha):
    """A tool's button in the tool strip: the tool itself, and a word under it inside the tile."""
    kind = e.get("tool", "")
    held = e.get("state") == "held"
    tile(p, rgb, held)
    words = label_of(e)
    band = p.h * 0.26 if words else 0
    size = min(p.w, p.h - band) * 0.92
    cx, cy = p.w / 2, band + (p.h - band) / 2 - 2
    if kind in TOOLS:
        picture(p, tool_picture(kind, e.get("variant", ""), ""), cx, cy, size, size)
    elif kind in ICON_PIECES:
        ICON_PIECES[kind](p, e, cx, cy, size)
    else:
        raise Unknown("no icon picture for '%s'" % kind)
    if words:
        p.text(words, p.w / 2, band / 2 + 5, p.w - 14, band - 4, INK)


@icon_piece("none")
def icon_none(p, e, cx, cy, s):
    p.ellipse(cx, cy, s * 0.3, s * 0.3)
    p.stroke((0xe5, 0x39, 0x35), s * 0.08)
    p.c.move_to(cx - s * 0.2, cy - s * 0.2)
    p.c.line_to(cx + s * 0.2, cy + s * 0.2)
    p.stroke((0xe5, 0x39, 0x35), s * 0.08)


@icon_piece("cucumber_slices")
def icon_cucumbers(p, e, cx, cy, s):
    for dx in (-0.2, 0.2):
        picture(p, lambda sub: cucumber(sub, e, None, 255), cx + dx * s, cy, s * 0.5, s * 0.5)


@icon_piece("eyepads")
def icon_eyepads(p, e, cx, cy, s):
    for dx, sd in ((-0.22, "left"), (0.22, "right")):
        picture(p, lambda sub, sd=sd: eyepad(sub, dict(e, side=sd), (0xe1, 0xbe, 0xe7), 255), cx + dx * s, cy,
                s * 0.45, s * 0.35)


@icon_piece("polish", "ring", "bracelet")
def icon_item(p, e, cx, cy, s):
    kind = {"polish": "polishbottle", "ring": "ring", "bracelet": "bracelet"}[e["tool"]]
    ITEMS[kind](p, cx, cy, s * 0.7, s * 0.7, variant_color(1), 1)


# ------------------------------------------------------------------------------------- worn items, items

ITEMS = {}


def item(*names):
    def register(fn):
        for n in names:
            ITEMS[n] = fn
        return fn
    return register


def vshape(v, n):
    """Which of n shapes variant v takes (variants 1, 2, 3 ... cycle through the shapes)."""
    return ((v or 1) - 1) % n


@item("dress", "gown")
def dress(p, x, y, w, h, col, v):
    top, bottom = y + h / 2, y - h / 2
    waist = top - h * 0.3
    shape = vshape(v, 5)
    hem = {0: 0.5, 1: 0.62, 2: 0.4, 3: 0.42, 4: 0.55}[shape] * w
    if shape == 2:  # mermaid: narrow to the knees, then a flare
        knee = bottom + h * 0.22
        outline = [(x - w * 0.2, top), (x - w * 0.24, waist), (x - w * 0.2, knee), (x - hem, bottom), (x + hem, bottom),
                   (x + w * 0.2, knee), (x + w * 0.24, waist), (x + w * 0.2, top)]
    elif shape == 3:  # short dress
        bottom = top - h * 0.62
        outline = [(x - w * 0.2, top), (x - w * 0.2, waist), (x - hem, bottom), (x + hem, bottom), (x + w * 0.2, waist),
                   (x + w * 0.2, top)]
    else:
        outline = [(x - w * 0.2, top), (x - w * 0.18, waist), (x - hem, bottom), (x + hem, bottom),
                   (x + w * 0.18, waist), (x + w * 0.2, top)]
    p.poly(outline)
    p.shade(col, bottom, top, keep=True, t=0.3)
    p.stroke(darker(col, 0.3), max(1.5, w / 80))
    # Straps or sleeves, a sash and a decoration that changes every few variants.
    deco = ((v or 1) - 1) // 5 % 3
    p.c.move_to(x - w * 0.22, waist)
    p.c.line_to(x + w * 0.22, waist)
    p.stroke(lighter(col, 0.55) if deco != 1 else GOLD, max(3, h * 0.03))
    if deco == 0:
        for i in range(9):
            px = x + (i - 4) * hem * 0.2
            p.ellipse(px, bottom + h * 0.06, w * 0.025, w * 0.025)
            p.fill((255, 255, 255), 0.9)
    elif deco == 2:
        for i in range(12):
            px = x - hem + i * hem * 2 / 11
            p.ellipse(px, bottom, hem / 11, hem / 14)
            p.fill(lighter(col, 0.6))
    p.shine(x - w * 0.06, top - h * 0.12, w * 0.04, h * 0.05, 0.45)


@item("top")
def suit_top(p, x, y, w, h, col, v):
    top, bottom = y + h / 2, y - h / 2
    p.poly([(x - w * 0.5, top - h * 0.1), (x - w * 0.25, top), (x + w * 0.25, top), (x + w * 0.5, top - h * 0.1),
            (x + w * 0.42, bottom), (x - w * 0.42, bottom)])
    p.shade(col, bottom, top, keep=True)
    p.stroke(darker(col, 0.35), 2)
    p.poly([(x - w * 0.14, top), (x, bottom + h * 0.35), (x + w * 0.14, top)])
    p.fill((255, 255, 255))
    for sgn in (-1, 1):
        p.poly([(x + sgn * w * 0.14, top), (x + sgn * w * 0.02, bottom + h * 0.35),
                (x + sgn * w * 0.25, top - h * 0.35)])
        p.fill(darker(col, 0.2))
    for i in range(2 + vshape(v, 2)):
        p.ellipse(x, bottom + h * (0.12 + 0.1 * i), 4, 4)
        p.fill(GOLD if vshape(v, 3) == 0 else (0x21, 0x21, 0x21))
    # A pocket square in a colour of its own.
    p.poly([(x + w * 0.22, top - h * 0.42), (x + w * 0.38, top - h * 0.42), (x + w * 0.34, top - h * 0.3),
            (x + w * 0.3, top - h * 0.36), (x + w * 0.26, top - h * 0.28)])
    p.fill(variant_color(v + 3))


@item("bottom")
def trousers(p, x, y, w, h, col, v):
    top, bottom = y + h / 2, y - h / 2
    for sgn in (-1, 1):
        p.poly([(x, top), (x + sgn * w * 0.48, top), (x + sgn * w * 0.42, bottom), (x + sgn * w * 0.06, bottom),
                (x, top - h * 0.2)])
        p.shade(col, bottom, top, keep=True)
        p.stroke(darker(col, 0.3), 2)
    p.rrect(x - w * 0.48, top - h * 0.06, x + w * 0.48, top, 3)
    p.fill(variant_color(v + 3))
    for sgn in (-1, 1):
        p.c.move_to(x + sgn * w * 0.45, top - h * 0.08)
        p.c.line_to(x + sgn * w * 0.42, bottom + 4)
        p.stroke(lighter(col, 0.35) if sum(col) < 300 else darker(col, 0.3), 3)


@item("shoes", "groomshoes")
def shoes(p, x, y, w, h, col, v):
    for sgn in (-1, 1):
        sx = x + sgn * w * 0.25
        p.smooth([(sx - w * 0.22, y - h * 0.3), (sx - w * 0.2, y + h * 0.2), (sx, y + h * 0.35),
                  (sx + w * 0.22, y + h * 0.1), (sx + w * 0.22, y - h * 0.3)])
        p.shade(col, y - h / 2, y + h / 2, keep=True)
        p.stroke(darker(col, 0.35), 2)
        if vshape(v, 2) == 0:
            p.ellipse(sx, y + h * 0.1, w * 0.05, w * 0.05)
            p.fill(lighter(col, 0.6))


@item("bag")
def bag(p, x, y, w, h, col, v):
    p.ellipse(x, y + h * 0.15, w * 0.25, h * 0.3)
    p.stroke(darker(col, 0.3), max(3, w * 0.06))
    shape = vshape(v, 3)
    bw, bh = w * (0.8 if shape != 1 else 0.6), h * (0.5 if shape != 2 else 0.6)
    p.solid(lambda: p.rrect(x - bw / 2, y - h / 2, x + bw / 2, y - h / 2 + bh, bw * (0.15 if shape else 0.4)), col,
            y0=y - h / 2, y1=y - h / 2 + bh)
    p.ellipse(x, y - h / 2 + bh * 0.6, w * 0.06, w * 0.06)
    p.fill(GOLD)


@item("gloves")
def gloves(p, x, y, w, h, col, v):
    p.ellipse(x, y, w * 0.45, h * 0.45)
    p.shade(col, y - h / 2, y + h / 2, keep=True)
    p.stroke(darker(col, 0.3), 2)
    for i in range(4):
        p.ellipse(x - w * 0.27 + i * w * 0.18, y + h * 0.42, w * 0.08, h * 0.14)
        p.fill(col, keep=True)
        p.stroke(darker(col, 0.3), 1.5)
    p.rrect(x - w * 0.4, y - h * 0.5, x + w * 0.4, y - h * 0.3, 3)
    p.fill(lighter(col, 0.5))


@item("crown")
def crown(p, x, y, w, h, col, v):
    shape = vshape(v, 3)
    base = y - h / 2
    if shape == 0:
        pts = [(x - w / 2, base), (x - w / 2, y + h * 0.3), (x - w * 0.25, y), (x, y + h / 2), (x + w * 0.25, y),
               (x + w / 2, y + h * 0.3), (x + w / 2, base)]
    elif shape == 1:
        pts = [(x - w / 2, base), (x - w * 0.4, y + h * 0.1), (x - w * 0.15, y + h * 0.2), (x, y + h / 2),
               (x + w * 0.15, y + h * 0.2), (x + w * 0.4, y + h * 0.1), (x + w / 2, base)]
    else:
        pts = [(x - w / 2, base), (x - w * 0.3, y + h * 0.35), (x + w * 0.3, y + h * 0.35), (x + w / 2, base)]
    p.poly(pts)
    p.shade(col, base, y + h / 2, keep=True)
    p.stroke(darker(col, 0.35), 2)
    for i in range(3):
        p.ellipse(x + (i - 1) * w * 0.28, base + h * 0.22, w * 0.06, w * 0.06)
        p.fill(variant_color((v or 1) + 7 + i))


@item("hat")
def hat(p, x, y, w, h, col, v):
    shape = vshape(v, 3)
    base = y - h / 2
    brim = w * (0.5 if shape != 2 else 0.42)
    p.ellipse(x, base + h * 0.08, brim, h * 0.12)
    p.shade(col, base, base + h * 0.2, keep=True)
    p.stroke(lighter(col, 0.3) if sum(col) < 200 else darker(col, 0.3), 1.5)
    top = y + h * (0.9 if shape == 0 else 0.45)
    crown_w = w * (0.3 if shape == 0 else 0.34)
    p.rrect(x - crown_w, base + h * 0.08, x + crown_w, top, 6 if shape else 3)
    p.shade(col, base, top, keep=True)
    p.stroke(lighter(col, 0.3) if sum(col) < 200 else darker(col, 0.3), 1.5)
    p.c.rectangle(x - crown_w, base + h * 0.14, crown_w * 2, h * 0.14)
    p.fill(variant_color((v or 1) + 1))


@item("hair")
def hairstyle(p, x, y, w, h, col, v):
    """A hairstyle over the top of a head whose crown fills the box; locks fall beside the face."""
    # Variants eight apart share a colour, so their shapes are set apart.
    shape = ((v or 1) - 1 + ((v or 1) - 1) // 8) % 5
    top = y + h / 2
    p.smooth([(x - w * 0.42, y - h * 0.35), (x - w * 0.45, y + h * 0.2), (x - w * 0.2, top), (x + w * 0.2, top),
              (x + w * 0.45, y + h * 0.2), (x + w * 0.42, y - h * 0.35), (x + w * 0.25, y - h * 0.05),
              (x, y + h * 0.05), (x - w * 0.25, y - h * 0.05)])
    p.shade(col, y - h / 2, top, keep=True)
    p.stroke(darker(col, 0.3), 2)
    locks = {0: 1.6, 1: 0.9, 2: 2.2, 3: 0.5, 4: 1.3}[shape]
    for sgn in (-1, 1):
        lx = x + sgn * w * 0.4
        if shape in (0, 2, 4):
            p.smooth([(lx - w * 0.06, y - h * 0.2), (lx - sgn * w * 0.02 - w * 0.05, y - h * locks),
                      (lx + w * 0.06, y - h * locks * 0.95), (lx + w * 0.07, y - h * 0.2)])
            p.shade(col, y - h * locks, y, keep=True)
            p.stroke(darker(col, 0.3), 2)
        if shape == 4:
            for i in range(5):
                p.ellipse(lx, y - h * 0.3 - i * h * 0.2, w * 0.06, w * 0.05)
                p.stroke(darker(col, 0.3), 2)
    if shape == 1:  # a bun on top
        p.ellipse(x, top, w * 0.18, h * 0.18)
        p.shade(col, top - h * 0.18, top + h * 0.18, keep=True)
        p.stroke(darker(col, 0.3), 2)
    if shape == 3:  # curls around the crown
        for i in range(7):
            a = math.pi * (0.1 + 0.8 * i / 6)
            p.ellipse(x + math.cos(a) * w * 0.42, y + math.sin(a) * h * 0.45, w * 0.08, w * 0.08)
            p.shade(col, y, top, keep=True)
            p.stroke(darker(col, 0.3), 1.5)


@item("earrings")
def earrings(p, x, y, w, h, col, v):
    shape = vshape(v, 3)
    p.c.move_to(x, y + h / 2)
    p.c.line_to(x, y + h * 0.1)
    p.stroke(GOLD, max(1.5, w / 12))
    if shape == 0:
        p.ellipse(x, y - h * 0.15, w * 0.35, h * 0.3)
    elif shape == 1:
        p.star(x, y - h * 0.15, w * 0.45)
    else:
        p.heart(x, y - h * 0.15, w * 0.4)
    p.shade(col, y - h / 2, y + h * 0.1, keep=True)
    p.stroke(darker(col, 0.35), 1.2)


@item("necklace")
def necklace(p, x, y, w, h, col, v):
    n = 11
    for i in range(n):
        a = math.pi * (1.05 + 0.9 * i / (n - 1))
        bead = max(2, w * 0.045)
        p.ellipse(x + math.cos(a) * w * 0.45, y + h * 0.4 + math.sin(a) * h * 0.75, bead, bead)
        p.fill(col if i % 2 == 0 or vshape(v, 2) == 0 else GOLD, keep=True)
        p.stroke(darker(col, 0.3), 1)
    shape = vshape(v, 3)
    py = y - h * 0.38
    if shape == 0:
        p.heart(x, py, w * 0.12)
    elif shape == 1:
        p.star(x, py, w * 0.14)
    else:
        p.ellipse(x, py, w * 0.1, w * 0.12)
    p.shade(variant_color((v or 1) + 3), py - w * 0.1, py + w * 0.1, keep=True)
    p.stroke(darker(col, 0.4), 1.2)


@item("bowtie")
def bow_tie(p, x, y, w, h, col, v):
    for sgn in (-1, 1):
        p.poly([(x, y), (x + sgn * w / 2, y + h / 2), (x + sgn * w / 2, y - h / 2)])
        p.shade(col, y - h / 2, y + h / 2, keep=True)
        p.stroke(darker(col, 0.4), 1.5)
    p.rrect(x - w * 0.1, y - h * 0.25, x + w * 0.1, y + h * 0.25, 3)
    p.fill(darker(col, 0.15))
    if vshape(v, 2) == 1:
        for sgn in (-1, 1):
            p.ellipse(x + sgn * w * 0.3, y, w * 0.05, w * 0.05)
            p.fill((255, 255, 255))


@item("blush")
def blush(p, x, y, w, h, col, v):
    p.c.save()
    p.c.translate(x, y)
    p.c.scale(1, h / w)
    p.glow(0, 0, w / 2, col, 0.75)
    p.c.restore()


@item("iris")
def iris(p, x, y, w, h, col, v):
    r = min(w, h) / 2
    p.ellipse(x, y, r, r)
    g_col = col
    p.shade(g_col, y - r, y + r, keep=True, t=0.5)
    p.stroke(darker(g_col, 0.4), max(1, r / 8))
    p.ellipse(x, y, r * 0.45, r * 0.45)
    p.fill((0x21, 0x21, 0x21))
    p.shine(x + r * 0.3, y + r * 0.3, r * 0.18, r * 0.18, 0.9)


@item("eyeliner")
def eyeliner(p, x, y, w, h, col, v):
    p.c.move_to(x - w / 2, y - h * 0.3)
    p.c.curve_to(x - w * 0.2, y + h * 0.6, x + w * 0.2, y + h * 0.6, x + w / 2, y)
    if vshape(v, 2) == 0:
        p.c.line_to(x + w * 0.58, y + h * 1.2)
    p.stroke(col, max(2, h * 0.7))


@item("lips")
def lips_item(p, x, y, w, h, col, v):
    lips(p, x, y, w, h * 0.5, col)
    if vshape(v, 3) == 1:
        p.shine(x - w * 0.15, y + h * 0.12, w * 0.08, h * 0.06, 0.8)


@item("eyeshadow")
def eyeshadow(p, x, y, w, h, col, v):
    p.c.move_to(x - w / 2, y - h * 0.3)
    p.c.curve_to(x - w * 0.3, y + h * 0.6, x + w * 0.3, y + h * 0.6, x + w / 2, y - h * 0.3)
    p.c.curve_to(x + w * 0.2, y - h * 0.05, x - w * 0.2, y - h * 0.05, x - w / 2, y - h * 0.3)
    p.c.close_path()
    p.fill(col, 0.8)


@item("lashes")
def lashes(p, x, y, w, h, col, v):
    n = 6 + vshape(v, 3) * 2
    p.c.move_to(x - w / 2, y)
    p.c.curve_to(x - w * 0.2, y + h * 0.4, x + w * 0.2, y + h * 0.4, x + w / 2, y)
    p.stroke(col, max(2, h * 0.4))
    for i in range(n):
        t = i / (n - 1)
        bx = x - w / 2 + w * t
        by = y + h * 0.3 * math.sin(math.pi * t)
        p.c.move_to(bx, by)
        p.c.line_to(bx + (t - 0.5) * w * 0.15, by + h * (1.2 + vshape(v, 2) * 0.6))
        p.stroke(col, max(1.2, h * 0.25))


@item("brows")
def brows_item(p, x, y, w, h, col, v):
    lift = (0.6, 1.0, 1.4)[vshape(v, 3)]
    p.c.move_to(x - w / 2, y - h * 0.3)
    p.c.curve_to(x - w * 0.2, y + h * lift, x + w * 0.2, y + h * lift, x + w / 2, y - h * 0.1)
    p.stroke(col, max(2, h * (0.6 + 0.2 * vshape(v, 2))))


@item("polish")
def nail_polish(p, x, y, w, h, col, v):
    p.ellipse(x, y, w * 0.4, h * 0.45)
    p.shade(col, y - h / 2, y + h / 2, keep=True, t=0.45)
    p.stroke(darker(col, 0.3), 1.5)
    p.shine(x - w * 0.1, y + h * 0.15, w * 0.08, h * 0.12, 0.7)
    if vshape(v, 3) == 1:
        p.star(x, y - h * 0.05, w * 0.18)
        p.fill((255, 255, 255))


@item("polishbottle")
def polish_bottle(p, x, y, w, h, col, v):
    p.solid(lambda: p.rrect(x - w * 0.3, y - h / 2, x + w * 0.3, y + h * 0.05, w * 0.12), col,
            y0=y - h / 2, y1=y + h * 0.05)
    p.rrect(x - w * 0.12, y + h * 0.05, x + w * 0.12, y + h / 2, 4)
    p.shade((0x42, 0x42, 0x42), y, y + h / 2)
    p.shine(x - w * 0.12, y - h * 0.15, w * 0.06, h * 0.12)


@item("ring", "toering")
def ring_item(p, x, y, w, h, col, v):
    r = min(w, h) * 0.38
    p.ellipse(x, y - r * 0.15, r, r * 0.8)
    p.stroke(GOLD if vshape(v, 2) == 0 else SILVER, max(3, r * 0.25))
    p.star(x, y + r * 0.75, r * 0.45, points=4 + vshape(v, 3), inner=0.55)
    p.shade(col, y + r * 0.3, y + r * 1.2, keep=True)
    p.stroke(darker(col, 0.4), 1.2)


@item("bracelet", "anklet")
def bracelet(p, x, y, w, h, col, v):
    n = 9
    for i in range(n):
        bx = x - w * 0.45 + w * 0.9 * i / (n - 1)
        by = y - h * 0.2 * math.sin(math.pi * i / (n - 1))
        r = max(2.5, min(w / n * 0.55, h * 0.3))
        (p.star(bx, by, r * 1.2) if vshape(v, 3) == 2 else p.ellipse(bx, by, r, r))
        p.shade(col if i % 2 == 0 else GOLD, by - r, by + r, keep=True)
        p.stroke(darker(col, 0.4), 1)


@item("stands")
def flower_stand(p, x, y, w, h, col, v):
    bottom = y - h / 2
    p.poly([(x - w * 0.2, bottom), (x - w * 0.08, y + h * 0.1), (x + w * 0.08, y + h * 0.1), (x + w * 0.2, bottom)])
    p.shade((0xff, 0xf8, 0xe1), bottom, y, keep=True)
    p.stroke((0xbc, 0xaa, 0xa4), 2)
    shape = vshape(v, 3)
    for i in range(7):
        a = math.pi * (0.1 + 0.8 * i / 6)
        fx, fy = x + math.cos(a) * w * 0.32, y + h * 0.2 + math.sin(a) * h * 0.22
        if shape == 1:
            p.heart(fx, fy, w * 0.12)
            p.fill(col)
        else:
            flower(p, fx, fy, w * (0.14 if shape == 0 else 0.1), col)
    for i in range(3):
        p.ellipse(x + (i - 1) * w * 0.2, y + h * 0.12, w * 0.12, h * 0.05)
        p.fill((0x66, 0xbb, 0x6a))


@item("carpet")
def carpet(p, x, y, w, h, col, v):
    bottom, top = y - h / 2, y + h / 2
    p.poly([(x - w / 2, bottom), (x - w * 0.3, top), (x + w * 0.3, top), (x + w / 2, bottom)])
    p.shade(col, bottom, top, keep=True)
    p.stroke(darker(col, 0.3), 2)
    for sgn in (-1, 1):
        p.c.move_to(x + sgn * w * 0.42, bottom + 4)
        p.c.line_to(x + sgn * w * 0.26, top - 4)
        p.stroke(GOLD if vshape(v, 2) == 0 else (255, 255, 255), max(2, w * 0.03))
    for i in range(4 + vshape(v, 3)):
        py = bottom + h * (0.15 + i * 0.18)
        flower(p, x, py, w * 0.05, lighter(col, 0.6))


@item("arch")
def arch(p, x, y, w, h, col, v):
    """One pillar of the wedding arch, wound with flowers."""
    bottom, top = y - h / 2, y + h / 2
    p.rrect(x - w * 0.18, bottom, x + w * 0.18, top, w * 0.1)
    p.shade((0xff, 0xff, 0xff), bottom, top, keep=True)
    p.stroke((0xbc, 0xaa, 0xa4), 2)
    for i in range(9):
        py = bottom + h * (0.08 + i * 0.11)
        px = x + (w * 0.2 if i % 2 else -w * 0.2)
        if vshape(v, 2) == 0:
            flower(p, px, py, w * 0.2, col)
        else:
            p.heart(px, py, w * 0.18)
            p.fill(col)


@item("lights")
def lights(p, x, y, w, h, col, v):
    top = y + h / 2
    p.c.move_to(x - w / 2, top)
    p.c.curve_to(x - w * 0.2, top - h * 0.5, x + w * 0.2, top - h * 0.5, x + w / 2, top)
    p.stroke((0x6d, 0x4c, 0x41), 2)
    shape = ((v or 1) - 1 + ((v or 1) - 1) // 12) % 3
    for i in range(7):
        t = i / 6
        bx = x - w / 2 + w * t
        by = top - h * 0.375 * math.sin(math.pi * t) * 1.0
        drop_len = h * (0.2 + 0.25 * ((i * 3 + v) % 3) / 2)
        p.c.move_to(bx, by)
        p.c.line_to(bx, by - drop_len)
        p.stroke((0x9e, 0x9e, 0x9e), 1.2)
        p.glow(bx, by - drop_len, w * 0.09, col, 0.8)
        if shape == 1:
            p.star(bx, by - drop_len, w * 0.06)
        elif shape == 2:
            p.heart(bx, by - drop_len, w * 0.05)
        else:
            p.ellipse(bx, by - drop_len, w * 0.04, w * 0.05)
        p.fill(lighter(col, 0.4))


@item("seats")
def seats(p, x, y, w, h, col, v):
    shape = vshape(v, 2)
    if shape == 0:  # a chair
        bottom = y - h / 2
        p.rrect(x - w * 0.35, y - h * 0.05, x + w * 0.35, y + h * 0.45, w * 0.12)
        p.shade(col, y, y + h / 2, keep=True)
        p.stroke(darker(col, 0.3), 2)
        p.rrect(x - w * 0.4, y - h * 0.15, x + w * 0.4, y, 4)
        p.fill(darker(col, 0.1))
        for sgn in (-1, 1):
            p.c.move_to(x + sgn * w * 0.32, y - h * 0.15)
            p.c.line_to(x + sgn * w * 0.34, bottom)
            p.stroke(darker(col, 0.35), 5)
        p.c.move_to(x - w * 0.2, y + h * 0.45)
        p.c.curve_to(x, y + h * 0.62, x, y + h * 0.62, x + w * 0.2, y + h * 0.45)
        p.stroke(lighter(col, 0.5), 6)
    else:  # a candle stand
        for i, dx in enumerate((-0.25, 0, 0.25)):
            ch = h * (0.45 + 0.12 * (i == 1))
            cx = x + dx * w
            p.rrect(cx - w * 0.08, y - h / 2, cx + w * 0.08, y - h / 2 + ch, 3)
            p.shade(lighter(col, 0.6), y - h / 2, y - h / 2 + ch)
            p.glow(cx, y - h / 2 + ch + h * 0.08, w * 0.12, (0xff, 0xb3, 0x00), 0.95)
            p.ellipse(cx, y - h / 2 + ch + h * 0.06, w * 0.03, h * 0.05)
            p.fill((0xff, 0xf1, 0x76))


@item("balloons")
def balloons(p, x, y, w, h, col, v):
    for i, (dx, dy) in enumerate(((-0.22, 0.18), (0.22, 0.2), (0, 0.3))):
        bx, by = x + dx * w, y + dy * h
        p.c.move_to(bx, by - h * 0.15)
        p.c.curve_to(bx, by - h * 0.3, x, y - h * 0.25, x, y - h / 2 + 2)
        p.stroke((0x9e, 0x9e, 0x9e), 1.5)
        p.ellipse(bx, by, w * 0.26, h * 0.17)
        p.shade(variant_color(v + i * 5) if v else col, by - h * 0.17, by + h * 0.17, keep=True)
        p.stroke(darker(col, 0.3), 1.5)
        p.shine(bx - w * 0.08, by + h * 0.07, w * 0.05, h * 0.03)


@item("garland")
def garland(p, x, y, w, h, col, v):
    p.c.move_to(x - w / 2, y + h * 0.35)
    p.c.curve_to(x - w * 0.2, y - h * 0.4, x + w * 0.2, y - h * 0.4, x + w / 2, y + h * 0.35)
    p.stroke((0x66, 0xbb, 0x6a), max(4, h * 0.08))
    for i in range(11):
        t = i / 10
        gx = x - w / 2 + w * t
        gy = y + h * 0.35 - h * 0.55 * math.sin(math.pi * t)
        flower(p, gx, gy, min(w, h) * 0.12, col if i % 2 else lighter(col, 0.5))


@item("vase")
def vase(p, x, y, w, h, col, v):
    bottom = y - h / 2
    p.smooth([(x - w * 0.2, bottom), (x - w * 0.35, bottom + h * 0.2), (x - w * 0.15, y), (x + w * 0.15, y),
              (x + w * 0.35, bottom + h * 0.2), (x + w * 0.2, bottom)])
    p.shade(col, bottom, y, keep=True)
    p.stroke(darker(col, 0.3), 2)
    for i in range(5):
        a = math.pi * (0.2 + 0.6 * i / 4)
        fx, fy = x + math.cos(a) * w * 0.3, y + h * 0.15 + math.sin(a) * h * 0.25
        p.c.move_to(x, y)
        p.c.line_to(fx, fy)
        p.stroke((0x43, 0xa0, 0x47), 2)
        flower(p, fx, fy, w * 0.15, variant_color(i + 1))


@item("lantern")
def lantern(p, x, y, w, h, col, v):
    p.c.move_to(x, y + h / 2)
    p.c.line_to(x, y + h * 0.3)
    p.stroke((0x6d, 0x4c, 0x41), 2)
    p.ellipse(x, y, w * 0.4, h * 0.3)
    p.shade(col, y - h * 0.3, y + h * 0.3, keep=True)
    p.stroke(darker(col, 0.3), 2)
    p.glow(x, y, w * 0.3, (0xff, 0xf5, 0x9d), 0.8)
    for sgn in (-1, 1):
        p.rrect(x - w * 0.2, y + sgn * h * 0.3 - h * 0.04, x + w * 0.2, y + sgn * h * 0.3 + h * 0.04, 3)
        p.fill(darker(col, 0.3))


@item("cake")
def cake(p, x, y, w, h, col, v):
    bottom = y - h / 2
    for i, (tw, th) in enumerate(((0.9, 0.3), (0.65, 0.25), (0.42, 0.2))):
        y0 = bottom + h * (0, 0.3, 0.55)[i]
        p.rrect(x - w * tw / 2, y0, x + w * tw / 2, y0 + h * th, 6)
        p.shade((0xff, 0xfd, 0xf5), y0, y0 + h * th, keep=True)
        p.stroke((0xd7, 0xcc, 0xc8), 2)
        p.c.move_to(x - w * tw / 2, y0 + h * th * 0.7)
        p.c.line_to(x + w * tw / 2, y0 + h * th * 0.7)
        p.stroke((0xf4, 0x8f, 0xb1), 3)
    p.heart(x, bottom + h * 0.85, w * 0.08)
    p.fill((0xe9, 0x1e, 0x63))


@item("candles")
def candles(p, x, y, w, h, col, v):
    seats(p, x, y, w, h, (0xff, 0xf5, 0x9d), 2)


@item("table")
def table(p, x, y, w, h, col, v):
    p.rrect(x - w / 2, y + h * 0.1, x + w / 2, y + h * 0.3, 6)
    p.shade((0xff, 0xff, 0xff), y, y + h * 0.3, keep=True)
    p.stroke((0xbc, 0xaa, 0xa4), 2)
    p.poly([(x - w / 2, y + h * 0.1), (x - w * 0.45, y - h / 2), (x + w * 0.45, y - h / 2), (x + w / 2, y + h * 0.1)])
    p.shade((0xfc, 0xe4, 0xec), y - h / 2, y + h * 0.1, keep=True)
    p.stroke((0xf4, 0x8f, 0xb1), 2)


@item("basket")
def basket(p, x, y, w, h, col, v):
    p.ellipse(x, y + h * 0.05, w * 0.4, h * 0.4)
    p.stroke(darker(col, 0.3), max(5, w * 0.03))
    p.poly([(x - w / 2, y), (x - w * 0.38, y - h / 2), (x + w * 0.38, y - h / 2), (x + w / 2, y)])
    p.shade(col, y - h / 2, y, keep=True)
    p.stroke(darker(col, 0.35), 2)
    for i in range(6):
        py = y - h * 0.08 * (i + 1)
        p.c.move_to(x - w * 0.46 + i * w * 0.015, py)
        p.c.line_to(x + w * 0.46 - i * w * 0.015, py)
        p.stroke(darker(col, 0.2), 2)


@item("leaves")
def leaves(p, x, y, w, h, col, v):
    r = random.Random(int(w * 7 + h))
    for i in range(22):
        lx, ly = x + r.uniform(-0.42, 0.42) * w, y + r.uniform(-0.38, 0.38) * h
        p.c.save()
        p.c.translate(lx, ly)
        p.c.rotate(r.uniform(0, math.pi))
        p.ellipse(0, 0, w * 0.08, h * 0.04)
        p.c.restore()
        p.shade(mix(col, (0x2e, 0x7d, 0x32), r.random()), ly - h * 0.05, ly + h * 0.05)


@item("flower")
def one_flower(p, x, y, w, h, col, v):
    flower(p, x, y, min(w, h) * 0.42, col)


@item("bouquet")
def bouquet(p, x, y, w, h, col, v):
    p.poly([(x - w * 0.12, y - h * 0.05), (x, y - h / 2), (x + w * 0.12, y - h * 0.05)])
    p.fill((0x66, 0xbb, 0x6a))
    for i, (dx, dy) in enumerate(((-0.2, 0.15), (0.2, 0.15), (0, 0.3), (-0.1, 0.0), (0.12, 0.02))):
        flower(p, x + dx * w, y + dy * h, w * 0.16, variant_color(i * 3 + 1))
    p.c.move_to(x - w * 0.1, y - h * 0.2)
    p.c.line_to(x + w * 0.1, y - h * 0.2)
    p.stroke((0xf4, 0x8f, 0xb1), 6)


@item("pillow")
def pillow(p, x, y, w, h, col, v):
    p.smooth([(x - w * 0.48, y - h * 0.4), (x - w * 0.42, y + h * 0.35), (x, y + h * 0.3), (x + w * 0.42, y + h * 0.35),
              (x + w * 0.48, y - h * 0.4), (x, y - h * 0.32)])
    p.shade(col, y - h / 2, y + h / 2, keep=True)
    p.stroke(darker(col, 0.3), 2)
    for sgn in (-1, 1):
        p.ellipse(x + sgn * w * 0.46, y + h * 0.38 * sgn, 5, 5)
        p.fill(GOLD)


@item("ringbox")
def ringbox(p, x, y, w, h, col, v):
    p.solid(lambda: p.rrect(x - w * 0.45, y - h / 2, x + w * 0.45, y + h * 0.05, 8), col, y0=y - h / 2, y1=y)
    p.solid(lambda: p.rrect(x - w * 0.45, y + h * 0.1, x + w * 0.45, y + h / 2, 8), darker(col, 0.1),
            y0=y, y1=y + h / 2)
    # An empty slit in the cushion: the ring is a picture of its own, and it leaves the box.
    p.rrect(x - w * 0.12, y - h * 0.12, x + w * 0.12, y - h * 0.04, 3)
    p.fill(darker(col, 0.45))


# ----------------------------------------------------------------------------------- entries of items

SETS = {"nails1": "polish", "nails2": "ring", "nails3": "bracelet", "toes1": "polish", "toes2": "toering",
        "toes3": "anklet", "stage1": "stands", "stage2": "carpet", "stage3": "arch", "stage4": "lights",
        "stage5": "seats"}
MAKEUP = ["blush", "iris", "eyeliner", "lips", "eyeshadow", "necklace", "lashes", "hair", "earrings", "brows"]
for _i, _k in enumerate(MAKEUP):
    SETS["makeup%d" % (_i + 1)] = _k
DARK_KINDS = ("eyeliner", "lashes", "brows")


def item_kind(e):
    kind = e.get("item") or SETS.get(e.get("set", ""), "") or e.get("piece", "")
    if kind not in ITEMS:
        raise Unknown("unknown item '%s'" % kind)
    return kind


SUITS = [(0x26, 0x32, 0x38), (0xfa, 0xfa, 0xfa), (0x1a, 0x23, 0x7e), (0xbc, 0xaa, 0xa4), (0x88, 0x0e, 0x4f),
         (0x78, 0x90, 0x9c), (0x5d, 0x40, 0x37), (0x19, 0x76, 0xd2), (0x1b, 0x5e, 0x20), (0xe0, 0xc0, 0x90),
         (0x4a, 0x14, 0x8c), (0x0f, 0x0f, 0x0f), (0x9e, 0x9d, 0x24), (0x00, 0x83, 0x8f), (0xbf, 0x36, 0x0c)]
GROOM_KINDS = ("top", "bottom", "groomshoes", "hat")


def item_color(kind, v, base):
    if kind in GROOM_KINDS and v:
        return SUITS[(v - 1) % len(SUITS)]
    col = variant_color(v, base)
    if kind in DARK_KINDS and v:
        col = mix(col, (0x21, 0x21, 0x21), 0.25)
    if kind == "hair" and v:
        hair_colours = [(0x6d, 0x4c, 0x41), (0xff, 0xd5, 0x4f), (0x3e, 0x27, 0x23), (0xd8, 0x43, 0x15),
                        (0x8d, 0x6e, 0x63), (0xf4, 0x8f, 0xb1), (0x21, 0x21, 0x21), (0xbc, 0xaa, 0xa4)]
        col = hair_colours[(v - 1) % len(hair_colours)]
    if kind in ("lights", "bracelet", "anklet") and v:
        # Glowing and beaded things need strong colours: the pale ones of the palette are left out.
        strong = [c for c in paint.PALETTE if sum(c) < 600]
        col = strong[(v - 1) % len(strong)]
    return col


@drawer("wear", "stage")
def wear(p, e, rgb, alpha):
    """Worn layers and stage layers: the item drawn at each of its spots, in its variant's colour and shape."""
    kind = item_kind(e)
    v = number(e, "variant")
    col = item_color(kind, v, rgb)
    for x, y, bw, bh in places(p, e):
        if kind == "dress":
            top = y + bh / 2
            bottom = 280 if vshape(v, 5) != 3 else y - bh / 2
            ITEMS[kind](p, x, (top + bottom) / 2, bw, top - bottom, col, v)
        elif kind in ("crown", "hat"):
            # Worn on top of the head: the spot is where the band sits.
            ITEMS[kind](p, x, y + bh * 0.35, bw, bh, col, v)
        elif kind == "bottom":
            top = y + bh / 2
            ITEMS[kind](p, x, (top + 262) / 2, bw, top - 262, col, v)
        else:
            ITEMS[kind](p, x, y, bw, bh, col, v)


@drawer("item")
def item_tile(p, e, rgb, alpha):
    """An item of a choosing strip: the item itself in its colour and shape, on a light tile."""
    tile(p, rgb)
    if e.get("icon") == "none":
        icon_none(p, e, p.w / 2, p.h / 2 + 8, min(p.w, p.h) * 0.8)
        tile_label(p, e, 6, 30)
        return
    kind = item_kind(e)
    v = number(e, "variant")
    thumb_item(p, kind, v, item_color(kind, v, rgb), p.w / 2, p.h / 2, p.w * 0.8, p.h * 0.8)


def thumb_item(p, kind, v, col, x, y, w, h):
    """An item sized for a button: thin make-up strokes get a larger box than they have on the face."""
    if kind in ("iris",):
        eye(p, x, y, w * 0.35, "bride", col)
        return
    if kind in ("eyeliner", "lashes", "brows", "eyeshadow", "lips", "blush"):
        ITEMS[kind](p, x, y, w * 0.8, h * 0.4, col, v)
        return
    if kind in ("bracelet", "anklet"):
        # A bangle seen from the front: a ring of beads.
        n = 12
        for i in range(n):
            a = 2 * math.pi * i / n
            bx, by = x + math.cos(a) * w * 0.32, y + math.sin(a) * h * 0.22
            p.ellipse(bx, by, w * 0.07, w * 0.07)
            p.shade(col if i % 2 == 0 else GOLD, by - w * 0.07, by + w * 0.07, keep=True)
            p.stroke(darker(col, 0.4), 1)
        return
    if kind == "hair":
        p.ellipse(x, y - h * 0.1, w * 0.25, h * 0.3)
        p.fill(SKIN)
        ITEMS[kind](p, x, y + h * 0.12, w * 0.7, h * 0.45, col, v)
        return
    ITEMS[kind](p, x, y, w * 0.9, h * 0.9, col, v)


@drawer("category")
def category(p, e, rgb, alpha):
    """A category button: what the category holds, and its name."""
    open_ = e.get("state") == "open"
    tile(p, rgb if not open_ else lighter(rgb, 0.3), open_)
    kind = e.get("icon", "")
    band = p.h * 0.28
    if kind not in ITEMS:
        raise Unknown("unknown category '%s'" % kind)
    thumb_item(p, kind, 1, item_color(kind, 1, (255, 255, 255)), p.w / 2, band + (p.h - band) / 2 - 2,
               p.w * 0.7, (p.h - band) * 0.85)
    tile_label(p, e, 4, band + 2, paint.ink_for(rgb))


@drawer("piece")
def piece(p, e, rgb, alpha):
    kind = item_kind(e)
    ITEMS[kind](p, p.w / 2, p.h / 2, p.w * 0.96, p.h * 0.96, rgb, number(e, "variant"))


@drawer("thumb")
def thumb(p, e, rgb, alpha):
    tile(p, rgb)
    kind = item_kind(e)
    v = number(e, "variant")
    if kind == "gown":
        picture(p, lambda sub: bride_figure(sub, sub.w / 2, sub.h, v), p.w / 2, p.h / 2, p.w * 0.6, p.h * 0.9)
        return
    ITEMS[kind](p, p.w / 2, p.h / 2, p.w * 0.75, p.h * 0.75, rgb if not v else variant_color(v), v)


@drawer("outline")
def outline(p, e, rgb, alpha):
    """Where a piece goes: its shadow, grey and see-through."""
    kind = item_kind(e)
    sub = paint.Painter(p.w, p.h)
    ITEMS[kind](sub, p.w / 2, p.h / 2, p.w * 0.96, p.h * 0.96, (0x80, 0x80, 0x80), number(e, "variant"))
    sub.surface.flush()
    p.c.save()
    p.c.identity_matrix()
    p.rgba(rgb, alpha / 255)
    p.c.mask_surface(sub.surface, 0, 0)
    p.c.restore()


# ------------------------------------------------------------------------------------------ full figures

def limb(p, a, b, width, rgb):
    p.c.move_to(*a)
    p.c.line_to(*b)
    p.stroke(darker(rgb, 0.2), width + 3)
    p.c.move_to(*a)
    p.c.line_to(*b)
    p.stroke(rgb, width)


def hand(p, x, y, r, rgb, up=True):
    p.ellipse(x, y, r, r * 1.1)
    p.shade(rgb, y - r, y + r, keep=True)
    p.stroke(darker(rgb, 0.25), 1.5)
    d = 1 if up else -1
    for i in range(4):
        fx = x - r * 0.6 + i * r * 0.4
        p.ellipse(fx, y + d * r * 1.05, r * 0.2, r * 0.38)
        p.fill(rgb, keep=True)
        p.stroke(darker(rgb, 0.25), 1.2)


def body(p, who, head, head_size, hands, feet_y, skin, slip, parts="all"):
    """A standing figure: legs, body in plain underclothes, arms to the hands, the head and its features."""
    hx, hy = head
    hw, hh = head_size
    sh_y = hy - hh * 0.72
    waist_y = sh_y - hh * 1.05
    hip_y = waist_y - hh * 0.35
    sw = hw * (0.62 if who == "bride" else 0.8)
    for sgn in (-1, 1):
        limb(p, (hx + sgn * hw * 0.2, hip_y), (hx + sgn * hw * 0.22, feet_y + 14), hw * 0.2, skin)
        p.ellipse(hx + sgn * hw * 0.26, feet_y + 8, hw * 0.17, hw * 0.08)
        p.fill(darker(skin, 0.1))
    for (ax, ay), sgn in zip(hands, (-1, 1)):
        shoulder = (hx + sgn * sw, sh_y - 6)
        elbow = (shoulder[0] + sgn * hw * 0.25 + (ax - shoulder[0]) * 0.3, min(shoulder[1], ay) - hh * 0.35)
        limb(p, shoulder, elbow, hw * 0.16, skin)
        limb(p, elbow, (ax, ay), hw * 0.14, skin)
    # Neck, torso in a slip (bride) or a vest (groom).
    p.rrect(hx - hw * 0.13, sh_y - 8, hx + hw * 0.13, hy - hh * 0.3, 6)
    p.shade(darker(skin, 0.05), sh_y, hy)
    p.smooth([(hx - sw, sh_y), (hx - sw * 0.78, waist_y), (hx - sw * 0.9, hip_y - hh * 0.15),
              (hx + sw * 0.9, hip_y - hh * 0.15), (hx + sw * 0.78, waist_y), (hx + sw, sh_y), (hx, sh_y + 6)])
    p.shade(slip, hip_y - hh * 0.15, sh_y, keep=True)
    p.stroke(darker(slip, 0.25), 2)
    face(p, hx, hy, hw, hh, who, parts=parts, skin=skin)


@drawer("bride")
def bride_entry(p, e, rgb, alpha):
    hx, hy, hw, hh = places(p, e)[0]
    hands = points(e.get("hands")) or [(hx - hw, hy - hh), (hx + hw, hy - 1.7 * hh)]
    body(p, "bride", (hx, hy), (hw, hh), hands, float(e.get("feet", "242")), rgb, (0xfc, 0xe4, 0xec),
         e.get("parts", "all"))


@drawer("groom")
def groom_entry(p, e, rgb, alpha):
    hx, hy, hw, hh = places(p, e)[0]
    hands = points(e.get("hands")) or [(hx - hw, hy - 2 * hh), (hx + hw, hy - 2 * hh)]
    body(p, "groom", (hx, hy), (hw, hh), hands, float(e.get("feet", "242")), rgb, (0xff, 0xff, 0xff))


def bride_figure(p, cx, top, look):
    """A small bride standing in an image of her own (its bottom edge is her feet), in gown `look`."""
    h = p.h
    hw, hh = p.w * 0.26, p.w * 0.34
    head = (cx, top - hh * 0.75)
    body(p, "bride", head, (hw, hh), [(cx - p.w * 0.34, head[1] - hh * 2.2), (cx + p.w * 0.34, head[1] - hh * 2.2)],
         6, SKIN, (0xfc, 0xe4, 0xec))
    if look:
        top_y = head[1] - hh * 0.75
        dress(p, cx, (top_y + 10) / 2, p.w * 0.9, top_y - 10, variant_color(look * 3 - 2), look)
        face(p, head[0], head[1], hw, hh, "bride")
        crown(p, cx, head[1] + hh * 0.55, hw * 0.6, hh * 0.25, GOLD, 1)


@drawer("figure")
def figure(p, e, rgb, alpha):
    bride_figure(p, p.w / 2, p.h - 4, number(e, "look"))


@drawer("hands")
def hands(p, e, rgb, alpha):
    for x, y, bw, bh in places(p, e):
        hand(p, x, y, bw * 0.45, rgb)


@drawer("eyewhite")
def eyewhite(p, e, rgb, alpha):
    for x, y, bw, bh in places(p, e):
        p.ellipse(x, y, bw / 2, bh / 2)
        p.fill((255, 255, 255), keep=True)
        p.stroke(darker(SKIN, 0.35), max(1, bw / 30))


@drawer("arm")
def arm(p, e, rgb, alpha):
    """An arm reaching in from a corner of its image; the ring finger's tip lies at `finger=` from the centre."""
    fx, fy = points(e.get("finger"))[0]
    tip = (p.w / 2 + fx, p.h / 2 + fy)
    corner = {"bottomleft": (0, 0), "topright": (p.w, p.h), "bottomright": (p.w, 0), "topleft": (0, p.h)}[
        e.get("from", "bottomleft")]
    d = math.hypot(tip[0] - corner[0], tip[1] - corner[1]) or 1
    u = ((tip[0] - corner[0]) / d, (tip[1] - corner[1]) / d)
    width = min(p.w, p.h) * 0.16
    palm = along(tip, u, -width * 1.1)
    sleeve = e.get("sleeve")
    start = corner
    if sleeve:
        # A sleeve starts far enough in from the corner for its rounded end to stay inside the picture: the
        # picture's edges would cut it flat where they show on screen.
        start = along(corner, u, width * 0.7 / max(0.2, min(abs(u[0]), abs(u[1]))))
    limb(p, start, palm, width, rgb)
    if sleeve:
        limb(p, start, along(corner, u, d * 0.45), width * 1.3, paint_color(sleeve))
    p.ellipse(palm[0], palm[1], width * 0.7, width * 0.7)
    p.shade(rgb, palm[1] - width, palm[1] + width, keep=True)
    p.stroke(darker(rgb, 0.25), 1.5)
    for i, off in enumerate((-0.5, -0.17, 0.17, 0.5)):
        s = side(u, width * off)
        length = width * (1.0 if i != 1 else 1.1)
        a = (palm[0] + s[0], palm[1] + s[1])
        b = along(a, u, length)
        limb(p, a, b if i != 1 else tip, width * 0.24, rgb)
    p.ellipse(tip[0], tip[1], width * 0.1, width * 0.1)
    p.fill(lighter(rgb, 0.3))


def paint_color(text):
    v = int(text.lstrip("#"), 16)
    return (v >> 16) & 255, (v >> 8) & 255, v & 255


@drawer("ring")
def wedding_ring(p, e, rgb, alpha):
    w, h = p.w, p.h
    r = min(w, h) * 0.3
    cx, cy = w / 2, h / 2 - r * 0.25
    p.ellipse(cx, cy, r, r * 0.85)
    p.stroke(darker(rgb, 0.3), r * 0.34)
    p.ellipse(cx, cy, r, r * 0.85)
    p.stroke(rgb, r * 0.24)
    p.ellipse(cx - r * 0.4, cy + r * 0.5, r * 0.14, r * 0.06)
    p.fill((255, 255, 255), 0.8)
    if e.get("worn") != "1":
        gem(p, cx, cy + r * 1.05, r * 0.55, (0xe1, 0xf5, 0xfe))


def gem(p, x, y, r, col):
    p.poly([(x - r, y), (x - r * 0.5, y + r * 0.55), (x + r * 0.5, y + r * 0.55), (x + r, y), (x, y - r * 0.8)])
    p.shade(col, y - r, y + r, keep=True, t=0.6)
    p.stroke(darker(col, 0.4), max(1, r / 10))
    p.c.move_to(x - r, y)
    p.c.line_to(x + r, y)
    p.stroke(darker(col, 0.2), max(1, r / 14))


@drawer("gem")
def gem_entry(p, e, rgb, alpha):
    gem(p, p.w / 2, p.h * 0.55, min(p.w / 2, p.h * 0.7) - 3, rgb)


# ------------------------------------------------------------------------------------ hands, feet, hair

@drawer("hand")
def big_hand(p, e, rgb, alpha):
    """An open hand seen from above, its nails at `nails=` (thumb last or first, any order)."""
    x, y, bw, bh = places(p, e)[0]
    nails = points(e.get("nails"))
    palm = (x, y - bh * 0.1)
    limb(p, (x + bw * 0.15, -20), (palm[0] + bw * 0.05, palm[1] - bh * 0.2), bw * 0.42, rgb)
    for nx, ny in nails:
        d = math.hypot(nx - palm[0], ny - palm[1]) or 1
        u = ((nx - palm[0]) / d, (ny - palm[1]) / d)
        limb(p, along(palm, u, bh * 0.1), (nx - u[0] * 12, ny - u[1] * 12), bw * 0.12, rgb)
    p.ellipse(palm[0], palm[1], bw * 0.3, bh * 0.26)
    p.shade(rgb, palm[1] - bh * 0.26, palm[1] + bh * 0.26)
    for nx, ny in nails:
        p.ellipse(nx, ny, 14, 16)
        p.fill((0xff, 0xf0, 0xf0), keep=True)
        p.stroke(darker(rgb, 0.25), 1.5)


@drawer("feet")
def feet(p, e, rgb, alpha):
    """Two feet seen from above, the ankles at the top, toes where `toes=` puts the nails."""
    toes = points(e.get("toes"))
    x, y, bw, bh = places(p, e)[0]
    halves = [t for t in toes if t[0] < x], [t for t in toes if t[0] >= x]
    for group in halves:
        if not group:
            continue
        fx = sum(t[0] for t in group) / len(group)
        top = y + bh / 2
        limb(p, (fx, p.h + 20), (fx, top - 80), bw * 0.22, rgb)
        toe_line = min(t[1] for t in group) + 10
        p.smooth([(fx - bw * 0.18, top - 60), (fx - bw * 0.2, y - bh * 0.05), (fx - bw * 0.15, toe_line),
                  (fx + bw * 0.15, toe_line), (fx + bw * 0.2, y - bh * 0.05), (fx + bw * 0.18, top - 60)])
        p.shade(rgb, y - bh / 2, top, keep=True)
        p.stroke(darker(rgb, 0.2), 2)
        for tx, ty in group:
            p.ellipse(tx, ty + 8, 14, 16)
            p.shade(rgb, ty - 8, ty + 24, keep=True)
            p.stroke(darker(rgb, 0.2), 1.5)
            p.ellipse(tx, ty, 8, 9)
            p.fill((0xff, 0xf0, 0xf0))


@drawer("nailtip")
def nailtip(p, e, rgb, alpha):
    w, h = p.w, p.h
    p.c.move_to(w * 0.1, h * 0.25)
    p.c.curve_to(w * 0.1, h * 1.05, w * 0.9, h * 1.05, w * 0.9, h * 0.25)
    p.c.curve_to(w * 0.7, h * 0.45, w * 0.3, h * 0.45, w * 0.1, h * 0.25)
    p.c.close_path()
    p.shade((0xff, 0xf8, 0xe1), 0, h, keep=True)
    p.stroke((0xbc, 0xaa, 0xa4), 1.5)


@drawer("naildirt", "dust")
def specks(p, e, rgb, alpha):
    r = rng(e)
    w, h = p.w, p.h
    for i in range(9):
        x, y = w / 2 + r.uniform(-0.3, 0.3) * w, h / 2 + r.uniform(-0.3, 0.3) * h
        p.glow(x, y, r.uniform(0.1, 0.2) * min(w, h), rgb if e["art"] == "naildirt" else (0xd7, 0xcc, 0xc8), 1.0)
        p.ellipse(x, y, 2, 2)
        p.fill(darker(rgb, 0.3))


@drawer("hair")
def hair_layer(p, e, rgb, alpha):
    """Long hair around a face (the hole where the face shows through), wet, dry and frizzy, or styled."""
    x, y, bw, bh = places(p, e)[0]
    state = e.get("state", "dry")
    face_c, face_w, face_h = (x, 640), 240, 300
    p.c.set_fill_rule(1)
    p.smooth([(x - bw * 0.45, y - bh * 0.5), (x - bw * 0.5, y + bh * 0.1), (x - bw * 0.3, y + bh * 0.45),
              (x, y + bh * 0.5), (x + bw * 0.3, y + bh * 0.45), (x + bw * 0.5, y + bh * 0.1),
              (x + bw * 0.45, y - bh * 0.5)])
    p.ellipse(face_c[0], face_c[1] - 10, face_w * 0.47, face_h * 0.45)
    p.shade(rgb, y - bh / 2, y + bh / 2, keep=True)
    p.stroke(darker(rgb, 0.3), 3)
    p.c.set_fill_rule(0)
    r = rng(e)
    for i in range(40):
        sx = x + r.uniform(-0.45, 0.45) * bw
        if abs(sx - x) < face_w * 0.45:
            sx += (face_w * 0.5 if sx > x else -face_w * 0.5)
        sy = y + r.uniform(-0.45, 0.3) * bh
        if state == "wet":
            p.c.move_to(sx, sy + 40)
            p.c.line_to(sx, sy - 30)
            p.stroke(darker(rgb, 0.3), 2)
        elif state == "dry":
            p.c.move_to(sx, sy)
            p.c.curve_to(sx + 14, sy + 10, sx - 10, sy + 18, sx + r.uniform(-20, 20), sy + 32)
            p.stroke(lighter(rgb, 0.25), 2)
        else:
            p.ellipse(sx, sy, 14, 10)
            p.stroke(lighter(rgb, 0.3), 2.5)
    if state == "wet":
        for i in range(8):
            drop_x = x + (i - 3.5) * bw * 0.12
            if abs(drop_x - x) < face_w * 0.45:
                continue
            p.ellipse(drop_x, y - bh * 0.48, 5, 7)
            p.fill((0x4f, 0xc3, 0xf7))
    if state == "styled":
        p.shine(x - bw * 0.25, y + bh * 0.35, bw * 0.06, bh * 0.04, 0.6)
        flower(p, x + bw * 0.3, y + bh * 0.3, 18, (0xf4, 0x8f, 0xb1))


@drawer("hairtip")
def hairtip(p, e, rgb, alpha):
    """A cut lock of hair: its length, curl and shade change with the variant."""
    w, h = p.w, p.h
    v = number(e, "variant", 1)
    length = (1.0, 0.7, 0.45)[(v - 1) // 3 % 3]
    curl = ((v - 1) % 3 - 1) * w * 0.3
    col = mix(rgb, (0xff, 0xe0, 0xb2), ((v - 1) % 3) * 0.25)
    for i in range(5):
        x = w * (0.2 + i * 0.15)
        p.c.move_to(x, h)
        p.c.curve_to(x + curl, h * (1 - length * 0.4), x - curl, h * (1 - length * 0.7), x + (i - 2) * 3,
                     h * (1 - length) + 4)
        p.stroke(col, 4)


@drawer("groomhair")
def groomhair(p, e, rgb, alpha):
    w, h = p.w, p.h
    messy = e.get("state") == "messy"
    p.smooth([(w * 0.08, h * 0.1), (w * 0.1, h * 0.6), (w * 0.35, h * 0.92), (w * 0.7, h * 0.9), (w * 0.92, h * 0.6),
              (w * 0.92, h * 0.1), (w * 0.75, h * 0.45), (w * 0.3, h * 0.5)])
    p.shade(rgb, 0, h, keep=True)
    p.stroke(darker(rgb, 0.3), 2)
    if messy:
        r = rng(e)
        for i in range(14):
            x = w * r.uniform(0.1, 0.9)
            p.poly([(x - 12, h * 0.7), (x + r.uniform(-20, 20), h * 0.98), (x + 12, h * 0.7)])
            p.fill(rgb)
    else:
        p.c.move_to(w * 0.35, h * 0.88)
        p.c.curve_to(w * 0.45, h * 0.6, w * 0.6, h * 0.55, w * 0.85, h * 0.55)
        p.stroke(lighter(rgb, 0.3), 3)


@drawer("plate")
def plate(p, e, rgb, alpha):
    w, h = p.w, p.h
    p.ellipse(w / 2, h / 2, w / 2 - 3, h / 2 - 3)
    p.shade(rgb, 0, h, keep=True)
    p.stroke(darker(rgb, 0.2), 2)
    p.ellipse(w / 2, h / 2, w * 0.35, h * 0.3)
    p.stroke(darker(rgb, 0.1), 2)


@drawer("tray")
def tray(p, e, rgb, alpha):
    w, h = p.w, p.h
    p.rrect(4, 4, w - 4, h - 4, h * 0.3)
    p.shade((0xf5, 0xf5, 0xf5), 0, h, keep=True)
    p.stroke((0x90, 0xa4, 0xae), 4)
    p.rrect(24, 20, w - 24, h - 20, h * 0.25)
    p.shade(rgb, 0, h, 0.9, t=0.4)
    for i in range(8):
        bubble_at = (w * (0.15 + i * 0.1), h * (0.3 + 0.4 * (i % 2)))
        p.ellipse(bubble_at[0], bubble_at[1], 10, 10)
        p.stroke((255, 255, 255), 2, 0.9)


# -------------------------------------------------------------------------------------- buttons, panels

@drawer("panel")
def panel(p, e, rgb, alpha):
    w, h = p.w, p.h
    r = min(w, h) * 0.18
    p.solid(lambda: p.rrect(3, 3, w - 3, h - 3, r), rgb, alpha / 255, rim=5, y0=0, y1=h)
    p.rrect(12, 12, w - 12, h - 12, r * 0.8)
    p.c.set_dash([10, 8])
    p.stroke(lighter(rgb, 0.6), 3, 0.9)
    p.c.set_dash([])
    tile_label(p, e, h * 0.35, h * 0.65)


def symbol(p, kind, x, y, s, ink=(255, 255, 255)):
    """A plain pictogram centred at (x, y), about s across."""
    c = p.c
    if kind in ("next", "previous", "play"):
        d = 1 if kind != "previous" else -1
        if kind == "play":
            p.poly([(x - s * 0.25, y - s * 0.35), (x - s * 0.25, y + s * 0.35), (x + s * 0.38, y)])
        else:
            p.poly([(x - d * s * 0.3, y + s * 0.14), (x + d * s * 0.05, y + s * 0.14), (x + d * s * 0.05, y + s * 0.35),
                    (x + d * s * 0.4, y), (x + d * s * 0.05, y - s * 0.35), (x + d * s * 0.05, y - s * 0.14),
                    (x - d * s * 0.3, y - s * 0.14)])
        p.fill(ink)
    elif kind in ("close", "no"):
        for a, b in (((-1, -1), (1, 1)), ((-1, 1), (1, -1))):
            c.move_to(x + a[0] * s * 0.28, y + a[1] * s * 0.28)
            c.line_to(x + b[0] * s * 0.28, y + b[1] * s * 0.28)
        p.stroke(ink, s * 0.14)
    elif kind in ("done", "ok", "yes", "check"):
        c.move_to(x - s * 0.32, y)
        c.line_to(x - s * 0.08, y - s * 0.25)
        c.line_to(x + s * 0.34, y + s * 0.28)
        p.stroke(ink, s * 0.15)
    elif kind in ("sound", "mute"):
        p.poly([(x - s * 0.38, y - s * 0.12), (x - s * 0.38, y + s * 0.12), (x - s * 0.2, y + s * 0.12),
                (x + s * 0.02, y + s * 0.32), (x + s * 0.02, y - s * 0.32), (x - s * 0.2, y - s * 0.12)])
        p.fill(ink)
        if kind == "sound":
            for k in (0.18, 0.32):
                c.new_sub_path()
                c.arc(x + s * 0.05, y, s * k, -0.8, 0.8)
                p.stroke(ink, s * 0.07)
        else:
            c.move_to(x + s * 0.12, y - s * 0.15)
            c.line_to(x + s * 0.38, y + s * 0.15)
            c.move_to(x + s * 0.12, y + s * 0.15)
            c.line_to(x + s * 0.38, y - s * 0.15)
            p.stroke((0xe5, 0x39, 0x35), s * 0.08)
    elif kind == "gear":
        p.star(x, y, s * 0.4, points=8, inner=0.78, turn=0)
        p.fill(ink)
        p.ellipse(x, y, s * 0.13, s * 0.13)
        p.fill((0x7e, 0x57, 0xc2))
    elif kind == "level":
        for i in range(3):
            for j in range(3):
                p.rrect(x - s * 0.36 + i * s * 0.26, y - s * 0.36 + j * s * 0.26, x - s * 0.16 + i * s * 0.26,
                        y - s * 0.16 + j * s * 0.26, s * 0.04)
        p.fill(ink)
    elif kind == "home":
        p.poly([(x - s * 0.4, y), (x, y + s * 0.38), (x + s * 0.4, y)])
        p.fill(ink)
        p.c.rectangle(x - s * 0.27, y - s * 0.33, s * 0.54, s * 0.35)
        p.fill(ink)
        p.c.rectangle(x - s * 0.07, y - s * 0.33, s * 0.14, s * 0.2)
        p.fill((0xff, 0x8a, 0x65))
    elif kind == "star":
        p.star(x, y, s * 0.42)
        p.fill(ink)
    elif kind == "privacy":
        p.smooth([(x, y + s * 0.4), (x + s * 0.32, y + s * 0.28), (x + s * 0.28, y - s * 0.1), (x, y - s * 0.42),
                  (x - s * 0.28, y - s * 0.1), (x - s * 0.32, y + s * 0.28)])
        p.fill(ink)
        symbol(p, "check", x, y, s * 0.5, (0x78, 0x90, 0x9c))
    elif kind == "video":
        p.rrect(x - s * 0.38, y - s * 0.25, x + s * 0.18, y + s * 0.25, s * 0.08)
        p.fill(ink)
        p.poly([(x + s * 0.18, y), (x + s * 0.42, y + s * 0.22), (x + s * 0.42, y - s * 0.22)])
        p.fill(ink)
    elif kind == "more":
        for i in range(4):
            p.rrect(x - s * 0.34 + (i % 2) * s * 0.38, y - s * 0.34 + (i // 2) * s * 0.38,
                    x - s * 0.04 + (i % 2) * s * 0.38, y - s * 0.04 + (i // 2) * s * 0.38, s * 0.06)
        p.fill(ink)
    elif kind == "nowifi":
        for k in (0.15, 0.3, 0.45):
            c.new_sub_path()
            c.arc(x, y - s * 0.3, s * k, math.pi * 0.25, math.pi * 0.75)
            p.stroke(ink, s * 0.07)
        c.move_to(x - s * 0.4, y - s * 0.4)
        c.line_to(x + s * 0.4, y + s * 0.4)
        p.stroke((0xe5, 0x39, 0x35), s * 0.08)
    else:
        raise Unknown("unknown symbol '%s'" % kind)


@drawer("button")
def button(p, e, rgb, alpha):
    """A round (or, when wide, a pill) button with a pictogram; a word only where the entry gives one."""
    w, h = p.w, p.h
    kind = e.get("icon", "")
    words = label_of(e)
    if w > h * 1.6:
        p.solid(lambda: p.rrect(3, 3, w - 3, h - 3, h / 2 - 3), rgb, rim=4, y0=0, y1=h)
        p.shine(w / 2, h * 0.72, w * 0.35, h * 0.1, 0.35)
        if kind:
            symbol(p, kind, h * 0.55, h / 2, h * 0.7, paint.ink_for(rgb))
        if words:
            p.text(words, w / 2 + (h * 0.3 if kind else 0), h / 2, w - h * (1.2 if kind else 0.6), h * 0.55,
                   paint.ink_for(rgb))
        return
    # The rim is stroked across the edge of the disc: leave room for its outer half inside the picture.
    rim = max(2.5, (min(w, h) / 2 - 3) / 12)
    r = min(w, h) / 2 - 2 - rim / 2
    p.solid(lambda: p.ellipse(w / 2, h / 2, r, r), rgb, rim=rim, y0=h / 2 - r, y1=h / 2 + r)
    p.shine(w / 2 - r * 0.3, h / 2 + r * 0.45, r * 0.35, r * 0.18, 0.35)
    frame = number(e, "frame")
    if kind == "more" and frame:
        p.star(w / 2 + r * 0.6 * math.cos(frame * 0.8), h / 2 + r * 0.6 * math.sin(frame * 0.8), r * 0.2)
        p.fill((0xff, 0xff, 0xff))
    symbol(p, kind, w / 2, h / 2 + (r * 0.15 if words else 0), r * (1.1 if not words else 0.85),
           paint.ink_for(rgb))
    if words:
        p.text(words, w / 2, h / 2 - r * 0.55, r * 1.3, r * 0.38, paint.ink_for(rgb))


@drawer("digitkey")
def digit_key(p, e, rgb, alpha):
    """A round key showing one large numeral (the grown-up's keypad)."""
    w, h = p.w, p.h
    r = min(w, h) / 2 - 3
    p.solid(lambda: p.ellipse(w / 2, h / 2, r, r), rgb, rim=max(2.5, r / 12), y0=h / 2 - r, y1=h / 2 + r)
    p.shine(w / 2 - r * 0.3, h / 2 + r * 0.45, r * 0.35, r * 0.18, 0.35)
    p.text(label_of(e), w / 2, h / 2, r * 1.2, r * 1.2, paint.ink_for(rgb))


@drawer("numeral")
def numeral(p, e, rgb, alpha):
    """A large numeral or sign on a light card: the sum the grown-up is asked."""
    w, h = p.w, p.h
    p.solid(lambda: p.rrect(3, 3, w - 3, h - 3, min(w, h) * 0.2), rgb, rim=3, y0=0, y1=h)
    p.text(label_of(e), w / 2, h / 2, w * 0.8, h * 0.8, INK)


@drawer("badge")
def badge(p, e, rgb, alpha):
    w, h = p.w, p.h
    r = min(w, h) / 2 - 2
    frame = number(e, "frame")
    if frame:
        p.star(w / 2, h / 2, r, points=10, inner=0.82, turn=90 + frame * 7)
        p.fill(darker(rgb, 0.1))
        r *= 0.8
    p.solid(lambda: p.ellipse(w / 2, h / 2, r, r), rgb, rim=max(2, r / 10), y0=h / 2 - r, y1=h / 2 + r)
    symbol(p, e.get("icon", "check"), w / 2, h / 2, r * 1.3, (255, 255, 255))
    if frame:
        p.shine(w / 2 - r * 0.35 + frame * r * 0.15, h / 2 + r * 0.4, r * 0.18, r * 0.1, 0.8)


@drawer("popup")
def popup(p, e, rgb, alpha):
    """A popup card: its pictogram near the top and its words in the band between the pictogram and the
    buttons the scene lays over it (`buttons=` their centres, `button=` their size)."""
    w, h = p.w, p.h
    panel(p, dict(e, label=""), rgb, alpha)
    icon_y, icon_r = h * 0.8, h * 0.12
    p.ellipse(w / 2, icon_y, icon_r, icon_r)
    p.fill((0xf0, 0x62, 0x92))
    symbol(p, e.get("icon", "video"), w / 2, icon_y, icon_r * 1.3)
    _, bh = size_of(e.get("button"), (0, 0))
    low = max([y + bh / 2 for _, y in points(e.get("buttons"))] + [h * 0.12]) + h * 0.03
    high = icon_y - icon_r - h * 0.03
    p.text(label_of(e), w / 2, (low + high) / 2, w * 0.84, high - low, INK)


@drawer("title")
def title(p, e, rgb, alpha):
    w, h = p.w, p.h
    p.solid(lambda: p.rrect(6, h * 0.12, w - 6, h * 0.88, h * 0.3), rgb, rim=5, y0=0, y1=h)
    for sx in (h * 0.32, w - h * 0.32):
        p.heart(sx, h / 2, h * 0.16)
        p.fill((255, 255, 255), 0.9)
    p.text(label_of(e), w / 2, h / 2, w - h * 0.9, h * 0.62, (255, 255, 255), outline=darker(rgb, 0.45))


@drawer("backdrop")
def backdrop(p, e, rgb, alpha):
    w, h = p.w, p.h
    p.glow(w / 2, h / 2, min(w, h) / 2, rgb, 1.0)
    r = rng(e)
    for i in range(14):
        a = i * 2 * math.pi / 14
        p.heart(w / 2 + math.cos(a) * w * 0.38, h / 2 + math.sin(a) * h * 0.38, r.uniform(10, 18))
        p.fill((0xf4, 0x8f, 0xb1), 0.6)


@drawer("emblem")
def emblem(p, e, rgb, alpha):
    w, h = p.w, p.h
    r = min(w, h) / 2 - 4
    p.solid(lambda: p.ellipse(w / 2, h / 2, r, r), rgb, rim=5, y0=h / 2 - r, y1=h / 2 + r)
    p.heart(w / 2, h / 2 + r * 0.05, r * 0.62)
    p.fill((255, 255, 255), 0.95)
    for dx in (-0.18, 0.18):
        p.ellipse(w / 2 + dx * r, h / 2 + r * 0.05, r * 0.2, r * 0.2)
        p.stroke(GOLD, r * 0.07)


@drawer("bar")
def bar_entry(p, e, rgb, alpha):
    w, h = p.w, p.h
    p.solid(lambda: p.rrect(2, 2, w - 2, h - 2, h / 2 - 2), rgb, rim=3 if e.get("state") != "front" else 0,
            y0=0, y1=h)
    if e.get("state") == "front":
        for i in range(int(w / 30)):
            p.poly([(i * 30 + 6, 4), (i * 30 + 18, 4), (i * 30 + 28, h - 4), (i * 30 + 16, h - 4)])
            p.fill((255, 255, 255), 0.3)
        p.shine(w / 2, h * 0.7, w * 0.45, h * 0.1, 0.4)


@drawer("gametile")
def gametile(p, e, rgb, alpha):
    v = number(e, "variant", 1)
    col = variant_color(v * 2)
    tile(p, rgb)
    kinds = ["dress", "cake", "ring", "crown", "balloons", "bouquet", "lips", "hair"]
    thumb_item(p, kinds[(v - 1) % 8], v, col, p.w / 2, p.h * 0.6, p.h * 0.55, p.h * 0.55)
    tile_label(p, e, 8, p.h * 0.3)


LEVEL_PICTURES = {1: "face", 2: "foot", 3: "comb", 4: "polish", 5: "lips", 6: "dress", 7: "groom", 8: "top",
                  9: "arch", 10: "ring"}


@drawer("leveltile")
def leveltile(p, e, rgb, alpha):
    """A level's tile on the map: a picture of the activity and the words LEVEL n along its bottom edge, below
    the middle where the finished badge sits."""
    w, h = p.w, p.h
    n = number(e, "level", 1)
    col = variant_color(n * 3 % 16 + 1)
    p.solid(lambda: p.rrect(4, 4, w - 4, h - 4, h * 0.2), lighter(col, 0.55), rim=5, y0=0, y1=h)
    band = h * 0.27
    p.rrect(10, 8, w - 10, band, band * 0.4)
    p.fill(darker(col, 0.2))
    kind = LEVEL_PICTURES.get(n, "ring")
    cx, cy, s = w / 2, band + (h - band) / 2, (h - band) * 0.78
    if kind == "face":
        face(p, cx, cy, s * 0.62, s * 0.78, "bride")
    elif kind == "groom":
        face(p, cx, cy, s * 0.62, s * 0.78, "groom")
    elif kind == "foot":
        p.ellipse(cx, cy - s * 0.1, s * 0.25, s * 0.32)
        p.fill(SKIN, keep=True)
        p.stroke(darker(SKIN, 0.3), 2)
        for i in range(5):
            p.ellipse(cx - s * 0.2 + i * s * 0.1, cy + s * 0.27 - abs(i - 1) * s * 0.03, s * 0.05, s * 0.06)
            p.fill(variant_color(1), keep=True)
            p.stroke(darker(SKIN, 0.3), 1)
    elif kind == "comb":
        picture(p, tool_picture("comb"), cx, cy, s, s)
    elif kind == "polish":
        ITEMS["polishbottle"](p, cx, cy, s * 0.6, s * 0.8, variant_color(2), 1)
    elif kind == "lips":
        lips(p, cx, cy, s * 0.7, s * 0.22, (0xe5, 0x39, 0x35))
    elif kind == "dress":
        dress(p, cx, cy, s * 0.8, s, (0xff, 0xff, 0xff), 1)
    elif kind == "top":
        suit_top(p, cx, cy, s * 0.8, s * 0.8, (0x37, 0x47, 0x4f), 1)
    elif kind == "arch":
        for dx in (-0.25, 0.25):
            arch(p, cx + dx * s, cy, s * 0.3, s * 0.9, (0xf4, 0x8f, 0xb1), 1)
    else:
        for dx in (-0.13, 0.13):
            ring_item(p, cx + dx * s, cy, s * 0.5, s * 0.5, (0xe1, 0xf5, 0xfe), 1)
    p.text(label_of(e), w / 2, (8 + band) / 2, w - 26, band - 6, (255, 255, 255))


@drawer("fountain")
def fountain(p, e, rgb, alpha):
    w, h = p.w, p.h
    p.ellipse(w / 2, h * 0.3, w * 0.46, h * 0.2)
    p.shade(rgb, h * 0.1, h * 0.5, keep=True)
    p.stroke(darker(rgb, 0.3), 3)
    p.ellipse(w / 2, h * 0.34, w * 0.38, h * 0.12)
    p.fill((0x4f, 0xc3, 0xf7))
    p.rrect(w * 0.44, h * 0.34, w * 0.56, h * 0.62, 4)
    p.shade(rgb, h * 0.34, h * 0.62)
    p.ellipse(w / 2, h * 0.62, w * 0.2, h * 0.06)
    p.fill(darker(rgb, 0.1))


@drawer("jet")
def jet(p, e, rgb, alpha):
    w, h = p.w, p.h
    frame = number(e, "frame", 1)
    height = h * (0.3 + 0.06 * (frame % 6))
    for sgn in (-1, 0, 1):
        p.c.move_to(w / 2, h * 0.5)
        p.c.curve_to(w / 2 + sgn * w * 0.1, h * 0.5 + height * 0.6, w / 2 + sgn * w * 0.3, h * 0.5 + height * 0.5,
                     w / 2 + sgn * w * 0.35, h * 0.3)
        p.stroke(rgb, 5, alpha / 255)
    for i in range(5):
        a = frame * 0.7 + i * 1.3
        p.ellipse(w / 2 + math.cos(a) * w * 0.3, h * 0.35 + math.sin(a) * h * 0.1, 3, 4)
        p.fill((0xe1, 0xf5, 0xfe), alpha / 255)


@drawer("clock")
def clock(p, e, rgb, alpha):
    w, h = p.w, p.h
    r = min(w, h) / 2 - 6
    p.solid(lambda: p.ellipse(w / 2, h / 2, r, r), rgb, rim=10, y0=h / 2 - r, y1=h / 2 + r)
    for i in range(12):
        a = math.pi / 2 - i * math.pi / 6
        p.text(str(12 if i == 0 else i), w / 2 + math.cos(a) * r * 0.78, h / 2 + math.sin(a) * r * 0.78, r * 0.3,
               r * 0.2, INK)
    p.ellipse(w / 2, h / 2, 10, 10)
    p.fill(INK)


@drawer("clockhand")
def clockhand(p, e, rgb, alpha):
    w, h = p.w, p.h
    p.poly([(w * 0.1, 4), (w / 2, h - 2), (w * 0.9, 4)])
    p.fill(rgb)


@drawer("pointer")
def pointer(p, e, rgb, alpha):
    """A pointing hand; the tip of its finger is the image's top-left corner."""
    w, h = p.w, p.h
    limb(p, (w * 0.08, h * 0.92), (w * 0.45, h * 0.5), w * 0.16, rgb)
    p.smooth([(w * 0.3, h * 0.55), (w * 0.35, h * 0.7), (w * 0.9, h * 0.5), (w * 0.95, h * 0.1), (w * 0.45, h * 0.05),
              (w * 0.25, h * 0.3)])
    p.shade(rgb, 0, h * 0.7, keep=True)
    p.stroke(darker(rgb, 0.3), 2.5)
    p.ellipse(w * 0.07, h * 0.93, w * 0.06, w * 0.06)
    p.fill(lighter(rgb, 0.5))
    p.c.rectangle(w * 0.45, 0, w * 0.5, h * 0.16)
    p.fill((0x42, 0xa5, 0xf5))


@drawer("halo")
def halo(p, e, rgb, alpha):
    w, h = p.w, p.h
    r = min(w, h) / 2 - 6
    p.ellipse(w / 2, h / 2, r, r)
    p.stroke(rgb, 8, 0.9)
    p.ellipse(w / 2, h / 2, r * 0.75, r * 0.75)
    p.stroke(rgb, 3, 0.6)


@drawer("disc")
def disc(p, e, rgb, alpha):
    p.ellipse(p.w / 2, p.h / 2, p.w / 2, p.h / 2)
    p.fill(rgb, alpha / 255)


@drawer("clear")
def clear(p, e, rgb, alpha):
    pass
