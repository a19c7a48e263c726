#!/usr/bin/env python3
"""Tile numbers in the real window under Xvfb, as a player sees them: in a
portrait 540 x 960 and a landscape 1280 x 720 window, with the model as
entered, turned by a quarter turn and by a half turn, a 7 on a tile of the
layer being coloured looks the same on the screen each time (the numbers
turn with the camera's view, so none lies sideways or upside down), and at
the camera distances 120 and 60 a tile shows dark ink on light paper.

usage: test_tile_numbers.py VOXBLOOM ASSETS
"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from game import WindowedGame, finish  # noqa: E402

SHAPES = "coloring/rotateFlage/shapeParentTrans/shapes"


def pixel(rows, x, y):
    """The pixel at screen point (x, y), origin bottom left as the driver's."""
    return rows[len(rows) - 1 - int(round(y))][int(round(x))][:3]


def ink(rows, x0, x1, y0, y1):
    """Dark pixels (the number's ink) in a box of screen points."""
    return sum(1 for x in range(int(x0), int(x1) + 1) for y in range(int(y0), int(y1) + 1)
               if sum(pixel(rows, x, y)) < 330)


def mask(rows, x, y, r):
    """The number's ink in the square of side 2r + 1 around a screen point."""
    return [[sum(pixel(rows, x + dx, y + dy)) < 330 for dx in range(-r, r + 1)] for dy in range(-r, r + 1)]


def turned(m, quarters):
    """A mask turned by quarter turns on the screen."""
    for _ in range(quarters % 4):
        m = [list(row) for row in zip(*m[::-1])]
    return m


def overlap(a, b):
    """Intersection over union of two masks' ink."""
    both = sum(1 for ra, rb in zip(a, b) for pa, pb in zip(ra, rb) if pa and pb)
    either = sum(1 for ra, rb in zip(a, b) for pa, pb in zip(ra, rb) if pa or pb)
    return both / either if either else 0.0


def run(exe, assets, size, folder, failures):
    w, h = size
    # Story model 3, the campfire: its first layer has tiles of 1 to 7.
    game = WindowedGame(exe, assets, extra=["--model", "3", "--window-size", f"{w}x{h}"])
    game.send(cmd="kv_set", key="isFingerTutorFinish", int=1)
    game.send(cmd="frames", n=96)
    cells = game.send(cmd="inspect", target="layer", index=0)["state"]["cells"]
    sevens = [c for c in cells if c["number"] == 6 and c["type"] == "TILE"]
    if not sevens:
        failures.append(f"{w}x{h}: no tile of 7 in the first layer")
        return finish(game, failures)
    # The 7 nearest the middle of the layer, so it stays in view when near.
    mx = (min(c["x"] for c in cells) + max(c["x"] for c in cells)) / 2
    mz = (min(c["z"] for c in cells) + max(c["z"] for c in cells)) / 2
    seven = min(sevens, key=lambda c: (c["x"] - mx) ** 2 + (c["z"] - mz) ** 2)
    r = 10 if h > w else 8  # inside the tile at distance 60
    turns, sevens_seen = [], {}
    for turn in (0, 90, 180):
        if turn:
            # A drag that starts off the model turns it; 5 pixels a degree.
            game.send(cmd="drag", **{"from": [10, 0.3 * h], "to": [10 + 450, 0.3 * h], "frames": 30})
            game.send(cmd="frames", n=10)
        for distance in (230, 120, 60):
            game.send(cmd="call", fn="CameraController.EnterScene", args=[distance])
            game.send(cmd="frames", n=4)
            where = f"{w}x{h}, turned {turn}°, at {distance}"
            p = game.send(cmd="call", fn="PixelBuilderManager.cellScreenPoint",
                          args=[seven["x"], seven["y"], seven["z"]])
            rows = game.screenshot(folder, f"{w}x{h}_turn{turn}_d{distance}.png")
            if not p.get("ok"):
                failures.append(f"{where}: the 7 does not show: {p}")
                continue
            x, y = p["result"]
            # The tile's size on the screen: the distance from its middle to
            # the middle of its neighbour along x.
            if distance == 60:
                sevens_seen[turn] = mask(rows, x, y, r)
            dark = ink(rows, x - 4, x + 4, y - 3, y + 3)
            light = sum(1 for dx in range(-4, 5) for dy in range(-3, 4) if sum(pixel(rows, x + dx, y + dy)) > 600)
            if distance <= 120 and (dark < 3 or light < 3):
                failures.append(f"{where}: the tile shows no number ({dark} dark, {light} light pixels)")
        turns.append(game.send(cmd="object", path=SHAPES)["state"].get("glyphTurn"))
    if len(set(turns)) != 3:
        failures.append(f"{w}x{h}: the numbers did not turn with the model: glyph turns {turns}")
    # A quarter turn of the model leaves the tiles' grid seen as before, so an
    # upright 7 shows as it did; one that kept its place on the tile would show
    # turned on the screen.
    if len(sevens_seen) == 3:
        first = sevens_seen[0]
        for turn in (90, 180):
            same = overlap(first, sevens_seen[turn])
            other = max(overlap(first, turned(sevens_seen[turn], q)) for q in (1, 2, 3))
            if not (same > 0.5 and same > other + 0.15):
                failures.append(f"{w}x{h}: turned {turn}°, the 7 does not look as before "
                                f"(overlap {same:.2f}, turned on the screen {other:.2f})")
    answer, code = game.quit()
    if not answer.get("ok") or code != 0:
        failures.append(f"{w}x{h} quit: {answer}, exit {code}")


def main():
    exe, assets = sys.argv[1], sys.argv[2]
    folder = tempfile.mkdtemp(prefix="voxbloom-numbers-")
    failures = []
    for size in ((540, 960), (1280, 720)):
        run(exe, assets, size, folder, failures)
    for f in failures:
        print(f)
    print("ok" if not failures else f"{len(failures)} failure(s); screenshots in {folder}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
