#!/usr/bin/env python3
"""What a player sees, in the real 540 x 960 window under Xvfb: the count on
the topic cards stands out from their pastel; a pressed topic card darkens; the page cover's mark never shows over a page the cover
has not yet hidden; a dialog's veil dims the coin counter too; the palette
strip is opaque, its raised pin whole, a used colour shows the done mark and
a pin selected beyond the strip's edge scrolls into view under a fade; the
video button's light stays on its disc and its badge is whole; and the magic
brush's timer box lets a tap through to the tile under it, while tap_cell
refuses a tile under a button.

usage: test_looks.py VOXBLOOM ASSETS
"""
import math
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from game import WindowedGame, finish  # noqa: E402

PLAY = "canvas/play panel"
STRIP = f"{PLAY}/colorPinsScroll"
LIST = "canvas/topic page/topics/scroll/content"
W, H = 540, 960


class Session:
    def __init__(self, exe, assets, failures, extra=()):
        self.game = WindowedGame(exe, assets, extra=list(extra))
        self.failures = failures
        self.folder = tempfile.mkdtemp(prefix="voxbloom-looks-")

    def fail(self, what):
        self.failures.append(what)

    def send(self, **cmd):
        a = self.game.send(**cmd)
        if not a.get("ok"):
            self.fail(f"{cmd}: {a}")
        return a

    def state(self, path):
        a = self.game.send(cmd="object", path=path)
        if not a.get("ok"):
            self.fail(f"no object {path}: {a.get('error')}")
            return {}
        return a["state"]

    def shot(self, name):
        return self.game.screenshot(self.folder, name)

    def whole(self, path):
        st = self.state(path)
        box, shown = st.get("screenRect"), st.get("visibleRect")
        if not st.get("activeInHierarchy") or shown is None or any(abs(a - b) > 0.5 for a, b in zip(box, shown)):
            self.fail(f"{path} does not show whole: {box} shows as {shown}")
        return box

    def inspect(self, target):
        return self.send(cmd="inspect", target=target).get("state", {})


def pixel(rows, x, y):
    """The pixel at window point (x, y), origin bottom left."""
    return rows[H - 1 - int(y)][int(x)][:3]


def box_pixels(rows, box):
    x, y, w, h = (int(round(v)) for v in box)
    return [pixel(rows, px, py) for py in range(max(y, 0), min(y + h, H)) for px in range(max(x, 0), min(x + w, W))]


def gold(px):
    r, g, b = px
    return r > 220 and 150 < g < 235 and b < 100


def middle(box):
    return box[0] + box[2] / 2, box[1] + box[3] / 2


def contrast(a, b):
    """The contrast of two colours (0..1 channels) by the web's accessibility rule."""
    def luminance(c):
        lin = [v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4 for v in c[:3]]
        return 0.2126 * lin[0] + 0.7152 * lin[1] + 0.0722 * lin[2]
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def topic_page(s):
    # The finished count on each pastel card reads at 4.5 : 1 or better.
    for topic in ("Home", "Garden"):
        ink = s.state(f"{LIST}/topic {topic}/finished count/text").get("color", [1, 1, 1, 1])
        card = s.state(f"{LIST}/topic {topic}/bg").get("color", [1, 1, 1, 1])
        if contrast(ink, card) < 4.5:
            s.fail(f"the count on the {topic} card is {contrast(ink, card):.2f} : 1 against its card")

    # A pressed card draws darker, and a press that slides off clicks nothing.
    card = s.whole("topic Home")
    at = (card[0] + 60, card[1] + card[3] - 30)  # on the card's face, away from its texts
    before = pixel(s.shot("card.png"), *at)
    s.send(cmd="pointer", phase="down", id=0, x=middle(card)[0], y=middle(card)[1])
    s.send(cmd="frames", n=2)
    pressed = pixel(s.shot("card-pressed.png"), *at)
    if not (sum(pressed) < sum(before) - 30):
        s.fail(f"a pressed topic card does not darken: {before} then {pressed}")
    s.send(cmd="pointer", phase="move", id=0, x=5, y=H - 5)
    s.send(cmd="frames", n=2)
    s.send(cmd="pointer", phase="up", id=0, x=5, y=H - 5)
    s.send(cmd="frames", n=2)
    after = pixel(s.shot("card-released.png"), *at)
    if any(abs(a - b) > 3 for a, b in zip(after, before)):
        s.fail(f"the card does not come back once the finger slides off: {before} then {after}")
    if s.inspect("TopicPageManager").get("currTopicId"):
        s.fail("a press that slid off the card opened its topic")


def transition(s):
    # From the grid into a model: on every frame the mark is at most as
    # opaque as the cover under it, so it never shows over the page.
    s.send(cmd="click", path="topic Home")
    s.send(cmd="advance", seconds=1.5)
    records = s.inspect("TopicPageManager")["records"]
    s.send(cmd="click", path=f"model Home_{records[0]['index']}")
    for frame in range(60):
        cover, mark = s.state("canvas/switch pages/bg"), s.state("canvas/switch pages/_animation")
        if mark.get("activeInHierarchy"):
            cover_alpha = cover["color"][3] if cover.get("activeInHierarchy") else 0.0
            if mark["color"][3] > cover_alpha + 1e-3:
                s.fail(f"frame {frame}: the cover's mark (alpha {mark['color'][3]:.2f}) shows over the page "
                       f"(cover alpha {cover_alpha:.2f})")
                break
        s.send(cmd="frames", n=1)
    s.send(cmd="advance", seconds=1.5)


def palette(s):
    rows = s.shot("palette.png")
    strip = s.state(STRIP)["visibleRect"]
    # Under the pins, the strip's own colour whatever lies behind it.
    under = pixel(rows, W / 2, strip[1] + 6)
    if any(abs(a - b) > 2 for a, b in zip(under, (245, 242, 247))):
        s.fail(f"the palette strip lets the scene through: {under} under its pins")
    pins = s.inspect("PixelBuilderManager")["colorPins"]
    chosen = next(i for i, p in enumerate(pins) if p["selected"])
    s.whole(f"{STRIP}/content/color pin {chosen}")
    s.whole(f"{STRIP}/content/color pin {chosen}/shadow")
    # The selected pin's face keeps its own colour: its halo does not cover it.
    face = s.state(f"{STRIP}/content/color pin {chosen}")
    want = tuple(round(c * 255) for c in face["color"][:3])
    got = pixel(rows, face["screenRect"][0] + 12, face["screenRect"][1] + face["screenRect"][3] / 2)
    if any(abs(a - b) > 3 for a, b in zip(got, want)):
        s.fail(f"the selected pin's face shows {got}, not its colour {want}")


def used_pin(s):
    # A colour coloured everywhere: its pin wears the done mark, no black square.
    for _ in range(40):
        st = s.inspect("PixelBuilderManager")
        pins = st["colorPins"]
        used = [i for i, p in enumerate(pins) if p["used"]]
        if used:
            break
        layer = st["CurrLayerIndex"]
        cells = s.send(cmd="inspect", target="layer", index=layer)["state"]["cells"]
        for c in cells:
            if c["type"] == "TILE":
                s.send(cmd="call", fn="PixelBuilderManager.colorCell", args=[c["x"], c["y"], c["z"]])
        s.send(cmd="frames", n=1)
    if not used:
        s.fail("no colour was used up")
        return
    s.send(cmd="advance", seconds=0.5)
    pin = f"{STRIP}/content/color pin {used[0]}"
    mark = s.state(f"{pin}/Used")
    if mark.get("sprite") != "ui/done mark" or not mark.get("activeInHierarchy"):
        s.fail(f"a used pin shows no done mark: {mark}")
    rows = s.shot("used.png")
    black = sum(1 for px in box_pixels(rows, s.state(pin)["screenRect"]) if max(px) < 8)
    if black > 20:
        s.fail(f"a used pin shows a black square ({black} black pixels)")


def dialog(s):
    coin = s.state("canvas/coin/icon")["visibleRect"]
    lit = sum(1 for px in box_pixels(s.shot("counter.png"), coin) if gold(px))
    s.send(cmd="call", fn="PixelBuilderManager.OnBombPropClicked")
    s.send(cmd="advance", seconds=1.0)
    dimmed = sum(1 for px in box_pixels(s.shot("counter-dimmed.png"), coin) if gold(px))
    if lit < 200 or dimmed > 10:
        s.fail(f"the coin counter is not under the dialog's veil: {lit} gold pixels before, {dimmed} with it")
    s.send(cmd="call", fn="PlayPanel.CloseObtainProp")
    s.send(cmd="advance", seconds=0.5)


def video_button(s):
    s.send(cmd="ads", ready=True, reward=True)
    s.send(cmd="call", fn="Clock.timeScale", args=[20])
    for _ in range(300):
        if s.inspect("PlayPanel").get("videoReward"):
            break
        s.send(cmd="frames", n=2)
    s.send(cmd="call", fn="Clock.timeScale", args=[1])
    s.send(cmd="frames", n=2)
    s.whole(f"{PLAY}/videoReward/ad")
    button = s.whole(f"{PLAY}/videoReward")
    cx, cy = middle(button)
    r = button[2] / 2
    # Three corners of the button's square, outside its disc and shadow (the
    # fourth holds the badge): the light never reaches them.
    corners = [(cx - r * 0.9, cy + r * 0.9), (cx - r * 0.9, cy - r * 0.9), (cx + r * 0.9, cy - r * 0.9)]
    rest = [pixel(s.shot("video-0.png"), *c) for c in corners]
    for i in range(1, 16):
        s.send(cmd="frames", n=5)
        rows = s.shot(f"video-{i}.png")
        for c, was in zip(corners, rest):
            now = pixel(rows, *c)
            if sum(now) > sum(was) + 12:
                s.fail(f"the video button's light spills out of its disc at {c}: {was} then {now}")
                return


def pan(s, at, to):
    """A two-finger drag that moves the model's point at `at` towards `to`
    (the model follows the fingers at a fraction of their way, so they go
    further; the fingers start beside the point, a little apart)."""
    far = [at[0] + 2.5 * (to[0] - at[0]), at[1] + 2.5 * (to[1] - at[1])]
    s.send(cmd="drag", **{"from": [at[0], at[1]], "to": far}, frames=12, fingers=2)
    s.send(cmd="frames", n=3)


def timer_box(s):
    # The magic brush on: its timer box shows; a tile pushed under it by a
    # pan takes a tap through it.
    s.send(cmd="call", fn="PlayPanel.OnRewardVideoClicked")
    s.send(cmd="call", fn="Clock.timeScale", args=[20])
    for _ in range(400):
        if s.inspect("PixelBuilderManager").get("propClicked_Coloring"):
            break
        s.send(cmd="frames", n=2)
    s.send(cmd="call", fn="Clock.timeScale", args=[1])
    timer = s.whole(f"{PLAY}/time count down")
    tx, ty = middle(timer)
    st = s.inspect("PixelBuilderManager")
    tiles = [c for c in s.send(cmd="inspect", target="layer", index=st["CurrLayerIndex"])["state"]["cells"]
             if c["type"] == "TILE"]
    if not tiles:
        s.fail("no tile left to tap")
        return
    # The tile nearest the timer box, panned (two fingers) to its middle.
    def where(c):
        a = s.game.send(cmd="call", fn="PixelBuilderManager.cellScreenPoint", args=[c["x"], c["y"], c["z"]])
        return a.get("result") if a.get("ok") else None
    placed = [(c, where(c)) for c in tiles]
    placed = [(c, p) for c, p in placed if p]
    c, p = min(placed, key=lambda cp: math.dist(cp[1], (tx, ty)))
    for _ in range(8):
        pan(s, p, (tx, ty))
        p = where(c)
        if p and abs(p[0] - tx) < timer[2] / 2 - 8 and abs(p[1] - ty) < timer[3] / 2 - 8:
            break
    if not p or not (abs(p[0] - tx) < timer[2] / 2 and abs(p[1] - ty) < timer[3] / 2):
        s.fail(f"could not bring a tile under the timer box {timer}: it is at {p}")
        return
    a = s.game.send(cmd="tap_cell", x=c["x"], y=c["y"], z=c["z"])
    if not a.get("ok"):
        s.fail(f"a tap on the tile under the timer box did not go through: {a}")
    s.send(cmd="frames", n=2)
    cell = s.send(cmd="inspect", target="cell", x=c["x"], y=c["y"], z=c["z"])["state"]
    if cell.get("type") != "CUBE":
        s.fail(f"the tile under the timer box was not coloured: {cell.get('type')}")
    # A tile under a button is the button's: tap_cell says so.
    focus = s.state(f"{PLAY}/focusBtn")["visibleRect"]
    bx, by = middle(focus)
    rest = [t for t in tiles if t is not c]
    if rest:
        d = rest[0]
        q = where(d)
        for _ in range(8):
            pan(s, q, (bx, by))
            q = where(d)
            if q and math.dist(q, (bx, by)) < focus[2] / 4:
                break
        a = s.game.send(cmd="tap_cell", x=d["x"], y=d["y"], z=d["z"])
        if a.get("ok") or "focusBtn" not in a.get("error", ""):
            s.fail(f"tap_cell on a tile under the focus button: {a}")


def long_palette(s):
    # Eleven colours in a 540-pixel strip: the last pin selected scrolls in,
    # with a fade at the left edge over the pins beyond it.
    s.send(cmd="kv_set", key="isFingerTutorFinish", int=1)
    s.send(cmd="advance", seconds=2.0)
    if not s.state(f"{STRIP}/fade right").get("activeInHierarchy"):
        s.fail("no fade over the pins beyond the strip's right edge")
    if s.state(f"{STRIP}/fade left").get("activeInHierarchy"):
        s.fail("a fade at the left edge with nothing beyond it")
    s.send(cmd="call", fn="PixelBuilderManager.selectPin", args=[10])
    s.send(cmd="advance", seconds=0.5)
    s.whole(f"{STRIP}/content/color pin 10")
    if not s.state(f"{STRIP}/fade left").get("activeInHierarchy"):
        s.fail("no fade over the pins beyond the strip's left edge")


def main():
    exe, assets = sys.argv[1], sys.argv[2]
    failures = []
    s = Session(exe, assets, failures)
    # A returning player who has played the tutorials: the start-up opens the
    # home page, and the bar's topic button leads on.
    s.send(cmd="kv_set", key="isFirstEnter", int=0)
    s.send(cmd="kv_set", key="isFingerTutorFinish", int=1)
    s.send(cmd="kv_set", key="PropTutorFinished", int=1)
    s.send(cmd="advance", seconds=2.0)
    s.send(cmd="click", path="canvas/bottom btns/topic btn")
    s.send(cmd="advance", seconds=2.0)
    topic_page(s)
    transition(s)
    palette(s)
    dialog(s)
    video_button(s)
    timer_box(s)
    used_pin(s)
    code = finish(s.game, failures, f"; screenshots in {s.folder}")

    s = Session(exe, assets, failures, extra=["--model", "3"])
    long_palette(s)
    return code | finish(s.game, failures)


if __name__ == "__main__":
    sys.exit(main())
