#!/usr/bin/env python3
"""The engine's GL tests under Xvfb: every engine test suite named RenderGL*
(shaders compiled as GLSL 3.30 and ES 3.00; cubes, tiles, meshes and particles
drawn into render targets and checked pixel by pixel) and UiGL* (buttons,
texts, fills, sprites and clipped scroll views). Without a display they skip
themselves; here they must all run and pass.

usage: test_gl.py VOXBLOOM ASSETS   (engine_tests is found beside VOXBLOOM)
"""
import os
import re
import shutil
import subprocess
import sys

SUITES = ("RenderGL", "UiGL")


def main():
    exe = sys.argv[1]
    tests = os.path.join(os.path.dirname(os.path.abspath(exe)), "engine_tests")
    if not os.path.isfile(tests):
        print(f"no engine_tests beside {exe}")
        return 1
    if not shutil.which("xvfb-run"):
        print("xvfb-run is missing: scripts/install-deps installs it")
        return 1
    env = dict(os.environ, LIBGL_ALWAYS_SOFTWARE="1", SDL_AUDIODRIVER="dummy")
    env.pop("SDL_VIDEODRIVER", None)  # the X11 window of Xvfb, not an offscreen stand-in
    gtest_filter = ":".join(f"{s}*" for s in SUITES)
    proc = subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", tests, f"--gtest_filter={gtest_filter}"],
                          env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=280)
    out = proc.stdout
    failures = []
    if proc.returncode != 0:
        failures.append(f"engine_tests exited with {proc.returncode}")
    for suite in SUITES:
        passed = len(re.findall(rf"^\[       OK \] {suite}\w*\.", out, re.M))
        skipped = len(re.findall(rf"^\[  SKIPPED \] {suite}\w*\.", out, re.M))
        if passed == 0:
            failures.append(f"no {suite} test passed")
        if skipped:
            failures.append(f"{skipped} {suite} test(s) skipped under Xvfb")
    if failures:
        print(out)
    for f in failures:
        print(f)
    print("ok" if not failures else f"{len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
