#!/usr/bin/env python3
"""The achievement page in the real window under Xvfb, at a tall and a wide
window: the badges tab with one badge per group (a finished group on its
gold ground with its picture in full colour, a started one part coloured, an
untouched one grey) and the detail panel of a badge; then the gallery, its
cards in their ten colours with the finished models' pictures, in two
columns when tall and three when wide.

The player's progress is stored first by a headless run on the same data
folder: story 0 (Forest) and both Seaside stories finished and revealed, and
four of Home's topic models finished.

usage: test_achievements.py VOXBLOOM ASSETS
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(__file__))
from game import WindowedGame, finish  # noqa: E402

SIZES = [(540, 960), (1280, 720)]
PAGE = "canvas/achievement page"
SHOTS = os.environ.get("VB_SHOTS")  # keep the screenshots there when set


def story_modes(assets):
    with open(os.path.join(assets, "pixel_story_modeIDs.json")) as f:
        return {int(k): v["modesID"] for k, v in json.load(f).items()}


def progress(assets):
    """Stored values: stories 0, 3 and 4 revealed; Home's models 0-3 finished."""
    modes = story_modes(assets)
    # A returning player past the colouring tutorial: the start-up opens the
    # home page rather than story 0.
    ints = {"isFirstEnter": 0, "isFingerTutorFinish": 1}
    for story in (0, 3, 4):
        for m in modes[story]:
            ints[f"{m}_status"] = 1
            ints[f"{m}_clickedShow"] = 1
    strings = {}
    for i in range(4):
        sid = f"Home{i}"
        strings[f"{sid}_save"] = json.dumps({
            "ShapeID": sid, "Points": [[[0]]], "Size": {"x": 1, "y": 1, "z": 1, "magnitude": 0, "sqrMagnitude": 0},
            "Palette": [{"r": 230, "g": 120, "b": 90, "a": 255}], "lastLayerStatus": {}, "FinishedLayerID": 1,
            "Name": "tiny", "cameraData": {"shapeID": sid, "distance": 120, "rx": 20, "ry": 330, "isvideo": 0},
            "FinishedCount": 1}, separators=(",", ":"))
    return ints, strings


def prepare(exe, assets, data_dir):
    ints, strings = progress(assets)
    lines = [json.dumps({"cmd": "kv_set", "key": k, "int": v}) for k, v in ints.items()]
    lines += [json.dumps({"cmd": "kv_set", "key": k, "string": v}) for k, v in strings.items()]
    proc = subprocess.run([exe, "--headless", "--data-dir", data_dir, "--assets", assets],
                          input="\n".join(lines) + '\n{"cmd":"quit"}\n', stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, text=True, timeout=60)
    answers = [json.loads(line) for line in proc.stdout.splitlines() if line.strip()]
    return proc.returncode == 0 and len(answers) == len(lines) + 1 and all(a.get("ok") for a in answers)


class GameOn(WindowedGame):
    """The windowed game on a data folder prepared beforehand."""

    def __init__(self, exe, assets, data_dir, window):
        env = dict(os.environ, LIBGL_ALWAYS_SOFTWARE="1", SDL_AUDIODRIVER="dummy")
        self.data_dir = data_dir
        self.window = window
        screen = f"{max(1280, window[0])}x{max(1024, window[1])}"
        self.proc = subprocess.Popen(["xvfb-run", "-a", "-s", f"-screen 0 {screen}x24", exe, "--automation",
                                      "--data-dir", data_dir, "--assets", assets, "--seed", "7",
                                      "--window", f"{window[0]}x{window[1]}"],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1, env=env)


def near(px, rgb, tol=14):
    return all(abs(a - b) <= tol for a, b in zip(px[:3], rgb))


def count(rows, test, box):
    x0, y0, x1, y1 = (int(round(v)) for v in box)
    return sum(1 for row in rows[max(0, y0):y1] for px in row[max(0, x0):x1] if test(px))


def colourful(rows, box):
    x0, y0, x1, y1 = (int(round(v)) for v in box)
    return len({px[:3] for row in rows[max(0, y0):y1:2] for px in row[max(0, x0):x1:2]
                if max(px[:3]) - min(px[:3]) > 40})


def check(exe, assets, size, failures):
    where = f"{size[0]}x{size[1]}"
    data_dir = tempfile.mkdtemp(prefix="voxbloom-e2e-")
    if not prepare(exe, assets, data_dir):
        failures.append(f"{where}: the progress could not be stored")
        return 1
    game = GameOn(exe, assets, data_dir, size)
    shots = SHOTS or tempfile.mkdtemp(prefix="voxbloom-shots-")

    def fail(what):
        failures.append(f"{where}: {what}")

    def send(**cmd):
        a = game.send(**cmd)
        if not a.get("ok"):
            fail(f"{cmd}: {a}")
        return a

    def box(path):
        """The element's screen box, top row first: (x0, y0, x1, y1)."""
        s = send(cmd="object", path=path).get("state", {})
        x, y, w, h = s.get("screenRect") or (0, 0, 0, 0)
        return (x, size[1] - y - h, x + w, size[1] - y)

    send(cmd="frames", n=5)
    send(cmd="click", path="canvas/bottom btns/achieve btn")
    send(cmd="advance", seconds=1.0)
    state = send(cmd="inspect", target="AchievementPageManager")["state"]
    badges = {b["groupIndex"]: b for b in state["badges"]}
    if state["tab"] != "achievement" or len(badges) != 3:
        fail(f"the page did not open on its three badges: {state}")
    want = {0: ("FOREST (1/3)", False), 1: ("SEASIDE (2/2)", True), 2: ("FARM (0/3)", False)}
    for g, (text, done) in want.items():
        if badges.get(g, {}).get("text") != text or badges.get(g, {}).get("complete") != done:
            fail(f"badge {g}: {badges.get(g)}")
    rows = game.screenshot(shots, f"achievements-{where}.png")
    gold = count(rows, lambda p: near(p, (255, 217, 128), 10), box(f"{PAGE}/achievements/scroll/content/badge 1"))
    if gold < 5000:
        fail(f"the finished group's badge is not gold ({gold} pixels)")
    if count(rows, lambda p: near(p, (255, 217, 128), 10), box(f"{PAGE}/achievements/scroll/content/badge 2")) > 0:
        fail("an unfinished group's badge is gold")
    pictures = [colourful(rows, box(f"{PAGE}/achievements/scroll/content/badge {g}/icon")) for g in range(3)]
    if not pictures[1] > pictures[0] > pictures[2] >= 0 or pictures[1] < 200:
        fail(f"badge pictures are not coloured by progress (full, part, none): {pictures}")

    send(cmd="click", path=f"{PAGE}/achievements/scroll/content/badge 0")
    send(cmd="frames", n=3)
    detail = send(cmd="inspect", target="AchievementPageManager")["state"]["detail"]
    if not detail["shown"] or detail["text"] != "<color=#4B707A>FINISH  <color=#F2729B>FOREST (1/3)":
        fail(f"the detail panel: {detail}")
    rows = game.screenshot(shots, f"detail-{where}.png")
    line = box(f"{PAGE}/details/bg/desp2")
    teal = count(rows, lambda p: near(p, (0x4B, 0x70, 0x7A), 30), line)
    pink = count(rows, lambda p: near(p, (0xF2, 0x72, 0x9B), 30), line)
    if teal < 100 or pink < 100:
        fail(f"the detail line is not in its two colours (teal {teal}, pink {pink})")
    send(cmd="click", path=f"{PAGE}/details/bg/close btn")
    send(cmd="frames", n=2)

    send(cmd="click", path=f"{PAGE}/tabs/work btn")
    deadline = time.monotonic() + 20
    works = []
    while time.monotonic() < deadline:
        state = send(cmd="inspect", target="AchievementPageManager")["state"]
        works = state["works"]
        if state["modelsRefreshed"] and sum(w["shown"] for w in works) == len(works) and works:
            break
        send(cmd="frames", n=2)
    modes = story_modes(assets)
    expected = [str(m) for s in (0, 3, 4) for m in modes[s]]
    expected = sorted(expected, key=lambda m: [m2 for s in sorted(modes) for m2 in modes[s]].index(int(m)))
    got = [w["id"] for w in works if w["shown"]]
    if got != expected + [f"Home_{i}" for i in range(4)]:
        fail(f"the gallery's works: {got}")
    send(cmd="frames", n=3)
    rows = game.screenshot(shots, f"gallery-{where}.png")
    xs = sorted({round(box(w["path"])[0]) for w in works[:6]})
    if len(xs) != (2 if size[0] < size[1] else 3):
        fail(f"the gallery's columns: {xs}")
    first = box(works[0]["path"])
    if colourful(rows, first) < 40:
        fail("the first card shows no coloured picture")
    if count(rows, lambda p: near(p, (255, 209, 179), 6), first) < 500:
        fail("the first card is not on the first colour (peach)")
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
