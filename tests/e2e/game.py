"""Starts the windowed game under Xvfb with --automation and talks to its driver."""
import json
import os
import shutil
import subprocess
import tempfile


class WindowedGame:
    def __init__(self, exe, assets, extra=()):
        if not shutil.which("xvfb-run"):
            raise RuntimeError("xvfb-run is missing: scripts/install-deps installs it")
        self.data_dir = tempfile.mkdtemp(prefix="voxbloom-e2e-")
        env = dict(os.environ, LIBGL_ALWAYS_SOFTWARE="1", SDL_AUDIODRIVER="dummy")
        args = ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", exe, "--automation",
                "--data-dir", self.data_dir, "--assets", assets, "--seed", "7", *extra]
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
