#!/usr/bin/env python3
"""Colour-blind play in the real window under Xvfb, at 540 x 960 and 1280 x
720: with "patterns" on, the tiles of the layer being coloured carry their
number's pattern around the number without touching its ink, and every pin
of the palette carries the same pattern over its face, faint enough that
the face's colour stays what most of it shows; with "high_contrast" on the
tiles' numbers turn black. Screenshots of each step are left in a folder
for looking at.

usage: test_patterns.py VOXBLOOM ASSETS
"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from game import WindowedGame, finish  # noqa: E402

STRIP = "canvas/play panel/colorPinsScroll"


def pixel(rows, x, y):
    """The pixel at screen point (x, y), origin bottom left as the driver's."""
    return rows[len(rows) - 1 - int(y)][int(x)][:3]


def inked(p):
    return sum(p) < 330


def run(exe, assets, size, folder, failures):
    w, h = size
    where = f"{w}x{h}"

    def fail(what):
        failures.append(f"{where}: {what}")

    # Story model 3, the campfire: its first layer has tiles of 1 to 7.
    game = WindowedGame(exe, assets, extra=["--model", "3"], window=size)
    game.send(cmd="kv_set", key="isFingerTutorFinish", int=1)
    game.send(cmd="frames", n=96)
    game.send(cmd="call", fn="CameraController.EnterScene", args=[60])
    game.send(cmd="frames", n=4)

    def shot(name):
        return game.screenshot(folder, f"{where}_{name}.png")

    def pins():
        return game.send(cmd="inspect", target="PixelBuilderManager")["state"]["colorPins"]

    # The tiles' middles on the screen, those well inside the window.
    cells = game.send(cmd="inspect", target="layer", index=0)["state"]["cells"]
    points = []
    for c in cells:
        if c["type"] != "TILE":
            continue
        a = game.send(cmd="call", fn="PixelBuilderManager.cellScreenPoint", args=[c["x"], c["y"], c["z"]])
        if a.get("ok") and a["result"] and 40 < a["result"][0] < w - 40 and 0.3 * h < a["result"][1] < h - 160:
            points.append(a["result"])
    if len(points) < 10:
        fail(f"only {len(points)} tiles in view")

    plain = shot("plain")
    if any(p.get("pattern") for p in pins()):
        fail("patterns show before the setting is on")
    answer = game.send(cmd="call", fn="PixelBuilderModel.patterns_on", args=[True])
    if answer.get("result") is not True:
        fail(f"patterns_on: {answer}")
    game.send(cmd="frames", n=2)
    patterned = shot("patterns")

    # Around each tile's middle: the pattern changes the paper, never the ink.
    changed = hidden = 0
    r = 12 if h > w else 9
    for x, y in points:
        for dx in range(-r, r + 1):
            for dy in range(-r, r + 1):
                a, b = pixel(plain, x + dx, y + dy), pixel(patterned, x + dx, y + dy)
                if inked(a) and not inked(b):
                    hidden += 1
                elif sum(abs(i - j) for i, j in zip(a, b)) > 24:
                    changed += 1
    if changed < 20 * len(points):
        fail(f"the patterns changed only {changed} pixels around {len(points)} tiles")
    if hidden > len(points):
        fail(f"the patterns hid {hidden} pixels of the numbers' ink")

    # The pins: each shows its number's pattern; the face stays its colour.
    state = pins()
    kinds = [p.get("pattern") for p in state]
    if None in kinds or len(set(kinds)) != len(kinds):
        fail(f"the pins' patterns: {kinds}")
    for i, p in enumerate(state):
        face = game.send(cmd="object", path=f"{STRIP}/content/color pin {i}")["state"]
        box = face.get("visibleRect")
        if not box or box[2] < 0.8 * face["screenRect"][2]:
            continue  # scrolled out of the strip
        colour = [round(c * 255) for c in face["color"][:3]]
        x0, y0, bw, bh = box
        # The face's left third, beside the label.
        samples = [pixel(patterned, x, y) for x in range(int(x0 + 0.12 * bw), int(x0 + 0.33 * bw))
                   for y in range(int(y0 + 0.12 * bh), int(y0 + 0.88 * bh))]
        near = sum(1 for s in samples if sum(abs(a - b) for a, b in zip(s, colour)) <= 12)
        marked = sum(1 for s in samples if sum(abs(a - b) for a, b in zip(s, colour)) > 30)
        if near < 0.35 * len(samples):
            fail(f"pin {i + 1} ({kinds[i]}): only {near} of {len(samples)} pixels show its colour {colour}")
        if marked < 0.08 * len(samples):
            fail(f"pin {i + 1} ({kinds[i]}): its pattern hardly shows ({marked} of {len(samples)} pixels)")

    # High contrast: the tiles' ink turns black.
    game.send(cmd="call", fn="PixelBuilderModel.high_contrast_on", args=[True])
    game.send(cmd="frames", n=2)
    contrasted = shot("high_contrast")
    darkest = min(sum(pixel(contrasted, x + dx, y + dy)) for x, y in points for dx in range(-r, r + 1)
                  for dy in range(-r, r + 1))
    usual = min(sum(pixel(patterned, x + dx, y + dy)) for x, y in points for dx in range(-r, r + 1)
                for dy in range(-r, r + 1))
    if darkest > 30 or usual < 120:
        fail(f"high contrast ink: darkest {darkest}, usually {usual}")
    look = game.send(cmd="inspect", target="PixelBuilderModel")["state"]
    if not (look.get("patterns_on") and look.get("high_contrast_on")):
        fail(f"inspect PixelBuilderModel: {look}")
    # Off again: the plain tiles come back.
    game.send(cmd="call", fn="PixelBuilderModel.patterns_on", args=[False])
    game.send(cmd="call", fn="PixelBuilderModel.high_contrast_on", args=[False])
    game.send(cmd="frames", n=2)
    again = shot("plain_again")
    differ = sum(1 for x, y in points for dx in range(-r, r + 1) for dy in range(-r, r + 1)
                 if sum(abs(i - j) for i, j in zip(pixel(plain, x + dx, y + dy), pixel(again, x + dx, y + dy))) > 6)
    if differ > 0:
        fail(f"{differ} pixels differ from the plain tiles after both settings are off again")
    return finish(game, failures, f" at {where}")


def main():
    exe, assets = sys.argv[1], sys.argv[2]
    folder = tempfile.mkdtemp(prefix="voxbloom-patterns-")
    code = 0
    for size in ((540, 960), (1280, 720)):
        failures = []
        code |= run(exe, assets, size, folder, failures)
    print(f"screenshots in {folder}")
    return code


if __name__ == "__main__":
    sys.exit(main())
