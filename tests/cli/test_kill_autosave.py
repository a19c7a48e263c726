#!/usr/bin/env python3
"""A game killed while the player colours loses at most the last 3 s of it,
and a game killed while it saves a large model keeps a whole record.

The headless game colours a saved model cell by cell through the driver, with
game time passing between cells, and is killed with SIGKILL at 50 random
moments (after an answer, or while a command is still being handled). After
each restart the saved record must parse and hold every cell whose colouring
was answered more than 3 s of game time before the kill; colouring then goes
on from what was saved.

Then a large model (a box of 96 x 256 x 96 whose bottom two layers hold
voxels, saved in the compact form) is opened, a few cells are coloured, the
player leaves (which hands the record to the store's writer) and the game is
killed at once or a few milliseconds later, while the record is still being
made or written. After each restart the record must be whole: the old one or
the new one (or an autosave between them), its FinishedCount that of its
cells, never a mix.

usage: test_kill_autosave.py VOXBLOOM ASSETS [SEED]
"""
import base64
import time
import json
import os
import random
import signal
import subprocess
import sys
import tempfile

KILLS = 50
LOSS_LIMIT = 3.0  # seconds of game time
MODE = 40  # a mode id no shipped model uses; its record is "41_save"
KEY = f"{MODE + 1}_save"
WIDTH, LAYERS = 6, 3  # one row of WIDTH cells per layer, all of colour 0


def fresh_record():
    points = [[[0] * LAYERS] for _ in range(WIDTH)]  # Points[x][z][y]
    return json.dumps({
        "ShapeID": str(MODE + 1), "Points": points,
        "Size": {"x": WIDTH, "y": LAYERS, "z": 1, "magnitude": 0, "sqrMagnitude": 0},
        "Palette": [{"r": 200, "g": 60, "b": 60, "a": 255}],
        "lastLayerStatus": {}, "FinishedLayerID": 0, "Name": "row",
        "cameraData": {"shapeID": str(MODE + 1), "distance": 120, "rx": 20, "ry": 330, "isvideo": 0},
        "FinishedCount": 0,
    }, separators=(",", ":"))


class Game:
    def __init__(self, exe, assets, data):
        self.p = subprocess.Popen([exe, "--headless", "--data-dir", data, "--assets", assets],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                  text=True, bufsize=1)

    def send(self, cmd):
        self.p.stdin.write(json.dumps(cmd) + "\n")
        self.p.stdin.flush()

    def answer(self):
        line = self.p.stdout.readline()
        if not line:
            raise RuntimeError(f"the game ended (exit {self.p.wait()})")
        return json.loads(line)

    def ask(self, cmd):
        self.send(cmd)
        a = self.answer()
        if not a.get("ok"):
            raise RuntimeError(f"{cmd} -> {a}")
        return a

    def kill(self):
        self.p.send_signal(signal.SIGKILL)
        self.p.wait()
        self.p.stdin.close()
        self.p.stdout.close()


def saved_cells(text):
    """The cells (x, layer) the record says are coloured; raises on a torn record."""
    rec = json.loads(text)
    done = rec["FinishedLayerID"]
    assert isinstance(done, int) and 0 <= done <= LAYERS, rec
    cells = {(x, y) for y in range(done) for x in range(WIDTH)}
    if done < LAYERS:
        cells |= {(int(i), done) for i, on in rec["lastLayerStatus"].items() if on}
    return cells, done


# --- A save in flight on a large model ---

BIG_KILLS = 8
BIG_MODE = 41  # record "42_save"
BIG_KEY = f"{BIG_MODE + 1}_save"
BIG_W, BIG_H, BIG_LAYERS = 96, 256, 2  # x and z, the box's height, the layers with voxels


def runs(cells):
    """The compact form of a grid's cells: LEB128 tokens, odd = literal, even = run; base64."""
    out = bytearray()

    def number(n):
        while True:
            b = n & 0x7F
            n >>= 7
            out.append(b | (0x80 if n else 0))
            if not n:
                return

    lit = 0  # cells [lit, i) wait as a literal
    i = 0
    while i < len(cells):
        j = i + 1
        while j < len(cells) and cells[j] == cells[i]:
            j += 1
        if j - i >= 3:
            if i > lit:
                number((i - lit - 1) << 1 | 1)
                out.extend(cells[lit:i])
            number((j - i - 1) << 1)
            out.append(cells[i])
            lit = j
        i = j
    if len(cells) > lit:
        number((len(cells) - lit - 1) << 1 | 1)
        out.extend(cells[lit:])
    return base64.b64encode(bytes(out)).decode()


def big_record():
    column = [(0 if y < BIG_LAYERS else 255) for y in range(BIG_H)]
    cells = column * (BIG_W * BIG_W)
    return json.dumps({
        "ShapeID": str(BIG_MODE + 1),
        "Points": {"encoding": "runs1", "x": BIG_W, "z": BIG_W, "y": BIG_H, "runs": runs(cells)},
        "Size": {"x": BIG_W, "y": BIG_H, "z": BIG_W, "magnitude": 0, "sqrMagnitude": 0},
        "Palette": [{"r": 60, "g": 160, "b": 90, "a": 255}],
        "lastLayerStatus": {}, "FinishedLayerID": 0, "Name": "slab",
        "cameraData": {"shapeID": str(BIG_MODE + 1), "distance": 300, "rx": 20, "ry": 330, "isvideo": 0},
        "FinishedCount": 0,
    }, separators=(",", ":"))


def big_cells(text):
    """The coloured cells of the large record; raises when it is torn or inconsistent."""
    rec = json.loads(text)
    assert rec["Points"]["encoding"] == "runs1" and rec["Points"]["y"] == BIG_H, "not the compact form"
    done = rec["FinishedLayerID"]
    assert done == 0, f"FinishedLayerID {done}: the test colours less than a layer"
    cells = frozenset(int(i) for i, on in rec["lastLayerStatus"].items() if on)
    assert rec["FinishedCount"] == len(cells), f"FinishedCount {rec['FinishedCount']} for {len(cells)} cells"
    return cells


def open_big(game):
    game.ask({"cmd": "call", "fn": "StoryPageManager.Show", "args": [0, "Slab", [BIG_MODE]]})
    a = game.ask({"cmd": "call", "fn": "PixelBuilderManager.GoToLevel", "args": [BIG_MODE, "normal"]})
    if a["result"].get("buildFailed"):
        raise RuntimeError(f"the large record does not open: {a}")


def colour_big(game, x, z):
    """Colours a tile of the bottom layer, letting game time pass while the model is still set up."""
    for _ in range(240):
        game.send({"cmd": "call", "fn": "PixelBuilderManager.colorCell", "args": [x, 0, z]})
        a = game.answer()
        if a.get("ok"):
            return
        if "set up" not in json.dumps(a):
            raise RuntimeError(f"colouring ({x}, 0, {z}) -> {a}")
        game.ask({"cmd": "advance", "seconds": 0.25})
    raise RuntimeError("the large model was not set up in 60 s of game time")


def save_in_flight(exe, assets, data, rng, failures):
    game = Game(exe, assets, data)
    game.ask({"cmd": "kv_set", "key": BIG_KEY, "string": big_record()})
    game.ask({"cmd": "quit"})
    game.p.wait()
    allowed = [frozenset()]  # the records a restart may find
    in_flight = kept = 0
    for kill in range(BIG_KILLS):
        game = Game(exe, assets, data)
        text = game.ask({"cmd": "kv_get", "key": BIG_KEY})["value"]
        try:
            cells = big_cells(text)
        except (ValueError, KeyError, TypeError, AssertionError) as e:
            failures.append(f"large model, kill {kill}: the record is torn ({e}): {text[:300]!r}")
            break
        if cells not in allowed:
            failures.append(f"large model, kill {kill}: the record holds {sorted(cells)}, which no save wrote")
            break
        kept += 1 if kill > 0 and cells == allowed[-1] else 0
        open_big(game)
        todo = [(x, z) for x in range(BIG_W) for z in range(BIG_W)
                if x * BIG_W + z not in cells]
        rng.shuffle(todo)
        coloured = list(cells)
        allowed = [cells]
        for x, z in todo[:rng.randint(1, 20)]:
            colour_big(game, x, z)
            coloured.append(x * BIG_W + z)
            allowed.append(frozenset(coloured))  # an autosave may have taken any of these
        game.send({"cmd": "call", "fn": "PixelBuilderManager.ReturnLevelsPanel", "args": []})
        if rng.random() < 0.5:
            game.answer()
            time.sleep(rng.uniform(0, 0.03))  # while the writer makes or commits it
            in_flight += 1
        game.kill()
    game = Game(exe, assets, data)
    text = game.ask({"cmd": "kv_get", "key": BIG_KEY})["value"]
    try:
        cells = big_cells(text)
        if cells not in allowed:
            failures.append("large model, last kill: the record holds cells no save wrote")
    except (ValueError, KeyError, TypeError, AssertionError) as e:
        failures.append(f"large model, last kill: the record is torn ({e})")
        cells = None
    # Whether a kill 0-30 ms after the hand-over finds the save committed depends
    # on how busy the machine is, so the proof that the large save is written at
    # all is a quit, which waits for the writer: the restart must find the newest
    # cells.
    if cells is not None:
        open_big(game)
        todo = [(x, z) for x in range(BIG_W) for z in range(BIG_W) if x * BIG_W + z not in cells]
        rng.shuffle(todo)
        newest = set(cells)
        for x, z in todo[:3]:
            colour_big(game, x, z)
            newest.add(x * BIG_W + z)
        game.ask({"cmd": "call", "fn": "PixelBuilderManager.ReturnLevelsPanel", "args": []})
    game.ask({"cmd": "quit"})
    game.p.wait()
    if cells is not None:
        game = Game(exe, assets, data)
        text = game.ask({"cmd": "kv_get", "key": BIG_KEY})["value"]
        game.ask({"cmd": "quit"})
        game.p.wait()
        try:
            if big_cells(text) != frozenset(newest):
                failures.append("large model: after a save and a quit the record does not hold the newest cells")
        except (ValueError, KeyError, TypeError, AssertionError) as e:
            failures.append(f"large model, after a quit: the record is torn ({e})")
    print(f"large model: {kept} of {BIG_KILLS - 1} kills found the newest save already committed")
    return in_flight


def main():
    exe, assets = sys.argv[1], sys.argv[2]
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else random.randrange(1 << 30)
    rng = random.Random(seed)
    failures = []
    with tempfile.TemporaryDirectory() as data:
        game = Game(exe, assets, data)
        game.ask({"cmd": "kv_set", "key": KEY, "string": fresh_record()})
        game.ask({"cmd": "quit"})
        game.p.wait()
        acked = {}  # (x, layer) -> game time of the answer, in the run just killed
        checked_cells = 0
        for kill in range(KILLS):
            game = Game(exe, assets, data)
            text = game.ask({"cmd": "kv_get", "key": KEY})["value"]
            try:
                cells, done = saved_cells(text)
            except (ValueError, KeyError, TypeError, AssertionError) as e:
                failures.append(f"kill {kill}: the record is torn ({e}): {text!r}")
                break
            lost = [c for c, t in acked.items() if t is not None and c not in cells]
            if lost:
                failures.append(f"kill {kill} (seed {seed}): cells {sorted(lost)} were coloured more than "
                                f"{LOSS_LIMIT} s before the kill and are not in the record {text}")
            checked_cells += sum(1 for t in acked.values() if t is not None)
            if done == LAYERS:
                game.ask({"cmd": "kv_set", "key": KEY, "string": fresh_record()})
                cells, done = set(), 0
            game.ask({"cmd": "call", "fn": "StoryPageManager.Show", "args": [0]})
            game.ask({"cmd": "call", "fn": "StoryPageManager.Hide"})
            a = game.ask({"cmd": "call", "fn": "PixelBuilderManager.GoToLevel", "args": [MODE, "normal"]})
            if a["result"].get("buildFailed"):
                failures.append(f"kill {kill}: the saved record does not open: {a}")
                break
            now = game.ask({"cmd": "advance", "seconds": 0.5})["time"]
            todo = [(x, y) for y in range(LAYERS) for x in range(WIDTH) if (x, y) not in cells]
            times = {}  # cells answered in this run -> their game time
            steps = rng.randint(1, 14)
            for step in range(steps):
                # A cell, or only time passing; the last step may be cut off mid-command.
                last = step == steps - 1
                if todo and rng.random() < 0.6:
                    cell = todo.pop(0)
                    cmd = {"cmd": "call", "fn": "PixelBuilderManager.colorCell", "args": [cell[0], cell[1], 0]}
                else:
                    cell = None
                    cmd = {"cmd": "advance", "seconds": round(rng.uniform(0.05, 2.5), 3)}
                if last and rng.random() < 0.4:
                    game.send(cmd)  # killed while it runs: nothing is known of it
                    break
                a = game.ask(cmd)
                if cell is not None:
                    times[cell] = now
                else:
                    now = a["time"]
            game.kill()
            # Cells answered more than LOSS_LIMIT before the last known moment
            # of the run (the kill came at it or later) must have been kept.
            acked = {c: (t if now - t > LOSS_LIMIT else None) for c, t in times.items()}
        game = Game(exe, assets, data)
        text = game.ask({"cmd": "kv_get", "key": KEY})["value"]
        cells, _ = saved_cells(text)
        lost = [c for c, t in acked.items() if t is not None and c not in cells]
        if lost:
            failures.append(f"last kill (seed {seed}): cells {sorted(lost)} are not in the record {text}")
        game.ask({"cmd": "quit"})
        game.p.wait()
        in_flight = save_in_flight(exe, assets, data, rng, failures)
    if checked_cells == 0:
        failures.append(f"seed {seed}: no cell was old enough at a kill to be checked")
    for f in failures:
        print("FAIL:", f)
    print(f"{KILLS} kills, {checked_cells} cells checked; {BIG_KILLS} kills of a large save, {in_flight} after "
          f"it was handed over; seed {seed}: {'failed' if failures else 'ok'}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
