#!/usr/bin/env python3
"""Runs one text-in/text-out IR test file (see tests/ir/README.md).

Directives, in `//` comments anywhere in the file:
  // RUN: <shell command>        run with bash (pipefail); must exit 0. A trailing '\\'
                                 continues the command on the next RUN line.
  // ROUNDTRIP: <tool> [flags]   text -> print, text -> generic -> parse -> print and
                                 text -> bytecode -> read -> print must each give back the
                                 input (comment and blank lines ignored), chunk by chunk.
Substitutions in RUN lines: the tool names given with --tool (korax-opt, korax-opt-test),
`not` (succeeds iff the command exits with status 1), %s (this file's name; commands run in
its directory), %S (its directory),
%t (a scratch path for this test), %% (a percent sign).
"""

import argparse
import difflib
import hashlib
import os
import re
import shlex
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SPLIT_RE = re.compile(r"^\s*// -----[-\s]*$")
TIMEOUT = 300


def fail(msg):
    sys.stderr.write(msg.rstrip("\n") + "\n")
    sys.exit(1)


def directives(text, name):
    """Returns the lines of every `// NAME:` directive, continuations joined."""
    out, pending = [], None
    pattern = re.compile(r"//\s*" + name + r":(.*)$")
    for line in text.splitlines():
        m = pattern.search(line)
        if not m:
            if pending is not None:
                fail(f"{name}: line continued with '\\' but no {name}: line follows")
            continue
        part = m.group(1).strip()
        if pending is not None:
            part = pending + " " + part
            pending = None
        if part.endswith("\\"):
            pending = part[:-1].rstrip()
            continue
        out.append(part)
    if pending is not None:
        fail(f"{name}: last line ends with '\\'")
    return out


def substitute(cmd, tools, path, tmp):
    # `not` and the tools are replaced only where a command starts: at the beginning, after
    # '|', ';', '&', '(' or after `not`.
    not_cmd = shlex.quote(sys.executable) + " " + shlex.quote(os.path.abspath(__file__)) + " --not"
    not_re = re.compile(r"(^|[|;&(]|--not)(\s*)not(?=\s)")
    while True:  # `not not CMD`: each pass replaces the next one
        cmd, n = not_re.subn(lambda m: m.group(1) + m.group(2) + not_cmd, cmd, count=1)
        if not n:
            break
    # `run-ir-test` is this runner with the same tools, for tests of the runner itself.
    commands = {name: shlex.quote(exe) for name, exe in tools.items()}
    commands["run-ir-test"] = " ".join(
        [shlex.quote(sys.executable), shlex.quote(os.path.abspath(__file__))] +
        ["--tool " + shlex.quote(f"{n}={e}") for n, e in tools.items()] +
        ["--tmp", shlex.quote(os.path.dirname(tmp))])
    names = "|".join(map(re.escape, sorted(commands, key=len, reverse=True)))
    cmd = re.sub(r"(^|[|;&(]|--not)(\s*)(" + names + r")(?=\s|$)",
                 lambda m: m.group(1) + m.group(2) + commands[m.group(3)], cmd)
    # Commands run in the file's directory and %s is its bare name, so that the locations in
    # diagnostics ("name.kir:3:5: error: ...") do not depend on where the tree is checked out.
    table = {"%%": "%", "%s": shlex.quote(os.path.basename(path)),
             "%S": shlex.quote(os.path.dirname(path)),
             "%t": shlex.quote(tmp)}
    return re.sub(r"%[%sSt]", lambda m: table[m.group(0)], cmd)


def sanitizer_env():
    # Sanitizer reports exit with 77, so that `not` never mistakes one for an expected failure.
    env = dict(os.environ)
    for var, extra in (("ASAN_OPTIONS", "exitcode=77:abort_on_error=0"),
                       ("UBSAN_OPTIONS", "exitcode=77:halt_on_error=1:print_stacktrace=1")):
        env[var] = (env[var] + ":" + extra) if env.get(var) else extra
    return env


def run_not(argv):
    """`not CMD...`: exit 0 iff CMD exits with status 1 (a crash or a signal is never 1)."""
    try:
        rc = subprocess.call(argv, env=sanitizer_env())
    except OSError as e:
        fail(f"not: cannot run {argv[0]}: {e}")
    if rc == 1:
        return 0
    sys.stderr.write(f"not: {shlex.join(argv)} exited with {rc}, expected 1\n")
    return 1


def normalize(text):
    """The lines that a round trip must keep: no comment-only or blank lines, no trailing blanks."""
    lines = []
    for line in text.splitlines():
        line = line.rstrip()
        if not line or line.lstrip().startswith("//"):
            continue
        lines.append(line)
    return lines


def split_chunks(text):
    chunks, cur = [], []
    for line in text.splitlines(keepends=True):
        if SPLIT_RE.match(line):
            chunks.append("".join(cur))
            cur = []
        else:
            cur.append(line)
    chunks.append("".join(cur))
    return chunks


def run(argv, stdin=b"", what=""):
    try:
        p = subprocess.run(argv, input=stdin, capture_output=True, timeout=TIMEOUT,
                           env=sanitizer_env())
    except subprocess.TimeoutExpired:
        fail(f"{what}: timed out after {TIMEOUT}s: {shlex.join(argv)}")
    if p.returncode != 0:
        fail(f"{what}: {shlex.join(argv)} exited with {p.returncode}\n"
             f"--- stderr ---\n{p.stderr.decode(errors='replace')}")
    return p.stdout


def compare(expected, actual, what):
    if expected == actual:
        return
    diff = difflib.unified_diff(expected, actual, "expected", what, lineterm="")
    fail(f"round trip failed: {what}\n" + "\n".join(diff))


def roundtrip(spec, tools, path, text):
    words = shlex.split(spec)
    if not words or words[0] not in tools:
        fail(f"ROUNDTRIP: expected a tool name ({', '.join(sorted(tools))}), got: {spec}")
    tool = [tools[words[0]]] + words[1:]
    expected = normalize(text)
    split = ["--split-input-file"]

    printed = run(tool + split + [path], what="print")
    compare(expected, normalize(printed.decode()), "text -> print")

    generic = run(tool + split + ["--generic", path], what="generic")
    reparsed = run(tool + split + ["-"], stdin=generic, what="generic -> parse")
    compare(expected, normalize(reparsed.decode()), "text -> generic -> parse -> print")

    for i, chunk in enumerate(split_chunks(text)):
        what = f"chunk {i + 1}: text -> bytecode -> read -> print"
        data = run(tool + ["--emit-bytecode", "-"], stdin=chunk.encode(), what=what)
        back = run(tool + ["-"], stdin=data, what=what)
        compare(normalize(chunk), normalize(back.decode()), what)


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--not":
        sys.exit(run_not(sys.argv[2:]))
    ap = argparse.ArgumentParser(description="Runs one IR test file.")
    ap.add_argument("--tool", action="append", default=[], metavar="NAME=PATH")
    ap.add_argument("--tmp", default=None, help="directory for %%t scratch files")
    ap.add_argument("file")
    args = ap.parse_args()

    tools = {}
    for t in args.tool:
        name, _, exe = t.partition("=")
        if not name or not exe:
            fail(f"--tool expects NAME=PATH, got {t}")
        tools[name] = exe
    path = os.path.abspath(args.file)
    with open(path, encoding="utf-8") as f:
        text = f.read()

    runs = directives(text, "RUN")
    trips = directives(text, "ROUNDTRIP")
    if not runs and not trips:
        fail(f"{path}: no RUN: or ROUNDTRIP: line")
    tmpdir = args.tmp or os.path.join(os.path.dirname(path), "Output")
    os.makedirs(tmpdir, exist_ok=True)
    # Unique per test file, so tests of the same name in different directories run in parallel.
    tag = hashlib.sha1(path.encode()).hexdigest()[:8]
    tmp = os.path.join(tmpdir, re.sub(r"[^\w.-]", "_", os.path.basename(path)) + f".{tag}.tmp")

    for cmd in runs:
        full = substitute(cmd, tools, path, tmp)
        print(f"RUN: {full}", flush=True)
        try:
            p = subprocess.run(["bash", "-o", "pipefail", "-c", full], timeout=TIMEOUT,
                               env=sanitizer_env(), cwd=os.path.dirname(path))
        except subprocess.TimeoutExpired:
            fail(f"timed out after {TIMEOUT}s")
        if p.returncode != 0:
            fail(f"FAILED (exit {p.returncode}): {cmd}")
    for spec in trips:
        print(f"ROUNDTRIP: {spec}", flush=True)
        roundtrip(spec, tools, path, text)
    print("PASSED")


if __name__ == "__main__":
    main()
