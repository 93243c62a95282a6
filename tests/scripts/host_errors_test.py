#!/usr/bin/env python3
"""The wedding-salon command line: what it refuses (with status 2 and a message), what --help says, where the
game's log goes, and that every dump is valid JSON whatever the store holds."""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile


def run(exe, args, script=b"", cwd=None, umask=None):
    try:
        p = subprocess.run([exe] + args, input=script, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60,
                           cwd=cwd, preexec_fn=(lambda: os.umask(umask)) if umask is not None else None)
    except subprocess.TimeoutExpired:
        return None, "", "the run hung"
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
            # Numbers are plain decimals, and a size past the bound says so.
            (["--headless", "--script", "-", "--window", "+640x+1136"], "--window needs WxH in pixels"),
            (["--headless", "--script", "-", "--window", " 640x1136"], "--window needs WxH in pixels"),
            (["--headless", "--script", "-", "--seed", " 5"], "--seed needs a number"),
            (["--headless", "--script", "-", "--seed", "+5"], "--seed needs a number"),
            (["--headless", "--script", "-", "--window", "20000x40000"], "is too large: at most 16384 pixels"),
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
        # The usage lines at the top name every option the list below them describes.
        synopsis = out.split("\n\n", 1)[0]
        for option in sorted(set(re.findall(r"^  (--[a-z-]+)", out, re.M)) - {"--help"}):
            expect("usage lacks %s" % option, "[" + option in synopsis)

        # The game's log goes to a file in the data folder, said once; the terminal stays quiet.
        status, _, err = run(exe, ["--headless", "--data", data, "--script", "-"], b"wait 8\ntap 317 354\nwait 6\n")
        log = os.path.join(data, "wedding-salon.log")
        expect("log path not said once: %s" % err, err.count("the game's log goes to " + log) == 1)
        expect("game log lines on stderr: %s" % err, "Full Ad Time" not in err and "Admob" not in err)
        expect("log file empty", os.path.exists(log) and "Admob" in open(log, encoding="utf-8").read())
        status, _, err = run(exe, ["--headless", "--data", data, "--script", "-", "--log", "-"], b"wait 8\n")
        expect("--log - writes no game lines to stderr: %s" % err, "Admob" in err and "log goes to" not in err)

        # Outputs that take the open and then refuse the bytes, and a FIFO nobody reads, end the run with
        # status 2 and a message; an included FIFO is not waited on, and a file that is no script is named by its
        # line, never repeated.
        fifo = os.path.join(tmp, "fifo")
        os.mkfifo(fifo)
        secret = os.path.join(tmp, "secret")
        with open(secret, "w") as f:
            f.write("root:$6$hidden-hash:19000:0:99999:7:::\n")
        for args, script, message in [
            (["--log", "/dev/full"], b"wait 8\n", "cannot write the log file '/dev/full'"),
            (["--trace", "/dev/full"], b"wait 8\n", "cannot write the trace file '/dev/full'"),
            (["--record", "/dev/full"], b"wait 1\n", "cannot write the record file '/dev/full'"),
            (["--log", fifo], b"wait 1\n", "cannot write the log file '%s'" % fifo),
            ([], ("include %s\n" % fifo).encode(), "script line 1: cannot read '%s': not a regular file" % fifo),
            ([], ("wait 1\ninclude %s\n" % secret).encode(), "script line 2: %s line 1: unknown command" % secret),
        ]:
            what = " ".join(args) + " " + script.decode().strip()
            status, _, err = run(exe, ["--headless", "--data", data, "--script", "-"] + args, script)
            expect("%s: status %s, expected 2: %s" % (what, status, err.strip()), status == 2)
            expect("%s: stderr lacks '%s': %s" % (what, message, err.strip()), message in err)
            expect("%s: a line of the file repeated: %s" % (what, err.strip()), "hidden-hash" not in err)

        # The data folder and its files are the user's alone whatever the umask, and a link named as the log is
        # not followed.
        private = os.path.join(tmp, "private", "data")
        target = os.path.join(tmp, "outside.txt")
        with open(target, "w") as f:
            f.write("untouched\n")
        status, _, err = run(exe, ["--headless", "--data", private, "--script", "-"], b"wait 8\n", umask=0)
        expect("umask 000 run: status %s: %s" % (status, err), status == 0)
        for path, mode in [(os.path.dirname(private), 0o700), (private, 0o700),
                           (os.path.join(private, "settings.db"), 0o600),
                           (os.path.join(private, "wedding-salon.log"), 0o600)]:
            actual = os.stat(path).st_mode & 0o777 if os.path.exists(path) else None
            expect("%s: mode %s, expected %o" % (path, oct(actual) if actual is not None else "missing", mode),
                   actual == mode)
        os.remove(os.path.join(private, "wedding-salon.log"))
        os.symlink(target, os.path.join(private, "wedding-salon.log"))
        status, _, err = run(exe, ["--headless", "--data", private, "--script", "-"], b"wait 8\n")
        expect("symlinked log: status %s: %s" % (status, err), status == 0)
        expect("symlinked log: the link's target was written", open(target).read() == "untouched\n")
        expect("symlinked log: not said: %s" % err, "cannot write " + os.path.join(private, "wedding-salon.log") in err)

        # A data folder that cannot be written is said once; the game plays on.
        for folder in ("/dev/null/data", "/proc/ws-data"):
            status, _, err = run(exe, ["--headless", "--data", folder, "--script", "-", "--log", "-"], b"wait 1\n")
            expect("--data %s: status %s: %s" % (folder, status, err), status == 0)
            expect("--data %s: not said: %s" % (folder, err),
                   err.count("cannot write the data folder %s; settings will not be kept" % folder) == 1)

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

        # Headless runs load no window or sound library; a window run is the window program's, found beside the
        # executable: a copy of the executable alone says it cannot start it, with status 2.
        needed = subprocess.run(["readelf", "-d", exe], stdout=subprocess.PIPE, check=True).stdout.decode()
        expect("the headless executable links SDL: %s" % needed, "libSDL2" not in needed)
        alone = os.path.join(tmp, "alone")
        os.mkdir(alone)
        shutil.copy(exe, alone)
        status, _, err = run(os.path.join(alone, os.path.basename(exe)), ["--data", data, "--script", "-"], b"quit\n")
        expect("a window run without the window program: status %s: %s" % (status, err.strip()),
               status == 2 and "cannot start the window program " + os.path.join(alone, "wedding-salon-window") in err)

    if failures:
        print("host_errors_test: FAILED")
        for f in failures:
            print("  " + f)
        return 1
    print("host_errors_test: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
