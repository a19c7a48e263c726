"""Writes the story model recipes content/stories/13-*.txt ... 40-*.txt.

Each model is drawn from boxes, ellipsoids, cylinders and cones (vox.py),
recoloured for shading, checked (size, colours, every layer coloured, one
joined piece, colours told apart) and written as recipe text. The recipes it
writes are what the game is built from; change a model here and run

    python3 tools/storygen/stories.py [NUMBER ...]
    build/debug/voxtool build

usage: stories.py [NUMBER ...]   (default: every model)
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from vox import Model  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
MODELS = {}


def model(number, slug):
    def register(fn):
        MODELS[number] = (slug, fn)
        return fn
    return register


GLADE = "Mushroom glade (story models 13-18): fox, owl on a stump, mushroom cluster, hedgehog, mossy log, berry bush."
POND = "Forest pond (story models 19-24): frog on a lily pad, duck, cattails, footbridge, rowing boat, turtle."
BEACH = "Beach day (story models 25-30): umbrella, sandcastle, beach ball, deck chair, surfboard, ice-cream cart."
HENS = "Hen house (story models 31-35): chicken coop, hen, pig, hay bales, scarecrow."
MEADOW = "Meadow farm (story models 36-40): water well, sheep, goat, apple cart, farm dog."


def surface_at(m, x, y, z_from, step, key, keys=None):
    """Recolours the first cell met going from (x, y, z_from) along z by step:
    an eye or a button on a rounded surface."""
    z = z_from
    for _ in range(40):
        k = m.get(x, y, z)
        if k is not None:
            if keys is None or k in keys:
                m.put(x, y, z, key)
            return z
        z += step
    return None


# --- Mushroom glade ---------------------------------------------------------

@model(13, "fox")
def fox():
    m = Model("Fox", [
        ("O", "#e0762b", "orange coat"),
        ("R", "#b4521f", "darker back"),
        ("C", "#f7eee0", "white chest, muzzle and tail tip"),
        ("K", "#2b2220", "socks, ear tips, eyes and nose"),
        ("P", "#f0a8a0", "inner ears"),
    ])
    m.header = [GLADE, "A red fox standing in profile, facing right: orange coat with a darker back,",
                "white chest, muzzle and tail tip, black socks, ears and nose, and a big bushy tail."]
    zc = 4.5
    # legs: black socks below, orange above
    for x in (6, 14):
        for z in (1, 7):
            m.box(x, 0, z, x + 1, 2, z + (1 if z == 1 else -1), "K")
            m.box(x, 3, z, x + 1, 7, z + (1 if z == 1 else -1), "O")
    m.ellipsoid(10.5, 7.5, zc, 6.5, 2.8, 3.6, "O")
    m.ellipsoid(15.5, 8.5, zc, 2.6, 3.0, 3.2, "O")       # shoulders and chest
    m.ellipsoid(17.5, 11.5, zc, 2.8, 2.6, 3.0, "O")      # head
    m.box(19, 10, 3, 21, 11, 6, "O")                     # muzzle
    m.box(22, 10, 4, 22, 11, 5, "K")                     # nose
    m.recolour(lambda x, y, z: y <= 10 and x >= 18, "C", only="O")   # white muzzle and cheeks
    m.recolour(lambda x, y, z: 15 <= x <= 18 and y <= 9 and (3 <= z <= 6 or y <= 7), "C", only="O")
    m.recolour(lambda x, y, z: y <= 5 and 7 <= x <= 14 and 3 <= z <= 6, "C", only="O")  # pale belly
    # ears: orange with black tips, pink inside
    for z, inner in ((2, 3), (7, 6)):
        m.box(16, 13, z, 19, 14, z, "O")
        m.box(16, 15, z, 18, 15, z, "O")
        m.box(17, 16, z, 18, 16, z, "K")
        m.box(17, 17, z, 17, 17, z, "K")
        m.put(17, 14, inner, "P")
        m.put(17, 15, inner, "P")
    # the back, darker along the top
    m.recolour(lambda x, y, z: y >= 9 and x <= 15, "R", only="O")
    # bushy tail, sweeping back and up, white at its tip
    m.ellipsoid(3.0, 8.0, zc, 3.4, 2.4, 2.2, "O")
    m.ellipsoid(0.0, 9.5, zc, 2.2, 2.0, 1.9, "C")
    m.recolour(lambda x, y, z: y >= 9 and 1 <= x <= 5, "R", only="O")
    # eyes
    surface_at(m, 19, 12, 0, 1, "K")
    surface_at(m, 19, 12, 9, -1, "K")
    m.notes = {0: "black socks", 3: "legs", 5: "pale belly", 9: "tail and back", 11: "head with eyes and muzzle",
               14: "ears with black tips"}
    return m


def write(number):
    slug, fn = MODELS[number]
    m = fn()
    m.crop()
    if m.camera is None:
        m.camera = m.auto_camera()
    probs = m.problems()
    path = os.path.join(ROOT, "content", "stories", f"{number:02d}-{slug}.txt")
    with open(path, "w") as f:
        f.write(m.text())
    n = len(m.cells)
    print(f"{number:02d}-{slug}: {m.w} x {m.h} x {m.d}, {n} cells, {len(set(m.cells.values()))} colours,"
          f" camera {m.camera}")
    for p in probs:
        print(f"  problem: {p}")
    return not probs


def main():
    numbers = [int(a) for a in sys.argv[1:]] or sorted(MODELS)
    ok = all([write(n) for n in numbers])
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
