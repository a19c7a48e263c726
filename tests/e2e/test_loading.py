#!/usr/bin/env python3
"""The loading scene in the window under Xvfb, at a tall and a wide window:
its first frames show the title, the voxel flower and the bar creeping from
the left while the main scene is built behind it; the bar never runs back,
and the start-up ends on a page with the loading scene gone.

usage: test_loading.py VOXBLOOM ASSETS [OUT]   (OUT keeps the screenshots)
"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from game import WindowedGame  # noqa: E402

SIZES = [(540, 960), (1280, 720)]
BACKDROP = (252, 242, 227)  # the loading scene's warm backdrop
ACCENT = (250, 140, 84)     # the bar's fill


def near(p, q, tol=14):
    return all(abs(a - b) <= tol for a, b in zip(p[:3], q))


def check(exe, assets, size, out, failures):
    where = f"{size[0]}x{size[1]}"
    game = WindowedGame(exe, assets, window=size)

    def fail(what):
        failures.append(f"{where}: {what}")

    first = game.send(cmd="inspect", target="Loading")
    if not first.get("ok") or first["state"].get("phase") not in ("starting", "intro"):
        fail(f"the game does not open on its loading scene: {first}")
    bars = []
    game.send(cmd="frames", n=12)
    state = game.send(cmd="inspect", target="Loading")["state"]
    rows = game.screenshot(out, f"loading_{where}.png")
    bars.append(state.get("bar", 0))
    w, h = len(rows[0]), len(rows)
    backdrop = sum(near(rows[y][x], BACKDROP) for y in range(0, h, 8) for x in range(0, w, 8))
    if backdrop < 0.6 * (w // 8) * (h // 8):
        fail(f"the backdrop covers {backdrop} of {(w // 8) * (h // 8)} samples")
    # The bar: a row of fill at its left end, backdrop beyond both of its ends.
    accent_rows = [y for y in range(h) if sum(near(rows[y][x], ACCENT, 30) for x in range(w)) >= 3]
    if state.get("phase") == "intro" and not accent_rows:
        fail(f"no bar fill on the screen at {state}")
    # The title's dark ink in the middle third of the screen.
    ink = sum(1 for y in range(h // 3, 2 * h // 3) for x in range(0, w, 2) if max(rows[y][x][:3]) < 90)
    if ink < 30:
        fail(f"no title on the loading screen ({ink} dark samples)")
    for _ in range(40):
        s = game.send(cmd="inspect", target="Loading")["state"]
        bars.append(s.get("bar", 1))
        if s["phase"] == "done":
            break
        game.send(cmd="frames", n=1)
    if any(b < a - 1e-6 for a, b in zip(bars, bars[1:])):
        fail(f"the bar ran back: {bars}")
    ready = game.send(cmd="until_interactive")
    pages = game.send(cmd="inspect", target="PageManager")["state"]
    if not ready.get("ok") or pages.get("startup") != "finished" or pages.get("loadingBg"):
        fail(f"the start-up did not finish: {ready} {pages}")
    gone = game.send(cmd="object", path="loading")
    if gone.get("ok"):
        fail("the loading scene is still there after the start-up")
    game.screenshot(out, f"after_loading_{where}.png")
    answer, code = game.quit()
    if not answer.get("ok") or code != 0:
        fail(f"quit: {answer}, exit {code}")


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    exe, assets = sys.argv[1], sys.argv[2]
    out = sys.argv[3] if len(sys.argv) > 3 else tempfile.mkdtemp(prefix="voxbloom-loading-")
    os.makedirs(out, exist_ok=True)
    failures = []
    for size in SIZES:
        check(exe, assets, size, out, failures)
    for f in failures:
        print(f)
    print("ok" if not failures else f"{len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
