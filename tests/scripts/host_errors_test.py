#!/usr/bin/env python3
"""The wedding-salon command line: what it refuses (with status 2 and a message), what --help says, where the
game's log goes, and that every dump is valid JSON whatever the store holds."""

import json
import os
import subprocess
import sys
import tempfile


def run(exe, args, script=b"", cwd=None):
    p = subprocess.run([exe] + args, input=script, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60,
                       cwd=cwd)
    return p.returncode, p.stdout.decode("utf-8"), p.stderr.decode("utf-8", errors="replace")


def main():
    exe = sys.argv[1]
    failures = []

    def expect(what, cond):
        if not cond:
            failures.append(what)

    with tempfile.TemporaryDirectory(prefix="ws-host-") as tmp:
        data = os.path.join(tmp, "data")
        missing = os.path.join(tmp, "no-such-folder", "file")
        refused = [
            (["--headless"], "--headless needs a script"),
            (["--headless", "--script", tmp], "cannot read script"),
            (["--headless", "--script", "-", "--log", missing], "cannot write the log file"),
            (["--headless", "--script", "-", "--trace", missing], "cannot write the trace file"),
            (["--headless", "--script", "-", "--record", missing], "cannot write the record file"),
            (["--headless", "--script", "-", "--window", "1136x640"], "is landscape: the game is portrait only"),
            (["--headless", "--script", "-", "--window", "16384x1"], "is landscape"),
            (["--headless", "--script", "-", "--window", "1x16384"], "is taller than any device"),
            (["--headless", "--script", "-", "--window", "1000x2501"], "is taller than any device"),
            (["--headless", "--script", "-", "--present", "gpu"], "--present needs auto, surface or texture"),
        ]
        for args, message in refused:
            status, _, err = run(exe, ["--data", data] + args)
            expect("%s: status %d, expected 2" % (" ".join(args), status), status == 2)
            expect("%s: stderr lacks '%s': %s" % (" ".join(args), message, err.strip()), message in err)
        # The widest and tallest accepted shapes still launch.
        for size in ("1000x1000", "1000x2500"):
            status, _, err = run(exe, ["--headless", "--data", data, "--script", "-", "--window", size], b"wait 9\n")
            expect("--window %s: status %d: %s" % (size, status, err.strip()), status == 0)

        status, out, _ = run(exe, ["--help"])
        for text in ("mouse is the finger", "Esc or Backspace is the\nback key", "portrait only", "stroke S X1 Y1",
                     "cancel X Y [N]", "--log FILE", "'-': standard error"):
            expect("--help lacks '%s'" % text, text in out)
        expect("--help status %d" % status, status == 0)

        # The game's log goes to a file in the data folder, said once; the terminal stays quiet.
        status, _, err = run(exe, ["--headless", "--data", data, "--script", "-"], b"wait 8\ntap 317 354\nwait 6\n")
        log = os.path.join(data, "wedding-salon.log")
        expect("log path not said once: %s" % err, err.count("the game's log goes to " + log) == 1)
        expect("game log lines on stderr: %s" % err, "Full Ad Time" not in err and "Admob" not in err)
        expect("log file empty", os.path.exists(log) and "Admob" in open(log, encoding="utf-8").read())
        status, _, err = run(exe, ["--headless", "--data", data, "--script", "-", "--log", "-"], b"wait 8\n")
        expect("--log - writes no game lines to stderr: %s" % err, "Admob" in err and "log goes to" not in err)

        # Strings from outside the game that are not UTF-8 still give JSON dumps.
        script = b"store string More_Link_1 caf\xe9\xff\nstore string Probe \xc3\ndump store\ndump\n"
        status, out, err = run(exe, ["--headless", "--data", data, "--script", "-"], script)
        expect("dump run status %d: %s" % (status, err), status == 0)
        lines = [l for l in out.splitlines() if l.startswith("{")]
        expect("two dumps expected, got %d" % len(lines), len(lines) == 2)
        for line in lines:
            try:
                json.loads(line)
            except ValueError as e:
                failures.append("dump is not JSON: %s" % e)
        expect("replacement character missing", lines and json.loads(lines[0])["store"]["Probe"]["value"] == "\ufffd")

    if failures:
        print("host_errors_test: FAILED")
        for f in failures:
            print("  " + f)
        return 1
    print("host_errors_test: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
