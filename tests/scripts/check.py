#!/usr/bin/env python3
"""Runs one script through wedding-salon and checks what it printed against the script's own expectations.

Expectations are comments in the script:

    # args: --window 1080x2340          extra command-line options (check.py --window WxH replaces the size;
                                        check.py --renderer KIND adds --renderer KIND after them)
    # assets: DIR                       an asset folder (relative to the script's folder) searched first: --assets
    # mode: window                      run in a window (under xvfb-run where there is no display)
    # expect-status: 2                  exit status (default 0)
    # expect-dumps: 1                   number of JSON lines printed
    # expect-stderr: TEXT               standard error contains TEXT (expect-stderr-not: does not); under
                                        xvfb-run, which merges the two streams, the whole output
    # expect-trace: TEXT                the trace contains TEXT (expect-trace-not: does not)
    # expect-trace-count: OP N TEXT     the number of trace lines containing TEXT compares so with N
    # expect: PATH OP VALUE             about the latest dump printed above this line
    include FILE                        (a script command) the lines of FILE, its expectations included, here

PATH is dotted (layout.ViewResolutionSize, nodes.0.image, nodes.*.image, nodes[name=x].visible); OP is one of == != ~= < <= > >=
contains lacks (~= allows 0.01 on every number); VALUE is JSON. Exit status: 0 passed, 1 failed, 77 skipped.

The run's files (shots the script writes) go into the folder given by --out (made if missing), which is also the
working folder of the run; without it they go into a temporary folder that is removed afterwards.
"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

MISSING = object()


FILTER = re.compile(r"^(\w+)\[(\w+)=([^\]]*)\]$")


def lookup(doc, path):
    values = [doc]
    for part in path.split("."):
        nxt = []
        picked = FILTER.match(part)
        for v in values:
            if picked:
                # field[key=value]: the one element of a list field whose key reads value, e.g. nodes[name=x].
                items = v.get(picked.group(1)) if isinstance(v, dict) else None
                found = [e for e in items or [] if isinstance(e, dict) and str(e.get(picked.group(2))) == picked.group(3)]
                nxt.append(found[0] if len(found) == 1 else MISSING)
            elif part == "*" and isinstance(v, list):
                nxt.extend(v)
            elif isinstance(v, list) and re.fullmatch(r"\d+", part) and int(part) < len(v):
                nxt.append(v[int(part)])
            elif isinstance(v, dict) and part in v:
                nxt.append(v[part])
            else:
                nxt.append(MISSING)
        values = nxt
    return values if "*" in path.split(".") else values[0]


def close(a, b, tol):
    if isinstance(a, bool) or isinstance(b, bool):
        return a is b
    if isinstance(a, (int, float)) and isinstance(b, (int, float)):
        return abs(a - b) <= tol
    if isinstance(a, list) and isinstance(b, list):
        return len(a) == len(b) and all(close(x, y, tol) for x, y in zip(a, b))
    if isinstance(a, dict) and isinstance(b, dict):
        return a.keys() == b.keys() and all(close(a[k], b[k], tol) for k in a)
    return a == b


def compare(actual, op, expected):
    if actual is MISSING:
        return False
    if op == "==":
        return close(actual, expected, 1e-6)
    if op == "!=":
        return not close(actual, expected, 1e-6)
    if op == "~=":
        return close(actual, expected, 0.01)
    if op == "contains":
        if isinstance(actual, str):
            return isinstance(expected, str) and expected in actual
        return isinstance(actual, list) and expected in actual
    if op == "lacks":
        return not compare(actual, "contains", expected)
    if op in ("<", "<=", ">", ">="):
        if not isinstance(actual, (int, float)) or isinstance(actual, bool):
            return False
        return {"<": actual < expected, "<=": actual <= expected,
                ">": actual > expected, ">=": actual >= expected}[op]
    raise ValueError("unknown operator " + op)


EXPECT = re.compile(r"^(\S+)\s+(==|!=|~=|<=|>=|<|>|contains|lacks)\s+(.+)$")


def script_lines(path, depth=0):
    """The lines of a script with the files its include lines name put in their place, each with its place."""
    if depth > 8:
        raise SystemExit("%s: includes nest more than 8 deep" % path)
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            words = raw.split("#", 1)[0].split()
            if len(words) == 2 and words[0] == "include":
                yield from script_lines(os.path.join(os.path.dirname(path), words[1]), depth + 1)
            else:
                yield "%s:%d" % (os.path.basename(path), number), raw


def read_script(path):
    """The options and expectations written in the script and the files it includes; each expect names the dump
    it is about."""
    plan = {"args": [], "mode": "headless", "status": 0, "dumps": None, "checks": [],
            "stderr": [], "stderr_not": [], "trace": [], "trace_not": [], "trace_count": []}
    dumps = 0
    for number, raw in script_lines(path):
        line = raw.strip()
        if line.startswith("#"):
            m = re.match(r"#\s*([a-z-]+):\s*(.*)$", line)
            if not m:
                continue
            key, value = m.group(1), m.group(2).strip()
            if key == "args":
                plan["args"] += value.split()
            elif key == "assets":
                plan["args"] += ["--assets", os.path.join(os.path.dirname(os.path.abspath(path)), value)]
            elif key == "mode":
                plan["mode"] = value
            elif key == "expect-status":
                plan["status"] = int(value)
            elif key == "expect-dumps":
                plan["dumps"] = int(value)
            elif key == "expect-trace-count":
                c = re.match(r"^(==|!=|<=|>=|<|>)\s+(\d+)\s+(.+)$", value)
                if not c:
                    raise SystemExit("%s: cannot read trace count '%s'" % (number, value))
                plan["trace_count"].append((c.group(1), int(c.group(2)), c.group(3)))
            elif key in ("expect-stderr", "expect-stderr-not", "expect-trace", "expect-trace-not"):
                plan[key[len("expect-"):].replace("-", "_")].append(value)
            elif key == "expect":
                e = EXPECT.match(value)
                if not e:
                    raise SystemExit("%s: cannot read expectation '%s'" % (number, value))
                if dumps == 0:
                    raise SystemExit("%s: expectation before any dump" % number)
                plan["checks"].append((number, dumps - 1, e.group(1), e.group(2), json.loads(e.group(3))))
            continue
        words = line.split("#", 1)[0].split()
        if words and words[0] == "dump":
            dumps += 1
    if not (plan["checks"] or plan["stderr"] or plan["trace"] or plan["trace_count"] or plan["dumps"] is not None
            or plan["status"]):
        raise SystemExit("%s: the script states no expectation" % path)
    return plan


def window_args(args, window):
    """The script's options with its --window, if any, replaced by the given one."""
    out = []
    skip = False
    for a in args:
        if skip:
            skip = False
        elif a == "--window":
            skip = True
        else:
            out.append(a)
    return out + ["--window", window]


def command(exe, script, plan, data, trace):
    cmd = [exe]
    if plan["mode"] == "headless":
        cmd.append("--headless")
    cmd += ["--data", data, "--trace", trace, "--script", script] + plan["args"]
    env = dict(os.environ)
    if plan["mode"] == "window":
        env.setdefault("SDL_AUDIODRIVER", "dummy")
        if not env.get("DISPLAY"):
            xvfb = shutil.which("xvfb-run")
            if not xvfb:
                return None, env
            cmd = [xvfb, "-a", "-s", "-screen 0 1280x1024x24"] + cmd
            env["WS_MERGED_OUTPUT"] = "1"
    return cmd, env


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--script", required=True)
    parser.add_argument("--out", help="folder of the run's own files (shots); the run's working folder")
    parser.add_argument("--window", help="window size WxH, in place of the script's own (the same play elsewhere)")
    parser.add_argument("--renderer", help="the backend that draws (software, gles2, auto), added to the script's own")
    args = parser.parse_args()
    plan = read_script(args.script)
    if args.window:
        plan["args"] = window_args(plan["args"], args.window)
    if args.renderer:
        plan["args"] += ["--renderer", args.renderer]
    name = os.path.basename(args.script)
    exe, script = os.path.abspath(args.exe), os.path.abspath(args.script)

    with tempfile.TemporaryDirectory(prefix="ws-script-") as tmp:
        data = os.path.join(tmp, "data")
        trace_path = os.path.join(tmp, "trace.txt")
        out_dir = os.path.abspath(args.out) if args.out else os.path.join(tmp, "out")
        os.makedirs(out_dir, exist_ok=True)
        cmd, env = command(exe, script, plan, data, trace_path)
        if cmd is None:
            print("%s: skipped: no display and no xvfb-run" % name)
            return 77
        run = subprocess.run(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=540,
                             cwd=out_dir)
        stdout = run.stdout.decode(errors="replace")
        stderr = run.stderr.decode(errors="replace")
        if env.get("WS_MERGED_OUTPUT"):
            stderr += stdout
        trace = ""
        if os.path.exists(trace_path):
            with open(trace_path, encoding="utf-8", errors="replace") as f:
                trace = f.read()

    failures = []
    dumps = []
    for line in stdout.splitlines():
        if line.startswith("{"):
            try:
                dumps.append(json.loads(line))
            except ValueError as e:
                failures.append("stdout line is not JSON (%s): %s" % (e, line[:200]))
    if run.returncode != plan["status"]:
        failures.append("exit status %d, expected %d" % (run.returncode, plan["status"]))
    if plan["dumps"] is not None and len(dumps) != plan["dumps"]:
        failures.append("%d dumps printed, expected %d" % (len(dumps), plan["dumps"]))
    for text in plan["stderr"]:
        if text not in stderr:
            failures.append("stderr lacks '%s'" % text)
    for text in plan["stderr_not"]:
        if text in stderr:
            failures.append("stderr has '%s'" % text)
    for text in plan["trace"]:
        if text not in trace:
            failures.append("trace lacks '%s'" % text)
    for text in plan["trace_not"]:
        if text in trace:
            failures.append("trace has '%s'" % text)
    for op, count, text in plan["trace_count"]:
        found = sum(1 for line in trace.splitlines() if text in line)
        if not compare(found, op, count):
            failures.append("trace has %d lines with '%s', expected %s %d" % (found, text, op, count))
    for number, index, path, op, expected in plan["checks"]:
        if index >= len(dumps):
            failures.append("%s: dump %d was not printed" % (number, index + 1))
            continue
        actual = lookup(dumps[index], path)
        if not compare(actual, op, expected):
            shown = "missing" if actual is MISSING else json.dumps(actual)[:200]
            failures.append("%s: %s %s %s, got %s" % (number, path, op, json.dumps(expected), shown))

    checks = len(plan["checks"]) + len(plan["stderr"]) + len(plan["stderr_not"]) + len(plan["trace"]) + \
        len(plan["trace_not"]) + len(plan["trace_count"]) + 1 + (plan["dumps"] is not None)
    if failures:
        print("%s: FAILED" % name)
        for f in failures:
            print("  " + f)
        print("--- command: %s" % " ".join(cmd))
        print("--- stderr (last lines):\n" + "\n".join(stderr.splitlines()[-15:]))
        return 1
    print("%s: %d checks passed" % (name, checks))
    return 0


if __name__ == "__main__":
    sys.exit(main())
