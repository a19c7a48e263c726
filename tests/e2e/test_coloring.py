#!/usr/bin/env python3
"""Colouring in the real window under Xvfb: cells tapped through the real input
path become shaded cubes of their colour where they show on screen, tiles show
their number glyph, and a wheel step zooms the camera and the model.

usage: test_coloring.py VOXBLOOM ASSETS
"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from game import WindowedGame, finish  # noqa: E402
from pngcheck import distinct_colours  # noqa: E402


def pixel(rows, x, y):
    """The pixel at screen point (x, y), origin bottom left as the driver's."""
    return rows[len(rows) - 1 - int(round(y))][int(round(x))][:3]


def main():
    exe, assets = sys.argv[1], sys.argv[2]
    folder = tempfile.mkdtemp(prefix="voxbloom-coloring-")
    # The chair: its four legs are the first layer's tiles, all of number 1.
    game = WindowedGame(exe, assets, extra=["--model", "Home0"])
    failures = []
    game.send(cmd="kv_set", key="isFingerTutorFinish", int=1)
    game.send(cmd="frames", n=96)
    state = game.send(cmd="inspect", target="layer", index=0)["state"]
    tiles = [c for c in state["cells"] if c["type"] == "TILE"]
    first, second = tiles[0], tiles[-1]

    # A tile shows its glyph: dark ink on a light tile, not one flat colour.
    tapped = game.send(cmd="tap_cell", x=second["x"], y=second["y"], z=second["z"])
    # (the tap coloured it; look at the first one instead, still a tile)
    p = game.send(cmd="call", fn="PixelBuilderManager.cellScreenPoint", args=[first["x"], first["y"], first["z"]])
    if not p.get("ok") or not tapped.get("ok"):
        failures.append(f"no screen point for the tiles: {p} {tapped}")
    else:
        rows = game.screenshot(folder, "tile.png")
        cx, cy = p["result"]
        around = [pixel(rows, cx + dx, cy + dy) for dx in range(-6, 7) for dy in range(-4, 5)]
        light = [c for c in around if sum(c) > 560]
        dark = [c for c in around if sum(c) < 420]
        if not light or not dark:
            failures.append(f"the tile at {cx:.0f},{cy:.0f} shows no glyph (light {len(light)}, dark {len(dark)})")

    # A coloured cell shows its own colour, shaded (never brighter than it).
    cell = game.send(cmd="inspect", target="cell", x=second["x"], y=second["y"], z=second["z"])["state"]
    if cell.get("type") != "CUBE":
        failures.append(f"the tapped tile did not become a cube: {cell.get('type')}")
    game.send(cmd="frames", n=24)  # the cube has grown
    p = game.send(cmd="call", fn="PixelBuilderManager.cellScreenPoint", args=[second["x"], second["y"], second["z"]])
    rows = game.screenshot(folder, "cube.png")
    if p.get("ok"):
        want = [round(c * 255) for c in cell["color"][:3]]
        got = pixel(rows, *p["result"])
        ratio = [g / w for g, w in zip(got, want) if w > 20]
        if not ratio or max(ratio) > 1.15 or min(ratio) < 0.35 or max(ratio) - min(ratio) > 0.25:
            failures.append(f"the cube shows {got}, its colour is {want}")

    # Never blank.
    if distinct_colours(rows) < 20:
        failures.append("a blank frame")

    # A wheel step toward the model zooms in: the distance shrinks and the
    # model's footprint on screen grows.
    def footprint(rows, bg):
        return sum(1 for row in rows[200:800:2] for px in row[::2] if abs(sum(px[:3]) - sum(bg)) > 40)
    bg = pixel(rows, 20, 600)
    before = game.send(cmd="inspect", target="CameraController")["state"]["distance"]
    size_before = footprint(rows, bg)
    game.send(cmd="wheel", x=270, y=480, delta=3)
    game.send(cmd="frames", n=48)
    after = game.send(cmd="inspect", target="CameraController")["state"]["distance"]
    rows = game.screenshot(folder, "zoomed.png")
    size_after = footprint(rows, bg)
    if not after < before:
        failures.append(f"the wheel left the distance at {after} (was {before})")
    if not size_after > size_before:
        failures.append(f"the model did not grow on screen ({size_before} -> {size_after} pixels)")

    return finish(game, failures, f"; screenshots in {folder}")


if __name__ == "__main__":
    sys.exit(main())
