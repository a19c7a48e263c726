#!/usr/bin/env python3
"""The topic page in the real window under Xvfb, and the thumbnails command.

The window opens on the topic list: two rounded cards in their colours, each
with its name, its icon (a model drawn by the game), its "New!" badge and its
count. A tap on Home's card opens its grid: white cards with grey thumbnails,
a finished model's card on its colour with the coloured thumbnail and the gold
logo, and a started model's progress pill; scrolling shows the next models in
recycled cards. Then `voxtool thumbnails` renders one model into a fresh
folder: a coloured PNG on transparent ground and a grey JPEG of the same size.

usage: test_topic.py VOXBLOOM ASSETS   (voxtool is found beside VOXBLOOM)
"""
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(__file__))
from game import WindowedGame, finish  # noqa: E402
from pngcheck import distinct_colours, read_png  # noqa: E402

# Home's grid shows model 0 first and model 5 second (pixel_model_order).
FIRST, SECOND = 0, 5


def count(rows, test, x0, x1, y0, y1):
    """Pixels passing `test` in the box (screen pixels, top row first)."""
    return sum(1 for row in rows[y0:y1] for px in row[x0:x1] if test(px))


def near(px, rgb, tol=18):
    return all(abs(a - b) <= tol for a, b in zip(px[:3], rgb))


def grey(px):
    r, g, b = px[:3]
    return max(r, g, b) - min(r, g, b) <= 6 and 60 < r < 235


def gold(px):
    r, g, b = px[:3]
    return r > 220 and 150 < g < 215 and b < 110


def saved_record(voxtool, assets, index, finished_layers, finished_count):
    """The shipped model as a saved record with the given progress."""
    text = subprocess.run([voxtool, "unscramble", os.path.join(assets, "topic models", "Home", f"{index}.txt")],
                          check=True, stdout=subprocess.PIPE, text=True).stdout
    shape = json.loads(text)
    shape["ShapeID"] = f"Home{index}"
    shape["FinishedLayerID"] = shape["Size"]["y"] if finished_layers is None else finished_layers
    shape["FinishedCount"] = finished_count
    return json.dumps(shape, separators=(",", ":"))


class GameOn(WindowedGame):
    """The windowed game on a data folder prepared beforehand (WindowedGame makes a fresh one)."""

    def __init__(self, exe, assets, data_dir):
        env = dict(os.environ, LIBGL_ALWAYS_SOFTWARE="1", SDL_AUDIODRIVER="dummy")
        self.data_dir = data_dir
        self.proc = subprocess.Popen(["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", exe, "--automation",
                                      "--data-dir", data_dir, "--assets", assets, "--seed", "7"],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1, env=env)


def prepare(exe, assets, data_dir, values):
    """Stores the values with a headless run, before the window's game reads anything."""
    # A returning player past the colouring tutorial: the start-up opens the
    # home page, and the bar's topic button leads to the topics.
    ints = {"isFirstEnter": 0, "isFingerTutorFinish": 1}
    lines = "".join(json.dumps({"cmd": "kv_set", "key": k, "string": v}) + "\n" for k, v in values.items())
    lines += "".join(json.dumps({"cmd": "kv_set", "key": k, "int": v}) + "\n" for k, v in ints.items())
    proc = subprocess.run([exe, "--headless", "--data-dir", data_dir, "--assets", assets], input=lines + '{"cmd":"quit"}\n',
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, timeout=60)
    answers = [json.loads(line) for line in proc.stdout.splitlines() if line.strip()]
    return proc.returncode == 0 and len(answers) == len(values) + len(ints) + 1 and all(a.get("ok") for a in answers)


def wait_for_pictures(game, want, failures, what):
    """Frames until `want` cards in view show their thumbnails."""
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        cells = game.send(cmd="inspect", target="TopicPageManager")["state"]["cells"]
        if sum(1 for c in cells if c["picture"] and not c["loadingState"]) >= want:
            return cells
        game.send(cmd="frames", n=2)
    failures.append(f"{what}: the thumbnails did not arrive: {cells}")
    return cells


def check_list(rows, failures):
    # Card colours (peach for Home, mint for Garden) fill most of each card.
    if count(rows, lambda p: near(p, (255, 204, 168)), 40, 500, 150, 330) < 20000:
        failures.append("the Home card is not a peach card")
    if count(rows, lambda p: near(p, (168, 222, 179)), 40, 500, 370, 550) < 20000:
        failures.append("the Garden card is not a mint card")
    # The icons are drawn models: many colours on the right of each card.
    for name, (y0, y1) in (("Home", (150, 330)), ("Garden", (370, 550))):
        icon = {px[:3] for row in rows[y0:y1:2] for px in row[330:500:2]}
        if len(icon) < 60:
            failures.append(f"the {name} card shows no icon ({len(icon)} colours)")
        # The name: white letters in the card's left half.
        if count(rows, lambda p: p[0] > 245 and p[1] > 245 and p[2] > 245, 50, 300, y0 + 20, y0 + 110) < 800:
            failures.append(f"the {name} card shows no name")
        # The badge: a deep red pill (white text on it at 4.5 : 1) over the card's upper left corner.
        if count(rows, lambda p: near(p, (204, 46, 64), 30), 20, 110, y0 - 30, y0 + 20) < 400:
            failures.append(f"the {name} card has no New! badge")
    # The page title: dark ink at the top.
    if count(rows, lambda p: sum(p[:3]) < 200, 150, 390, 30, 100) < 1000:
        failures.append("no title over the topic list")


def check_grid(rows, failures):
    # Column boxes of the first row (screen pixels): the finished model, then
    # the started one.
    first, second = (24, 257, 106, 374), (282, 515, 106, 374)
    x0, x1, y0, y1 = first
    if count(rows, lambda p: near(p, (165, 126, 129), 6), x0, x1, y0, y1) < 15000:
        failures.append("the finished card is not on the first background colour")
    if count(rows, gold, x1 - 60, x1, y0, y0 + 60) < 600:
        failures.append("the finished card has no gold logo")
    colourful = {px[:3] for row in rows[y0:y1:2] for px in row[x0:x1:2] if max(px[:3]) - min(px[:3]) > 40}
    if len(colourful) < 40:
        failures.append("the finished card shows no coloured thumbnail")
    x0, x1, y0, y1 = second
    if count(rows, lambda p: p[0] > 250 and p[1] > 250 and p[2] > 250, x0, x1, y0, y1) < 15000:
        failures.append("the started card is not white")
    if count(rows, grey, x0, x1, y0, y1) < 3000:
        failures.append("the started card shows no grey thumbnail")
    # The pill in the deep accent, under white text at 4.5 : 1.
    if count(rows, lambda p: near(p, (191, 77, 20), 25), x0 + 70, x1 - 70, y1 - 50, y1) < 600:
        failures.append("the started card has no progress pill")
    # The other cards in view are white with grey thumbnails.
    for box in ((24, 257, 398, 666), (282, 515, 398, 666)):
        if count(rows, grey, *box) < 3000:
            failures.append(f"the card at {box} shows no grey thumbnail")


def jpeg_size(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] != b"\xff\xd8":
        return None
    pos = 2
    while pos + 9 < len(data):
        marker, length = data[pos + 1], struct.unpack(">H", data[pos + 2:pos + 4])[0]
        if marker in (0xC0, 0xC1, 0xC2):
            h, w = struct.unpack(">HH", data[pos + 5:pos + 9])
            return w, h
        pos += 2 + length
    return None


def check_thumbnails_command(voxtool, assets, failures):
    """`voxtool thumbnails` on one model, into a fresh folder, under Xvfb."""
    out = tempfile.mkdtemp(prefix="voxbloom-thumbs-")
    env = dict(os.environ, LIBGL_ALWAYS_SOFTWARE="1", SDL_AUDIODRIVER="dummy")
    env.pop("SDL_VIDEODRIVER", None)
    proc = subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", voxtool, "thumbnails", "--assets", assets,
                           "--out", out, "--topic", "Garden", "--model", "3"],
                          env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=240)
    colour = os.path.join(out, "quillet", "headimg_color", "Garden_3.png")
    grey_file = os.path.join(out, "quillet", "headimg_gray", "Garden_3.jpg")
    icon = os.path.join(out, "mode_icons", "Garden.png")  # the toadstool is Garden's icon
    if proc.returncode != 0 or not all(os.path.isfile(f) for f in (colour, grey_file, icon)):
        failures.append(f"voxtool thumbnails failed ({proc.returncode}):\n{proc.stdout}")
        shutil.rmtree(out, ignore_errors=True)
        return
    w, h, rows = read_png(colour)
    if not 200 <= max(w, h) <= 380:
        failures.append(f"the coloured thumbnail is {w} x {h}, not fitted into 380 x 380")
    corners = [rows[0][0], rows[0][w - 1], rows[h - 1][0], rows[h - 1][w - 1]]
    if any(px[3] != 0 for px in corners):
        failures.append(f"the coloured thumbnail's ground is not transparent: {corners}")
    # The toadstool: a red cap and a white stem, opaque.
    red = count(rows, lambda p: p[3] == 255 and p[0] > 80 and p[0] > 2.5 * max(p[1], p[2]), 0, w, 0, h)
    if red < 3000:
        failures.append(f"the coloured thumbnail shows no red cap ({red} red pixels)")
    if jpeg_size(grey_file) != (w, h):
        failures.append(f"the grey thumbnail is {jpeg_size(grey_file)}, the coloured one {w} x {h}")
    shutil.rmtree(out, ignore_errors=True)


def main():
    exe, assets = sys.argv[1], sys.argv[2]
    voxtool = os.path.join(os.path.dirname(os.path.abspath(exe)), "voxtool")
    if not os.path.isfile(voxtool):
        print(f"no voxtool beside {exe}")
        return 1
    folder = tempfile.mkdtemp(prefix="voxbloom-topic-")
    failures = []
    # Saved before the game starts: model 0 finished, model 5 started.
    data_dir = tempfile.mkdtemp(prefix="voxbloom-e2e-")
    if not prepare(exe, assets, data_dir, {"Home0_save": saved_record(voxtool, assets, FIRST, None, 0),
                                          "Home5_save": saved_record(voxtool, assets, SECOND, 7, 97)}):
        print("cannot store the saved models")
        return 1
    game = GameOn(exe, assets, data_dir)

    def check(answer, what):
        if not answer.get("ok"):
            failures.append(f"{what}: {answer}")
        return answer

    game.send(cmd="frames", n=60)
    check(game.send(cmd="click", path="canvas/bottom btns/topic btn"), "the bar's topic button")
    game.send(cmd="frames", n=60)
    state = game.send(cmd="inspect", target="TopicPageManager")["state"]
    if state.get("view") != "list" or len(state.get("cards", [])) != 2:
        failures.append(f"the bar's topic button does not open the topic list: {state}")
    rows = game.screenshot(folder, "list.png")
    check_list(rows, failures)
    if distinct_colours(rows) < 40:
        failures.append("a blank topic list")

    check(game.send(cmd="click", path="topic Home"), "tap on Home's card")
    cells = wait_for_pictures(game, 6, failures, "the grid")
    if [c["name"] for c in cells[:2]] != [f"model Home_{FIRST}", f"model Home_{SECOND}"]:
        failures.append(f"the grid does not start with models {FIRST} and {SECOND}: {cells}")
    game.send(cmd="frames", n=30)  # the white cover has gone
    rows = game.screenshot(folder, "grid.png")
    check_grid(rows, failures)

    # A drag up the grid: the next rows come in, in recycled cards with their pictures.
    check(game.send(cmd="drag", **{"from": [270, 250], "to": [270, 750], "frames": 20}), "drag")
    game.send(cmd="frames", n=4)
    cells = wait_for_pictures(game, 6, failures, "the scrolled grid")
    shown = [c["ItemIndex"] for c in cells]
    if not shown or min(shown) < 2:
        failures.append(f"the drag did not scroll the grid: {shown}")
    rows = game.screenshot(folder, "grid scrolled.png")
    if count(rows, grey, 24, 515, 106, 900) < 20000:
        failures.append("the scrolled grid shows no thumbnails")

    code = finish(game, failures, " in the window")
    if code == 0:
        check_thumbnails_command(voxtool, assets, failures)
        for f in failures:
            print(f)
        print("ok" if not failures else f"{len(failures)} failure(s) in voxtool thumbnails")
        code = 1 if failures else 0
    # VB_KEEP_SHOTS=1 keeps the screenshots to look at.
    if os.environ.get("VB_KEEP_SHOTS"):
        print(f"screenshots in {folder}")
    else:
        shutil.rmtree(folder, ignore_errors=True)
    return code


if __name__ == "__main__":
    sys.exit(main())
