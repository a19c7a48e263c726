#!/usr/bin/env python3
"""The finish screen in the real window under Xvfb: a small model coloured to its
end shows the finish screen with its reward card and the coin counter in the top
right corner; a real tap on OK sends gold coins flying over the model, and once
they are in the counter shows the new balance.

usage: test_finish.py VOXBLOOM ASSETS
"""
import json
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from game import WindowedGame, finish  # noqa: E402
from pngcheck import distinct_colours, read_png  # noqa: E402

# Mode 40 (record 41): two layers of 5 x 5 cells in green and blue, so that
# nothing on the model looks like gold. 50 cells in 2 colours: +2 shown, 4 paid.
MODEL = {
    "ShapeID": "41",
    "Points": [[[(x + z) % 2, (x + z) % 2] for z in range(5)] for x in range(5)],
    "Size": {"x": 5, "y": 2, "z": 5, "magnitude": 0, "sqrMagnitude": 0},
    "Palette": [{"r": 90, "g": 170, "b": 120, "a": 255}, {"r": 90, "g": 150, "b": 220, "a": 255}],
    "lastLayerStatus": {}, "FinishedLayerID": 0, "Name": "tiny",
    "cameraData": {"shapeID": "41", "distance": 120, "rx": 20, "ry": 330, "isvideo": 0},
    "FinishedCount": 0,
}
START_COINS = 120


def gold(px):
    """The face of a coin: a warm yellow no other part of these screens has."""
    r, g, b = px[:3]
    return r > 220 and 150 < g < 235 and b < 100


def count(rows, test, x0, x1, y0, y1):
    """Pixels passing `test` in the box (screen pixels, top row first)."""
    return sum(1 for row in rows[y0:y1] for px in row[x0:x1] if test(px))


def main():
    exe, assets = sys.argv[1], sys.argv[2]
    folder = tempfile.mkdtemp(prefix="voxbloom-finish-")
    game = WindowedGame(exe, assets, extra=["--model", "1"])
    failures = []

    def check(answer, what):
        if not answer.get("ok"):
            failures.append(f"{what}: {answer}")
        return answer

    def shot(name):
        path = os.path.join(folder, name)
        check(game.send(cmd="screenshot", file=path), f"screenshot {name}")
        return read_png(path)[2]

    check(game.send(cmd="kv_set", key="isFingerTutorFinish", int=1), "tutorial")
    check(game.send(cmd="kv_set", key="41_save", string=json.dumps(MODEL, separators=(",", ":"))), "model")
    check(game.send(cmd="kv_set", key="tessmora_coin_number", int=START_COINS), "coins")
    check(game.send(cmd="call", fn="StoryPageManager.Show", args=[0]), "story page")
    check(game.send(cmd="call", fn="StoryPageManager.Hide"), "story page hidden")
    check(game.send(cmd="call", fn="PixelBuilderManager.GoToLevel", args=[40, "normal"]), "enter")
    game.send(cmd="advance", seconds=1.0)

    # While colouring, the counter's gold coin sits in the top right corner
    # (its icon's middle at 898, 68 on the 1080 x 1920 layout: 449, 34 here).
    rows = shot("colouring.png")
    if count(rows, gold, 425, 473, 10, 58) < 300:
        failures.append("no coin counter in the top right corner while colouring")

    for y in range(2):
        for x in range(5):
            for z in range(5):
                check(game.send(cmd="call", fn="PixelBuilderManager.colorCell", args=[x, y, z]), "colour")
    game.send(cmd="advance", seconds=4.8)  # the finish screen, and its card has popped in
    state = game.send(cmd="inspect", target="Finish").get("state", {})
    if not state.get("shown") or state.get("baseRewardText") != "+2":
        failures.append(f"the finish screen is not up as expected: {state}")

    # The finish screen: the reward card near the bottom edge (rows 715..835,
    # x 90..450), a coin beside the reward on it, the counter still up, and no
    # coin over the model yet.
    rows = shot("finish.png")
    if distinct_colours(rows) < 20:
        failures.append("a blank finish screen")
    card = count(rows, lambda px: sum(px[:3]) > 720, 100, 440, 826, 833)
    if card < 0.9 * 340 * 7:
        failures.append(f"no light reward card under the model ({card} light pixels)")
    if count(rows, gold, 185, 260, 760, 825) < 1000:
        failures.append("no coin on the reward card")
    if count(rows, gold, 425, 473, 10, 58) < 300:
        failures.append("no coin counter on the finish screen")
    middle = (140, 400, 420, 590)  # where the coins appear and bob, around the middle
    before = count(rows, gold, *middle)

    # A real tap on OK; 1.2 s later the coins have faded in and are bobbing.
    check(game.send(cmd="click", path="canvas/finish/bottom/okBtn"), "tap on OK")
    game.send(cmd="advance", seconds=1.2)
    rows = shot("coins_in_flight.png")
    flying = count(rows, gold, *middle)
    if flying < before + 2000:
        failures.append(f"no coins in flight over the model ({before} gold pixels before the tap, {flying} after)")

    # The last coin is in by 2.6 s: the counter shows the new balance.
    game.send(cmd="advance", seconds=1.6)
    counter = game.send(cmd="inspect", target="QuilletCoinController").get("state", {})
    if counter.get("currNumber") != START_COINS + 4 or counter.get("text") != str(START_COINS + 4):
        failures.append(f"the counter does not show the paid balance: {counter}")
    coins = game.send(cmd="kv_get", key="tessmora_coin_number")
    if coins.get("value") != START_COINS + 4:
        failures.append(f"the store holds {coins.get('value')} coins, expected {START_COINS + 4}")
    rows = shot("coins_in.png")
    if count(rows, gold, *middle) > before + 200:
        failures.append("coins are still in the middle after they have all arrived")

    return finish(game, failures, f"; screenshots in {folder}")


if __name__ == "__main__":
    sys.exit(main())
