#!/usr/bin/env python3
"""The real window under Xvfb: it opens on a model to colour (--model 1), runs frames at the
driver's word, takes a screenshot of the portrait 540 x 960 frame, and quits
cleanly.

usage: test_window.py VOXBLOOM ASSETS
"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from game import WindowedGame, finish  # noqa: E402
from pngcheck import distinct_colours, read_png  # noqa: E402


def main():
    exe, assets = sys.argv[1], sys.argv[2]
    game = WindowedGame(exe, assets, extra=["--model", "1"])
    failures = []
    # The model is built over a few frames behind the white page cover, which
    # then fades out: two seconds of frames show it.
    a = game.send(cmd="frames", n=96)
    if not a.get("ok") or a.get("frames") != 96:
        failures.append(f"frames: {a}")
    shot = os.path.join(tempfile.mkdtemp(prefix="voxbloom-shot-"), "frame.png")
    a = game.send(cmd="screenshot", file=shot)
    if not a.get("ok"):
        failures.append(f"screenshot: {a}")
    else:
        width, height, rows = read_png(shot)
        if (width, height) != (540, 960):
            failures.append(f"screenshot is {width}x{height}, expected the portrait 540x960 window")
        # Never a blank frame: the play background, the model's tiles and the
        # panel make many colours; a cleared-only frame has one.
        colours = distinct_colours(rows)
        if colours < 20:
            failures.append(f"the frame shows only {colours} colours")
        # The middle of the screen holds the model: tiles are light against the
        # darker play background.
        middle = [px for row in rows[400:560] for px in row[100:440]]
        light = sum(1 for px in middle if sum(px[:3]) > 600)
        if light < 200:
            failures.append(f"no model in the middle of the screen ({light} light pixels)")
    a = game.send(cmd="no_such_command")
    if a.get("ok") is not False:
        failures.append(f"unknown command answered {a}")
    return finish(game, failures)


if __name__ == "__main__":
    sys.exit(main())
