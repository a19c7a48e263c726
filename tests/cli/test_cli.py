#!/usr/bin/env python3
"""The program's command line and its start-up on bad outside input.

usage: test_cli.py VOXBLOOM ASSETS
"""
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from content_host import ContentHost  # noqa: E402



def run(args, stdin="", **kw):
    return subprocess.run(args, input=stdin, capture_output=True, text=True, timeout=120, **kw)


def quit_game(exe, assets, data):
    return run([exe, "--headless", "--data-dir", data, "--assets", assets], stdin='{"cmd":"quit"}\n')


def store_refusals(exe, assets, tmp, check):
    """A store the game cannot keep progress in stops start-up (exit 1) with a
    message naming the file and the reason; every file stays where it was."""

    def healthy(data):
        os.makedirs(data)
        r = run([exe, "--headless", "--data-dir", data, "--assets", assets],
                stdin='{"cmd":"kv_set","key":"coins","int":7}\n{"cmd":"quit"}\n')
        check(r.returncode == 0, f"healthy store: {r}")

    def directory(data):
        os.makedirs(os.path.join(data, "voxbloom.db", "inside"))

    def fifo(data):
        os.makedirs(data)
        os.mkfifo(os.path.join(data, "voxbloom.db"))

    def dangling(data):
        os.makedirs(data)
        os.symlink(os.path.join(data, "gone.db"), os.path.join(data, "voxbloom.db"))

    def dev_null(data):
        os.makedirs(data)
        os.symlink("/dev/null", os.path.join(data, "voxbloom.db"))

    def wal_directory(data):
        healthy(data)
        os.makedirs(os.path.join(data, "voxbloom.db-wal"))

    def shm_directory(data):
        healthy(data)
        os.makedirs(os.path.join(data, "voxbloom.db-shm"))

    cases = [
        ("the database is a directory", "plain", directory, "voxbloom.db is a directory"),
        ("the database is a FIFO", "plain", fifo, "voxbloom.db is a FIFO"),
        ("a dangling symbolic link", "plain", dangling, "does not exist"),
        ("a link to /dev/null", "plain", dev_null, "is a device"),
        ("the -wal is a directory", "plain", wal_directory, "voxbloom.db-wal is a directory"),
        ("the -shm is a directory", "plain", shm_directory, "voxbloom.db-shm is a directory"),
        ("a path too long for SQLite", "long", lambda data: os.makedirs(data), "too long"),
    ]
    for name, kind, prepare, reason in cases:
        data = os.path.join(tmp, name.replace(" ", "_"))
        if kind == "long":
            data = os.path.join(data, *(["d" * 150] * 4))
        prepare(data)
        before = sorted(os.listdir(data))
        r = quit_game(exe, assets, data)
        check(r.returncode == 1 and r.stdout == "", f"{name}: not refused: {r}")
        check(os.path.join(data, "voxbloom.db") in r.stderr and reason in r.stderr,
              f"{name}: the message lacks the file or the reason: {r.stderr}")
        after = sorted(n for n in os.listdir(data) if n not in ("voxbloom.lock",))
        check(not [n for n in after if ".corrupt-" in n], f"{name}: a file was set aside: {after}")
        check(set(before) - {"voxbloom.lock"} <= set(after), f"{name}: files moved: {before} -> {after}")


def second_game(exe, assets, tmp, check):
    """Two games on one data folder: the second refuses to start (exit 1),
    headless and with a script alike, and the first is not disturbed."""
    data = os.path.join(tmp, "data")
    first = subprocess.Popen([exe, "--headless", "--data-dir", data, "--assets", assets],
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        first.stdin.write('{"cmd":"kv_set","key":"coins","int":5}\n')
        first.stdin.flush()
        answer = json.loads(first.stdout.readline())  # the store is open and the folder locked
        check(answer.get("ok") is True, f"first game: {answer}")
        script = os.path.join(tmp, "script.jsonl")
        with open(script, "w") as f:
            f.write('{"cmd":"kv_set","key":"coins","int":9}\n')
        for args in (["--headless"], ["--script", script]):
            r = run([exe, *args, "--data-dir", data, "--assets", assets], stdin='{"cmd":"quit"}\n')
            check(r.returncode == 1 and r.stdout == "", f"second game {args} not refused: {r}")
            check("another game" in r.stderr and data in r.stderr and str(first.pid) in r.stderr,
                  f"second game {args}: unclear message: {r.stderr}")
        first.stdin.write('{"cmd":"kv_get","key":"coins"}\n{"cmd":"quit"}\n')
        first.stdin.flush()
        answer = json.loads(first.stdout.readline())
        check(answer.get("value") == 5, f"the first game's value changed: {answer}")
        first.wait(timeout=60)
    finally:
        if first.poll() is None:
            first.kill()
            first.wait()
    # Once it has ended, the folder is free again.
    r = quit_game(exe, assets, data)
    check(r.returncode == 0, f"after the first game ended: {r}")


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
    # A window size that is no size, or too large, is refused like an unknown flag.
    for bad in ("540", "540x", "10x960", "540x99999", "big"):
        r = run([exe, "--headless", "--window", bad])
        check(r.returncode == 2 and r.stdout == "" and bad in r.stderr, f"--window {bad}: {r}")
    check("--window" in run([exe, "--help"]).stdout, "--help does not list --window")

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

    with tempfile.TemporaryDirectory() as tmp:
        # Hostile driver lines: each one answered with an error, and the game goes on.
        deep = '{"cmd":"call","fn":"Clock.timeScale","args":' + "[" * 200000 + "]" * 200000 + "}"
        lines = ['{"cmd":"frames","n":1e309}', '{"cmd":"tap","x":-1e309,"y":0}', deep,
                 '{"cmd":"advance","seconds":1e308}', '{"cmd":"call","fn":"Clock.timeScale","args":[1e8]}',
                 '{"cmd":"frames","n":2}', '{"cmd":"quit"}']
        r = run([exe, "--headless", "--data-dir", tmp, "--assets", assets], stdin="\n".join(lines) + "\n")
        answers = [json.loads(l) for l in r.stdout.splitlines()]
        check(r.returncode == 0 and len(answers) == len(lines), f"hostile lines: {r.returncode} {answers}")
        check(all(a.get("ok") is False for a in answers[:5]), f"hostile lines answered ok: {answers[:5]}")
        check(len(answers) == len(lines) and answers[-2].get("frames") == 2 and answers[-1] == {"ok": True},
              f"the driver did not go on: {answers[-2:]}")

        # Files far too large are refused unread, naming the file: a 300 MB settings file
        # (the built-in settings are used) and a 300 MB model (it does not open).
        data = os.path.join(tmp, "data")
        os.makedirs(os.path.join(data, "config"))
        config = os.path.join(data, "config", "voxbloom.toml")
        with open(config, "w") as f:
            f.write('app_id = "from-a-huge-file"\n')
            f.truncate(300 << 20)  # sparse: nothing is written to the disk
        copy = os.path.join(tmp, "assets")
        shutil.copytree(assets, copy)
        model = os.path.join(copy, "data", "3.txt")
        with open(model, "r+") as f:
            f.truncate(300 << 20)
        r = run([exe, "--headless", "--data-dir", data, "--assets", copy, "--model", "3"],
                stdin='{"cmd":"advance","seconds":1}\n{"cmd":"inspect","target":"PixelBuilderManager"}\n'
                      '{"cmd":"quit"}\n')
        answers = [json.loads(l) for l in r.stdout.splitlines()]
        check(r.returncode == 0 and len(answers) == 3, f"huge files stop the game: {r.returncode} {r.stderr[-500:]}")
        check(f"{config}: 300 MB is more than the 1 MB accepted" in r.stderr, f"huge settings: {r.stderr[-500:]}")
        check("data/3" in r.stderr and "300 MB is more than the 64 MB accepted" in r.stderr,
              f"huge model: {r.stderr[-500:]}")
        check(len(answers) == 3 and answers[1]["state"].get("modelOpen") is False, f"huge model opened: {answers}")

    with tempfile.TemporaryDirectory() as tmp:
        # FIFOs in the URL cache in place of the thumbnails' entries: the network worker
        # never waits on one, and quit and SIGTERM end the game promptly. A first run
        # fills the cache from the assets served over HTTP; then every entry becomes a FIFO.
        host = ContentHost(assets)
        base = [exe, "--headless", "--data-dir", tmp, "--assets", assets, "--content-host", host.url]
        topic = ['{"cmd":"call","fn":"TopicPageManager.Show"}', '{"cmd":"frames","n":4}',
                 '{"cmd":"call","fn":"TopicPageManager.onTopicClick","args":["Home"]}', '{"cmd":"frames","n":20}']
        folder = os.path.join(tmp, "cache", "url")
        game = subprocess.Popen(base, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                text=True)
        for line in topic:
            game.stdin.write(line + "\n")
            game.stdin.flush()
            game.stdout.readline()
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and len(os.listdir(folder) if os.path.isdir(folder) else []) < 3:
            game.stdin.write('{"cmd":"frames","n":1}\n')
            game.stdin.flush()
            game.stdout.readline()
            time.sleep(0.01)
        game.communicate('{"cmd":"quit"}\n', timeout=60)
        entries = [n for n in os.listdir(folder) if not n.startswith(".")] if os.path.isdir(folder) else []
        check(len(entries) >= 3, f"the first run stored no thumbnails: {entries}")
        for ending in ("quit", "sigterm"):
            for name in entries:  # a run fetches anew and stores a file where it met a FIFO
                if os.path.lexists(os.path.join(folder, name)):
                    os.remove(os.path.join(folder, name))
                os.mkfifo(os.path.join(folder, name))
            game = subprocess.Popen(base, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                    text=True)
            ask = lambda line: (game.stdin.write(line + "\n"), game.stdin.flush(), json.loads(game.stdout.readline()))[2]
            for line in topic:
                ask(line)
            # Frames until the worker has met a FIFO (its warning comes back to the main thread).
            met, deadline = False, time.monotonic() + 20
            while not met and time.monotonic() < deadline:
                ask('{"cmd":"frames","n":1}')
                met = any("a FIFO" in l["text"] for l in ask('{"cmd":"logs"}').get("lines", []))
            check(met, f"{ending}: no FIFO entry was met")
            if ending == "quit":
                game.stdin.write('{"cmd":"quit"}\n')
            else:
                game.send_signal(signal.SIGTERM)
            try:
                out, err = game.communicate(timeout=30)
                check(game.returncode == 0, f"{ending} with FIFOs in the cache: exit {game.returncode} {err[-500:]}")
            except subprocess.TimeoutExpired:
                game.kill()
                game.communicate()
                check(False, f"{ending} with FIFOs in the cache did not end the game")
        host.stop()

    with tempfile.TemporaryDirectory() as tmp:
        store_refusals(exe, assets, tmp, check)
    with tempfile.TemporaryDirectory() as tmp:
        second_game(exe, assets, tmp, check)

    for f in failures:
        print(f)
    print("ok" if not failures else f"{len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
