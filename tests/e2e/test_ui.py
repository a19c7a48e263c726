#!/usr/bin/env python3
"""The UI's GL pixel tests under Xvfb: engine_tests --gtest_filter=UiGL* draws
buttons, texts, fills, sprites and clipped scroll views into an offscreen
framebuffer and checks pixels. Without a display those tests skip themselves;
here they must run, so a skip is a failure.

usage: test_ui.py VOXBLOOM ASSETS   (engine_tests is found beside VOXBLOOM)
"""
import os
import re
import shutil
import subprocess
import sys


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
    # Full stack walks on every allocation deadlock inside the software GL
    # driver's shader compiler (its JIT registers unwind tables under the lock
    # the walk needs), so this run takes the sanitizer's quick walk.
    if "ASAN_OPTIONS" in env:
        env["ASAN_OPTIONS"] = env["ASAN_OPTIONS"].replace("fast_unwind_on_malloc=0", "fast_unwind_on_malloc=1")
    args = ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", tests, "--gtest_filter=UiGL*"]
    run = subprocess.run(args, capture_output=True, text=True, env=env, timeout=280)
    out = run.stdout + run.stderr
    print(out)
    passed = len(re.findall(r"^\[       OK \] UiGL\.", out, re.M))
    skipped = len(re.findall(r"^\[  SKIPPED \] UiGL\.", out, re.M))
    failures = []
    if run.returncode != 0:
        failures.append(f"engine_tests exited with {run.returncode}")
    if skipped:
        failures.append(f"{skipped} GL test(s) skipped under Xvfb")
    if passed == 0:
        failures.append("no GL test ran")
    for f in failures:
        print(f)
    print(f"ok ({passed} GL tests)" if not failures else f"{len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
