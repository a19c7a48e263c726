#!/usr/bin/env python3
"""The player's own models in the real window under Xvfb.

At 540 x 960 the game starts with --import and a test model: the model is
imported at start, the topic list gains a "My Models" card and its grid shows
the model's card: a grey picture the game rendered on the spot, on a white
card like the shipped ones, with the remove control. At 1280 x 720 a second
model is dropped on the window (the driver's drop_file, as SDL's drop event
does it) and a file that is not a model is dropped too: the tip says so and
nothing else changes. Then the card's remove control asks and removes.

The screenshots are kept in VB_E2E_SHOTS when it is set (else a temp folder).

usage: test_import.py VOXBLOOM ASSETS
"""
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(__file__))
from game import WindowedGame, finish  # noqa: E402

TESTDATA = os.path.join(os.path.dirname(__file__), "..", "..", "..", "shared", "testdata", "vox", "samples")
CAT = os.path.abspath(os.path.join(TESTDATA, "chr_cat.vox"))
DEER = os.path.abspath(os.path.join(TESTDATA, "deer.vox"))


def state(game, target):
    return game.send(cmd="inspect", target=target)["state"]


def wait(game, test, seconds=30):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if test():
            return True
        game.send(cmd="frames", n=2)
    return test()


def grey(px):
    r, g, b = px[:3]
    return max(r, g, b) - min(r, g, b) <= 6 and 60 < r < 235


def count(rows, test, x0, x1, y0, y1):
    return sum(1 for row in rows[y0:y1] for px in row[x0:x1] if test(px))


def check_card(game, shots, name, failures):
    """The My Models grid with its first card's picture, screenshot `name`."""
    game.send(cmd="call", fn="TopicPageManager.onTopicClick", args=["MyModels"])
    if not wait(game, lambda: any(c["picture"] and not c["loadingState"]
                                  for c in state(game, "TopicPageManager")["cells"])):
        failures.append(f"{name}: the imported model's card shows no picture: {state(game, 'TopicPageManager')['cells']}")
    game.send(cmd="frames", n=30)  # the page's entrance is over
    rows = game.screenshot(shots, name)
    cell = state(game, "TopicPageManager")["cells"][0]
    if not cell.get("removable"):
        failures.append(f"{name}: the card has no remove control: {cell}")
    w, h = len(rows[0]), len(rows)
    if count(rows, grey, 0, w, 0, h) < 2000:
        failures.append(f"{name}: no grey model picture on screen")
    return rows


def main():
    exe, assets = sys.argv[1], sys.argv[2]
    failures = []
    shots = os.environ.get("VB_E2E_SHOTS") or tempfile.mkdtemp(prefix="voxbloom-import-")
    os.makedirs(shots, exist_ok=True)
    for path in (CAT, DEER):
        if not os.path.isfile(path):
            print(f"missing test model {path}")
            return 1

    # --- 540 x 960: --import at start ---
    game = WindowedGame(exe, assets, extra=["--import", CAT])
    # A returning player: the start-up opens the home page, not story 0.
    game.send(cmd="kv_set", key="isFirstEnter", int=0)
    game.send(cmd="call", fn="TopicPageManager.Show", args=[])
    if not wait(game, lambda: state(game, "ModelImporter")["results"]):
        failures.append("--import: the model was not imported")
    results = state(game, "ModelImporter")["results"]
    if results and results[0]["error"]:
        failures.append(f"--import: {results[0]['error']}")
    if not wait(game, lambda: "MyModels" in state(game, "TopicPageManager")["topicIds"]):
        failures.append("the topic list has no My Models")
    game.send(cmd="frames", n=90)  # the tip has gone
    game.send(cmd="call", fn="TopicPageManager.Show", args=[])
    cards = state(game, "TopicPageManager")["cards"]
    mine = [c for c in cards if c["topicId"] == "MyModels"]
    if not mine or mine[0]["icon"] != "mode_icons/MyModels":
        failures.append(f"the My Models card has no icon: {mine}")
    game.screenshot(shots, "import_list_540x960.png")
    check_card(game, shots, "import_540x960.png", failures)
    finish_code = finish(game, failures, " at 540 x 960")
    if finish_code:
        return finish_code

    # --- 1280 x 720: a dropped model, a dropped bad file, removal ---
    failures = []
    game = WindowedGame(exe, assets, window=(1280, 720))
    game.send(cmd="kv_set", key="isFirstEnter", int=0)
    game.send(cmd="call", fn="TopicPageManager.Show", args=[])
    bad = os.path.join(shots, "notes.vox")
    with open(bad, "w") as f:
        f.write("not a model")
    game.send(cmd="drop_file", path=bad)
    if not wait(game, lambda: state(game, "ModelImporter")["results"]):
        failures.append("the dropped bad file got no answer")
    tip = state(game, "TipsManager")
    if "notes.vox cannot be imported" not in tip["text"]:
        failures.append(f"the tip does not tell of the bad file: {tip}")
    if "MyModels" in state(game, "TopicPageManager")["topicIds"] or state(game, "ModelImporter")["models"]:
        failures.append("a bad file changed the topics")
    game.send(cmd="drop_file", path=DEER)
    if not wait(game, lambda: len(state(game, "ModelImporter")["results"]) == 2):
        failures.append("the dropped model was not imported")
    answer = game.send(cmd="call", fn="ModelImporter.import", args=[CAT])
    if answer.get("result", {}).get("topicId") != "MyModels" or answer["result"].get("index") != 1:
        failures.append(f"call import: {answer}")
    check_card(game, shots, "import_1280x720.png", failures)
    answer = game.send(cmd="call", fn="ModelImporter.remove", args=[0])
    if not answer.get("ok") or state(game, "ModelImporter")["models"] != ["chr-cat-2"]:
        failures.append(f"remove: {answer}, left {state(game, 'ModelImporter')['models']}")
    print(f"screenshots in {shots}")
    return finish(game, failures, " at 1280 x 720")


if __name__ == "__main__":
    sys.exit(main())
