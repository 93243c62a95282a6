#!/usr/bin/env python3
"""Draws the placeholder assets listed in manifest.txt into a folder (see README.md for the format).

Images are drawn with cairo (python3-cairo) and written through Pillow (python3-pil). A file is rewritten
only when its manifest entry, the generator or the sound encoder in use changed since it was last written.
"""

import argparse
import hashlib
import json
import math
import os
import re
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
from concurrent.futures import ProcessPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cairo  # noqa: E402
import paint  # noqa: E402
import vocab  # noqa: E402

STAMPS = ".placeholder-stamps.json"


class ManifestError(Exception):
    pass


# ----------------------------------------------------------------------------------------------- manifest

def expand(text):
    """Brace expansion: "a_{1..3}" gives a_1, a_2, a_3; "b_{1,4,7}" gives b_1, b_4, b_7 (ranges nest left to right)."""
    m = re.search(r"\{([^{}]*)\}", text)
    if not m:
        return [text]
    body = m.group(1)
    r = re.fullmatch(r"(-?\d+)\.\.(-?\d+)", body)
    if r:
        lo, hi = int(r.group(1)), int(r.group(2))
        step = 1 if hi >= lo else -1
        values = [str(v) for v in range(lo, hi + step, step)]
    elif "," in body:
        values = body.split(",")
    else:
        raise ManifestError("bad pattern {%s}" % body)
    out = []
    for v in values:
        out.extend(expand(text[: m.start()] + v + text[m.end():]))
    return out


def parse_manifest(path):
    """Entries as dicts: kind, name, line, text (the line, for the stamp) and the key=value fields."""
    entries = []
    seen = {}
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            # A comment starts with '#' at the start of a word, so that colours like #ffcc00 stay values.
            try:
                words = shlex.split(re.sub(r"(^|\s)#.*$", "", raw))
            except ValueError as e:
                raise ManifestError("%s:%d: %s" % (path, number, e))
            if not words:
                continue
            if len(words) < 2:
                raise ManifestError("%s:%d: expected KIND NAME [key=value ...]" % (path, number))
            kind, pattern = words[0], words[1]
            if kind not in ("image", "sound", "particle", "font"):
                raise ManifestError("%s:%d: unknown kind '%s'" % (path, number, kind))
            fields = {}
            for w in words[2:]:
                if "=" not in w:
                    raise ManifestError("%s:%d: expected key=value, got '%s'" % (path, number, w))
                k, v = w.split("=", 1)
                fields[k] = v
            names = expand(pattern)
            # A field with a pattern of its own (label=LEVEL_{1..10}) runs alongside the name's.
            per_name = {}
            for k, v in fields.items():
                if "{" in v:
                    values = expand(v)
                    if len(values) != len(names):
                        raise ManifestError("%s:%d: %s gives %d values for %d names" % (path, number, k, len(values),
                                                                                         len(names)))
                    per_name[k] = values
            for index, name in enumerate(names):
                if "/" in name or name.startswith("."):
                    raise ManifestError("%s:%d: '%s' must be a plain file name" % (path, number, name))
                if name in seen:
                    raise ManifestError("%s:%d: '%s' already listed on line %d" % (path, number, name, seen[name]))
                seen[name] = number
                own = dict(fields, **{k: v[index] for k, v in per_name.items()})
                entries.append({"kind": kind, "name": name, "line": number,
                                "text": kind + " " + name + " " + " ".join(words[2:]), **own})
    return entries


def parse_size(text, what="size"):
    m = re.fullmatch(r"(\d+)x(\d+)", text or "")
    if not m or int(m.group(1)) <= 0 or int(m.group(2)) <= 0:
        raise ManifestError("%s needs WxH, got '%s'" % (what, text))
    return int(m.group(1)), int(m.group(2))


def parse_color(text):
    m = re.fullmatch(r"#([0-9a-fA-F]{6})", text or "")
    if not m:
        raise ManifestError("color needs #rrggbb, got '%s'" % text)
    v = int(m.group(1), 16)
    return (v >> 16) & 255, (v >> 8) & 255, v & 255


def parse_points(text):
    points = []
    for part in (text or "").split(";"):
        xy = part.split(",")
        if len(xy) != 2:
            raise ManifestError("at needs X,Y[;X,Y...], got '%s'" % text)
        points.append((float(xy[0]), float(xy[1])))
    return points


# -------------------------------------------------------------------------------------------------- images

def stem(name):
    return os.path.splitext(name)[0]


def shape(p, kind, x0, y0, x1, y1, rgb, alpha, label):
    """One shaded shape with a darker rim filling the box (x0, y0)-(x1, y1), bottom-left origin."""
    w, h = x1 - x0, y1 - y0
    a = alpha / 255
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    rim = max(1.5, min(w, h) / 24)
    if kind == "round":
        p.solid(lambda: p.rrect(x0 + rim / 2, y0 + rim / 2, x1 - rim / 2, y1 - rim / 2, min(w, h) / 5), rgb, a,
                rim, y0, y1)
        text_w, text_h = w - 2 * rim - 6, h - 2 * rim - 6
    elif kind == "circle":
        p.solid(lambda: p.ellipse(cx, cy, w / 2 - rim / 2, h / 2 - rim / 2), rgb, a, rim, y0, y1)
        text_w, text_h = w * 0.68, h * 0.6
    elif kind == "ring":
        p.ellipse(cx, cy, w * 0.425, h * 0.425)
        p.stroke(rgb, min(w, h) * 0.15, a)
        text_w, text_h = w * 0.55, h * 0.5
    elif kind == "rect":
        p.c.rectangle(x0, y0, w, h)
        p.fill(rgb, a)
        text_w, text_h = w - 4, h - 4
    else:
        raise ManifestError("unknown shape '%s'" % kind)
    if label:
        p.text(label, cx, cy, text_w, text_h, paint.ink_for(rgb))


def legacy(p, entry, draw, rgb, alpha, label):
    """The plain shapes of entries that name no drawing of the vocabulary. Returns whether the result is a
    plain labelled box (a stand-in that says nothing about what the thing is)."""
    w, h = p.w, p.h
    if draw == "clear":
        return False
    if draw == "fill":
        p.c.rectangle(0, 0, w, h)
        p.shade(rgb, 0, h, alpha / 255, t=0.2)
        if label:
            p.text(label, w / 2, h / 2, min(w, 560) - 8, min(h, 200), paint.ink_for(rgb))
        return bool(label)
    if draw == "rect":
        shape(p, "rect", 0, 0, w, h, rgb, alpha, label)
        return bool(label)
    if draw in ("round", "circle", "ring"):
        shape(p, draw, 0, 0, w, h, rgb, alpha, label)
        return True
    if draw == "rays":
        cx, cy, r = w / 2, h / 2, min(w, h) / 2
        for i in range(12):
            a0 = i * 2 * math.pi / 12
            p.c.move_to(cx, cy)
            p.c.arc(cx, cy, r, a0, a0 + math.pi / 12)
            p.c.close_path()
        g = cairo.RadialGradient(cx, cy, 0, cx, cy, r)
        g.add_color_stop_rgba(0, rgb[0] / 255, rgb[1] / 255, rgb[2] / 255, alpha / 255)
        g.add_color_stop_rgba(1, rgb[0] / 255, rgb[1] / 255, rgb[2] / 255, 0)
        p.c.set_source(g)
        p.c.fill()
        return False
    if draw == "dot":
        p.glow(w / 2, h / 2, min(w, h) / 2, rgb)
        return False
    if draw == "pointer":
        shape(p, "round", w * 0.25, 0, w, h * 0.75, rgb, alpha, label)
        p.poly([(0, h), (w * 0.55, h * 0.8), (w * 0.2, h * 0.45)])
        p.fill(paint.darker(rgb), alpha / 255)
        return True
    if draw == "overlay":
        bw, bh = parse_size(entry.get("box"), "box")
        for x, y in parse_points(entry.get("at")):
            shape(p, entry.get("shape", "round"), x - bw / 2, y - bh / 2, x + bw / 2, y + bh / 2, rgb, alpha, label)
        return True
    raise ManifestError("unknown draw '%s'" % draw)


def draw_image(entry):
    """(PNG bytes, facts) of one image entry; the facts say how it was drawn, which labels it carries and,
    for an in-hand tool, where its working end lies."""
    w, h = parse_size(entry.get("size"))
    draw = entry.get("draw", "round")
    rgb = parse_color(entry.get("color", "#f4a6c8"))
    alpha = int(entry.get("alpha", "255"))
    if not 0 <= alpha <= 255:
        raise ManifestError("alpha must be 0..255")
    p = paint.Painter(w, h)
    art = entry.get("art")
    if art in vocab.DRAWERS:
        vocab.draw(p, entry, rgb, alpha)
        drawer = art
    else:
        # No drawing of the vocabulary (or one this generator does not know): the plain shapes.
        label = entry.get("label", stem(entry["name"]))
        drawer = "box" if legacy(p, entry, draw, rgb, alpha, label) else draw
    facts = {"drawer": drawer, "labels": p.labels,
             "label_boxes": [[round(v, 1) for v in box] for box in p.label_boxes]}
    if p.end:
        facts["end"] = [round(v, 1) for v in p.end]
    return p.png(), facts


# -------------------------------------------------------------------------------------------------- sounds

RATE = 22050


def synth(entry):
    """16-bit mono PCM of a short tone, a glide, a run of notes or a soft noise."""
    length = float(entry.get("length", "0.3"))
    if not 0 < length <= 60:
        raise ManifestError("length must be in (0, 60] seconds")
    wave = entry.get("wave", "sine")
    volume = float(entry.get("volume", "0.5"))
    if "notes" in entry:
        notes = [float(n) for n in entry["notes"].split(",")]
    else:
        notes = [float(entry.get("tone", "440"))]
    glide_to = float(entry["to"]) if "to" in entry else None
    n = int(RATE * length)
    per_note = max(1, n // len(notes))
    seed = int(hashlib.sha1(entry["name"].encode()).hexdigest()[:8], 16) or 1
    out = bytearray()
    phase = 0.0
    noise = 0.0
    for i in range(n):
        k = min(len(notes) - 1, i // per_note)
        t_note = (i - k * per_note) / RATE
        note_len = per_note / RATE
        f = notes[k]
        if glide_to is not None:
            f = notes[0] + (glide_to - notes[0]) * (i / n)
        phase += f / RATE
        if f <= 0:
            s = 0.0
        elif wave == "sine":
            s = math.sin(2 * math.pi * phase) * 0.8 + math.sin(4 * math.pi * phase) * 0.2
        elif wave == "square":
            s = 0.6 if (phase % 1.0) < 0.5 else -0.6
        elif wave == "triangle":
            s = 4 * abs((phase % 1.0) - 0.5) - 1
        elif wave == "noise":
            seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
            noise = noise * 0.85 + ((seed / 0x7FFFFFFF) * 2 - 1) * 0.15
            s = noise * 3 * (0.7 + 0.3 * math.sin(2 * math.pi * f * i / RATE))
        else:
            raise ManifestError("unknown wave '%s'" % wave)
        attack = min(1.0, t_note / 0.005)
        release = min(1.0, (note_len - t_note) / 0.03)
        decay = math.exp(-2.5 * t_note / note_len) if len(notes) > 1 or wave != "noise" else 1.0
        v = max(-1.0, min(1.0, s * volume * attack * max(0.0, release) * decay))
        out += struct.pack("<h", int(v * 32767))
    return bytes(out)


def wav(pcm):
    return (b"RIFF" + struct.pack("<I", 36 + len(pcm)) + b"WAVE"
            + b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, RATE, RATE * 2, 2, 16)
            + b"data" + struct.pack("<I", len(pcm)) + pcm)


def encoder():
    """The MP3 encoder when one is installed; otherwise sounds are written as WAV data."""
    return shutil.which("lame")


def make_sound(entry, out_path, lame):
    data = wav(synth(entry))
    if not lame or not entry["name"].lower().endswith(".mp3"):
        write_atomic(out_path, data)
        return
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "tone.wav")
        dst = os.path.join(tmp, "tone.mp3")
        with open(src, "wb") as f:
            f.write(data)
        result = subprocess.run([lame, "--quiet", "-b", "64", src, dst], stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE)
        if result.returncode != 0:
            raise ManifestError("lame failed: %s" % result.stderr.decode(errors="replace").strip())
        with open(dst, "rb") as f:
            write_atomic(out_path, f.read())


# ----------------------------------------------------------------------------------------------- particles

def plist(entry, texture):
    rgb = parse_color(entry.get("color", "#ffffff"))
    end_rgb = parse_color(entry["end"]) if "end" in entry else rgb
    gx, gy = (float(v) for v in entry.get("gravity", "0,0").split(","))
    ax, ay = (float(v) for v in entry.get("area", "0,0").split(","))
    size = float(entry.get("size", "20"))
    life = float(entry.get("life", "0.8"))
    count = int(entry.get("count", "50"))
    additive = entry.get("blend", "add") == "add"
    values = [
        ("configName", stem(entry["name"])),
        ("maxParticles", count),
        ("duration", float(entry.get("duration", "-1"))),
        ("emitterType", 0),
        ("angle", float(entry.get("angle", "90"))),
        ("angleVariance", float(entry.get("spread", "360")) / 2),
        ("speed", float(entry.get("speed", "100"))),
        ("speedVariance", float(entry.get("speed", "100")) * 0.3),
        ("gravityx", gx),
        ("gravityy", gy),
        ("radialAcceleration", 0.0),
        ("radialAccelVariance", 0.0),
        ("tangentialAcceleration", 0.0),
        ("tangentialAccelVariance", 0.0),
        ("particleLifespan", life),
        ("particleLifespanVariance", life * 0.3),
        ("startParticleSize", size),
        ("startParticleSizeVariance", size * 0.4),
        ("finishParticleSize", size * float(entry.get("shrink", "0.3"))),
        ("finishParticleSizeVariance", 0.0),
        ("rotationStart", 0.0),
        ("rotationStartVariance", 180.0),
        ("rotationEnd", 0.0),
        ("rotationEndVariance", 0.0),
        ("startColorRed", rgb[0] / 255),
        ("startColorGreen", rgb[1] / 255),
        ("startColorBlue", rgb[2] / 255),
        ("startColorAlpha", 1.0),
        ("startColorVarianceRed", 0.1),
        ("startColorVarianceGreen", 0.1),
        ("startColorVarianceBlue", 0.1),
        ("startColorVarianceAlpha", 0.0),
        ("finishColorRed", end_rgb[0] / 255),
        ("finishColorGreen", end_rgb[1] / 255),
        ("finishColorBlue", end_rgb[2] / 255),
        ("finishColorAlpha", 0.0),
        ("finishColorVarianceRed", 0.0),
        ("finishColorVarianceGreen", 0.0),
        ("finishColorVarianceBlue", 0.0),
        ("finishColorVarianceAlpha", 0.0),
        ("sourcePositionx", 0.0),
        ("sourcePositiony", 0.0),
        ("sourcePositionVariancex", ax),
        ("sourcePositionVariancey", ay),
        ("maxRadius", 0.0),
        ("maxRadiusVariance", 0.0),
        ("minRadius", 0.0),
        ("rotatePerSecond", 0.0),
        ("rotatePerSecondVariance", 0.0),
        ("blendFuncSource", 770),
        ("blendFuncDestination", 1 if additive else 771),
        ("textureFileName", texture),
    ]
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">',
             '<plist version="1.0">', "<dict>"]
    for key, value in values:
        lines.append("    <key>%s</key>" % key)
        if isinstance(value, str):
            lines.append("    <string>%s</string>" % value)
        elif isinstance(value, int):
            lines.append("    <integer>%d</integer>" % value)
        else:
            lines.append("    <real>%s</real>" % ("%.4f" % value).rstrip("0").rstrip("."))
    lines += ["</dict>", "</plist>", ""]
    return "\n".join(lines).encode()


# -------------------------------------------------------------------------------------------------- output

def write_atomic(path, data):
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def generator_version():
    h = hashlib.sha1()
    here = os.path.dirname(os.path.abspath(__file__))
    for part in ("generate.py", "paint.py", "vocab.py"):
        with open(os.path.join(here, part), "rb") as f:
            h.update(f.read())
    return h.hexdigest()


def signature(entry, version, lame):
    extra = ""
    if entry["kind"] == "sound":
        extra = "mp3" if lame and entry["name"].lower().endswith(".mp3") else "wav"
    elif entry["kind"] == "font":
        src = entry.get("from", "")
        extra = str(os.path.getsize(src)) if os.path.isfile(src) else "missing"
    return hashlib.sha1((version + "\n" + entry["text"] + "\n" + extra).encode()).hexdigest()


def build(entry, out_dir, lame):
    path = os.path.join(out_dir, entry["name"])
    kind = entry["kind"]
    if kind == "image":
        data, facts = draw_image(entry)
        write_atomic(path, data)
        return facts
    if kind == "sound":
        make_sound(entry, path, lame)
    elif kind == "particle":
        texture = entry.get("texture")
        if not texture:
            raise ManifestError("a particle needs texture=FILE.png")
        write_atomic(path, plist(entry, texture))
    elif kind == "font":
        src = entry.get("from")
        if not src or not os.path.isfile(src):
            raise ManifestError("font source '%s' not found (install fonts-dejavu-core)" % src)
        with open(src, "rb") as f:
            write_atomic(path, f.read())
    return {"drawer": kind}


def build_one(job):
    """Worker side of a parallel run: (name, facts or None, error text or None)."""
    entry, out_dir, lame = job
    try:
        return entry["name"], build(entry, out_dir, lame), None
    except (ManifestError, ValueError, OSError, cairo.Error, vocab.Unknown) as e:
        return entry["name"], None, str(e)
    except Exception as e:  # a fault in a drawing: name the entry rather than stop the whole run
        return entry["name"], None, "%s: %s" % (type(e).__name__, e)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--manifest", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--stamp", help="touched after a successful run (for the build)")
    parser.add_argument("--force", action="store_true", help="rewrite every file")
    args = parser.parse_args(argv)

    try:
        entries = parse_manifest(args.manifest)
    except ManifestError as e:
        print("generate: %s" % e, file=sys.stderr)
        return 1
    os.makedirs(args.out, exist_ok=True)
    stamps_path = os.path.join(args.out, STAMPS)
    try:
        with open(stamps_path, encoding="utf-8") as f:
            stamps = json.load(f)
        if not isinstance(stamps, dict):
            stamps = {}
    except (OSError, ValueError):
        stamps = {}

    lame = encoder()
    version = generator_version()
    texture_names = {e["name"] for e in entries if e["kind"] == "image"}
    failed = 0
    jobs, lines, sigs = [], {}, {}
    for entry in entries:
        texture = entry.get("texture")
        if entry["kind"] == "particle" and texture and texture not in texture_names:
            print("generate: %s (line %d): texture %s is not in the manifest" % (entry["name"], entry["line"], texture),
                  file=sys.stderr)
            failed += 1
            continue
        sig = signature(entry, version, lame)
        path = os.path.join(args.out, entry["name"])
        old = stamps.get(entry["name"])
        if not args.force and isinstance(old, dict) and old.get("sig") == sig and os.path.isfile(path):
            continue
        jobs.append((entry, args.out, lame))
        lines[entry["name"]] = entry["line"]
        sigs[entry["name"]] = sig
    # Drawing and compressing dominate; a few worker processes share them when there is much to do.
    workers = min(4, os.cpu_count() or 1) if len(jobs) > 40 else 1
    if workers > 1:
        with ProcessPoolExecutor(max_workers=workers) as pool:
            results = list(pool.map(build_one, jobs, chunksize=8))
    else:
        results = [build_one(job) for job in jobs]
    written = 0
    for name, facts, error in results:
        if error is not None:
            print("generate: %s (line %d): %s" % (name, lines[name], error), file=sys.stderr)
            stamps.pop(name, None)
            failed += 1
            continue
        stamps[name] = dict(facts, sig=sigs[name])
        written += 1
    write_atomic(stamps_path, json.dumps(stamps, indent=0, sort_keys=True).encode())
    print("generate: %d assets, %d written, %d failed, sounds as %s" %
          (len(entries), written, failed, "mp3" if lame else "wav data"))
    if failed:
        return 1
    if args.stamp:
        with open(args.stamp, "w", encoding="utf-8") as f:
            f.write("%d assets\n" % len(entries))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
