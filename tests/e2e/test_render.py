#!/usr/bin/env python3
"""The renderer's GPU tests under Xvfb: every engine test suite named RenderGL*
(shader compilation as GLSL 3.30 and ES 3.00, pixel checks of cubes, tiles,
meshes and particles drawn into render targets). They skip without a display;
here they must all run and pass.

usage: test_render.py VOXBLOOM ASSETS   (engine_tests is found beside VOXBLOOM)
"""
import os
import re
import shutil
import subprocess
import sys


def main():
    exe = sys.argv[1]
    tests = os.path.join(os.path.dirname(os.path.abspath(exe)), "engine_tests")
    if not os.path.exists(tests):
        print(f"no engine_tests beside {exe}")
        return 1
    if not shutil.which("xvfb-run"):
        print("xvfb-run is missing: scripts/install-deps installs it")
        return 1
    env = dict(os.environ, LIBGL_ALWAYS_SOFTWARE="1", SDL_AUDIODRIVER="dummy")
    env.pop("SDL_VIDEODRIVER", None)  # the X11 window of Xvfb, not an offscreen stand-in
    # The software GL driver compiles shaders to machine code and registers
    # their unwind tables; a sanitizer that walks stacks the slow way on every
    # allocation then waits on the unwinder's own lock forever. The tests keep
    # the driver loaded instead, so the fast walk still lets the leak checker
    # name it.
    asan = [o for o in env.get("ASAN_OPTIONS", "").split(":") if o and not o.startswith("fast_unwind_on_malloc=")]
    env["ASAN_OPTIONS"] = ":".join(asan + ["fast_unwind_on_malloc=1"])
    proc = subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", tests, "--gtest_filter=RenderGL*",
                           "--gtest_brief=0"], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          text=True, timeout=280)
    out = proc.stdout
    failures = []
    passed = re.search(r"\[  PASSED  \] (\d+) test", out)
    skipped = re.search(r"\[  SKIPPED \] (\d+) test", out)
    if proc.returncode != 0:
        failures.append(f"engine_tests exited with {proc.returncode}")
    if not passed or int(passed.group(1)) == 0:
        failures.append("no RenderGL test passed")
    if skipped:
        failures.append(f"{skipped.group(1)} RenderGL tests skipped under Xvfb")
    if failures:
        print(out)
    for f in failures:
        print(f)
    print("ok" if not failures else f"{len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
