#!/usr/bin/env python3
"""Every shipped topic model shows whole on the finish screen: coloured to its
end (headless, on the 1080 x 1920 reference screen), the box it covers while
it turns (Finish's modelRect) keeps clear of the title, the reward card and
its button. A model whose camera sits too close fails here, with its name.

usage: test_finish_fit.py VOXBLOOM ASSETS
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

PARTS = ("canvas/finish/top/title", "canvas/finish/bottom/reward", "canvas/finish/bottom/okBtn")


def overlap(a, b):
    dx = min(a[0] + a[2], b[0] + b[2]) - max(a[0], b[0])
    dy = min(a[1] + a[3], b[1] + b[3]) - max(a[1], b[1])
    return dx > 0.5 and dy > 0.5


def finish_of(exe, assets, model):
    """The finish screen's parts and the model's box, once the model is coloured."""
    data = tempfile.mkdtemp(prefix="voxbloom-fit-")
    p = subprocess.Popen([exe, "--headless", "--data-dir", data, "--assets", assets, "--seed", "7", "--model", model],
                         stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, bufsize=1)

    def send(**cmd):
        p.stdin.write(json.dumps(cmd) + "\n")
        p.stdin.flush()
        line = p.stdout.readline()
        if not line:
            raise RuntimeError(f"{model}: the game ended without answering {cmd}")
        return json.loads(line)

    try:
        send(cmd="kv_set", key="isFingerTutorFinish", int=1)
        send(cmd="advance", seconds=2.0)
        done = False
        for _ in range(500):
            st = send(cmd="inspect", target="PixelBuilderManager")["state"]
            if done or st.get("finished"):
                break
            cells = send(cmd="inspect", target="layer", index=st["CurrLayerIndex"])["state"]["cells"]
            for c in cells:
                if c["type"] == "TILE":
                    a = send(cmd="call", fn="PixelBuilderManager.colorCell", args=[c["x"], c["y"], c["z"]])
                    done = done or a.get("result", {}).get("finished", False)
            send(cmd="frames", n=1)
        send(cmd="advance", seconds=5.5)
        state = send(cmd="inspect", target="Finish")["state"]
        parts = {path: send(cmd="object", path=path)["state"].get("visibleRect") for path in PARTS}
        send(cmd="quit")
        p.wait(timeout=60)
        return state, parts
    finally:
        if p.poll() is None:
            p.kill()
        shutil.rmtree(data, ignore_errors=True)


def main():
    exe, assets = sys.argv[1], sys.argv[2]
    failures = []
    models = []
    root = os.path.join(assets, "topic models")
    for topic in sorted(os.listdir(root)):
        for name in os.listdir(os.path.join(root, topic)):
            if name.endswith(".txt") and name[:-4].isdigit():
                models.append(f"{topic}{int(name[:-4])}")
    if len(models) < 2:
        failures.append(f"no shipped topic models under {root}")
    for model in sorted(models):
        state, parts = finish_of(exe, assets, model)
        box = state.get("modelRect")
        if not state.get("shown") or not box:
            failures.append(f"{model}: no finish screen with its model ({state.get('shown')}, {box})")
            continue
        for path, part in parts.items():
            if part is None or overlap(part, box):
                failures.append(f"{model}: {path.rsplit('/', 1)[1]} {part} covers the turning model {box}")
    for f in failures:
        print(f)
    print("ok" if not failures else f"{len(failures)} failure(s) over {len(models)} models")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
