#!/usr/bin/env python3
"""Start-up: the time from starting the game to its first frame of the topic
page, side by side in one run with the floor of any start-up, a bare SDL2 +
OpenGL window that swaps once (bench/bare_window.cpp).

    cmake --preset release && cmake --build --preset release --target voxbloom bare_window
    python3 bench/bench_startup.py                 # starts its own Xvfb
    python3 bench/bench_startup.py --runs 9 --build build/release

Each run starts a fresh process with a fresh data folder; the two programs
take turns, so both see the same load on a shared machine. The game is timed
until its driver answers a one-frame command sent after showing the topic
page (the answer comes once that frame is on the screen); the bare window
until it says it swapped. Goal: the game's median at most 1.5 times the bare
window's.
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def timed_bare(exe, size):
    t0 = time.perf_counter()
    out = subprocess.run([exe, size], capture_output=True, text=True, timeout=60)
    t1 = time.perf_counter()
    if out.returncode != 0 or '"swapped"' not in out.stdout:
        raise RuntimeError(f"bare_window failed: {out.stderr.strip()}")
    return (t1 - t0) * 1000.0


def timed_game(exe, assets, size):
    data = tempfile.mkdtemp(prefix="voxbloom-startup-")
    env = dict(os.environ, SDL_AUDIODRIVER="dummy")
    commands = [
        {"cmd": "call", "fn": "TopicPageManager.Show", "args": []},
        {"cmd": "frames", "n": 1},
    ]
    try:
        t0 = time.perf_counter()
        proc = subprocess.Popen([exe, "--automation", "--data-dir", data, "--assets", assets, "--seed", "7",
                                 "--window", size], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, text=True, bufsize=1, env=env)
        proc.stdin.write("".join(json.dumps(c) + "\n" for c in commands))
        proc.stdin.flush()
        answers = []
        while len(answers) < len(commands):
            line = proc.stdout.readline()
            if not line:
                raise RuntimeError(f"the game ended early (exit {proc.wait()})")
            answers.append(json.loads(line))
        t1 = time.perf_counter()
        for a in answers:
            if not a.get("ok"):
                raise RuntimeError(f"the game answered {a}")
        proc.stdin.write(json.dumps({"cmd": "quit"}) + "\n")
        proc.stdin.flush()
        proc.stdout.readline()
        proc.wait(timeout=60)
        return (t1 - t0) * 1000.0
    finally:
        shutil.rmtree(data, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    ap.add_argument("--assets", default=os.path.join(ROOT, "assets"))
    ap.add_argument("--runs", type=int, default=7)
    ap.add_argument("--size", default="540x960")
    args = ap.parse_args()
    if not os.environ.get("DISPLAY"):
        if not shutil.which("xvfb-run"):
            sys.exit("no DISPLAY and no xvfb-run: scripts/install-deps installs it")
        os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", sys.executable,
                               os.path.abspath(__file__), *sys.argv[1:]])
    game = os.path.join(args.build, "voxbloom")
    bare = os.path.join(args.build, "bare_window")
    for exe in (game, bare):
        if not os.access(exe, os.X_OK):
            sys.exit(f"{exe} is missing: build the release preset (voxbloom, bare_window)")
    # One untimed start of each: the first start reads the programs and
    # libraries from disk, the later ones from the page cache.
    timed_bare(bare, args.size)
    timed_game(game, args.assets, args.size)
    bare_ms, game_ms = [], []
    for _ in range(args.runs):
        bare_ms.append(timed_bare(bare, args.size))
        game_ms.append(timed_game(game, args.assets, args.size))
    b, g = statistics.median(bare_ms), statistics.median(game_ms)
    print(f"start-up at {args.size}, medians of {args.runs} runs taking turns")
    print(f"  bare SDL2 + GL window, one swap:   {b:7.1f} ms  (runs {', '.join(f'{v:.0f}' for v in bare_ms)})")
    print(f"  game, first frame of topic page:   {g:7.1f} ms  (runs {', '.join(f'{v:.0f}' for v in game_ms)})")
    print(f"  ratio {g / b:.2f} (goal at most 1.50)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
