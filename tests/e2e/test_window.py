#!/usr/bin/env python3
"""The real window under Xvfb: it opens, runs frames at the driver's word, takes
a screenshot of the portrait 540 x 960 frame, and quits cleanly.

usage: test_window.py VOXBLOOM ASSETS
"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from game import WindowedGame  # noqa: E402
from pngcheck import read_png  # noqa: E402


def main():
    exe, assets = sys.argv[1], sys.argv[2]
    game = WindowedGame(exe, assets)
    failures = []
    a = game.send(cmd="frames", n=5)
    if not a.get("ok") or a.get("frames") != 5:
        failures.append(f"frames: {a}")
    shot = os.path.join(tempfile.mkdtemp(prefix="voxbloom-shot-"), "frame.png")
    a = game.send(cmd="screenshot", file=shot)
    if not a.get("ok"):
        failures.append(f"screenshot: {a}")
    else:
        width, height, rows = read_png(shot)
        if (width, height) != (540, 960):
            failures.append(f"screenshot is {width}x{height}, expected the portrait 540x960 window")
        r, g, b, _ = rows[height // 2][width // 2]
        if abs(r - 245) > 3 or abs(g - 240) > 3 or abs(b - 230) > 3:
            failures.append(f"the background reads ({r},{g},{b})")
    a = game.send(cmd="no_such_command")
    if a.get("ok") is not False:
        failures.append(f"unknown command answered {a}")
    answer, code = game.quit()
    if not answer.get("ok") or code != 0:
        failures.append(f"quit: {answer}, exit {code}")
    for f in failures:
        print(f)
    print("ok" if not failures else f"{len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
