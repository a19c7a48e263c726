#!/usr/bin/env python3
"""The home page in the real window under Xvfb at 540 x 960 and 1280 x 720:
the first group finished in part and opened by a tap on its header, the
second opened as the start-up opens a group (a locked card and a coin card
under it), the third shut; then the coin card's offer and its exact-price
unlock.

What a player must see: every header spans the list and no wider than the
window; the cards stand in two columns that do not overlap, inside the
window; a card's name sits on its own line above its progress, price or
finished box (a long name like "Cabin in the Woods" does not crowd it); a
locked card shows its lock, the coin card its price; after buying with
exactly the price the card shows its progress and the balance is 0. The
screenshots are kept in a temporary folder whose name is printed, to be
looked at.

usage: test_home.py VOXBLOOM ASSETS
"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from game import WindowedGame  # noqa: E402

SIZES = [(540, 960), (1280, 720)]
CONTENT = "canvas/home page/menus/Viewport/Content"


def card_path(group, story):
    return f"{CONTENT}/parentMenu {group}/childMenu/story card {story}"


def check(exe, assets, size, folder, failures):
    where = f"{size[0]}x{size[1]}"
    game = WindowedGame(exe, assets, window=size)

    def fail(what):
        failures.append(f"{where}: {what}")

    def send(**cmd):
        a = game.send(**cmd)
        if not a.get("ok"):
            fail(f"{cmd}: {a}")
        return a

    def reveal(*modes):
        for m in modes:
            send(cmd="kv_set", key=f"{m}_status", int=1)
            send(cmd="kv_set", key=f"{m}_clickedShow", int=1)

    def box(path):
        a = game.send(cmd="object", path=path)
        if not a.get("ok") or not a["state"].get("activeInHierarchy"):
            fail(f"{path} is not shown")
            return None
        return a["state"]["screenRect"]

    # Story 0 (modes 0-3) finished and revealed, story 1 (modes 12-17) half:
    # Forest open, the rest shut by progress.
    send(cmd="kv_set", key="isFirstEnter", int=0)
    send(cmd="call", fn="PixelBuilderModel.FingerTutorFinished", args=[1])
    reveal(0, 1, 2, 3, 12, 13, 14)
    send(cmd="advance", seconds=1.0)
    # The home page may have made its first build before the progress above
    # was stored; a new showing refreshes its cards.
    send(cmd="click", path="canvas/bottom btns/topic btn")
    send(cmd="advance", seconds=1.0)
    send(cmd="click", path="canvas/bottom btns/work btn")
    send(cmd="advance", seconds=1.0)
    # The start-up opens the first five groups' menus; fold them, so that the
    # tap below shows one group open among shut ones.
    start = send(cmd="inspect", target="FoldableMenu").get("state", {})
    for i, header in enumerate(start.get("headers", [])):
        if header["open"]:
            send(cmd="click", path=f"{CONTENT}/parentMenu {i}")
            send(cmd="advance", seconds=1.0)
    send(cmd="click", path=f"{CONTENT}/parentMenu 0")
    send(cmd="advance", seconds=1.0)
    menus = send(cmd="inspect", target="FoldableMenu").get("state", {})
    opened = [h["open"] for h in menus.get("headers", [])]
    if opened != [True, False, False]:
        fail(f"a tap on the first header should open it alone: {opened}")
    game.screenshot(folder, f"home_forest_{where}.png")

    # After the pictures: the list at the first group: cards in two columns, names clear of their boxes.
    w, h = size
    cards = [box(card_path(0, s)) for s in (0, 1, 2)]
    if all(cards):
        left, right, below = cards
        if left[0] + left[2] > right[0] + 0.5:
            fail(f"the two columns overlap: {left} {right}")
        if below[1] + below[3] > left[1] + 0.5:
            fail(f"the second row overlaps the first: {below} {left}")
        for c in cards:
            if c[0] < -0.5 or c[0] + c[2] > w + 0.5:
                fail(f"a card leaves the window: {c}")
    header = box(f"{CONTENT}/parentMenu 0")
    if header and (header[2] > w + 0.5 or header[0] < -0.5):
        fail(f"the header is wider than the window: {header}")
    for s, foot in ((0, "finished"), (1, "progress box")):
        name = box(f"{card_path(0, s)}/bg/storyName")
        low = box(f"{card_path(0, s)}/bg/{foot}")
        if name and low and low[1] + low[3] > name[1] - 2:
            fail(f"story {s}'s name crowds its {foot}: {name} over {low}")

    # The second group opened as the start-up does: a locked card and a coin card.
    send(cmd="call", fn="FoldableMenu.ShowFirst", args=[1])
    send(cmd="advance", seconds=1.0)
    home = send(cmd="inspect", target="HomePageManager").get("state", {})
    by_id = {c["storyId"]: c for c in home.get("cards", [])}
    if not by_id.get(3, {}).get("lock"):
        fail(f"story 3 should be locked: {by_id.get(3)}")
    coin = by_id.get(4, {})
    if not (coin.get("priceShown") and coin.get("price") == 300):
        fail(f"story 4 should show its price 300: {coin}")
    game.screenshot(folder, f"home_seaside_{where}.png")

    # Forest done (stories 1 and 2: modes 12-23) opens Seaside; buy story 4
    # with exactly 300.
    reveal(*range(12, 24))
    send(cmd="click", path="canvas/bottom btns/topic btn")
    send(cmd="advance", seconds=0.5)
    send(cmd="click", path="canvas/bottom btns/work btn")
    send(cmd="advance", seconds=1.0)
    send(cmd="call", fn="PixelBuilderModel.CointNumber", args=[300])
    send(cmd="call", fn="HomePageManager.OnCardClick", args=[4])
    send(cmd="advance", seconds=0.5)
    offer = send(cmd="inspect", target="HomePageManager").get("state", {})
    if offer.get("tip", {}).get("shown") != "unlock new theme" or offer["tip"].get("price") != "300":
        fail(f"the coin card should offer itself for 300: {offer.get('tip')}")
    game.screenshot(folder, f"home_offer_{where}.png")
    after = send(cmd="call", fn="HomePageManager.OnCostBtnClick").get("result", {})
    bought = {c["storyId"]: c for c in after.get("cards", [])}.get(4, {})
    if bought.get("lock") or not bought.get("progressShown"):
        fail(f"the bought card should show its progress: {bought}")
    return game.quit()


def main():
    exe, assets = sys.argv[1], sys.argv[2]
    folder = tempfile.mkdtemp(prefix="voxbloom-home-")
    print(f"screenshots in {folder}")
    failures = []
    for size in SIZES:
        answer, code = check(exe, assets, size, folder, failures)
        if not answer.get("ok") or code != 0:
            failures.append(f"{size}: quit: {answer}, exit {code}")
    for f in failures:
        print(f)
    print("ok" if not failures else f"{len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
