#!/usr/bin/env python3
"""The story page in the real window under Xvfb, opened by a tap on its card
on the home page, at 540 x 960 and 1280 x 720: story 0 grey with nothing revealed,
half revealed, and complete.

What a player must see: the backdrop runs from the story's two theme colours
(the top of the window in one, just above the strip in the other); the
diorama stands in the middle; grey until every mode is revealed and then in
full colour; a revealed mode adds to the diorama (more of it shows than with
nothing revealed); the strip's tiles show dark silhouettes for modes not yet
coloured and coloured icons for finished ones. The screenshots are kept in a
temporary folder whose name is printed, to be looked at.

usage: test_story.py VOXBLOOM ASSETS
"""
import colorsys
import json
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from game import WindowedGame  # noqa: E402

SIZES = [(540, 960), (1280, 720)]
MODES = [0, 1, 2, 3]
LOOKS = {
    "grey": {},
    "half": {0: "revealed", 1: "revealed", 2: "finished"},
    "complete": {m: "revealed" for m in MODES},
}


def saturation(px):
    return colorsys.rgb_to_hsv(*(c / 255 for c in px[:3]))[1]


def near(px, rgb, tol):
    return all(abs(a - b) <= tol for a, b in zip(px[:3], rgb))


def theme(assets):
    with open(os.path.join(assets, "stories_complete", "story_0.json")) as f:
        story = json.load(f)["root"]["components"]["Story"]
    return [round(c * 255) for c in story["themeColor"][:3]], [round(c * 255) for c in story["themeColor_End"][:3]]


def shoot(exe, assets, size, look, folder, failures):
    where = f"{look} {size[0]}x{size[1]}"
    game = WindowedGame(exe, assets, window=size)

    def send(**cmd):
        a = game.send(**cmd)
        if not a.get("ok"):
            failures.append(f"{where}: {cmd}: {a}")
        return a

    send(cmd="kv_set", key="isFirstEnter", int=0)
    for m, state in LOOKS[look].items():
        send(cmd="kv_set", key=f"{m}_status", int=1)
        if state == "revealed":
            send(cmd="kv_set", key=f"{m}_clickedShow", int=1)
    # The opening cover lifts before the bar takes a tap.
    send(cmd="advance", seconds=1.0)
    send(cmd="click", path="canvas/bottom btns/work btn")
    send(cmd="advance", seconds=0.5)
    # Story 0's card on the home page, under the first group's menu.
    send(cmd="call", fn="FoldableMenu.ShowFirst", args=[0])
    send(cmd="advance", seconds=0.5)
    send(cmd="click", path="canvas/home page/menus/Viewport/Content/parentMenu 0/childMenu/story card 0")
    send(cmd="advance", seconds=3.5)
    page = send(cmd="inspect", target="StoryPageManager").get("state", {})
    strip = send(cmd="object", path="canvas/story page/strip").get("state", {})
    rows = game.screenshot(folder, f"story0_{look}_{size[0]}x{size[1]}.png")
    answer, code = game.quit()
    if not answer.get("ok") or code != 0:
        failures.append(f"{where}: quit: {answer}, exit {code}")
    return page, strip, rows


def diorama_box(size, strip_top):
    """The middle of the view above the strip, where the diorama stands."""
    w, h = size
    top = int(h * 0.22)
    return (int(w * 0.2), int(w * 0.8), top, min(int(strip_top) - 10, int(h * 0.78)))


def main():
    exe, assets = sys.argv[1], sys.argv[2]
    folder = tempfile.mkdtemp(prefix="voxbloom-story-")
    print(f"screenshots in {folder}")
    failures = []
    bottom_colour, top_colour = theme(assets)
    for size in SIZES:
        seen = {}
        for look in LOOKS:
            page, strip, rows = shoot(exe, assets, size, look, folder, failures)
            where = f"{look} {size[0]}x{size[1]}"
            if page.get("storyID") != 0 or not page.get("stripReady"):
                failures.append(f"{where}: the page did not open story 0: {page}")
                continue
            # Window pixels from the lower left corner; the screenshot's rows run from the top.
            rect = strip.get("screenRect") or [0, 0, size[0], size[1] * 0.2]
            strip_top = size[1] - (rect[1] + rect[3])
            x0, x1, y0, y1 = diorama_box(size, strip_top)
            top_px = rows[2][size[0] // 2]
            if not near(top_px, top_colour, 12):
                failures.append(f"{where}: the top of the backdrop is {top_px[:3]}, not the theme's {top_colour}")
            # The backdrop's colour in the diorama box, row by row, is what is not the diorama.
            drawn, coloured = 0, 0
            for y in range(y0, y1, 2):
                row = rows[y]
                back = row[2]
                for x in range(x0, x1, 2):
                    px = row[x]
                    if not near(px, back[:3], 10):
                        drawn += 1
                        if saturation(px) > 0.35:
                            coloured += 1
            seen[look] = (drawn, coloured)
            print(f"{where}: {drawn} diorama samples, {coloured} in colour")
        if len(seen) != len(LOOKS):
            continue
        (g_drawn, g_col), (h_drawn, h_col), (c_drawn, c_col) = seen["grey"], seen["half"], seen["complete"]
        where = f"{size[0]}x{size[1]}"
        if g_drawn < 200:
            failures.append(f"{where}: the grey diorama hardly shows ({g_drawn} samples)")
        if g_col > 0.15 * g_drawn or h_col > 0.2 * h_drawn:
            failures.append(f"{where}: an unfinished story is not grey ({g_col}/{g_drawn}, {h_col}/{h_drawn} in colour)")
        if h_drawn <= g_drawn * 1.05:
            failures.append(f"{where}: the revealed modes add nothing to the diorama ({g_drawn} -> {h_drawn})")
        if c_col < 0.5 * c_drawn:
            failures.append(f"{where}: the complete story is not in colour ({c_col}/{c_drawn})")
    for f in failures:
        print(f)
    print("ok" if not failures else f"{len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
