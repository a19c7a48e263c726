#!/usr/bin/env python3
"""The program's command line and its start-up on bad outside input.

usage: test_cli.py VOXBLOOM ASSETS
"""
import json
import os
import subprocess
import sys
import tempfile


def run(args, stdin="", **kw):
    return subprocess.run(args, input=stdin, capture_output=True, text=True, timeout=120, **kw)


def main():
    exe, assets = sys.argv[1], sys.argv[2]
    failures = []

    def check(cond, what):
        if not cond:
            failures.append(what)

    r = run([exe, "--help"])
    check(r.returncode == 0 and "--headless" in r.stdout and "--data-dir" in r.stdout, f"--help: {r}")
    r = run([exe, "--version"])
    check(r.returncode == 0 and r.stdout.startswith("voxbloom "), f"--version: {r}")
    r = run([exe, "--no-such-flag"])
    check(r.returncode == 2 and r.stdout == "" and "no-such-flag" in r.stderr, f"unknown flag: {r}")
    for size in ["1280", "1280x", "x720", "12x720", "1280x720x", "1280 x 720", "9000x720"]:
        r = run([exe, "--window-size", size])
        check(r.returncode == 2 and "--window-size" in r.stderr, f"--window-size {size!r}: {r}")

    with tempfile.TemporaryDirectory() as tmp:
        # A data folder that cannot be made stops start-up with a message naming it.
        blocker = os.path.join(tmp, "a file")
        open(blocker, "w").close()
        bad = os.path.join(blocker, "data")
        r = run([exe, "--headless", "--data-dir", bad, "--assets", assets], stdin='{"cmd":"quit"}\n')
        check(r.returncode == 1 and bad in r.stderr, f"unwritable data folder: {r}")

        # A malformed settings file names the file and line; the game still runs.
        data = os.path.join(tmp, "data")
        os.makedirs(os.path.join(data, "config"))
        with open(os.path.join(data, "config", "voxbloom.toml"), "w") as f:
            f.write('content_host = "file:///x"\nthis is not toml\n')
        # A database of garbage is moved aside and a fresh one started.
        with open(os.path.join(data, "voxbloom.db"), "wb") as f:
            f.write(b"certainly not a database" * 100)
        script = '{"cmd":"kv_set","key":"k","int":3}\n{"cmd":"kv_get","key":"k"}\n{"cmd":"quit"}\n'
        r = run([exe, "--headless", "--data-dir", data, "--assets", assets], stdin=script)
        answers = [json.loads(l) for l in r.stdout.splitlines()]
        check(r.returncode == 0, f"bad inputs stop the game: {r}")
        check(len(answers) == 3 and answers[1].get("value") == 3, f"answers: {answers}")
        check("voxbloom.toml:2" in r.stderr, f"settings error lacks file:line: {r.stderr}")
        moved = [n for n in os.listdir(data) if n.startswith("voxbloom.db.corrupt")]
        check(moved, f"corrupt database not moved aside: {os.listdir(data)}")

        # A script file instead of stdin.
        path = os.path.join(tmp, "script.jsonl")
        with open(path, "w") as f:
            f.write('{"cmd":"frames","n":3}\n')
        r = run([exe, "--data-dir", data, "--assets", assets, "--script", path])
        check(r.returncode == 0 and json.loads(r.stdout.splitlines()[0]).get("frame") == 3, f"--script: {r}")

    for f in failures:
        print(f)
    print("ok" if not failures else f"{len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
