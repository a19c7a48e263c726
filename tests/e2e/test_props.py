#!/usr/bin/env python3
"""The colouring prop in the real window under Xvfb: the free first prop's
dialog, the 4-3-2-1 countdown drawn big in the middle of the screen (white
figures in an orange outline), then the 60-second timer at the top.

usage: test_props.py VOXBLOOM ASSETS
"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from game import WindowedGame, finish  # noqa: E402
from pngcheck import distinct_colours  # noqa: E402


def count(rows, box, test):
    x0, y0, x1, y1 = box  # from the top left, as the rows are
    return sum(1 for row in rows[y0:y1] for px in row[x0:x1] if test(px[:3]))


def white(c):
    return min(c) > 235


def orange(c):
    return c[0] > 200 and 70 < c[1] < 150 and c[2] < 110


def main():
    exe, assets = sys.argv[1], sys.argv[2]
    folder = tempfile.mkdtemp(prefix="voxbloom-props-")
    game = WindowedGame(exe, assets, extra=["--model", "Home0"])
    failures = []
    game.send(cmd="kv_set", key="isFingerTutorFinish", int=1)
    game.send(cmd="frames", n=60)
    game.send(cmd="call", fn="PlayPanel.OnRewardVideoClicked")
    game.send(cmd="frames", n=12)
    if game.send(cmd="inspect", target="PlayPanel")["state"].get("dialogPanel") != "unlock coloring prop":
        failures.append("the first press did not offer the free colouring prop")
    a = game.send(cmd="click", path="canvas/play panel/obtainProp/unlock coloring prop/button")
    if not a.get("ok"):
        failures.append(f"the dialog's button: {a}")

    # Each number in turn, big in the middle of the 540 x 960 window. The game
    # runs at a third of its speed meanwhile, so a slow machine still sees each.
    game.send(cmd="call", fn="Clock.timeScale", args=[0.3])
    middle = (170, 330, 370, 630)
    for digit in ("countdown/4", "countdown/3", "countdown/2", "countdown/1"):
        # Frames pass in real time here: wait for the number, then for its pop-in.
        shown = None
        for _ in range(240):
            shown = game.send(cmd="inspect", target="PlayPanel")["state"].get("countdown")
            if shown == digit:
                break
            game.send(cmd="frames", n=1)
        if shown != digit:
            failures.append(f"the countdown never showed {digit} (last {shown})")
            continue
        game.send(cmd="frames", n=24)
        rows = game.screenshot(folder, digit.replace("/", "-") + ".png")
        w, o = count(rows, middle, white), count(rows, middle, orange)
        if w < 1500 or o < 1500:
            failures.append(f"{digit}: {w} white and {o} orange pixels in the middle, a number needs both")
        if distinct_colours(rows) < 20:
            failures.append(f"{digit}: a blank frame")

    game.send(cmd="call", fn="Clock.timeScale", args=[1.0])
    for _ in range(240):
        if game.send(cmd="inspect", target="PixelBuilderManager")["state"].get("propClicked_Coloring"):
            break
        game.send(cmd="frames", n=1)
    game.send(cmd="advance", seconds=0.3)
    state = game.send(cmd="inspect", target="PlayPanel")["state"]
    if not state.get("timerShown") or not state.get("timerText", "").startswith("00:5"):
        failures.append(f"no running timer after the countdown: {state.get('timerShown')} {state.get('timerText')}")
    if not game.send(cmd="inspect", target="PixelBuilderManager")["state"].get("propClicked_Coloring"):
        failures.append("the colouring prop did not start")
    rows = game.screenshot(folder, "timer.png")
    # The timer's card at the top centre: light, with dark figures on it.
    card = (170, 105, 370, 150)
    if count(rows, card, lambda c: sum(c) > 700) < 2000 or count(rows, card, lambda c: sum(c) < 250) < 150:
        failures.append("the timer's card with its figures is not at the top of the screen")

    return finish(game, failures, f"; screenshots in {folder}")


if __name__ == "__main__":
    sys.exit(main())
