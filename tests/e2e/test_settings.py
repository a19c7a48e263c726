#!/usr/bin/env python3
"""The bottom bar and the settings panel at three window shapes, played with
real taps in the window under Xvfb: on a fresh install the bar's three
buttons sit left to right in their slots, whole and apart; the topic button
only clicks before the colouring tutorial; the home button shows the home
page and rises; the home page's gear opens the settings panel, whose
switches turn with a tap (the knob moves across, the flag is kept; the
colour aids' switches start off and turn on) and whose close button hides
it.

usage: test_settings.py VOXBLOOM ASSETS
"""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from game import WindowedGame, finish  # noqa: E402

SIZES = [(540, 960), (1080, 1920), (1280, 720)]
BAR = "canvas/bottom btns"
PANEL = "canvas/settings"


def check(exe, assets, size, failures):
    where = f"{size[0]}x{size[1]}"
    game = WindowedGame(exe, assets, window=size)
    # A returning player: the start-up opens the home page, with its gear.
    game.send(cmd="kv_set", key="isFirstEnter", int=0)

    def fail(what):
        failures.append(f"{where}: {what}")

    def send(**cmd):
        a = game.send(**cmd)
        if not a.get("ok"):
            fail(f"{cmd}: {a}")
        return a

    def rect(path):
        a = game.send(cmd="object", path=path)
        if not a.get("ok") or not a["state"].get("activeInHierarchy"):
            fail(f"{path} is not shown")
            return None
        box, shown = a["state"]["screenRect"], a["state"]["visibleRect"]
        if shown is None or any(abs(p - q) > 0.5 for p, q in zip(box, shown)):
            fail(f"{path} is clipped: {box} shows as {shown}")
        return box

    send(cmd="frames", n=5)
    # The bar: topic, home, achievements from left to right, each whole, apart.
    boxes = [rect(f"{BAR}/{b}") for b in ("topic btn", "work btn", "achieve btn")]
    if all(boxes):
        for left, right in zip(boxes, boxes[1:]):
            if left[0] + left[2] > right[0] + 0.5:
                fail(f"bar buttons overlap or are out of order: {left} {right}")
    send(cmd="click", path=f"{BAR}/topic btn")
    send(cmd="frames", n=5)
    shown = send(cmd="inspect", target="PageManager")["state"]
    if shown["buttons"]["topic"]["shadow"]:
        fail("the topic button switched pages before the colouring tutorial")
    send(cmd="click", path=f"{BAR}/work btn")
    send(cmd="advance", seconds=1.0)
    state = send(cmd="inspect", target="PageManager")["state"]
    if state["pageShown"] != "home" or abs(state["buttons"]["work"]["y"] - 45) > 0.01:
        fail(f"the home button did not show the home page raised: {state}")

    # The gear opens the panel; its rows show whole inside the window.
    send(cmd="click", path="canvas/home page/header/setting btn")
    send(cmd="frames", n=3)
    for p in ("box", "sound/button", "vibrat/button", "contactus/button", "box/close btn"):
        rect(f"{PANEL}/{p}")
    # The colour aids' rows, off on a fresh install: a tap turns each on.
    for p in ("patterns/button", "contrast/button"):
        rect(f"{PANEL}/{p}")
    for row, flag, key in (("patterns", "patterns_on", "patterns"), ("contrast", "high_contrast_on", "high_contrast")):
        send(cmd="click", path=f"{PANEL}/{row}/button")
        send(cmd="frames", n=2)
        panel = send(cmd="inspect", target="SettingsPanel")["state"]
        if panel.get(flag) is not True or panel[row]["knobX"] != 35 or panel[row]["sprite"] != "ui/switch on":
            fail(f"the {row} switch did not turn on: {panel}")
        if send(cmd="kv_get", key=key).get("value") != 1:
            fail(f"the {row} switch was not kept")

    for row, flag in (("sound", "music_on"), ("vibrat", "vibrate_on")):
        send(cmd="click", path=f"{PANEL}/{row}/button")
        send(cmd="frames", n=2)
        panel = send(cmd="inspect", target="SettingsPanel")["state"]
        if panel.get(flag) is not False or panel[row]["knobX"] != -35 or panel[row]["sprite"] != "ui/switch off":
            fail(f"the {row} switch did not turn off: {panel}")
    kept = send(cmd="kv_get", key="vibrate_switch")
    if kept.get("value") != 0:
        fail(f"the vibration switch was not kept: {kept}")
    send(cmd="click", path=f"{PANEL}/box/close btn")
    send(cmd="frames", n=2)
    if send(cmd="inspect", target="SettingsPanel")["state"].get("shown"):
        fail("the close button left the panel up")
    return finish(game, failures, f" at {where}")


def main():
    exe, assets = sys.argv[1], sys.argv[2]
    failures = []
    code = 0
    for size in SIZES:
        code |= check(exe, assets, size, failures)
    return code


if __name__ == "__main__":
    sys.exit(main())
