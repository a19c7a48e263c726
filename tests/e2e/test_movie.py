#!/usr/bin/env python3
"""Turntable movies under Xvfb. First the GL suites of the game's tests that
draw movies (MovieGL*: frames decoded back from the file, cancels, the
panel's answers), which skip without a display and must run here. Then the
real game: a finished model exported through the driver, its progress
answered at once and then to the end, the dialog with the path and OK, a
movie cancelled half way that leaves no file, and a model that does not
exist answered with an error.

usage: test_movie.py VOXBLOOM ASSETS   (game_tests is found beside VOXBLOOM)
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
    print(f"screenshots in {shots}")
    return finish(game, failures)


if __name__ == "__main__":
    sys.exit(main())
