#!/usr/bin/env python3
"""The desktop install: `cmake --install` into a temporary prefix puts the
game, its assets, the menu entry, the icons and the AppStream metadata in
their usual places; the entry and the metadata pass their validators (when
Debian's desktop-file-utils and appstream are installed); and the installed
game, given no --assets, finds its assets beside itself and starts: headless,
where it loads a shipped model, and in a window under Xvfb, where it quits on
the driver's `quit`.

usage: test_install.py CMAKE BUILD_DIR APP_ID
"""
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", head[16:24])


def run_game(exe, args, commands, env, timeout=120):
    """Starts the game, sends each command, gives the answers and the exit code."""
    proc = subprocess.Popen([*args], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True, env=env)
    answers = []
    for c in commands:
        proc.stdin.write(json.dumps(c) + "\n")
        proc.stdin.flush()
        line = proc.stdout.readline()
        if not line:
            break
        answers.append(json.loads(line))
    try:
        code = proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        code = "timeout"
    return answers, code, proc.stderr.read()


def main():
    cmake, build, app_id = sys.argv[1], sys.argv[2], sys.argv[3]
    prefix = tempfile.mkdtemp(prefix="voxbloom-install-")
    data = tempfile.mkdtemp(prefix="voxbloom-install-data-")
    failures = []
    try:
        proc = subprocess.run([cmake, "--install", build, "--prefix", prefix], stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True, timeout=240)
        if proc.returncode != 0:
            print(proc.stdout)
            print(f"cmake --install failed with {proc.returncode}")
            return 1

        exe = os.path.join(prefix, "bin", "voxbloom")
        share = os.path.join(prefix, "share")
        expected = [
            exe,
            os.path.join(share, "voxbloom", "assets", "pixel_story_modeIDs.json"),
            os.path.join(share, "voxbloom", "assets", "data", "1.txt"),
            os.path.join(share, "voxbloom", "assets", "Locales", "en.json"),
            os.path.join(share, "applications", f"{app_id}.desktop"),
            os.path.join(share, "metainfo", f"{app_id}.metainfo.xml"),
        ]
        for f in expected:
            if not os.path.isfile(f):
                failures.append(f"not installed: {os.path.relpath(f, prefix)}")
        if not os.access(exe, os.X_OK):
            failures.append("the game is not executable")
        for side in (64, 128, 256):
            icon = os.path.join(share, "icons", "hicolor", f"{side}x{side}", "apps", f"{app_id}.png")
            size = png_size(icon) if os.path.isfile(icon) else None
            if size != (side, side):
                failures.append(f"icon {side}: {size if size else 'missing or not a PNG'}")
        if os.path.exists(os.path.join(share, "voxbloom", "assets", "README.md")):
            failures.append("the assets' README is not content the game reads")
        with open(os.path.join(share, "applications", f"{app_id}.desktop")) as f:
            entry = f.read()
        for line in ("Exec=voxbloom", f"Icon={app_id}", "Type=Application"):
            if line not in entry.splitlines():
                failures.append(f"the desktop entry lacks {line}")
        with open(os.path.join(share, "metainfo", f"{app_id}.metainfo.xml")) as f:
            meta = f.read()
        if f"<id>{app_id}</id>" not in meta or "@PROJECT_VERSION@" in meta:
            failures.append("the metadata has no id or an unfilled version")

        validators = [("desktop-file-validate", [os.path.join(share, "applications", f"{app_id}.desktop")]),
                      ("appstreamcli", ["validate", "--no-net", os.path.join(share, "metainfo", f"{app_id}.metainfo.xml")])]
        for tool, args in validators:
            if not shutil.which(tool):
                print(f"{tool} is not installed; skipping its check (scripts/install-deps installs it)")
                continue
            v = subprocess.run([tool, *args], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=60)
            if v.returncode != 0:
                failures.append(f"{tool} refuses it: {v.stdout.strip()}")

        # The installed game, run from elsewhere so nothing is found by chance.
        env = dict(os.environ, LIBGL_ALWAYS_SOFTWARE="1", SDL_AUDIODRIVER="dummy")
        for flag, want in (("--version", "voxbloom "), ("--help", "--data-dir")):
            out = subprocess.run([exe, flag], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                 cwd=data, env=env, timeout=60)
            if out.returncode != 0 or want not in out.stdout:
                failures.append(f"{flag}: exit {out.returncode}, {out.stdout[:200]!r}")

        answers, code, err = run_game(exe, [exe, "--headless", "--data-dir", os.path.join(data, "headless")],
                                      [{"cmd": "call", "fn": "PixelBuilderModel.checkStoryDic", "args": [0]},
                                       {"cmd": "quit"}], env)
        if code != 0 or len(answers) != 2 or answers[0].get("result") is not True or not answers[1].get("ok"):
            failures.append(f"headless from the prefix: exit {code}, {answers}, {err[-500:]}")

        if shutil.which("xvfb-run"):
            answers, code, err = run_game(exe, ["xvfb-run", "-a", exe, "--automation", "--data-dir",
                                                os.path.join(data, "window")],
                                          [{"cmd": "frames", "n": 3}, {"cmd": "quit"}], env)
            if code != 0 or len(answers) != 2 or not all(a.get("ok") for a in answers):
                failures.append(f"the window from the prefix: exit {code}, {answers}, {err[-500:]}")
        else:
            failures.append("xvfb-run is missing: scripts/install-deps installs it")
    finally:
        shutil.rmtree(prefix, ignore_errors=True)
        shutil.rmtree(data, ignore_errors=True)
    for f in failures:
        print(f)
    print("ok" if not failures else f"{len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
