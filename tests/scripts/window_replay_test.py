#!/usr/bin/env python3
"""A window session recorded under a deliberately slow display (the loop then catches up with several game steps
per drawn frame) replays headless to the very same state."""

import json
import os
import shutil
import subprocess
import sys
import tempfile

SCRIPT = """wait 7.5
tap 317 354
wait 7
stroke 0.5 100 600 300 500 320 300
tap 189 369
wait 2.5
stroke 1 103 89 200 400 330 650
down 336 89
down 400 500 2
frames 20
cancel 400 500 2
frames 30
up 336 89
key back
wait 1.2
dump
quit
"""


def dumps(text):
    """The dumps printed, without the texture cache's figures: a window loads what it draws, a headless run
    draws nothing."""
    out = []
    for line in text.splitlines():
        if line.startswith("{"):
            doc = json.loads(line)
            doc.pop("textures", None)
            out.append(json.dumps(doc))
    return out


def main():
    exe = sys.argv[1]
    env = dict(os.environ, SDL_AUDIODRIVER="dummy", WS_PRESENT_DELAY_MS="45", WS_FRAME_STATS="1")
    prefix = []
    if not env.get("DISPLAY"):
        xvfb = shutil.which("xvfb-run")
        if not xvfb:
            print("window_replay_test: skipped: no display and no xvfb-run")
            return 77
        prefix = [xvfb, "-a", "-s", "-screen 0 1280x1024x24"]
    with tempfile.TemporaryDirectory(prefix="ws-replay-") as tmp:
        script = os.path.join(tmp, "play.script")
        record = os.path.join(tmp, "recorded.script")
        with open(script, "w") as f:
            f.write(SCRIPT)
        window = subprocess.run(prefix + [exe, "--data", os.path.join(tmp, "a"), "--seed", "5", "--script", script,
                                          "--record", record],
                                env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=270)
        out = window.stdout.decode(errors="replace")
        if window.returncode != 0 or "surface present" not in out and "texture present" not in out:
            print("window_replay_test: FAILED: the window run did not play (status %d)\n%s" % (window.returncode, out))
            return 1
        with open(record) as f:
            recorded = f.read()
        header = recorded.splitlines()[0]
        options = header.split("replay with ", 1)[1].split()
        replay = subprocess.run([exe, "--data", os.path.join(tmp, "b"), "--script", "-"] + options,
                                input=(recorded + "dump\n").encode(), stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=270)
        expected, got = dumps(out), dumps(replay.stdout.decode())
        stats = [l for l in out.splitlines() if "present, wall" in l]
    if replay.returncode != 0 or len(expected) != 1 or got != expected:
        print("window_replay_test: FAILED: the replay differs")
        a, b = (expected or [""])[0], (got or [""])[0]
        at = next((i for i in range(min(len(a), len(b))) if a[i] != b[i]), min(len(a), len(b)))
        print("  window: ...%s\n  replay: ...%s" % (a[max(0, at - 150):at + 150], b[max(0, at - 150):at + 150]))
        print(replay.stderr.decode()[-500:])
        return 1
    print("window_replay_test: passed (%s)" % (stats[0] if stats else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
