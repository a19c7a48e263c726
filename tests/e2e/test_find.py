#!/usr/bin/env python3
"""The find button in the real window under Xvfb, at 540 x 960 and 1280 x 720.

The chair's first layer is its four legs, sixteen tiles of number 1. All but
the one drawn highest on the screen (the farthest back) are coloured, which
leaves it behind the cubes of its leg. What a player must see: the find
button, a magnifier with the count 1, under the focus button; a tap on it
glides the camera (still moving after 0.3 s) to a view in which the tile
shows in the middle of the screen, lit by the pulse; panned off the screen,
an arrow at the edge points at it; coloured, the button goes. The
screenshots are kept in a temporary folder whose name is printed, to be
looked at.

usage: test_find.py VOXBLOOM ASSETS
"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from game import WindowedGame  # noqa: E402

SIZES = [(540, 960), (1280, 720)]
BUTTON = "canvas/play panel/findBtn"


def pixel(rows, x, y):
    """The pixel at screen point (x, y), origin bottom left as the driver's."""
    return rows[len(rows) - 1 - int(round(y))][int(round(x))][:3]


def run(exe, assets, size, folder, failures):
    where = f"{size[0]}x{size[1]}"
    game = WindowedGame(exe, assets, window=size, extra=["--model", "Home0"])

    def send(**cmd):
        a = game.send(**cmd)
        if not a.get("ok"):
            failures.append(f"{where}: {cmd}: {a}")
        return a

    def find_state():
        return send(cmd="inspect", target="PlayPanel").get("state", {}).get("find", {})

    def screen_point(c):
        return game.send(cmd="call", fn="PixelBuilderManager.cellScreenPoint", args=[c["x"], c["y"], c["z"]])

    send(cmd="kv_set", key="isFingerTutorFinish", int=1)
    send(cmd="frames", n=96)
    tiles = [c for c in send(cmd="inspect", target="layer", index=0)["state"]["cells"] if c["type"] == "TILE"]
    if len(tiles) < 11:
        failures.append(f"{where}: the chair's first layer has {len(tiles)} tiles")
        return game.quit()
    if find_state().get("shown"):
        failures.append(f"{where}: the find button shows with {len(tiles)} tiles left")
    heights = {id(c): screen_point(c).get("result", [0, -1])[1] for c in tiles}
    last = max(tiles, key=lambda c: heights[id(c)])
    for c in tiles:
        if c is not last:
            send(cmd="call", fn="PixelBuilderManager.colorCell", args=[c["x"], c["y"], c["z"]])
    send(cmd="advance", seconds=1.0)
    before = screen_point(last)
    if "hidden" not in before.get("error", ""):
        failures.append(f"{where}: the last tile is not hidden behind the cubes: {before}")
    state = find_state()
    if not state.get("shown") or state.get("targetsLeft") != 1:
        failures.append(f"{where}: the find button does not show for the last tile: {state}")
    rows = game.screenshot(folder, f"find_button_{where}.png")
    rect = send(cmd="object", path=BUTTON).get("state", {}).get("screenRect")
    if rect:
        x, y, w, h = rect
        inside = [pixel(rows, x + w * fx, y + h * fy) for fx in (0.35, 0.45, 0.5, 0.55) for fy in (0.5, 0.55, 0.6)]
        glass = [p for p in inside if p[2] > 200 and p[2] > p[0] + 10]
        rim = [p for p in (pixel(rows, x + w * fx, y + h * 0.55) for fx in (0.2, 0.25, 0.3)) if sum(p) < 330]
        badge = [p for p in (pixel(rows, x + w * fx, y + h * fy) for fx in (0.0, 0.05, 0.1) for fy in (0.9, 0.95, 1.0))
                 if p[0] > 200 and p[1] < 150]
        if not glass or not rim or not badge:
            failures.append(f"{where}: the find button shows no magnifier and count (glass {len(glass)}, "
                            f"rim {len(rim)}, badge {len(badge)})")
    else:
        failures.append(f"{where}: the find button has no screen rectangle")

    send(cmd="click", path=BUTTON)
    send(cmd="advance", seconds=0.3)
    mid = find_state()
    if not mid.get("glideRunning"):
        failures.append(f"{where}: no glide after the tap: {mid}")
    game.screenshot(folder, f"find_glide_{where}.png")
    send(cmd="advance", seconds=0.4)
    after = find_state()
    if after.get("glideRunning") or not after.get("active"):
        failures.append(f"{where}: the glide did not end in the find state: {after}")
    framed = screen_point(last)
    rows = game.screenshot(folder, f"find_framed_{where}.png")
    if not framed.get("ok"):
        failures.append(f"{where}: the last tile does not show after the glide: {framed}")
    else:
        fx, fy = framed["result"]
        if abs(fx - size[0] / 2) > size[0] * 0.15 or abs(fy - size[1] / 2) > size[1] * 0.15:
            failures.append(f"{where}: the last tile is at {fx:.0f},{fy:.0f}, not in the middle")
        # The tile is light (paper, the number's outline, the pulse's wash)
        # around its dark number, among dark brown cubes.
        around = [pixel(rows, fx + dx, fy + dy) for dx in range(-12, 13, 3) for dy in range(-8, 9, 2)]
        if not [p for p in around if sum(p) > 520]:
            failures.append(f"{where}: no light tile at the framed point: {around[:4]}")

    # Panned far to the right with two fingers: an arrow at the right edge.
    send(cmd="drag", **{"from": [size[0] * 0.3, size[1] * 0.5], "to": [size[0] * 0.95, size[1] * 0.5]},
         frames=6, fingers=2)
    send(cmd="drag", **{"from": [size[0] * 0.3, size[1] * 0.5], "to": [size[0] * 0.95, size[1] * 0.5]},
         frames=6, fingers=2)
    send(cmd="frames", n=2)
    arrows = find_state().get("arrows", [])
    game.screenshot(folder, f"find_arrow_{where}.png")
    if len(arrows) != 1:
        failures.append(f"{where}: {len(arrows)} arrows for the tile panned off the screen")
    elif arrows[0]["point"][0] < size[0] * 0.8 or abs(arrows[0]["angle"]) > 30:
        failures.append(f"{where}: the arrow is not at the right edge pointing right: {arrows[0]}")

    send(cmd="call", fn="PixelBuilderManager.colorCell", args=[last["x"], last["y"], last["z"]])
    send(cmd="frames", n=3)
    done = find_state()
    if done.get("shown") or done.get("active") or done.get("arrows"):
        failures.append(f"{where}: the find button or its arrows stay once the tile is coloured: {done}")
    return game.quit()


def main():
    exe, assets = sys.argv[1], sys.argv[2]
    folder = tempfile.mkdtemp(prefix="voxbloom-find-")
    print(f"screenshots in {folder}")
    failures = []
    for size in SIZES:
        answer, code = run(exe, assets, size, folder, failures)
        if not answer.get("ok") or code != 0:
            failures.append(f"{size}: quit: {answer}, exit {code}")
    for f in failures:
        print(f)
    print("ok" if not failures else f"{len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
