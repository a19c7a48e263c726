#!/usr/bin/env python3
"""Start-up: from starting the game to the first frame of its loading bar, to
the home page's first interactive frame and to the first frame of the topic
page, side by side in one run with the floor of any start-up, a bare SDL2 +
OpenGL window that swaps once (bench/bare_window.cpp).

    cmake --preset release && cmake --build --preset release --target voxbloom bare_window
    python3 bench/bench_startup.py                 # starts its own Xvfb
    python3 bench/bench_startup.py --runs 9 --build build/release

Each run starts a fresh process on a fresh copy of a returning player's data
folder (one that has launched once, so that the start-up opens the home page
rather than the first story); the two programs take turns, so both see the
same load on a shared machine. The game's times are when its driver answers:
  loading bar     a one-frame command sent first (answered once the loading
                  scene's first frame is on the screen)
  home page       "until_interactive" (the start-up has finished: the main
                  scene built behind the bar, the home page up and taking
                  touches, and its first frame shown)
  topic page      the topic button, then one frame
The bare window's is when it says it swapped. Goals: the loading bar at most
150 ms, the home page at most 1 s, the topic page at most 1.5 times the bare
window. The game's own log says where the main scene's build went, step by
step; its median run's line is printed.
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


def game_args(exe, data, assets, size):
    return [exe, "--automation", "--data-dir", data, "--assets", assets, "--seed", "7", "--window", size]


def talk(proc, commands):
    """Sends the commands at once and gives the time each answer arrived."""
    proc.stdin.write("".join(json.dumps(c) + "\n" for c in commands))
    proc.stdin.flush()
    times, answers = [], []
    while len(answers) < len(commands):
        line = proc.stdout.readline()
        if not line:
            raise RuntimeError(f"the game ended early (exit {proc.wait()})")
        times.append(time.perf_counter())
        answers.append(json.loads(line))
    for a in answers:
        if not a.get("ok"):
            raise RuntimeError(f"the game answered {a}")
    return times, answers


def quit_game(proc):
    proc.stdin.write(json.dumps({"cmd": "quit"}) + "\n")
    proc.stdin.flush()
    proc.stdout.readline()
    proc.wait(timeout=60)


def returning_player(exe, assets, size):
    """A data folder whose player has launched the game once and played past
    the first story's start."""
    data = tempfile.mkdtemp(prefix="voxbloom-startup-base-")
    proc = subprocess.Popen(game_args(exe, data, assets, size), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True, bufsize=1, env=game_env())
    talk(proc, [{"cmd": "until_interactive"}, {"cmd": "kv_set", "key": "isFirstEnter", "int": 0},
                {"cmd": "kv_set", "key": "isFingerTutorFinish", "int": 1}])
    quit_game(proc)
    return data


def game_env():
    return dict(os.environ, SDL_AUDIODRIVER="dummy")


def timed_game(exe, assets, size, base):
    data = tempfile.mkdtemp(prefix="voxbloom-startup-")
    shutil.rmtree(data)
    shutil.copytree(base, data)
    commands = [
        {"cmd": "frames", "n": 1},
        {"cmd": "until_interactive"},
        {"cmd": "inspect", "target": "PageManager"},
        {"cmd": "call", "fn": "PageManager.OnTopicClick", "args": []},
        {"cmd": "frames", "n": 1},
        {"cmd": "logs"},
    ]
    try:
        t0 = time.perf_counter()
        proc = subprocess.Popen(game_args(exe, data, assets, size), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, text=True, bufsize=1, env=game_env())
        times, answers = talk(proc, commands)
        if answers[2]["state"].get("pageShown") != "home":
            raise RuntimeError(f"the start-up did not open the home page: {answers[2]}")
        quit_game(proc)
        build = [l["text"] for l in answers[5]["lines"] if l["text"].startswith("start-up:")]
        return {"loading": (times[0] - t0) * 1000.0, "home": (times[1] - t0) * 1000.0,
                "topic": (times[4] - t0) * 1000.0, "log": build[0] if build else ""}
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
    base = returning_player(game, args.assets, args.size)
    try:
        # One untimed start of each: the first start reads the programs and
        # libraries from disk, the later ones from the page cache.
        timed_bare(bare, args.size)
        timed_game(game, args.assets, args.size, base)
        load_before = os.getloadavg()
        bare_ms, runs = [], []
        for _ in range(args.runs):
            bare_ms.append(timed_bare(bare, args.size))
            runs.append(timed_game(game, args.assets, args.size, base))
        load_after = os.getloadavg()
    finally:
        shutil.rmtree(base, ignore_errors=True)
    b = statistics.median(bare_ms)

    def line(label, values, goal):
        m = statistics.median(values)
        print(f"  {label:<36}{m:7.1f} ms  {m / b:4.2f}x bare  {goal}  (runs {', '.join(f'{v:.0f}' for v in values)})")
        return m

    print(f"start-up at {args.size}, medians of {args.runs} runs taking turns; "
          f"load average {load_before[0]:.2f} before, {load_after[0]:.2f} after ({os.cpu_count()} cores)")
    print(f"  {'bare SDL2 + GL window, one swap:':<36}{b:7.1f} ms  (runs {', '.join(f'{v:.0f}' for v in bare_ms)})")
    loading = line("game, first frame of the loading bar:", [r["loading"] for r in runs], "goal <= 150 ms")
    home = line("game, home page interactive:", [r["home"] for r in runs], "goal <= 1000 ms")
    topic = line("game, first frame of the topic page:", [r["topic"] for r in runs], "goal <= 1.50x bare")
    median_run = sorted(runs, key=lambda r: r["home"])[len(runs) // 2]
    if median_run["log"]:
        print(f"  the median run's {median_run['log']}")
    met = loading <= 150 and home <= 1000 and topic <= 1.5 * b
    print("goals met" if met else "goals not met")
    return 0


if __name__ == "__main__":
    sys.exit(main())
