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



@model(14, "owl-on-a-stump")
def owl():
    m = Model("Owl on a Stump", [
        ("B", "#756a60", "grey bark"),
        ("b", "#504740", "bark grooves"),
        ("T", "#e3c48f", "cut top"),
        ("t", "#c49a62", "year rings"),
        ("O", "#9a6a44", "owl feathers"),
        ("D", "#6b4630", "wings and ear tufts"),
        ("C", "#efdcb8", "pale breast and face"),
        ("Y", "#f2c230", "eyes"),
        ("K", "#221c1a", "pupils"),
        ("A", "#e88a2e", "beak and feet"),
        ("G", "#6fa34a", "moss"),
    ])
    m.header = [GLADE, "A brown owl with big yellow eyes perched on a cut tree stump: grooved bark,",
                "a pale top with year rings, roots spreading at the foot and a tuft of moss."]
    c = 6.5
    m.cylinder('y', c, c, 5.6, 0, 8, "B")
    for a in range(0, 360, 90):                              # roots
        dx, dz = math.cos(math.radians(a + 45)), math.sin(math.radians(a + 45))
        m.cylinder('y', c + dx * 5.5, c + dz * 5.5, 1.6, 0, 1, "B")
    # bark grooves: every third column round the stump
    m.recolour(lambda x, y, z: y <= 8 and (round(math.degrees(math.atan2(z - c, x - c)) / 30) % 3 == 0), "b",
               only="B")
    m.recolour(lambda x, y, z: y == 8, "T", only="Bb")
    m.recolour(lambda x, y, z: y == 8 and 2.5 <= math.hypot(x - c, z - c) <= 3.5, "t", only="T")
    m.recolour(lambda x, y, z: y == 8 and math.hypot(x - c, z - c) <= 0.8, "t", only="T")
    m.recolour(lambda x, y, z: y <= 2 and x + z <= 8, "G", only="Bb")   # moss at the front left foot
    # the owl
    m.ellipsoid(c, 13.0, c, 3.8, 4.6, 3.4, "O")               # body
    m.ellipsoid(c, 18.5, c, 3.6, 2.8, 3.2, "O")               # head
    m.recolour(lambda x, y, z: z <= 4 and 10 <= y <= 15 and abs(x - c) <= 2.6, "C", only="O")  # breast
    m.recolour(lambda x, y, z: z <= 4 and 17 <= y <= 20 and abs(x - c) <= 3.2, "C", only="O")  # face disc
    for side in (-1, 1):
        m.ellipsoid(c + side * 3.6, 13.0, c + 0.5, 1.2, 3.6, 2.6, "D")   # wings
        m.box(round(c + side * 2.5 - 0.5), 21, 6, round(c + side * 2.5 - 0.5), 22, 7, "D")  # ear tufts
    for ex in (4, 8):                                         # eyes
        m.box(ex, 18, 3, ex + 1, 19, 3, "Y")
        m.put(ex + (1 if ex == 4 else 0), 18, 3, "K")
        m.box(ex, 18, 4, ex + 1, 19, 4, "O")
    m.box(6, 16, 3, 7, 17, 3, "A")                           # beak
    m.box(6, 17, 4, 7, 17, 4, "O")
    for fx in (4, 8):                                         # feet grip the stump
        m.box(fx, 9, 3, fx + 1, 9, 4, "A")
    m.notes = {0: "roots and moss", 3: "the stump with bark grooves", 8: "the cut top with its rings",
               9: "the owl's feet", 10: "pale breast, wings", 16: "beak", 18: "eyes in the pale face",
               21: "ear tufts"}
    m.camera = "distance=190 rx=18"
    return m


@model(15, "mushroom-cluster")
def mushrooms():
    m = Model("Mushroom Cluster", [
        ("G", "#5f9e3c", "grass"),
        ("g", "#3f7a2c", "darker grass"),
        ("S", "#f3ead6", "stems"),
        ("s", "#d6c6a4", "stem shade and gills"),
        ("R", "#d8352a", "red cap"),
        ("r", "#a3241c", "red cap rim"),
        ("W", "#ffffff", "white spots"),
        ("N", "#b27a45", "brown cap"),
        ("n", "#83552f", "brown cap rim"),
        ("Y", "#f0c94a", "little yellow cap"),
        ("F", "#e886b5", "pink flower"),
    ])
    m.header = [GLADE, "Three toadstools on a mossy mound: a big red one with white spots, a brown one",
                "leaning beside it and a little yellow one in front, with a pink flower in the grass."]
    m.cylinder('y', 10, 8, 9.6, 0, 0, "g")
    m.ellipsoid(10, 0, 8, 9.2, 2.4, 7.6, "G")
    m.recolour(lambda x, y, z: y == 0, "g", only="G")
    # big red toadstool
    m.cylinder('y', 9, 9, 1.8, 2, 11, "S")
    m.cylinder('y', 9, 9, 2.4, 2, 3, "S")
    m.ellipsoid(9, 11, 9, 6.6, 5.2, 6.6, "R", where=lambda x, y, z: y >= 11)
    m.cylinder('y', 9, 9, 5.8, 11, 11, "s")
    m.recolour(lambda x, y, z: y == 11 and math.hypot(x - 9, z - 9) > 5.8, "r", only="R")
    for x, y, z in ((9, 16, 9), (6, 14, 6), (12, 14, 7), (5, 13, 11), (12, 14, 12), (9, 13, 3), (8, 15, 12),
                    (14, 12, 9), (4, 12, 8)):
        # a spot of two cells on the cap's surface
        for dx in (0, 1):
            for yy in range(y + 3, y - 4, -1):
                if m.get(x + dx, yy, z) in ("R",):
                    m.put(x + dx, yy, z, "W")
                    break
    # brown mushroom to the right
    m.cylinder('y', 16, 11, 1.3, 2, 7, "S")
    m.ellipsoid(16, 7, 11, 3.8, 3.0, 3.8, "N", where=lambda x, y, z: y >= 7)
    m.recolour(lambda x, y, z: y == 7, "n", only="N")
    m.cylinder('y', 16, 11, 3.0, 7, 7, "s")
    # little yellow one in front
    m.cylinder('y', 13, 3, 0.8, 1, 4, "S")
    m.ellipsoid(13, 4, 3, 2.4, 1.8, 2.4, "Y", where=lambda x, y, z: y >= 4)
    # a pink flower on the left
    m.box(3, 1, 4, 3, 3, 4, "g")
    m.put(3, 4, 4, "F"); m.put(2, 4, 4, "F"); m.put(4, 4, 4, "F"); m.put(3, 4, 3, "F"); m.put(3, 4, 5, "F")
    m.put(3, 5, 4, "Y")
    m.recolour(lambda x, y, z: x <= 9 and y <= 6 and (x - 9) + (z - 9) <= -3, "s", only="S")  # stem shade
    m.notes = {0: "the mossy mound", 2: "stems", 4: "little yellow cap and the flower",
               7: "brown cap", 11: "red cap with white spots"}
    return m


@model(16, "hedgehog")
def hedgehog():
    m = Model("Hedgehog", [
        ("S", "#6b4a34", "spines"),
        ("s", "#a0785a", "light spine tips"),
        ("F", "#e2c39a", "face and belly"),
        ("f", "#c29a70", "feet and ears"),
        ("K", "#1e1816", "eyes and nose"),
        ("R", "#d9372c", "apple"),
        ("L", "#5aa03a", "leaf"),
        ("T", "#7a4a22", "apple stalk"),
    ])
    m.header = [GLADE, "A round hedgehog facing right with an apple caught on its spines: dark spines",
                "with light tips in rows, a pale pointed face, a black nose, little feet."]
    m.ellipsoid(9, 2.0, 6, 8.0, 7.5, 6.2, "S", where=lambda x, y, z: y >= 1)
    m.ellipsoid(9, 2.4, 6, 7.4, 2.4, 5.0, "F", where=lambda x, y, z: y >= 1)   # belly
    # face: a cone pointing right
    m.cylinder('x', 4.0, 6, 3.6, 14, 20, "F", r2=0.9)
    m.put(21, 4, 6, "K")
    m.recolour(lambda x, y, z: x >= 20 and y >= 4, "K", only="F")
    surface_at(m, 16, 6, -3, 1, "K", keys="F")                         # eyes
    surface_at(m, 16, 6, 15, -1, "K", keys="F")
    surface_at(m, 14, 8, -3, 1, "f")                                   # ears
    surface_at(m, 14, 8, 15, -1, "f")
    # feet
    for x, z in ((4, 2), (4, 9), (13, 2), (13, 9)):
        m.box(x, 0, z, x + 1, 1, z + 1, "f")
    # rows of light tips: every other ring round the back
    m.recolour(lambda x, y, z: int(round(math.hypot(x - 9, y - 2) * 1.0)) % 3 == 0 and m.exposed(x, y, z),
               "s", only="S")
    # the apple on its back
    m.ellipsoid(8, 10.5, 6, 2.4, 2.2, 2.4, "R")
    m.put(8, 13, 6, "T")
    m.put(9, 13, 6, "L"); m.put(10, 13, 6, "L"); m.put(10, 14, 6, "L")
    m.notes = {0: "little feet", 1: "pale belly", 3: "the face and its black nose", 6: "eyes",
               8: "spines in rows of light tips", 9: "an apple on its back"}
    return m


@model(17, "mossy-log")
def mossy_log():
    m = Model("Mossy Log", [
        ("B", "#7c5535", "bark"),
        ("b", "#5c3d26", "bark grooves"),
        ("E", "#d9b482", "cut end"),
        ("e", "#a97e4e", "year rings"),
        ("H", "#3a2a1e", "hollow"),
        ("M", "#6aa83e", "moss"),
        ("m", "#4a8430", "dark moss"),
        ("R", "#d44a2e", "orange mushrooms"),
        ("C", "#f1e6cc", "mushroom stems"),
        ("F", "#8cc05a", "fern"),
    ])
    m.header = [GLADE, "A fallen log lying across the glade, hollow at the near end: grooved bark,",
                "a cut end with year rings, moss over its back, orange mushrooms and a fern."]
    m.cylinder('x', 5.0, 5.0, 5.0, 0, 22, "B")
    m.recolour(lambda x, y, z: x % 4 == 1, "b", only="B")
    m.recolour(lambda x, y, z: x == 0 or x == 22, "E", only="Bb")
    m.recolour(lambda x, y, z: (x == 0 or x == 22) and 2.5 <= math.hypot(y - 5, z - 5) <= 3.4, "e", only="E")
    m.recolour(lambda x, y, z: x == 22 and math.hypot(y - 5, z - 5) <= 1.9, "H", only="Ee")   # hollow end
    m.recolour(lambda x, y, z: x == 21 and math.hypot(y - 5, z - 5) <= 1.9, "H")
    # moss on top, thicker in the middle
    m.recolour(lambda x, y, z: y >= 8 and 3 <= x <= 19, "M", only="Bb")
    m.recolour(lambda x, y, z: y >= 9 and 6 <= x <= 15 and m.get(x, y + 1, z) is None, "m", only="M")
    m.box(7, 10, 4, 12, 10, 6, "M")
    # a clump of orange mushrooms on the side
    for x, top in ((14, 7), (16, 8), (18, 6)):
        m.box(x, 4, 0, x, top - 1, 0, "C")
        m.box(x - 1, top, -1, x + 1, top, 0, "R")
        m.put(x, top + 1, 0, "R")
    # a fern growing at the back end
    m.box(19, 10, 5, 19, 14, 5, "F")
    for y, r in ((11, 2), (12, 3), (13, 2), (14, 1)):
        m.box(19 - r, y, 5, 19 + r, y, 5, "F")
        m.box(19, y, 5 - r, 19, y, 5 + r, "F")
    m.notes = {0: "the log lies on its side", 3: "orange mushrooms on the near side", 8: "moss over its back",
               10: "a fern at the far end"}
    return m


@model(18, "berry-bush")
def berry_bush():
    m = Model("Berry Bush", [
        ("L", "#4f9a3a", "leaves"),
        ("l", "#7cc04e", "sunlit leaves"),
        ("D", "#2f6a2a", "shaded leaves"),
        ("T", "#6a4628", "trunk and soil"),
        ("R", "#e0303a", "red berries"),
        ("P", "#6a3a9a", "blueberries"),
    ])
    m.header = [GLADE, "A round berry bush on a patch of soil: leaves shaded from a dark underside to a",
                "sunlit top, with clusters of red berries and blueberries on the outside."]
    m.cylinder('y', 10, 8, 4.2, 0, 0, "T")
    m.cylinder('y', 10, 8, 1.4, 0, 4, "T")
    for cx, cy, cz, r in ((10, 8, 8, 7.0), (5, 7, 9, 4.6), (15, 7, 8, 4.6), (10, 12, 9, 4.8), (8, 7, 4, 4.4),
                          (13, 9, 5, 4.4)):
        m.ellipsoid(cx, cy, cz, r, r * 0.85, r, "L")
    m.recolour(lambda x, y, z: y <= 4 or (y <= 6 and m.get(x, y - 1, z) is None), "D", only="L")
    m.shade_top(("L",), "l")
    m.recolour(lambda x, y, z: y < 11, "L", only="l")
    # berries in 2 x 2 clusters standing out from the leaves: on the front
    # (found going back along z) and on the right side (going left along x)
    front = ((4, 8), (9, 5), (13, 9), (7, 12), (16, 6), (11, 14), (2, 5))
    side = ((7, 7), (11, 11), (4, 10))
    for i, (x, y) in enumerate(front):
        z = next(z for z in range(-5, 30) if m.get(x, y, z))
        berry = "R" if i % 2 == 0 else "P"
        for dx, dy in ((0, 0), (1, 0), (0, 1), (1, 1)):
            m.put(x + dx, y + dy, z - 1, berry)
    for i, (y, z) in enumerate(side):
        x = next(x for x in range(40, -5, -1) if m.get(x, y, z))
        berry = "P" if i % 2 == 0 else "R"
        for dz, dy in ((0, 0), (1, 0), (0, 1), (1, 1)):
            m.put(x + 1, y + dy, z + dz, berry)
    m.notes = {0: "soil and trunk", 3: "shaded leaves underneath", 8: "berries in clusters",
               11: "sunlit top"}
    return m


# --- Forest pond ------------------------------------------------------------

def water_disk(m, cx, cz, r, deep, light, ring=None):
    """A round patch of pond at y = 0 with a paler ripple ring."""
    m.cylinder('y', cx, cz, r, 0, 0, deep)
    a, b = ring or (r - 2.2, r - 1.2)
    m.recolour(lambda x, y, z: y == 0 and a <= math.hypot(x - cx, z - cz) <= b, light, only=deep)


@model(19, "frog-on-a-lily-pad")
def frog():
    m = Model("Frog on a Lily Pad", [
        ("W", "#3d7fc0", "pond water"),
        ("w", "#86bfe8", "ripples"),
        ("L", "#2f8a58", "lily pad"),
        ("l", "#1f6640", "pad veins"),
        ("G", "#8fd048", "frog"),
        ("g", "#5c9c2c", "frog's back"),
        ("Y", "#f1e9a2", "pale belly"),
        ("E", "#ffffff", "eyes"),
        ("K", "#1c1c1c", "pupils and mouth"),
        ("F", "#f08cb4", "water lily petals"),
        ("C", "#f4cf3a", "lily heart"),
    ])
    m.header = [POND, "A green frog sitting on a lily pad in the pond, facing you: big round eyes,",
                "a pale belly, folded back legs, and a pink water lily on the pad beside it."]
    c = 10
    water_disk(m, c, c, 10.4, "W", "w")
    m.cylinder('y', c, c, 7.6, 1, 1, "L")
    # the pad's notch, at the back left
    m.recolour(lambda x, y, z: y == 1 and x <= c and z >= c and abs((x - c) + (z - c)) <= 0.5 + 0 * x, "W",
               only="L")
    m.fill(lambda x, y, z: abs((c - x) - (z - c)) <= 1.0 and x < c and z > c, "W", (0, 1, 0, 20, 1, 20))
    m.fill(lambda x, y, z: m.get(x, y, z) == "W" and y == 1, None, (0, 1, 0, 20, 1, 20))
    for ang in (0, 90, 180, 300):                            # veins
        dx, dz = math.cos(math.radians(ang)), math.sin(math.radians(ang))
        for t in range(1, 7):
            x, z = round(c + dx * t), round(c + dz * t)
            if m.get(x, 1, z) == "L":
                m.put(x, 1, z, "l")
    # the frog, facing the front (z = 0)
    m.ellipsoid(c, 4.5, 10.5, 4.2, 2.8, 4.6, "G", where=lambda x, y, z: y >= 2)
    m.ellipsoid(c, 6.0, 8.0, 3.4, 2.2, 3.0, "G")                # head
    m.recolour(lambda x, y, z: y >= 6 and z >= 9, "g", only="G")
    m.recolour(lambda x, y, z: y <= 4 and z <= 8, "Y", only="G")
    for side in (-1, 1):
        m.ellipsoid(c + side * 4.2, 3.0, 11.5, 1.6, 1.4, 3.0, "G")   # folded back legs
        m.box(c + side * 3 - (1 if side < 0 else 0), 2, 5, c + side * 3 + (0 if side < 0 else 1), 2, 7, "G")
        ex = c + side * 2
        m.ellipsoid(ex, 8.2, 7.4, 1.3, 1.3, 1.3, "E")            # eyes
        m.put(ex, 8, 6, "K")
    m.box(c - 1, 5, 5, c + 1, 5, 5, "K")                      # mouth
    # a water lily on the pad
    lx, lz = 15, 6
    m.box(lx - 1, 2, lz - 1, lx + 1, 2, lz + 1, "F")
    for dx, dz in ((1, 0), (-1, 0), (0, 1), (0, -1)):
        m.put(lx + dx, 3, lz + dz, "F")
    m.put(lx, 3, lz, "C")
    m.notes = {0: "pond water with a ripple", 1: "the lily pad and its veins", 2: "the frog sits on the pad",
               5: "its mouth", 7: "big round eyes"}
    m.camera = "distance=200 rx=30"
    return m


@model(20, "duck")
def duck():
    m = Model("Duck", [
        ("B", "#bdb8ae", "grey body"),
        ("b", "#8f8474", "brown wings"),
        ("U", "#3a5fc0", "blue wing stripe"),
        ("C", "#7a4632", "chestnut chest"),
        ("H", "#2f7a4a", "green head"),
        ("W", "#ffffff", "white collar and tail"),
        ("K", "#1e1e1e", "tail curl and eyes"),
        ("Y", "#eec232", "yellow bill"),
        ("O", "#f08a24", "orange feet"),
    ])
    m.header = [POND, "A drake standing in profile, facing right: a green head with a white collar,",
                "a yellow bill, a chestnut chest, grey body, brown wings with a blue stripe, orange feet."]
    zc = 5
    for x in (8, 11):                                         # legs and webbed feet
        m.box(x, 1, zc - 1, x, 3, zc - 1, "O")
        m.box(x, 1, zc + 1, x, 3, zc + 1, "O")
        m.box(x - 1, 0, zc - 2, x + 1, 0, zc - 1, "O")
        m.box(x - 1, 0, zc + 1, x + 1, 0, zc + 2, "O")
    m.ellipsoid(9.5, 6.0, zc, 6.8, 3.4, 3.8, "B")
    m.recolour(lambda x, y, z: x >= 13, "C", only="B")
    m.ellipsoid(2.5, 7.5, zc, 2.2, 1.6, 2.4, "W")               # tail
    m.box(1, 9, zc, 2, 9, zc, "K")
    m.put(2, 10, zc, "K")
    for side in (-1, 1):                                       # wings along the sides
        m.ellipsoid(8.5, 7.0, zc + side * 3.2, 5.0, 2.2, 1.2, "b")
        m.recolour(lambda x, y, z: 9 <= x <= 10 and 6 <= y <= 7 and (z - zc) * side >= 3, "U", only="b")
    m.cylinder('y', 14.5, zc, 1.9, 7, 11, "H")               # neck
    m.recolour(lambda x, y, z: y == 9, "W", only="H")
    m.ellipsoid(15.5, 12.5, zc, 2.8, 2.4, 2.3, "H")            # head
    m.box(18, 11, zc - 1, 19, 12, zc + 1, "Y")                # bill
    m.box(20, 11, zc - 1, 20, 11, zc + 1, "Y")
    surface_at(m, 16, 13, -2, 1, "K")
    surface_at(m, 16, 13, 12, -1, "K")
    m.notes = {0: "webbed feet", 1: "orange legs", 4: "grey body, chestnut chest", 6: "brown wings with a blue stripe",
               9: "the white collar", 10: "green head and yellow bill"}
    return m


@model(21, "cattails")
def cattails():
    m = Model("Cattails", [
        ("W", "#3d7fc0", "pond water"),
        ("w", "#86bfe8", "ripples"),
        ("M", "#6a4a30", "muddy bank"),
        ("S", "#4c8a32", "stalks"),
        ("L", "#84c24c", "leaves"),
        ("D", "#33662a", "shaded leaves"),
        ("T", "#7a4322", "brown cattail heads"),
        ("P", "#d8c488", "pale tips"),
        ("R", "#3aa0d0", "dragonfly"),
    ])
    m.header = [POND, "A clump of cattails growing from the pond's muddy edge: tall stalks with brown",
                "velvet heads and pale tips, long leaves leaning out, and a blue dragonfly on a leaf."]
    c = 8
    water_disk(m, c, c, 8.4, "W", "w")
    m.ellipsoid(c, 0, c, 5.6, 2.4, 5.4, "M")
    stalks = ((6, 7, 22), (9, 9, 25), (11, 6, 19), (7, 4, 16), (10, 11, 21))
    for x, z, h in stalks:
        m.box(x, 1, z, x, h + 2, z, "S")
        m.box(x, h - 5, z, x + 1, h, z + 1, "T")
        m.box(x, h + 1, z, x, h + 3, z, "P")
    blades = ((5, 6, -4, 14, 1), (10, 8, 4, 16, 2), (8, 10, -2, 13, 6), (12, 7, 5, 11, -2), (7, 5, -3, 12, -4),
              (9, 6, 2, 18, -3))
    for x, z, dx, top, dz in blades:
        m.line((x, 1, z), (x + dx, top, z + dz), "L")
    m.recolour(lambda x, y, z: y <= 5, "D", only="L")
    # a dragonfly resting on the end of a leaf
    end = (10 + 4, 16, 8 + 2)
    m.put(end[0], end[1] + 1, end[2], "R")
    m.put(end[0] + 1, end[1] + 1, end[2], "R")
    m.put(end[0] + 2, end[1] + 1, end[2], "R")
    m.put(end[0] + 1, end[1] + 1, end[2] - 1, "w")
    m.put(end[0] + 1, end[1] + 1, end[2] + 1, "w")
    m.notes = {0: "pond water", 1: "the muddy bank", 3: "leaves and stalks", 10: "brown cattail heads",
               17: "a dragonfly on a leaf", 20: "pale tips"}
    return m


@model(22, "footbridge")
def footbridge():
    m = Model("Wooden Footbridge", [
        ("A", "#d19a5c", "light planks"),
        ("a", "#b07840", "darker planks"),
        ("D", "#6e4526", "beams and posts"),
        ("R", "#b04a30", "red hand rails"),
        ("G", "#6aac44", "grass"),
        ("E", "#8a6440", "earth"),
        ("S", "#9a9890", "stones"),
        ("W", "#3d7fc0", "water"),
        ("w", "#86bfe8", "ripples"),
        ("Y", "#f6d35a", "lantern"),
    ])
    m.header = [POND, "A little arched footbridge over the stream: planks in two tones, beams under them,",
                "posts and hand rails, grassy stone banks at both ends and a lantern on one post."]
    L = 26
    deck = [2 + round(4.2 * math.sin(math.pi * x / (L - 1))) for x in range(L)]
    # water and banks
    m.box(4, 0, 0, L - 5, 0, 8, "W")
    m.recolour(lambda x, y, z: z in (2, 6) and x % 5 != 0, "w", only="W")
    for x0, x1 in ((-2, 3), (L - 4, L + 1)):
        m.box(x0, 0, -1, x1, 2, 9, "E")
        m.box(x0, 3, -1, x1, 3, 9, "G")
        m.recolour(lambda x, y, z: y == 1 and (x + z) % 3 == 0, "S", only="E")
    for x in range(L):
        m.box(x, deck[x] - 1, 1, x, deck[x], 7, "A" if x % 2 == 0 else "a")
        for z in (1, 7):                                      # beams under the deck edges
            m.box(x, deck[x] - 2, z, x, deck[x] - 1, z, "D")
    for x in range(L):                                        # posts and rails
        for z in (0, 8):
            if x % 5 == 0 or x == L - 1:
                m.box(x, deck[x] - 1, z, x, deck[x] + 4, z, "D")
            lo, hi = deck[x] + 4, deck[min(x + 1, L - 1)] + 4
            m.box(x, min(lo, hi), z, x, max(lo, hi), z, "R")
            m.box(x, deck[x] - 1, z, x, deck[x] - 1, z, "D")
    m.put(10, deck[10] + 5, 0, "Y")
    m.put(10, deck[10] + 6, 0, "D")
    m.notes = {0: "the stream and its banks", 3: "grass on the banks", 4: "the deck rises over the water"}
    m.camera = "distance=240 rx=24"
    return m


@model(23, "rowing-boat")
def rowing_boat():
    m = Model("Rowing Boat", [
        ("B", "#2f4f86", "hull bottom"),
        ("W", "#f2eee4", "white hull"),
        ("R", "#c8402e", "red stripe"),
        ("G", "#6e4526", "gunwale"),
        ("I", "#c08850", "inside planks"),
        ("S", "#8a5a34", "seats"),
        ("O", "#d8b070", "oars"),
        ("o", "#3f9a8a", "oar blades"),
        ("Y", "#f2c230", "brass ring"),
    ])
    m.header = [POND, "A rowing boat seen from above and the side: a blue bottom, white sides with a red",
                "stripe, a wooden rim, planks and two seats inside, and the oars resting out over the water."]
    L, zc = 22, 6.0
    for x in range(L):
        # a square stern at x = 0, widest a third of the way along, a pointed bow
        half = 3.4 + 1.2 * x / 8 if x <= 8 else 4.6 * math.sqrt(max(0.0, 1 - ((x - 8) / 13.6) ** 2))
        for y in range(7):
            hw = half * (0.5 + 0.5 * y / 6) if y < 6 else half
            for z in range(-2, 15):
                d = abs(z + 0.5 - (zc + 0.5))
                if d <= hw + 0.01:
                    m.put(x, y, z, "W")
    # hollow it out above the floor, leaving a one-cell wall
    def interior(x, y, z):
        return all((x + a, y, z + c) in m.cells for a, c in ((0, 0), (1, 0), (-1, 0), (0, 1), (0, -1)))

    # a cell goes when it and the cell under it are both inside their layers,
    # so the wall of each layer stands on the wall below it
    inner = [(x, y, z) for (x, y, z) in m.cells if y >= 2 and interior(x, y, z) and interior(x, y - 1, z)]
    for cell in inner:
        m.put(*cell, None)
    m.recolour(lambda x, y, z: y <= 1, "B", only="W")
    m.recolour(lambda x, y, z: y == 1 and m.get(x, 2, z) is None, "I", only="B")
    m.recolour(lambda x, y, z: y == 5, "R", only="W")
    m.recolour(lambda x, y, z: y == 6, "G", only="W")
    for x in (6, 13):                                         # seats from side to side
        zs = [z for z in range(-2, 15) if m.get(x, 4, z)]
        m.box(x, 4, min(zs), x + 1, 4, max(zs), "S")
    # oars: from the rowlocks out over the water on both sides
    for z0, dz in ((0, -1), (12, 1)):
        zr = next(z for z in (range(0, 13) if dz < 0 else range(12, -1, -1)) if m.get(10, 5, z))
        m.line((10, 7, zr), (12, 5, zr + dz * 4), "O")
        m.box(12, 4, zr + dz * 5, 14, 5, zr + dz * 6, "o")
    bow = max((c for c in m.cells if c[1] == 6), key=lambda c: c[0])
    m.put(bow[0], 7, bow[2], "Y")                             # a brass ring on the bow
    m.notes = {0: "the bottom", 2: "white sides", 4: "seats and oar blades", 5: "the red stripe", 6: "the rim",
               7: "oars in their rowlocks"}
    return m


@model(24, "turtle")
def turtle():
    m = Model("Turtle", [
        ("S", "#5a8a36", "shell"),
        ("s", "#3c5f26", "shell seams"),
        ("H", "#7fb04a", "top plates"),
        ("Y", "#d9b75a", "shell rim"),
        ("P", "#ece0a0", "pale underside"),
        ("K", "#cdd27e", "skin"),
        ("k", "#8c7a3e", "skin spots and claws"),
        ("E", "#1c1c1c", "eyes"),
    ])
    m.header = [POND, "A turtle walking to the right: a domed green shell in plates with dark seams and",
                "a golden rim, a pale underside, its head up, four stout legs and a little tail."]
    zc = 7.0
    m.ellipsoid(10, 2, zc, 7.6, 6.4, 6.4, "S", where=lambda x, y, z: y >= 2)
    m.ellipsoid(10, 2, zc, 6.8, 1.0, 5.8, "P", where=lambda x, y, z: y >= 1)
    m.recolour(lambda x, y, z: y <= 3, "Y", only="S")
    # plates: seams on a grid, the top plates lighter
    m.recolour(lambda x, y, z: y >= 4 and (x % 4 == 0 or round(z) % 4 == 3) and m.exposed(x, y, z), "s", only="S")
    m.recolour(lambda x, y, z: y >= 7 and m.get(x, y + 1, z) is None, "H", only="S")
    for lx in (5, 15):                                        # legs
        for lz in (2, 12):
            m.box(lx - 1, 0, lz - 1, lx + 1, 2, lz + 1, "K")
            m.put(lx + 1, 0, lz + (-1 if lz < zc else 1), "k")
    m.ellipsoid(18.5, 4.5, zc, 2.8, 2.0, 2.0, "K")             # neck and head
    m.box(17, 3, 6, 18, 4, 8, "K")
    m.recolour(lambda x, y, z: y == 5 and x == 19, "k", only="K")
    surface_at(m, 20, 5, -2, 1, "E")
    surface_at(m, 20, 5, 16, -1, "E")
    m.box(1, 2, 7, 2, 2, 7, "K")                              # tail
    m.notes = {0: "four stout legs", 1: "pale underside", 2: "the golden rim", 4: "shell plates and the head",
               7: "lighter plates on top"}
    return m


# --- Beach day --------------------------------------------------------------

def sand_patch(m, cx, cz, rx, rz, key, dark):
    """A low mound of sand at the foot of a model, darker at its edge."""
    m.ellipsoid(cx, 0, cz, rx, 1.6, rz, key)
    m.recolour(lambda x, y, z: y == 0 and ((x - cx) / rx) ** 2 + ((z - cz) / rz) ** 2 > 0.55, dark, only=key)


def angle_of(x, z, cx, cz):
    return math.degrees(math.atan2(z - cz, x - cx)) % 360


@model(25, "beach-umbrella")
def beach_umbrella():
    m = Model("Beach Umbrella", [
        ("R", "#e0402f", "red stripes"),
        ("W", "#fbf7ee", "white stripes"),
        ("r", "#a82c22", "red underside"),
        ("w", "#d2cbbf", "white underside"),
        ("P", "#8a6040", "pole"),
        ("S", "#f0d89a", "sand"),
        ("s", "#d6b874", "darker sand"),
        ("T", "#3a9ad8", "towel"),
        ("Y", "#f4c430", "towel stripe and top knob"),
    ])
    m.header = [BEACH, "A striped beach umbrella stuck in the sand: eight red and white panels, darker",
                "underneath, a wooden pole and a blue towel spread out in its shade."]
    c = 11
    sand_patch(m, c, c, 11.4, 10.4, "S", "s")
    m.box(c, 1, c, c, 15, c, "P")
    for y in range(14, 19):                                    # the canopy, a shallow cone
        r = 11.0 - (y - 14) * 2.4
        m.cylinder('y', c, c, r, y, y, "W")
    m.recolour(lambda x, y, z: int(angle_of(x, z, c, c) // 45) % 2 == 0, "R", only="W")
    for (x, y, z), k in list(m.cells.items()):
        if y >= 14 and (x, y - 1, z) not in m.cells and k in "RW":
            m.put(x, y, z, "r" if k == "R" else "w")
    m.put(c, 19, c, "Y")
    m.box(c - 8, 1, c - 6, c - 3, 1, c + 4, "T")               # towel
    m.recolour(lambda x, y, z: y == 1 and z in (c - 3, c + 1), "Y", only="T")
    m.notes = {0: "sand", 1: "the towel and the pole", 14: "the canopy, red and white panels"}
    m.camera = "distance=220 rx=26"
    return m


@model(26, "sandcastle")
def sandcastle():
    m = Model("Sandcastle", [
        ("S", "#ecc77e", "sand walls"),
        ("s", "#c9a25a", "wet sand and shade"),
        ("L", "#f8e2aa", "dry sand tops"),
        ("D", "#6a4a2e", "doorway and windows"),
        ("W", "#4a9ad8", "moat water"),
        ("R", "#e0402f", "red flag"),
        ("P", "#ffffff", "flagpole and shells"),
        ("K", "#f29a8a", "pink shells"),
    ])
    m.header = [BEACH, "A sandcastle with four round towers and a tall keep, battlements on every wall,",
                "a dark doorway and windows, a red flag on top, shells, and a moat of sea water."]
    m.box(-2, 0, -2, 21, 0, 21, "s")
    m.fill(lambda x, y, z: not (1 <= x <= 18 and 1 <= z <= 18) and not (3 <= x <= 16 and 3 <= z <= 16) and True,
           "W", (-1, 0, -1, 20, 0, 20))
    m.fill(lambda x, y, z: (x in (-2, 21) or z in (-2, 21)), "s", (-2, 0, -2, 21, 0, 21))
    m.box(2, 1, 2, 17, 6, 17, "S")                             # walls round a yard
    m.box(4, 5, 4, 15, 6, 15, None)
    m.box(4, 1, 4, 15, 4, 15, "S")
    for x in range(2, 18):                                     # battlements
        for z in (2, 17):
            if x % 2 == 0:
                m.put(x, 7, z, "S")
    for z in range(2, 18):
        for x in (2, 17):
            if z % 2 == 0:
                m.put(x, 7, z, "S")
    for tx, tz in ((2.5, 2.5), (16.5, 2.5), (2.5, 16.5), (16.5, 16.5)):   # corner towers
        m.cylinder('y', tx, tz, 2.6, 1, 10, "S")
        m.cylinder('y', tx, tz, 2.6, 11, 11, "S", where=lambda x, y, z: (x + z) % 2 == 0)
    m.cylinder('y', 9.5, 9.5, 4.2, 5, 14, "S")                # the keep
    m.cylinder('y', 9.5, 9.5, 4.2, 15, 15, "S", where=lambda x, y, z: (x + z) % 2 == 1)
    m.cylinder('y', 9.5, 9.5, 2.2, 15, 16, "S")
    m.recolour(lambda x, y, z: m.get(x, y + 1, z) is None, "L", only="S")
    m.recolour(lambda x, y, z: y <= 1 or (m.get(x, y - 1, z) is None and y > 0), "s", only="S")
    m.box(9, 1, 2, 10, 4, 2, "D")                              # doorway
    for x, y, z in ((2, 8, 0), (16, 8, 0), (9, 11, 5), (10, 11, 5)):
        surface_at(m, x, y, -3, 1, "D")
    m.box(10, 17, 10, 10, 21, 10, "P")                         # flag
    m.box(11, 19, 10, 13, 21, 10, "R")
    for x, z, k in ((6, 1, "P"), (13, 1, "K"), (1, 9, "K"), (18, 6, "P")):
        m.put(x, 1, z, k) if m.get(x, 0, z) else None
    m.notes = {0: "the moat and the beach", 1: "walls and corner towers with shells at their feet",
               7: "battlements", 11: "the keep's windows", 17: "a red flag"}
    return m


@model(27, "beach-ball")
def beach_ball():
    m = Model("Beach Ball", [
        ("R", "#e2372c", "red panel"),
        ("Y", "#f6c92c", "yellow panel"),
        ("B", "#2f7fd6", "blue panel"),
        ("G", "#3fb060", "green panel"),
        ("W", "#fbf8f0", "white panels and caps"),
        ("S", "#f0d89a", "sand"),
    ])
    m.header = [BEACH, "A beach ball resting on the sand: six panels round it in red, white, yellow,",
                "white, blue and green, meeting at white caps at the top and the bottom."]
    c, r = 8.0, 7.6
    m.cylinder('y', c, c, 6.0, 0, 0, "S")
    m.ellipsoid(c, 8.4, c, r, r, r, "W", where=lambda x, y, z: y >= 1)
    order = ["R", "W", "Y", "G", "B", "W"]
    order = ["R", "W", "Y", "W", "B", "G"]
    m.recolour(lambda x, y, z: True, "W", only="W")
    for (x, y, z), k in list(m.cells.items()):
        if k != "W" or y == 0:
            continue
        if abs(y - 8.4) >= r * 0.8:
            continue                                        # the caps stay white
        panel = int(((angle_of(x, z, c, c) + 15) % 360) // 60)
        m.put(x, y, z, order[panel])
    m.notes = {0: "sand", 1: "the bottom cap", 3: "six panels round the ball", 15: "the top cap"}
    m.camera = "distance=170 rx=24"
    return m


@model(28, "deck-chair")
def deck_chair():
    m = Model("Deck Chair", [
        ("F", "#c8904e", "wooden frame"),
        ("f", "#8e5e30", "frame shade"),
        ("B", "#2f6fc4", "blue stripes"),
        ("W", "#fbf7ee", "white stripes"),
        ("S", "#f0d89a", "sand"),
        ("s", "#d6b874", "darker sand"),
        ("D", "#e85d8a", "drink"),
        ("Y", "#f6d84a", "lemon slice"),
    ])
    m.header = [BEACH, "A folding deck chair on the sand, seen from its side: a wooden frame, a blue and",
                "white striped sling leaning back, and a pink drink with lemon on the sand beside it."]
    sand_patch(m, 9, 6, 11.6, 8.4, "S", "s")
    zw0, zw1 = 2, 10
    # side frames: a back leg leaning back, a front leg, arm rests
    for z in (zw0, zw1):
        m.line((14, 1, z), (4, 14, z), "F")                   # back rest rail
        m.line((4, 1, z), (12, 7, z), "F")                    # front leg up to the seat
        m.line((12, 7, z), (16, 7, z), "F")                   # arm rest
        m.line((16, 1, z), (16, 7, z), "f")                   # front post
    # the sling: from the top of the back down to the seat front
    for z in range(zw0 + 1, zw1):
        k = "B" if (z - zw0) % 2 == 1 else "W"
        m.line((5, 13, z), (11, 5, z), k)
        m.line((11, 5, z), (15, 6, z), k)
    for z in (zw0 + 2, zw1 - 2):
        m.box(15, 1, z, 16, 1, z, "f")                       # feet of the front post rest in the sand
    m.box(16, 1, zw0, 16, 1, zw1, "f")
    m.box(4, 1, zw0, 4, 1, zw1, "f")
    m.box(19, 1, 3, 19, 3, 3, "D")                             # a drink
    m.box(19, 4, 3, 19, 4, 3, "Y")
    m.notes = {0: "sand", 1: "feet and a drink", 5: "the striped sling", 7: "arm rests",
               13: "the top of the back"}
    return m


@model(29, "surfboard")
def surfboard():
    m = Model("Surfboard", [
        ("W", "#fbf7ee", "white board"),
        ("O", "#f08a30", "orange stripe"),
        ("T", "#2fb0b8", "teal stripe"),
        ("K", "#2a2a2a", "fin and leash"),
        ("S", "#f0d89a", "sand"),
        ("s", "#d6b874", "darker sand"),
        ("H", "#e86a8a", "starfish"),
        ("P", "#a87a4a", "driftwood"),
    ])
    m.header = [BEACH, "A surfboard standing upright in a mound of sand: a white board with an orange and",
                "a teal stripe down its middle, a black fin, a pink starfish and driftwood at its foot."]
    sand_patch(m, 8, 6, 8.8, 6.6, "S", "s")
    m.ellipsoid(8, 0, 6, 5.2, 3.2, 4.2, "S")
    cx = 8
    for y in range(1, 29):
        # the board's outline: a round tail, a wide middle and a pointed nose
        t = (y - 1) / 27.0
        half = 3.4 * math.sqrt(max(0.0, 1 - ((t - 0.42) / 0.6) ** 2)) if t > 0.42 else 2.6 + 0.8 * math.sqrt(
            max(0.0, 1 - ((0.42 - t) / 0.45) ** 2))
        for x in range(cx - 4, cx + 5):
            if abs(x - cx) <= half:
                m.box(x, y, 5, x, y, 6, "W")
    m.recolour(lambda x, y, z: x == cx and y >= 4, "O", only="W")
    m.recolour(lambda x, y, z: x in (cx - 2, cx + 2) and 6 <= y <= 22, "T", only="W")
    m.box(cx, 4, 7, cx, 8, 8, "K")                             # fin at the back
    m.box(cx, 4, 9, cx, 5, 9, "K")
    for dx, dz in ((0, 0), (1, 0), (-1, 0), (0, 1), (0, -1), (2, 0), (-2, 0), (0, 2)):
        m.put(3 + dx, 1, 2 + dz, "H") if m.get(3 + dx, 0, 2 + dz) else None
    m.line((11, 1, 2), (15, 1, 4), "P")
    m.put(3, 2, 2, "H")
    m.notes = {0: "the sand mound", 1: "a starfish and driftwood", 4: "the fin", 6: "the board's stripes"}
    m.camera = "distance=230 rx=16"
    return m


@model(30, "ice-cream-cart")
def ice_cream_cart():
    m = Model("Ice-Cream Cart", [
        ("C", "#8ad0e8", "blue cart"),
        ("c", "#5aa6c8", "cart shade"),
        ("W", "#fbf7ee", "white trim and canopy"),
        ("R", "#e85a7a", "pink canopy stripes"),
        ("K", "#3a3a3a", "wheels"),
        ("G", "#c0c0c0", "hubs and handle"),
        ("N", "#d9a05a", "cones"),
        ("P", "#f7b0c8", "strawberry scoop"),
        ("V", "#f6ecc8", "vanilla scoop"),
        ("H", "#7a4a2e", "chocolate scoop"),
        ("M", "#a0d890", "mint scoop"),
    ])
    m.header = [BEACH, "An ice-cream cart on two wheels: a blue box with white trim and a handle, a pink",
                "and white striped canopy on poles, and cones with four flavours on its counter."]
    m.box(3, 3, 3, 18, 10, 10, "C")
    m.recolour(lambda x, y, z: y == 3 or z == 10, "c", only="C")
    m.box(3, 11, 3, 18, 11, 10, "W")                           # counter top
    m.box(3, 6, 2, 18, 6, 2, "W")                              # a white band along the front
    for wz in (1, 12):                                          # wheels on the sides
        m.cylinder('z', 8, 4, 3.2, wz, wz + 1, "K")
        m.cylinder('z', 8, 4, 1.0, wz, wz + 1, "G")
    m.box(8, 4, 2, 8, 4, 11, "G")                               # the axle
    m.box(16, 0, 5, 17, 2, 8, "G")                              # a stand at the other end
    m.line((19, 8, 4), (22, 9, 4), "G")                        # handle
    m.line((19, 8, 9), (22, 9, 9), "G")
    m.box(22, 9, 4, 22, 9, 9, "G")
    for px in (4, 17):                                          # canopy poles
        for pz in (4, 9):
            m.box(px, 12, pz, px, 16, pz, "G")
    for y, grow in ((17, 2), (18, 1), (19, 0)):
        m.box(3 - grow, y, 3 - grow, 18 + grow, y, 10 + grow, "W")
    m.recolour(lambda x, y, z: y >= 17 and (x // 2) % 2 == 0, "R", only="W")
    m.put(10, 20, 6, "R"); m.put(11, 20, 6, "R"); m.put(10, 20, 7, "R"); m.put(11, 20, 7, "R")
    for x, flavour in ((6, "P"), (9, "V"), (12, "H"), (15, "M")):  # cones on the counter
        m.box(x, 12, 5, x, 12, 5, "N")
        m.box(x, 13, 5, x, 13, 5, "N")
        m.box(x - 1, 14, 4, x + 1, 14, 6, flavour)
        m.put(x, 15, 5, flavour)
    m.notes = {0: "the stand", 1: "wheels", 6: "a white band", 11: "the counter", 12: "cones with four flavours",
               17: "the striped canopy"}
    return m


# --- Hen house --------------------------------------------------------------

@model(31, "chicken-coop")
def chicken_coop():
    m = Model("Chicken Coop", [
        ("W", "#e8d2a6", "pale plank walls"),
        ("w", "#c7ab7a", "plank gaps"),
        ("F", "#7a4a2a", "frame and legs"),
        ("R", "#b83a2e", "red roof"),
        ("r", "#8a2a22", "roof ridge and edge"),
        ("D", "#3a2a22", "doorway"),
        ("Y", "#f2c94a", "straw and window light"),
        ("G", "#6aac44", "grass"),
        ("g", "#4e8c34", "darker grass"),
    ])
    m.header = [HENS, "A little chicken coop on legs over the grass: plank walls in a frame, a red",
                "gabled roof, a round doorway with a ramp down, a lit window and straw at the door."]
    m.box(-2, 0, -3, 21, 0, 14, "G")
    m.recolour(lambda x, y, z: (x + 2 * z) % 7 == 0, "g", only="G")
    for x in (2, 17):                                          # legs
        for z in (2, 10):
            m.box(x, 1, z, x, 4, z, "F")
    m.box(2, 5, 2, 17, 5, 10, "F")                              # floor
    m.box(2, 6, 2, 17, 12, 10, "W")                             # walls
    m.recolour(lambda x, y, z: y % 2 == 0, "w", only="W")
    for x, z in ((2, 2), (17, 2), (2, 10), (17, 10)):          # corner posts
        m.box(x, 6, z, x, 12, z, "F")
    for y in range(13, 19):                                    # gable roof, ridge along x
        inset = y - 13
        m.box(1, y, 1 + inset, 18, y, 11 - inset, "R")
        if 11 - inset > 1 + inset:
            m.box(2, y, 2 + inset, 17, y, 10 - inset, "W")
            m.box(3, y, 3 + inset, 16, y, 9 - inset, "W")
    m.fill(lambda x, y, z: m.get(x, y, z) == "W" and y >= 13 and x not in (1, 18), "R", (1, 13, 1, 18, 18, 11))
    m.fill(lambda x, y, z: m.get(x, y, z) == "R" and (x in (1, 18)), "r", (1, 13, 1, 18, 18, 11))
    m.recolour(lambda x, y, z: y == 18 or z in (1, 11), "r", only="R")
    m.fill(lambda x, y, z: True, "W", (2, 13, 2, 2, 17, 10))   # gable ends
    m.fill(lambda x, y, z: True, "W", (17, 13, 2, 17, 17, 10))
    m.fill(lambda x, y, z: abs(z - 6) > (17 - y) + 0.01, None, (2, 13, 2, 2, 17, 10))
    m.fill(lambda x, y, z: abs(z - 6) > (17 - y) + 0.01, None, (17, 13, 2, 17, 17, 10))
    m.box(8, 6, 2, 10, 9, 2, "D")                              # doorway
    m.put(9, 10, 2, "D")
    m.box(13, 9, 2, 15, 10, 2, "Y")                            # window
    m.box(14, 9, 2, 14, 10, 2, "F")
    for i in range(5):                                         # ramp
        m.box(8, 5 - i, 1 - i, 10, 5 - i, 2 - i, "F" if i % 2 else "W")
    m.box(7, 1, -4, 11, 1, -3, "Y")
    m.box(7, 0, -4, 11, 0, -3, "G")
    m.notes = {0: "grass", 1: "legs and the ramp", 5: "the floor", 6: "plank walls with a doorway and a window",
               13: "the red roof"}
    return m


@model(32, "hen")
def hen():
    m = Model("Hen", [
        ("B", "#c87a3a", "russet feathers"),
        ("b", "#93542a", "darker wings and tail"),
        ("C", "#f0c48a", "pale breast"),
        ("R", "#e0302a", "comb and wattle"),
        ("Y", "#f2b42a", "beak and legs"),
        ("K", "#1e1a18", "eyes"),
        ("S", "#e8d08a", "straw"),
        ("E", "#f7efe0", "egg"),
    ])
    m.header = [HENS, "A russet hen standing on a little straw nest with an egg, facing right: darker",
                "wings and tail, a pale breast, a red comb and wattle, a yellow beak and legs."]
    zc = 5.5
    m.ellipsoid(6, 0, zc, 6.4, 1.4, 5.4, "S")                 # the nest
    m.ellipsoid(2.0, 1.6, 2.5, 1.1, 1.4, 1.1, "E")
    for z in (4, 7):                                           # legs
        m.box(9, 1, z, 9, 3, z, "Y")
        m.box(9, 1, z, 11, 1, z, "Y")
    m.ellipsoid(8, 7.0, zc, 5.6, 3.8, 3.6, "B")               # body
    m.ellipsoid(12.5, 8.0, zc, 2.2, 3.2, 2.8, "C")             # breast
    m.ellipsoid(13.5, 12.0, zc, 2.4, 2.4, 2.2, "B")            # head
    m.box(16, 11, 5, 17, 12, 6, "Y")                           # beak
    m.box(12, 14, 5, 14, 15, 6, "R")                           # comb
    m.box(13, 16, 5, 13, 16, 6, "R")
    m.box(15, 9, 5, 15, 10, 6, "R")                            # wattle
    m.ellipsoid(2.5, 10.0, zc, 2.0, 3.4, 2.4, "b")              # tail feathers up behind
    for side in (-1, 1):
        m.ellipsoid(7.5, 7.5, zc + side * 3.2, 4.0, 2.4, 1.0, "b")   # wings
    surface_at(m, 14, 12, -2, 1, "K")
    surface_at(m, 14, 12, 12, -1, "K")
    m.recolour(lambda x, y, z: y <= 4, "C", only="B")
    m.notes = {0: "a straw nest with an egg", 1: "yellow legs", 4: "the body", 11: "head, beak and wattle",
               14: "the red comb"}
    return m


@model(33, "pig")
def pig():
    m = Model("Pig", [
        ("P", "#f4a8b4", "pink skin"),
        ("p", "#d97e90", "darker pink belly and ears"),
        ("N", "#e06a80", "snout"),
        ("K", "#2a2020", "eyes and nostrils"),
        ("H", "#4a302a", "hooves"),
        ("M", "#a07850", "mud puddle"),
        ("m", "#7a5636", "wet mud"),
    ])
    m.header = [HENS, "A round pink pig standing in a mud puddle, facing right: a darker belly, big",
                "floppy ears, a snout with nostrils, a curly tail and dark hooves."]
    zc = 5.5
    m.ellipsoid(9, 0, zc, 10.4, 1.2, 7.0, "M")
    m.recolour(lambda x, y, z: ((x - 9) / 10.4) ** 2 + ((z - zc) / 7.0) ** 2 < 0.35, "m", only="M")
    for x in (5, 12):
        for z in (3, 7):
            m.box(x, 1, z, x + 1, 1, z + 1, "H")
            m.box(x, 2, z, x + 1, 4, z + 1, "P")
    m.ellipsoid(9, 7.5, zc, 7.2, 4.4, 4.4, "P")
    m.recolour(lambda x, y, z: y <= 4, "p", only="P")
    m.ellipsoid(16, 8.5, zc, 2.8, 3.2, 3.4, "P")               # head
    m.box(18, 7, 4, 19, 9, 7, "N")                              # snout
    m.put(19, 8, 4, "K"); m.put(19, 8, 7, "K")
    for z in (3, 8):                                            # floppy ears
        m.box(16, 11, z, 17, 12, z, "p")
        m.box(17, 10, z, 18, 10, z, "p")
    surface_at(m, 17, 10, -2, 1, "K", keys="P")
    surface_at(m, 17, 10, 12, -1, "K", keys="P")
    for x, y in ((1, 8), (0, 8), (0, 9), (0, 10), (1, 10)):    # curly tail
        m.put(x, y, 5, "p")
    m.notes = {0: "a mud puddle", 1: "dark hooves", 2: "pink legs, a darker belly", 7: "the snout",
               10: "floppy ears and a curly tail"}
    return m


@model(34, "hay-bales")
def hay_bales():
    m = Model("Hay Bales", [
        ("H", "#e8c460", "hay"),
        ("h", "#c49a3a", "hay in shade"),
        ("L", "#f6e09a", "cut ends"),
        ("T", "#b0523a", "red twine"),
        ("G", "#6aac44", "grass"),
        ("P", "#8a5a34", "pitchfork handle"),
        ("S", "#9aa0a8", "pitchfork tines"),
    ])
    m.header = [HENS, "A stack of hay bales, two below and one on top, tied round with red twine: lit",
                "tops, shaded sides, pale cut ends, loose hay on the grass and a pitchfork leaning on them."]
    m.box(-1, 0, -2, 22, 0, 12, "G")
    bales = ((1, 1, 1, 10, 6, 9), (11, 1, 1, 20, 6, 9), (6, 7, 2, 15, 12, 8))
    for x0, y0, z0, x1, y1, z1 in bales:
        m.box(x0, y0, z0, x1, y1, z1, "H")
        m.recolour(lambda x, y, z: x in (x0, x1), "L", only="H")
        m.recolour(lambda x, y, z: z == z0 and y <= y0 + 1, "h", only="H")
        for tx in (x0 + 3, x1 - 3):
            m.fill(lambda x, y, z: y in (y0, y1) or z in (z0, z1), "T", (tx, y0, z0, tx, y1, z1))
    m.recolour(lambda x, y, z: z == 9 and y <= 6, "h", only="HL")
    m.box(3, 1, -1, 6, 1, 0, "H")                               # loose hay
    m.line((19, 1, 0), (21, 11, 0), "P")                        # pitchfork
    m.box(20, 12, 0, 22, 12, 0, "S")
    m.box(20, 13, 0, 20, 14, 0, "S"); m.box(22, 13, 0, 22, 14, 0, "S"); m.box(21, 13, 0, 21, 14, 0, "S")
    m.notes = {0: "grass", 1: "two bales below, tied with twine", 7: "one bale on top",
               12: "the pitchfork's tines"}
    return m


@model(35, "scarecrow")
def scarecrow():
    m = Model("Scarecrow", [
        ("P", "#8a5a34", "wooden pole"),
        ("S", "#c94a3a", "red checked shirt"),
        ("s", "#8a2e26", "shirt checks"),
        ("J", "#4a6aa8", "blue overalls"),
        ("Y", "#f0cc5a", "straw"),
        ("F", "#e6d2a8", "sack face"),
        ("K", "#2a2220", "eyes and stitched smile"),
        ("H", "#7a6040", "straw hat"),
        ("B", "#7a3a8a", "hat band"),
        ("G", "#6aac44", "grass"),
        ("O", "#f08a24", "pumpkin"),
    ])
    m.header = [HENS, "A scarecrow on its pole in the field: a sack face with a stitched smile, a wide",
                "straw hat, a red checked shirt with straw at the cuffs, blue overalls and a pumpkin."]
    c = 8
    m.cylinder('y', c, 5, 5.6, 0, 0, "G")
    m.box(c, 1, 5, c, 6, 5, "P")
    m.box(c - 2, 7, 4, c + 2, 12, 6, "J")                      # overalls
    m.box(c - 2, 4, 4, c - 1, 6, 6, "J")                       # legs
    m.box(c + 1, 4, 4, c + 2, 6, 6, "J")
    m.box(c - 2, 3, 4, c - 1, 3, 6, "Y"); m.box(c + 1, 3, 4, c + 2, 3, 6, "Y")
    m.box(c, 3, 5, c, 6, 5, "P")
    m.box(c - 3, 13, 4, c + 3, 16, 6, "S")                     # shirt
    m.box(c - 8, 15, 5, c + 8, 16, 5, "S")                     # arms out on the cross bar
    m.recolour(lambda x, y, z: (x + y) % 3 == 0, "s", only="S")
    m.box(c - 9, 14, 5, c - 9, 17, 5, "Y"); m.box(c + 9, 14, 5, c + 9, 17, 5, "Y")   # straw hands
    m.box(c - 1, 12, 3, c + 1, 13, 3, "J")                      # bib
    m.ellipsoid(c, 19.5, 5, 2.6, 2.4, 2.4, "F")                 # head
    m.put(c - 1, 20, 3, "K"); m.put(c + 1, 20, 3, "K")
    m.box(c - 1, 18, 3, c + 1, 18, 3, "K")
    m.box(c - 5, 21, 1, c + 5, 21, 9, "H")                      # hat brim
    m.fill(lambda x, y, z: math.hypot(x - c, z - 5) > 5.4, None, (c - 5, 21, 1, c + 5, 21, 9))
    m.cylinder('y', c, 5, 2.6, 22, 24, "H")
    m.cylinder('y', c, 5, 2.6, 22, 22, "B")
    m.box(c - 2, 17, 4, c + 2, 17, 6, "Y")                      # straw at the collar
    m.ellipsoid(c + 4.5, 1.6, 2.5, 2.2, 1.8, 2.0, "O")           # pumpkin
    m.put(round(c + 4.5), 3, 2, "G")
    m.notes = {0: "grass", 1: "the pole and a pumpkin", 3: "straw at the legs", 7: "blue overalls",
               13: "the red checked shirt, arms out", 18: "the sack face", 21: "a wide straw hat"}
    return m


# --- Meadow farm ------------------------------------------------------------

@model(36, "water-well")
def water_well():
    m = Model("Water Well", [
        ("S", "#9a9890", "grey stones"),
        ("s", "#6e6c66", "mortar and shade"),
        ("L", "#c4c0b4", "light capstones"),
        ("W", "#3d7fc0", "water"),
        ("F", "#8a5a34", "wooden posts"),
        ("R", "#b83a2e", "red roof"),
        ("r", "#8a2a22", "roof edge"),
        ("T", "#d8c090", "rope"),
        ("B", "#6e4526", "bucket"),
        ("G", "#6aac44", "grass"),
    ])
    m.header = [MEADOW, "A round stone well in the meadow: stones in courses with light capstones, water",
                "inside, two posts holding a little red roof, a crank with its rope and a bucket."]
    c = 9.5
    m.cylinder('y', c, c, 9.8, 0, 0, "G")
    m.cylinder('y', c, c, 5.6, 1, 6, "S")
    m.cylinder('y', c, c, 3.6, 2, 6, None)
    m.cylinder('y', c, c, 3.6, 1, 4, "W")
    m.recolour(lambda x, y, z: (y % 2 == 0 and (round(angle_of(x, z, c, c) / 30)) % 2 == 0) or
               (y % 2 == 1 and (round(angle_of(x, z, c, c) / 30)) % 2 == 1), "s", only="S")
    m.recolour(lambda x, y, z: y == 6, "L", only="Ss")
    for px in (3, 16):                                         # posts
        m.box(px, 1, 9, px, 13, 10, "F")
    m.box(4, 11, 9, 15, 11, 9, "F")                            # the crank's axle
    m.box(17, 10, 9, 17, 11, 9, "F")
    m.box(17, 10, 8, 17, 10, 7, "F")
    m.box(10, 7, 9, 10, 10, 9, "T")                            # rope and bucket
    m.box(9, 5, 8, 11, 6, 10, "B")
    for y in range(14, 19):                                    # roof, ridge along x
        inset = y - 14
        m.box(1, y, 3 + inset, 18, y, 16 - inset, "R")
        if y < 18:                                             # hollow under the layer above
            m.box(2, y, 4 + inset, 17, y, 15 - inset, None)
    m.recolour(lambda x, y, z: x in (1, 18) or y == 18, "r", only="R")
    m.box(2, 14, 9, 17, 14, 10, "F")                           # the beam under the ridge
    m.notes = {0: "grass", 1: "the stone wall", 5: "a bucket", 6: "capstones", 11: "the crank",
               14: "the red roof"}
    return m


@model(37, "sheep")
def sheep():
    m = Model("Sheep", [
        ("W", "#f6f2e8", "wool"),
        ("w", "#d8d0c0", "shaded wool"),
        ("K", "#3a3230", "face and legs"),
        ("k", "#1c1816", "hooves"),
        ("E", "#d89a32", "amber eyes"),
        ("P", "#e8a0a8", "inner ears"),
        ("G", "#6aac44", "grass"),
        ("Y", "#f4e04a", "buttercups"),
    ])
    m.header = [MEADOW, "A woolly sheep standing on a tuft of grass, facing right: a fluffy coat in curls,",
                "shaded underneath, a black face with amber eyes, pink inner ears and black legs."]
    zc = 5.5
    m.ellipsoid(9, 0, zc, 9.6, 1.0, 6.4, "G")
    for x, z in ((3, 2), (14, 9), (15, 3)):
        m.put(x, 1, z, "Y") if m.get(x, 0, z) else None
    for x in (5, 12):
        for z in (3, 7):
            m.box(x, 1, z, x + 1, 1, z + 1, "k")
            m.box(x, 2, z, x + 1, 6, z + 1, "K")
    # the fleece: a body with curls round it
    m.ellipsoid(9, 8.5, zc, 7.0, 3.8, 4.6, "W")
    for cx, cy, cz in ((4, 10, 3), (4, 10, 8), (9, 11.5, 3), (9, 11.5, 8), (13, 10.5, 3.5), (13, 10.5, 7.5),
                       (6.5, 12, 5.5), (11.5, 12, 5.5), (2.5, 8, 5.5)):
        m.ellipsoid(cx, cy, cz, 2.4, 2.0, 2.2, "W")
    m.recolour(lambda x, y, z: y <= 6, "w", only="W")
    m.ellipsoid(17, 10, zc, 2.6, 2.4, 2.0, "K")                # head
    m.ellipsoid(15.5, 12, zc, 1.8, 1.4, 2.4, "W")              # wool on top of the head
    for z in (2, 9):                                           # ears out to the sides
        m.box(16, 11, z, 17, 11, z, "K")
    m.put(16, 11, 3, "P"); m.put(16, 11, 8, "P")
    surface_at(m, 18, 11, -2, 1, "E", keys="K")
    surface_at(m, 18, 11, 12, -1, "E", keys="K")
    m.notes = {0: "grass with buttercups", 1: "black hooves", 7: "the woolly coat",
               10: "the black face with amber eyes"}
    return m


@model(38, "goat")
def goat():
    m = Model("Goat", [
        ("W", "#f2ece0", "white coat"),
        ("B", "#b88a5a", "tan patches"),
        ("w", "#cfc6b4", "coat shade"),
        ("H", "#8a7a68", "horns"),
        ("K", "#2a2420", "hooves, eyes and nose"),
        ("P", "#e8a0a8", "inner ears and nose"),
        ("Y", "#d8c48a", "beard"),
        ("G", "#6aac44", "grassy rock top"),
        ("S", "#9a9890", "rock"),
        ("R", "#c8402e", "collar"),
    ])
    m.header = [MEADOW, "A goat standing on a mossy rock, facing right: a white coat with tan patches,",
                "curved horns, a little beard, pink ears and nose, a red collar and dark hooves."]
    zc = 4.5
    m.ellipsoid(9, 0, zc, 9.4, 2.8, 5.6, "S")
    m.recolour(lambda x, y, z: m.get(x, y + 1, z) is None and y >= 1, "G", only="S")
    for x in (5, 12):
        for z in (2, 6):
            m.box(x, 2, z, x, 3, z + 1, "K")
            m.box(x, 4, z, x, 7, z + 1, "W")
    m.ellipsoid(8.5, 9.0, zc, 6.0, 2.8, 3.0, "W")
    m.recolour(lambda x, y, z: (5 <= x <= 8 and y >= 9) or (10 <= x <= 12 and y <= 8), "B", only="W")
    m.recolour(lambda x, y, z: y <= 7, "w", only="W")
    m.cylinder('y', 14, zc, 1.6, 9, 12, "W")                   # neck
    m.recolour(lambda x, y, z: y == 10 and x >= 12, "R", only="Ww")
    m.ellipsoid(15.5, 13.5, zc, 2.4, 1.8, 1.8, "W")            # head
    m.box(17, 12, 4, 18, 13, 5, "W")                           # muzzle
    m.put(18, 13, 4, "P"); m.put(18, 13, 5, "P")
    m.box(17, 10, 4, 17, 11, 5, "Y")                           # beard
    for z in (3, 6):                                           # horns curving back
        for x, y in ((15, 15), (15, 16), (14, 16), (14, 17), (13, 17)):
            m.put(x, y, z, "H")
    for z in (2, 7):                                           # ears
        m.box(14, 14, z, 15, 14, z, "P")
    surface_at(m, 16, 14, -2, 1, "K", keys="W")
    surface_at(m, 16, 14, 12, -1, "K", keys="W")
    m.notes = {0: "a mossy rock", 2: "dark hooves", 4: "legs", 7: "a coat with tan patches",
               10: "the red collar and a beard", 13: "the head", 15: "curved horns"}
    return m


@model(39, "apple-cart")
def apple_cart():
    m = Model("Apple Cart", [
        ("A", "#c8904e", "light boards"),
        ("a", "#9a6a38", "darker boards"),
        ("D", "#5e3c22", "wheels, frame and stalks"),
        ("d", "#8a6a50", "wheel hubs"),
        ("R", "#d8302a", "red apples"),
        ("r", "#a0201c", "apples in shade"),
        ("G", "#8ac43a", "green apples"),
        ("L", "#3f8a2c", "leaves"),
        ("Y", "#f4d23a", "price sign"),
    ])
    m.header = [MEADOW, "A wooden apple cart on two big wheels, its box heaped with red and green apples,",
                "with two handles to pull it by, leaves among the apples and a yellow sign on its side."]
    m.box(3, 5, 2, 16, 5, 10, "a")                              # floor
    m.box(3, 6, 2, 16, 9, 10, "A")                              # sides
    m.box(4, 6, 3, 15, 9, 9, None)
    m.recolour(lambda x, y, z: y == 7, "a", only="A")
    for wz in (0, 1, 11, 12):                                   # wheels
        m.cylinder('z', 9.5, 4.5, 4.4, wz, wz, "D",
                   where=lambda x, y, z: math.hypot(x - 9.5, y - 4.5) >= 3.2 or abs(x - 9.5) <= 0.5 or
                   abs(y - 4.5) <= 0.5)
    m.recolour(lambda x, y, z: z in (0, 12) and math.hypot(x - 9.5, y - 4.5) <= 1.6, "d", only="D")
    m.box(9, 4, 0, 10, 5, 12, "D")                              # axle
    for hz in (3, 9):                                           # handles
        m.line((16, 6, hz), (21, 7, hz), "D")
    m.box(21, 7, 3, 21, 7, 9, "D")
    m.box(3, 1, 5, 4, 4, 7, "D")                                # a stand at the back
    # the heap of apples
    m.ellipsoid(9.5, 9.0, 6, 6.4, 3.8, 3.8, "R", where=lambda x, y, z: y >= 6)
    m.fill(lambda x, y, z: m.get(x, y, z) == "R" and (x + 2 * y + 3 * z) % 5 == 0, "G", (3, 6, 2, 16, 13, 10))
    m.recolour(lambda x, y, z: m.get(x, y + 1, z) is not None and m.exposed(x, y, z), "r", only="R")
    for x, z in ((7, 6), (12, 5), (10, 8)):
        top = max(y for y in range(20) if m.get(x, y, z))
        m.put(x, top + 1, z, "D")
        m.put(x + 1, top + 1, z, "L")
    m.box(7, 7, 1, 11, 8, 1, "Y")
    m.notes = {0: "the wheels touch the ground", 5: "the cart's floor and its handles", 6: "board sides",
               10: "apples heaped up", 13: "stalks and leaves"}
    return m


@model(40, "farm-dog")
def farm_dog():
    m = Model("Farm Dog", [
        ("B", "#a8683a", "brown coat"),
        ("b", "#7a4a28", "darker back and ears"),
        ("W", "#f6efe2", "white chest, paws and blaze"),
        ("K", "#1e1a18", "eyes and nose"),
        ("R", "#d8302a", "red collar"),
        ("Y", "#f2c230", "name tag"),
        ("P", "#e87a8a", "tongue"),
        ("G", "#6aac44", "grass"),
        ("D", "#d8c8b0", "bone"),
    ])
    m.header = [MEADOW, "A farm dog sitting up on the grass, facing right: a brown coat with a darker back,",
                "a white chest, paws and blaze, floppy ears, a red collar with a tag, and a bone."]
    zc = 5.5
    m.ellipsoid(8, 0, zc, 9.4, 1.0, 6.4, "G")
    m.ellipsoid(7, 5.0, zc, 5.0, 4.2, 3.8, "B", where=lambda x, y, z: y >= 1)   # haunches
    m.ellipsoid(9.5, 8.5, zc, 3.4, 5.0, 3.0, "B")              # chest, upright
    m.recolour(lambda x, y, z: x >= 11 and 4 <= y <= 11 and 4 <= z <= 7, "W", only="B")
    for z in (3, 7):                                           # front legs with white paws
        m.box(11, 1, z, 12, 6, z + 1, "B")
        m.box(11, 1, z, 13, 1, z + 1, "W")
    m.recolour(lambda x, y, z: y >= 9 and x <= 9, "b", only="B")
    m.ellipsoid(11.5, 15.0, zc, 3.0, 2.8, 2.6, "B")            # head
    m.box(13, 13, 4, 15, 14, 7, "B")                           # muzzle
    m.box(16, 14, 5, 16, 14, 6, "K")
    m.recolour(lambda x, y, z: x >= 13 and y == 13, "W", only="B")
    m.recolour(lambda x, y, z: x >= 12 and y >= 16 and 5 <= z <= 6, "W", only="B")   # blaze
    m.box(14, 12, 5, 14, 12, 5, "P")                           # tongue
    for z in (2, 9):                                           # floppy ears
        m.box(10, 13, z, 11, 16, z, "b")
    surface_at(m, 13, 16, -2, 1, "K")
    surface_at(m, 13, 16, 12, -1, "K")
    m.cylinder('y', 10.0, zc, 2.6, 12, 12, "R")                # collar
    m.put(13, 11, 5, "Y")
    m.line((2, 2, 5), (1, 4, 5), "b")                          # tail on the ground
    m.box(0, 1, 5, 2, 1, 6, "b")
    m.box(13, 1, 0, 16, 1, 0, "D")                             # a bone
    m.box(13, 1, 1, 13, 1, 1, "D"); m.box(16, 1, 1, 16, 1, 1, "D")
    m.notes = {0: "grass", 1: "white paws, a bone and the tail", 4: "haunches", 12: "the red collar",
               13: "the head, tongue out", 16: "eyes and a white blaze"}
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
