#!/usr/bin/env python3
"""Turntable movies under Xvfb. First the GL suites of the game's tests that
draw movies (MovieGL*: frames decoded back from the file, cancels, the
panel's answers), which skip without a display and must run here. Then the
real game: a finished model exported through the driver, its progress
answered at once and then to the end, the dialog with the path and OK, a
movie cancelled half way that leaves no file, and a model that does not
exist answered with an error. Last, voxtool's movie of a shipped model with
its three frames as PNG, and the application icon at its three sizes on a
transparent ground.

usage: test_movie.py VOXBLOOM ASSETS   (game_tests and voxtool are found beside VOXBLOOM;
       VB_SHOTS=DIR keeps the screenshots there, VB_WINDOW=WxH sizes the window)
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from game import WindowedGame, finish  # noqa: E402
from pngcheck import read_png  # noqa: E402

# Mode 40 (record 41), finished: two layers of 5 x 5 cells in green and blue.
MODEL = {
    "ShapeID": "41",
    "Points": [[[(x + z) % 2, (x + z) % 2] for z in range(5)] for x in range(5)],
    "Size": {"x": 5, "y": 2, "z": 5, "magnitude": 0, "sqrMagnitude": 0},
    "Palette": [{"r": 90, "g": 170, "b": 120, "a": 255}, {"r": 90, "g": 150, "b": 220, "a": 255}],
    "lastLayerStatus": {}, "FinishedLayerID": 2, "Name": "Little Tiles",
    "cameraData": {"shapeID": "41", "distance": 120, "rx": 20, "ry": 330, "isvideo": 0},
    "FinishedCount": 50,
}


def gl_suites(exe):
    tests = os.path.join(os.path.dirname(os.path.abspath(exe)), "game_tests")
    env = dict(os.environ, LIBGL_ALWAYS_SOFTWARE="1", SDL_AUDIODRIVER="dummy")
    env.pop("SDL_VIDEODRIVER", None)
    proc = subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", tests, "--gtest_filter=MovieGL*"],
                          env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=280)
    failures = []
    if proc.returncode != 0:
        failures.append(f"game_tests MovieGL* exited with {proc.returncode}")
    if not re.search(r"^\[       OK \] MovieGL", proc.stdout, re.M):
        failures.append("no MovieGL test passed")
    if re.search(r"^\[  SKIPPED \] MovieGL", proc.stdout, re.M):
        failures.append("MovieGL tests skipped under Xvfb")
    if failures:
        print(proc.stdout[-6000:])
    return failures


def tools(exe, assets):
    """voxtool's movie (three frames as PNG beside it) and the application icon."""
    voxtool = os.path.join(os.path.dirname(os.path.abspath(exe)), "voxtool")
    out = tempfile.mkdtemp(prefix="voxbloom-movie-tool-")
    env = dict(os.environ, LIBGL_ALWAYS_SOFTWARE="1", SDL_AUDIODRIVER="dummy")
    failures = []
    try:
        for args in (["movie", "Home5", "--out", os.path.join(out, "movie")],
                     ["app-icon", "--model", "1", "--out", os.path.join(out, "icons"), "--name", "test"]):
            p = subprocess.run(["xvfb-run", "-a", voxtool, *args, "--assets", assets], env=env,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=240)
            if p.returncode != 0:
                failures.append(f"voxtool {args[0]}: exit {p.returncode}: {p.stdout[-800:]}")
        movie = os.path.join(out, "movie")
        got = sorted(os.listdir(movie)) if os.path.isdir(movie) else []
        if got != ["Cactus-1.webp", "frame_00.png", "frame_30.png", "frame_59.png"]:
            failures.append(f"voxtool movie wrote {got}")
        for name in got:
            if name.endswith(".png"):
                w, h, _ = read_png(os.path.join(movie, name))
                if (w, h) != (360, 360):
                    failures.append(f"{name} is {w} x {h}")
        for side in (64, 128, 256):
            path = os.path.join(out, "icons", f"{side}x{side}", "apps", "test.png")
            if not os.path.isfile(path):
                failures.append(f"no {side} icon")
                continue
            w, h, rows = read_png(path)
            corner, middle = rows[0][0], rows[h // 2][w // 2]
            if (w, h) != (side, side) or len(corner) < 4 or corner[3] != 0 or middle[3] != 255:
                failures.append(f"icon {side}: {w} x {h}, corner {corner}, middle {middle}")
    finally:
        shutil.rmtree(out, ignore_errors=True)
    return failures


def main():
    exe, assets = sys.argv[1], sys.argv[2]
    if not shutil.which("xvfb-run"):
        print("xvfb-run is missing: scripts/install-deps installs it")
        return 1
    failures = gl_suites(exe)
    shots = os.environ.get("VB_SHOTS") or tempfile.mkdtemp(prefix="voxbloom-movie-")
    window = tuple(int(v) for v in os.environ.get("VB_WINDOW", "540x960").split("x"))
    game = WindowedGame(exe, assets, window=window)
    pictures = os.path.join(game.data_dir, "pictures")

    def check(answer, what):
        if not answer.get("ok"):
            failures.append(f"{what}: {answer}")
        return answer

    def progress():
        return check(game.send(cmd="call", fn="MovieExportPanel.progress"), "progress").get("result", {})

    check(game.send(cmd="kv_set", key="isFingerTutorFinish", int=1), "tutorial")
    check(game.send(cmd="kv_set", key="41_save", string=json.dumps(MODEL, separators=(",", ":"))), "model")
    game.send(cmd="frames", n=5)

    started = check(game.send(cmd="call", fn="MovieExportPanel.export", args=[40]), "export").get("result", {})
    path = os.path.join(pictures, "Little-Tiles-1.webp")
    if started.get("state") != "running" or started.get("path") != path:
        failures.append(f"the export did not start for {path}: {started}")
    game.send(cmd="frames", n=4)
    mid = progress()
    if not 0 < mid.get("fraction", 0) < 1:
        failures.append(f"no progress half way: {mid}")
    state = game.send(cmd="inspect", target="MovieExportPanel").get("state", {})
    if not state.get("shown") or not state.get("cancelShown") or not state.get("previewShown"):
        failures.append(f"the dialog does not show the frames with Cancel: {state}")
    game.screenshot(shots, "movie_progress.png")
    for _ in range(200):
        if progress().get("state") != "running":
            break
        game.send(cmd="frames", n=5)
    over = progress()
    if over.get("state") != "done" or over.get("fraction") != 1.0:
        failures.append(f"the movie did not end well: {over}")
    state = game.send(cmd="inspect", target="MovieExportPanel").get("state", {})
    if not state.get("shown") or state.get("line") != f"Little-Tiles-1.webp\n{pictures}" or not state.get("okShown") or state.get("cancelShown"):
        failures.append(f"the dialog does not show the path with OK: {state}")
    game.screenshot(shots, "movie_done.png")
    try:
        with open(path, "rb") as f:
            head = f.read(16)
        if head[:4] != b"RIFF" or head[8:12] != b"WEBP":
            failures.append(f"{path} is no WebP file")
    except OSError as e:
        failures.append(f"no movie: {e}")
    check(game.send(cmd="call", fn="MovieExportPanel.ok"), "ok")

    # A movie cancelled half way: the folder keeps only the first one.
    check(game.send(cmd="call", fn="MovieExportPanel.export", args=[40]), "second export")
    game.send(cmd="frames", n=3)
    cancelled = check(game.send(cmd="call", fn="MovieExportPanel.cancel"), "cancel").get("result", {})
    if cancelled.get("state") != "cancelled":
        failures.append(f"the cancel did not cancel: {cancelled}")
    game.send(cmd="frames", n=3)
    left = sorted(os.listdir(pictures)) if os.path.isdir(pictures) else []
    if left != ["Little-Tiles-1.webp"]:
        failures.append(f"the cancel left files: {left}")

    missing = game.send(cmd="call", fn="MovieExportPanel.export", args=[9999])
    if missing.get("ok") or "no story model 9999" not in missing.get("error", ""):
        failures.append(f"a missing model is not an error: {missing}")
    game.screenshot(shots, "movie_error.png")
    failures += tools(exe, assets)
    code = finish(game, failures)
    if os.environ.get("VB_SHOTS"):
        print(f"screenshots in {shots}")
    else:
        shutil.rmtree(shots, ignore_errors=True)
    return code


if __name__ == "__main__":
    sys.exit(main())
