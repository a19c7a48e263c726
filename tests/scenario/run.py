#!/usr/bin/env python3
"""Plays a driver script against the headless game and checks every answer.

A script is JSON lines. Each line is one driver command, plus optional checks
that are not sent to the game:
  "expect": {...}      the answer must contain these members (recursively; numbers
                       within 1e-6, lists element by element)
  "expect_ok": false   the answer must be an error (default: must be ok)
  "expect_error": "x"  the error text must contain x
A string value "$last.a.b.0" in a command is replaced, before it is sent, by
that member of the previous answer (here answer["a"]["b"][0]), so a step can
tap where the game just said something is. Lines starting with // are
comments. The pseudo-command {"cmd":"restart"} ends
the game (closing its input, as a player quitting would) and starts it again on
the same data folder, with "args" added to its command line when given.
{"cmd":"sigterm"} sends SIGTERM and checks a clean exit. "kill_after": true on a command
sends SIGKILL the moment its answer is read (whatever the game would still do is lost),
and the game is started again on the same data folder before the next step. {"cmd":"serve"} starts
a content host on the loopback address that serves the --assets folder over
HTTP; "$served" in restart args is its address. {"cmd":"unserve"} stops it, so
the same address then refuses every connection (the network is off).
{"cmd":"until","send":{...},"expect":{...}} sends the command, a frame at a
time, until its answer has the expected members (for answers that come from
the network, in real time); it fails after "timeout" seconds (default 20).

usage: run.py VOXBLOOM SCRIPT [--assets DIR]
"""
import json
import os
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from content_host import ContentHost  # noqa: E402


CHECK_KEYS = ("expect", "expect_ok", "expect_error", "kill_after")


def matches(want, got, path="answer"):
    if isinstance(want, dict):
        if not isinstance(got, dict):
            return f"{path}: expected an object, got {got!r}"
        for k, v in want.items():
            if k not in got:
                return f"{path}.{k}: missing"
            err = matches(v, got[k], f"{path}.{k}")
            if err:
                return err
        return None
    if isinstance(want, list):
        if not isinstance(got, list) or len(got) != len(want):
            return f"{path}: expected {want!r}, got {got!r}"
        for i, (w, g) in enumerate(zip(want, got)):
            err = matches(w, g, f"{path}[{i}]")
            if err:
                return err
        return None
    if isinstance(want, (int, float)) and not isinstance(want, bool) and isinstance(got, (int, float)) \
            and not isinstance(got, bool):
        return None if abs(want - got) <= 1e-6 * max(1.0, abs(want)) else f"{path}: expected {want}, got {got}"
    return None if want == got else f"{path}: expected {want!r}, got {got!r}"


def substitute(value, last):
    """Replaces "$last.path" strings in a command with members of the last answer."""
    if isinstance(value, dict):
        return {k: substitute(v, last) for k, v in value.items()}
    if isinstance(value, list):
        return [substitute(v, last) for v in value]
    if isinstance(value, str) and value.startswith("$last."):
        got = last
        for part in value[len("$last."):].split("."):
            got = got[int(part)] if isinstance(got, list) else got[part]
        return got
    return value


class Game:
    def __init__(self, exe, data_dir, assets, extra=()):
        args = [exe, "--headless", "--data-dir", data_dir, "--seed", "7"]
        if assets:
            args += ["--assets", assets]
        args += list(extra)
        self.proc = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)

    def send(self, cmd, kill_after=False):
        self.proc.stdin.write(json.dumps(cmd) + "\n")
        self.proc.stdin.flush()
        line = self.proc.stdout.readline()
        if kill_after:
            self.proc.kill()
        if not line:
            raise RuntimeError(f"the game ended without answering {cmd!r} (exit {self.proc.wait()})")
        return json.loads(line)

    def send_raw(self, text):
        self.proc.stdin.write(text + "\n")
        self.proc.stdin.flush()
        return json.loads(self.proc.stdout.readline())

    def close(self):
        self.proc.stdin.close()
        return self.proc.wait(timeout=60)

    def terminate(self):
        self.proc.send_signal(signal.SIGTERM)
        return self.proc.wait(timeout=60)

    def reap_killed(self):
        self.proc.wait(timeout=60)
        self.proc.stdout.close()
        try:
            self.proc.stdin.close()
        except BrokenPipeError:
            pass


def main():
    exe, script = sys.argv[1], sys.argv[2]
    assets = sys.argv[sys.argv.index("--assets") + 1] if "--assets" in sys.argv else None
    failures = 0
    with tempfile.TemporaryDirectory(prefix="voxbloom-scenario-") as data_dir:
        game = Game(exe, data_dir, assets)
        host, served_url = None, ""
        last = {}
        with open(script, encoding="utf-8") as f:
            for number, raw in enumerate(f, 1):
                text = raw.strip()
                if not text or text.startswith("//"):
                    continue
                where = f"{os.path.basename(script)}:{number}"
                if text.startswith("RAW "):  # sent as it stands, to test malformed input
                    answer = game.send_raw(text[4:])
                    step = {"expect_ok": False}
                else:
                    step = json.loads(text)
                    if step.get("cmd") == "restart":
                        code = game.close()
                        if code != 0:
                            print(f"{where}: the game exited with {code}")
                            failures += 1
                        extra = [a.replace("$served", served_url) for a in step.get("args", [])]
                        game = Game(exe, data_dir, assets, extra)
                        continue
                    if step.get("cmd") == "serve":
                        host = ContentHost(assets)
                        served_url = host.url
                        continue
                    if step.get("cmd") == "until":
                        deadline = time.monotonic() + step.get("timeout", 20)
                        while True:
                            answer = game.send(step["send"])
                            err = matches(step["expect"], answer) if answer.get("ok") else "not ok"
                            if not err:
                                break
                            if time.monotonic() > deadline:
                                print(f"{where}: still {err} after {step.get('timeout', 20)} s\n"
                                      f"    answer: {json.dumps(answer)}")
                                failures += 1
                                break
                            time.sleep(0.01)
                            game.send({"cmd": "frames", "n": 1})
                        last = answer
                        continue
                    if step.get("cmd") == "unserve":
                        host.stop()
                        host = None
                        continue
                    if step.get("cmd") == "sigterm":
                        code = game.terminate()
                        if code != 0:
                            print(f"{where}: SIGTERM exit {code}")
                            failures += 1
                        game = Game(exe, data_dir, assets)
                        continue
                    try:
                        cmd = substitute({k: v for k, v in step.items() if k not in CHECK_KEYS}, last)
                    except (KeyError, IndexError, TypeError, ValueError) as e:
                        print(f"{where}: cannot fill the command from the last answer: {e!r}")
                        failures += 1
                        continue
                    answer = game.send(cmd, kill_after=step.get("kill_after", False))
                    if step.get("kill_after"):
                        game.reap_killed()
                        game = Game(exe, data_dir, assets)
                last = answer
                want_ok = step.get("expect_ok", True)
                if answer.get("ok") is not want_ok:
                    print(f"{where}: expected ok={want_ok}, got {json.dumps(answer)}")
                    failures += 1
                    continue
                if "expect_error" in step and step["expect_error"] not in answer.get("error", ""):
                    print(f"{where}: error {answer.get('error')!r} lacks {step['expect_error']!r}")
                    failures += 1
                if "expect" in step:
                    err = matches(step["expect"], answer)
                    if err:
                        print(f"{where}: {err}\n    answer: {json.dumps(answer)}")
                        failures += 1
        if host:
            host.stop()
        if game.proc.poll() is None:
            code = game.close()
            if code != 0:
                print(f"the game exited with {code}")
                failures += 1
    if failures:
        print(f"{failures} failure(s)")
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
