#!/usr/bin/env python3
"""The layout at three window shapes, portrait 540 x 960 and 1080 x 1920 and
landscape 1280 x 720, in the real window under Xvfb: on the topic list, a
topic's grid, the play screen, a dialog and the finish screen, the named UI
objects are where a phone layout puts them. Nothing that must show is
clipped by the window or by a scroll view, what is laid out in the middle is
centred, the strips fill the width, and the parts that must stay apart do
not overlap (the finish screen's title and card keep clear of the turning
model too). The portrait window is also turned to landscape and back with a
grid up: the cards already made stay centred. Positions come from the driver's object command (screenRect,
visibleRect) and the finish screen's modelRect.

usage: test_layout.py VOXBLOOM ASSETS
"""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from game import WindowedGame, finish  # noqa: E402

SIZES = [(540, 960), (1080, 1920), (1280, 720)]
PLAY = "canvas/play panel"
STRIP = f"{PLAY}/colorPinsScroll"


class Layout:
    def __init__(self, game, size, failures):
        self.game, self.size, self.failures = game, size, failures
        self.where = f"{size[0]}x{size[1]}"

    def fail(self, what):
        self.failures.append(f"{self.where}: {what}")

    def send(self, **cmd):
        a = self.game.send(**cmd)
        if not a.get("ok"):
            self.fail(f"{cmd}: {a}")
        return a

    def rects(self, path):
        """(screen rectangle, visible rectangle) of a UI object, or None."""
        a = self.game.send(cmd="object", path=path)
        if not a.get("ok"):
            self.fail(f"no object {path}: {a.get('error')}")
            return None
        state = a["state"]
        if not state.get("activeInHierarchy"):
            self.fail(f"{path} is not shown")
            return None
        return state["screenRect"], state["visibleRect"]

    def whole(self, *paths):
        """Each shows whole: inside the window and its scroll views."""
        out = []
        for p in paths:
            r = self.rects(p)
            if r is None:
                continue
            box, shown = r
            if shown is None or any(abs(a - b) > 0.5 for a, b in zip(box, shown)):
                self.fail(f"{p} is clipped: {box} shows as {shown}")
            out.append(box)
        return out

    def centred(self, path, box=None):
        box = box or self.rects(path)[0]
        middle = box[0] + box[2] / 2
        if abs(middle - self.size[0] / 2) > 1.5:
            self.fail(f"{path} is off centre: its middle at x {middle:.1f} of {self.size[0]}")

    def in_slot(self, path, k):
        """The bar button's middle is at slot k (1..4) of four equal slots
        across the window, the topic button's width apart from each other
        and the edges by equal gaps."""
        box = self.rects(path)[0]
        w = self.rects("canvas/bottom btns/topic btn")[0][2]
        gap = (self.size[0] - 4 * w) / 5
        want = k * gap + (2 * k - 1) * w / 2
        middle = box[0] + box[2] / 2
        if abs(middle - want) > 1.5:
            self.fail(f"{path} is not in slot {k}: its middle at x {middle:.1f}, the slot's at {want:.1f}")

    def fills(self, path):
        box = self.rects(path)[1]
        if box is None or abs(box[0]) > 0.5 or abs(box[0] + box[2] - self.size[0]) > 0.5:
            self.fail(f"{path} does not fill the width: {box}")

    def apart(self, a, b, box_a=None, box_b=None):
        box_a = box_a or self.rects(a)[0]
        box_b = box_b or self.rects(b)[0]
        overlap_x = min(box_a[0] + box_a[2], box_b[0] + box_b[2]) - max(box_a[0], box_b[0])
        overlap_y = min(box_a[1] + box_a[3], box_b[1] + box_b[3]) - max(box_a[1], box_b[1])
        if overlap_x > 0.5 and overlap_y > 0.5:
            self.fail(f"{a} {box_a} overlaps {b} {box_b}")


def union(boxes):
    x0 = min(b[0] for b in boxes)
    y0 = min(b[1] for b in boxes)
    x1 = max(b[0] + b[2] for b in boxes)
    y1 = max(b[1] + b[3] for b in boxes)
    return [x0, y0, x1 - x0, y1 - y0]


def colour_all(lay):
    for _ in range(200):
        st = lay.send(cmd="inspect", target="PixelBuilderManager")["state"]
        if st.get("finished"):
            return
        cells = lay.send(cmd="inspect", target="layer", index=st["CurrLayerIndex"])["state"]["cells"]
        for c in cells:
            if c["type"] == "TILE":
                a = lay.send(cmd="call", fn="PixelBuilderManager.colorCell", args=[c["x"], c["y"], c["z"]])
                if a.get("result", {}).get("finished"):
                    return
        lay.send(cmd="frames", n=1)


def check(exe, assets, size, failures):
    game = WindowedGame(exe, assets, window=size)
    lay = Layout(game, size, failures)
    lay.send(cmd="kv_set", key="isFingerTutorFinish", int=1)
    lay.send(cmd="advance", seconds=2.0)
    # The game opens on the home page; the bar's topic button leads on.
    lay.send(cmd="call", fn="PageManager.OnTopicClick")
    lay.send(cmd="advance", seconds=1.0)

    # The topic list: a centred column of cards over a bar as wide as the
    # window, its buttons in their slots.
    title = "canvas/topic page/topics/title"
    lay.whole(title, "topic Home", "topic Garden", "canvas/bottom btns/topic btn",
              "canvas/bottom btns/achieve btn")
    for p in (title, "topic Home", "topic Garden", "com soon"):
        lay.centred(p)
    # The bar's buttons in the first three of its four slots.
    for k, b in enumerate(("topic btn", "work btn", "achieve btn"), start=1):
        lay.in_slot(f"canvas/bottom btns/{b}", k)
    lay.fills("canvas/bottom btns")
    lay.apart(title, "topic Home")
    lay.apart("topic Home", "topic Garden")
    lay.apart("topic Garden", "canvas/bottom btns")

    # The grid: its title in the middle, the two columns centred as a row.
    lay.send(cmd="click", path="topic Home")
    lay.send(cmd="advance", seconds=2.0)
    records = lay.send(cmd="inspect", target="TopicPageManager")["state"]["records"]
    first_row = [f"model Home_{r['index']}" for r in records[:2]]
    grid_title, back = "canvas/topic page/models/title", "canvas/topic page/models/return btn"
    lay.whole(back, *first_row)
    lay.centred(grid_title)
    lay.centred("the first row", union([lay.rects(p)[0] for p in first_row]))
    lay.apart(back, grid_title)
    lay.apart(*first_row)
    if size == SIZES[0]:
        # The window dragged to landscape with the grid up, and back: the
        # cards already made follow, as do the bar and the title.
        for turned in (SIZES[2], SIZES[0]):
            lay.send(cmd="resize", width=turned[0], height=turned[1])
            lay.send(cmd="frames", n=3)
            lay.size, lay.where = turned, f"{size[0]}x{size[1]} resized to {turned[0]}x{turned[1]}"
            lay.centred("the first row", union([lay.rects(p)[0] for p in first_row]))
            lay.centred(grid_title)
            lay.whole(back, *first_row)
        lay.size, lay.where = size, f"{size[0]}x{size[1]}"

    # The play screen: corners for the buttons, the bar in the middle, the
    # palette along the whole bottom edge with the raised pin inside it.
    lay.send(cmd="click", path=first_row[0])
    lay.send(cmd="advance", seconds=2.5)
    corners = [f"{PLAY}/backBtn", f"{PLAY}/focusBtn", f"{PLAY}/bombPropBtn", "canvas/coin"]
    lay.whole(*corners, f"{PLAY}/totalProgress", f"{PLAY}/progressDesp")
    lay.centred(f"{PLAY}/totalProgress")
    lay.centred(f"{PLAY}/progressDesp")
    lay.fills(STRIP)
    pins = lay.send(cmd="inspect", target="PixelBuilderManager")["state"]["colorPins"]
    selected = [i for i, p in enumerate(pins) if p["selected"]]
    if len(selected) != 1:
        lay.fail(f"not one selected pin: {pins}")
    else:
        pin = f"{STRIP}/content/color pin {selected[0]}"
        lay.whole(pin, f"{pin}/shadow")
    pin_boxes = lay.whole(*(f"{STRIP}/content/color pin {i}" for i in range(len(pins))))
    strip_box = lay.rects(STRIP)[0]
    if union(pin_boxes)[2] < strip_box[2]:
        lay.centred("the palette's pins", union(pin_boxes))
    lay.apart(f"{PLAY}/backBtn", f"{PLAY}/totalProgress")
    lay.apart("canvas/coin", f"{PLAY}/totalProgress")
    lay.apart(f"{PLAY}/focusBtn", "canvas/coin")
    lay.apart(f"{PLAY}/bombPropBtn", STRIP)

    # A dialog in the middle, whole.
    dialog = f"{PLAY}/obtainProp/unlock bomb prop"
    lay.send(cmd="call", fn="PixelBuilderManager.OnBombPropClicked")
    lay.send(cmd="advance", seconds=1.0)
    lay.whole(dialog, f"{dialog}/close btn", f"{dialog}/title", f"{dialog}/message")
    lay.centred(dialog)
    lay.send(cmd="call", fn="PlayPanel.CloseObtainProp")
    lay.send(cmd="advance", seconds=0.5)

    # The finish screen: title, card and button in the middle, clear of each
    # other, of the coin counter and of the model all through its turn.
    colour_all(lay)
    lay.send(cmd="advance", seconds=5.0)
    parts = ["canvas/finish/top/title", "canvas/finish/bottom/reward", "canvas/finish/bottom/okBtn"]
    lay.whole(*parts)
    for p in parts:
        lay.centred(p)
    lay.apart(parts[0], "canvas/coin")
    lay.apart(parts[1], parts[2])
    model = lay.send(cmd="inspect", target="Finish")["state"].get("modelRect")
    if not model:
        lay.fail("the finish screen knows no model")
    else:
        for p in parts:
            lay.apart(p, "the turning model", box_b=model)
    return finish(game, failures, f" at {lay.where}")


def main():
    exe, assets = sys.argv[1], sys.argv[2]
    failures = []
    code = 0
    for size in SIZES:
        code |= check(exe, assets, size, failures)
    return code


if __name__ == "__main__":
    sys.exit(main())
