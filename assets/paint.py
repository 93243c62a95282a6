"""Drawing primitives for the placeholder art: a cairo surface with y pointing up (origin at the bottom-left
corner, like the manifest's points), soft gradients, rims and labels in DejaVu Sans Bold."""

import io
import math
import re

import cairo
from PIL import Image

FONT = "DejaVu Sans"

# Sixteen colours far enough apart that neighbouring variants of one category never look alike.
PALETTE = [
    (0xf0, 0x62, 0x92), (0xd3, 0x2f, 0x2f), (0xff, 0x98, 0x00), (0xff, 0xeb, 0x3b),
    (0x9c, 0xcc, 0x65), (0x2e, 0x7d, 0x32), (0x00, 0x96, 0x88), (0x4f, 0xc3, 0xf7),
    (0x19, 0x76, 0xd2), (0x1a, 0x23, 0x7e), (0x8e, 0x24, 0xaa), (0xce, 0x93, 0xd8),
    (0x79, 0x55, 0x48), (0xff, 0xf8, 0xe1), (0x9e, 0xa7, 0xad), (0x37, 0x37, 0x37),
]


def variant_color(k, base=None):
    """Colour of variant k (1..); variant 0 or no number keeps the base colour."""
    if not k or k <= 0:
        return base if base else PALETTE[0]
    return PALETTE[(k - 1) % len(PALETTE)]


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def lighter(rgb, t=0.45):
    return mix(rgb, (255, 255, 255), t)


def darker(rgb, t=0.35):
    return mix(rgb, (0, 0, 0), t)


def ink_for(rgb):
    lum = 0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2]
    return (60, 30, 60) if lum > 150 else (255, 255, 255)


SKIN = (0xff, 0xe0, 0xc8)
SKIN_GROOM = (0xf5, 0xcb, 0xa7)
HAIR_BRIDE = (0x6d, 0x4c, 0x41)
HAIR_GROOM = (0x3e, 0x27, 0x23)
GOLD = (0xff, 0xc1, 0x07)
SILVER = (0xcf, 0xd8, 0xdc)
METAL = (0x90, 0xa4, 0xae)
INK = (0x4a, 0x2c, 0x40)


class Painter:
    """One image being drawn. Points are (x, y) in pixels from the bottom-left corner."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h)
        self.c = cairo.Context(self.surface)
        self.c.translate(0, h)
        self.c.scale(1, -1)
        self.c.set_line_join(cairo.LINE_JOIN_ROUND)
        self.c.set_line_cap(cairo.LINE_CAP_ROUND)
        self.labels = []       # texts drawn, for the checks
        self.label_boxes = []  # where each text lies (x0, y0, x1, y1), bottom-left origin
        self.end = None        # a tool's working end (x0, y0, x1, y1), bottom-left origin

    # ------------------------------------------------------------------------------------------ paths
    def ellipse(self, cx, cy, rx, ry):
        c = self.c
        c.save()
        c.translate(cx, cy)
        c.scale(max(rx, 0.01), max(ry, 0.01))
        c.new_sub_path()
        c.arc(0, 0, 1, 0, 2 * math.pi)
        c.restore()

    def rrect(self, x0, y0, x1, y1, r):
        r = max(0.0, min(r, (x1 - x0) / 2, (y1 - y0) / 2))
        c = self.c
        c.new_sub_path()
        c.arc(x1 - r, y1 - r, r, 0, math.pi / 2)
        c.arc(x0 + r, y1 - r, r, math.pi / 2, math.pi)
        c.arc(x0 + r, y0 + r, r, math.pi, 1.5 * math.pi)
        c.arc(x1 - r, y0 + r, r, 1.5 * math.pi, 2 * math.pi)
        c.close_path()

    def poly(self, pts, close=True):
        c = self.c
        c.move_to(*pts[0])
        for p in pts[1:]:
            c.line_to(*p)
        if close:
            c.close_path()

    def smooth(self, pts, close=True):
        """A closed (or open) curve through the points (Catmull-Rom turned into Bezier segments)."""
        c = self.c
        n = len(pts)
        c.move_to(*pts[0])
        last = n if close else n - 1
        for i in range(last):
            p0 = pts[(i - 1) % n] if close or i > 0 else pts[0]
            p1 = pts[i]
            p2 = pts[(i + 1) % n]
            p3 = pts[(i + 2) % n] if close or i + 2 < n else pts[-1]
            c.curve_to(p1[0] + (p2[0] - p0[0]) / 6, p1[1] + (p2[1] - p0[1]) / 6,
                       p2[0] - (p3[0] - p1[0]) / 6, p2[1] - (p3[1] - p1[1]) / 6, p2[0], p2[1])
        if close:
            c.close_path()

    def heart(self, cx, cy, s):
        c = self.c
        c.move_to(cx, cy - s * 0.9)
        c.curve_to(cx - s * 1.3, cy - s * 0.1, cx - s * 0.7, cy + s * 0.9, cx, cy + s * 0.35)
        c.curve_to(cx + s * 0.7, cy + s * 0.9, cx + s * 1.3, cy - s * 0.1, cx, cy - s * 0.9)
        c.close_path()

    def star(self, cx, cy, r, points=5, inner=0.45, turn=90):
        pts = []
        for i in range(points * 2):
            a = math.radians(turn + i * 180 / points)
            rr = r if i % 2 == 0 else r * inner
            pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
        self.poly(pts)

    # ------------------------------------------------------------------------------------------ paint
    def rgba(self, rgb, a=1.0):
        self.c.set_source_rgba(rgb[0] / 255, rgb[1] / 255, rgb[2] / 255, a)

    def fill(self, rgb, a=1.0, keep=False):
        self.rgba(rgb, a)
        self.c.fill_preserve() if keep else self.c.fill()

    def stroke(self, rgb, width, a=1.0, keep=False):
        self.rgba(rgb, a)
        self.c.set_line_width(width)
        self.c.stroke_preserve() if keep else self.c.stroke()

    def shade(self, rgb, y0, y1, a=1.0, keep=False, t=0.35):
        """Fill the current path with a top-lit vertical gradient of the colour."""
        top, bottom = lighter(rgb, t), darker(rgb, t * 0.4)
        g = cairo.LinearGradient(0, y1, 0, y0)
        g.add_color_stop_rgba(0, top[0] / 255, top[1] / 255, top[2] / 255, a)
        g.add_color_stop_rgba(0.55, rgb[0] / 255, rgb[1] / 255, rgb[2] / 255, a)
        g.add_color_stop_rgba(1, bottom[0] / 255, bottom[1] / 255, bottom[2] / 255, a)
        self.c.set_source(g)
        self.c.fill_preserve() if keep else self.c.fill()

    def glow(self, cx, cy, r, rgb, a=1.0):
        """A soft round spot fading out at radius r."""
        g = cairo.RadialGradient(cx, cy, 0, cx, cy, r)
        g.add_color_stop_rgba(0, rgb[0] / 255, rgb[1] / 255, rgb[2] / 255, a)
        g.add_color_stop_rgba(1, rgb[0] / 255, rgb[1] / 255, rgb[2] / 255, 0)
        self.c.set_source(g)
        self.ellipse(cx, cy, r, r)
        self.c.fill()

    def solid(self, path, rgb, a=1.0, rim=None, y0=None, y1=None):
        """Build a path with `path()`, shade it and give it a darker rim."""
        path()
        if y0 is None:
            x0, y0, x1, y1 = self.c.fill_extents()  # in user space, so y already points up
        self.shade(rgb, y0, y1, a, keep=True)
        if rim is None:
            rim = max(1.5, min(self.w, self.h) / 60)
        if rim:
            self.stroke(darker(rgb, 0.3), rim, a)
        else:
            self.c.new_path()

    def shine(self, cx, cy, rx, ry, a=0.55):
        self.ellipse(cx, cy, rx, ry)
        self.fill((255, 255, 255), a)

    # ------------------------------------------------------------------------------------------- text
    def text(self, label, cx, cy, max_w, max_h, rgb=INK, outline=None, size=None):
        """Centred words, wrapped at spaces (and at `_`), at the largest size that fits the box."""
        words = [w for w in re.split(r"[_ ]+", label or "") if w]
        if not words or max_w < 8 or max_h < 6:
            return
        c = self.c
        c.select_font_face(FONT, cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
        best = None
        start = size or min(max_h, 120)
        fs = start
        while fs >= 6:
            c.set_font_size(fs)
            lines = self._wrap(words, max_w)
            if lines:
                asc, desc = c.font_extents()[:2]
                height = len(lines) * fs * 1.1
                if height <= max_h:
                    best = (fs, lines)
                    break
            fs = fs * 0.92 if fs > 14 else fs - 1
        if not best:
            return
        fs, lines = best
        c.set_font_size(fs)
        line_h = fs * 1.1
        top = cy + len(lines) * line_h / 2
        for i, line in enumerate(lines):
            ext = c.text_extents(line)
            baseline = top - (i + 1) * line_h + fs * 0.28
            c.save()
            c.translate(cx - ext.x_advance / 2, baseline)
            c.scale(1, -1)
            c.move_to(0, 0)
            c.text_path(line)
            c.restore()
        x0, y0, x1, y1 = c.fill_extents()  # user space: y points up
        if outline:
            self.stroke(outline, max(2.0, fs / 8), keep=True)
        self.fill(rgb)
        self.labels.append(" ".join(lines))
        self.label_boxes.append((x0, y0, x1, y1))

    def _wrap(self, words, max_w):
        lines, cur = [], ""
        for w in words:
            if self.c.text_extents(w).x_advance > max_w:
                return None
            trial = (cur + " " + w) if cur else w
            if self.c.text_extents(trial).x_advance <= max_w:
                cur = trial
            else:
                lines.append(cur)
                cur = w
        if cur:
            lines.append(cur)
        return lines

    # ------------------------------------------------------------------------------------------ output
    def png(self):
        self.surface.flush()
        image = Image.frombytes("RGBA", (self.w, self.h), bytes(self.surface.get_data()), "raw", "BGRa",
                                self.surface.get_stride(), 1)
        out = io.BytesIO()
        image.save(out, "PNG", compress_level=1)
        return out.getvalue()

    def alpha_at(self, x, y):
        """Opacity (0..255) of the pixel at (x, y) from the bottom-left corner."""
        self.surface.flush()
        xi, yi = int(x), self.h - 1 - int(y)
        if not (0 <= xi < self.w and 0 <= yi < self.h):
            return 0
        return self.surface.get_data()[yi * self.surface.get_stride() + xi * 4 + 3]
