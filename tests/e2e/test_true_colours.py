#!/usr/bin/env python3
"""True colours in the real window under Xvfb: the top of an open cube shows its
palette colour exactly, its sides a little darker, and the occlusion of a cube
beside the corner darkens a top further. A small model of light oak
(#c08a52) is coloured through the driver and read back from screenshots.

usage: test_true_colours.py VOXBLOOM ASSETS
"""
import json
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from game import WindowedGame, finish  # noqa: E402

OAK = (0xC0, 0x8A, 0x52)
BLUE = (90, 150, 220)

# Mode 40 (record 41): a 3 x 3 slab of oak, and above it one blue voxel at the
# front left corner and one at the back left. Seen from the front (no turn) at
# a 35° tilt. Once the slab and the front left blue voxel are coloured, the
# back left one is still a tile, so the model is not finished.
MODEL = {
    "ShapeID": "41",
    "Points": [[[0, 1 if x == 0 and z in (0, 2) else 255] for z in range(3)] for x in range(3)],
    "Size": {"x": 3, "y": 2, "z": 3, "magnitude": 0, "sqrMagnitude": 0},
    "Palette": [{"r": OAK[0], "g": OAK[1], "b": OAK[2], "a": 255},
                {"r": BLUE[0], "g": BLUE[1], "b": BLUE[2], "a": 255}],
    "lastLayerStatus": {}, "FinishedLayerID": 0, "Name": "oak slab",
    "cameraData": {"shapeID": "41", "distance": 110, "rx": 35, "ry": 0, "isvideo": 0},
    "FinishedCount": 0,
}


def pixel(rows, x, y):
    """The pixel at screen point (x, y), origin bottom left as the driver's."""
    return rows[len(rows) - 1 - int(round(y))][int(round(x))][:3]


def patch(rows, x, y):
    """The 3 x 3 pixels around a screen point."""
    return [pixel(rows, x + dx, y + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1)]


def ratios(px, colour):
    return [p / c for p, c in zip(px, colour)]


def main():
    exe, assets = sys.argv[1], sys.argv[2]
    folder = tempfile.mkdtemp(prefix="voxbloom-colours-")
    game = WindowedGame(exe, assets, extra=["--model", "1"])
    failures = []

    def check(answer, what):
        if not answer.get("ok"):
            failures.append(f"{what}: {answer}")
        return answer

    def top_of(x, y, z):
        """Where a tap on the cube's top lands: the middle of its top."""
        return check(game.send(cmd="call", fn="PixelBuilderManager.cellScreenPoint", args=[x, y, z]),
                     f"screen point of ({x}, {y}, {z})").get("result")

    check(game.send(cmd="kv_set", key="isFingerTutorFinish", int=1), "tutorial")
    check(game.send(cmd="kv_set", key="41_save", string=json.dumps(MODEL, separators=(",", ":"))), "model")
    check(game.send(cmd="call", fn="StoryPageManager.Show", args=[0]), "story page")
    check(game.send(cmd="call", fn="StoryPageManager.Hide"), "story page hidden")
    check(game.send(cmd="call", fn="PixelBuilderManager.GoToLevel", args=[40, "normal"]), "enter")
    game.send(cmd="advance", seconds=1.0)
    for x in range(3):
        for z in range(3):
            check(game.send(cmd="call", fn="PixelBuilderManager.colorCell", args=[x, 0, z]), "colour the slab")
    check(game.send(cmd="call", fn="PixelBuilderManager.colorCell", args=[0, 1, 0]), "colour the blue cube")
    game.send(cmd="advance", seconds=1.0)  # grown, bursts over, the camera settled
    if game.send(cmd="inspect", target="PixelBuilderManager")["state"].get("finished"):
        failures.append("the model finished early: the finish turn would move it")

    open_back, open_front, shaded = top_of(2, 0, 2), top_of(2, 0, 0), top_of(1, 0, 0)
    rows = game.screenshot(folder, "slab.png")

    # An open top shows the palette colour itself, within a few levels.
    for name, at in (("back right", open_back), ("front right", open_front)):
        if not at:
            continue
        for px in patch(rows, *at):
            if max(abs(p - c) for p, c in zip(px, OAK)) > 3:
                failures.append(f"the {name} cube's top shows {px}, its palette colour is {OAK}")
                break

    # Its front side, turned toward the viewer and the light's side: a little
    # darker, the same share of every channel (no tint).
    if open_front:
        x, y = open_front
        below = y
        while below > 0 and max(abs(p - c) for p, c in zip(pixel(rows, x, below), OAK)) <= 6:
            below -= 1
        side = pixel(rows, x, below - 3)
        r = ratios(side, OAK)
        if not (0.8 <= min(r) and max(r) <= 0.96 and max(r) - min(r) <= 0.04):
            failures.append(f"the front side shows {side}: {[round(v, 3) for v in r]} of {OAK}, "
                            "not a little darker")

    # The top beside the blue cube: the occlusion darkens it on top of the light.
    if shaded and open_front:
        mid = pixel(rows, *shaded)
        r = ratios(mid, OAK)
        if not (0.86 <= min(r) and max(r) <= 0.98 and max(r) - min(r) <= 0.04):
            failures.append(f"the top beside the blue cube shows {mid}: {[round(v, 3) for v in r]} of {OAK}")

    # The blue cube's own top, open: its palette colour too.
    blue = top_of(0, 1, 0)
    if blue:
        px = pixel(rows, *blue)
        if max(abs(p - c) for p, c in zip(px, BLUE)) > 3:
            failures.append(f"the blue cube's top shows {px}, its palette colour is {BLUE}")

    return finish(game, failures, f"; screenshots in {folder}")


if __name__ == "__main__":
    sys.exit(main())
