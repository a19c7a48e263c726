"""Starts the windowed game under Xvfb with --automation and talks to its driver."""
import json
import os
import shutil
import subprocess
import tempfile


class WindowedGame:
    """The game in a window of `window` = (width, height) pixels (540 x 960
    unless given), on an X screen large enough to hold it."""

    def __init__(self, exe, assets, extra=(), window=None):
        if not shutil.which("xvfb-run"):
            raise RuntimeError("xvfb-run is missing: scripts/install-deps installs it")
        self.data_dir = tempfile.mkdtemp(prefix="voxbloom-e2e-")
        self.window = tuple(window) if window else (540, 960)
        env = dict(os.environ, LIBGL_ALWAYS_SOFTWARE="1", SDL_AUDIODRIVER="dummy")
        screen = f"{max(1280, self.window[0])}x{max(1024, self.window[1])}"
        size = ["--window", f"{self.window[0]}x{self.window[1]}"] if window else []
        args = ["xvfb-run", "-a", "-s", f"-screen 0 {screen}x24", exe, "--automation",
                "--data-dir", self.data_dir, "--assets", assets, "--seed", "7", *size, *extra]
        self.proc = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                                     bufsize=1, env=env)

    def send(self, **cmd):
        self.proc.stdin.write(json.dumps(cmd) + "\n")
        self.proc.stdin.flush()
        line = self.proc.stdout.readline()
        if not line:
            raise RuntimeError(f"the game ended without answering {cmd} (exit {self.proc.wait()})")
        return json.loads(line)

    def screenshot(self, folder, name):
        """Writes the frame to folder/name and gives its pixel rows, top row first."""
        from pngcheck import read_png
        path = os.path.join(folder, name)
        a = self.send(cmd="screenshot", file=path)
        if not a.get("ok"):
            raise RuntimeError(f"screenshot: {a}")
        return read_png(path)[2]

    def quit(self):
        answer = self.send(cmd="quit")
        code = self.proc.wait(timeout=60)
        shutil.rmtree(self.data_dir, ignore_errors=True)
        return answer, code


def finish(game, failures, where=""):
    """Quits the game, adds a failed quit to `failures`, prints the outcome and
    returns the test's exit code."""
    answer, code = game.quit()
    if not answer.get("ok") or code != 0:
        failures.append(f"quit: {answer}, exit {code}")
    for f in failures:
        print(f)
    print("ok" if not failures else f"{len(failures)} failure(s){where}")
    return 1 if failures else 0
