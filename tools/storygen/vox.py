"""Shapes for the story model recipes: a voxel grid built from boxes,
ellipsoids, cylinders and cones, recoloured by rules (a darker underside, a
lit top), checked for what a colouring model needs, and written out as the
recipe text that `voxtool build` reads (see tools/voxtool/ModelRecipe.hpp).

Coordinates: x runs left to right, y bottom up, z back to front is largest to
0 (z = 0 is the row nearest the camera, the last row of a layer grid).
Every range below is inclusive at both ends.
"""
import math


def _lab(hexcol):
    """CIE L*a*b* (D65) of '#rrggbb', to tell whether two colours look alike."""
    r, g, b = (int(hexcol[i:i + 2], 16) / 255.0 for i in (1, 3, 5))

    def lin(c):
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4

    r, g, b = lin(r), lin(g), lin(b)
    x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047
    y = 0.2126 * r + 0.7152 * g + 0.0722 * b
    z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883

    def f(t):
        return t ** (1 / 3) if t > 0.008856 else 7.787 * t + 16 / 116

    fx, fy, fz = f(x), f(y), f(z)
    return 116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)


def colour_distance(a, b):
    la, lb = _lab(a), _lab(b)
    return math.sqrt(sum((p - q) ** 2 for p, q in zip(la, lb)))


# Two palette colours closer than this (CIE76) are hard to tell apart on the
# palette strip.
MIN_COLOUR_DISTANCE = 10.0


class Model:
    def __init__(self, name, palette):
        """palette is a list of (key, '#rrggbb', note) in the order the recipe
        lists them. The grid's size is what crop() finds."""
        self.name = name
        self.w = self.h = self.d = 0
        self.palette = palette
        self.keys = {k for k, _, _ in palette}
        self.cells = {}
        self.notes = {}      # layer y -> comment line shown above it
        self.header = []     # comment lines at the top
        self.camera = None

    # --- drawing -------------------------------------------------------
    def put(self, x, y, z, key):
        if key is not None and key not in self.keys:
            raise ValueError(f"{self.name}: colour {key!r} is not in the palette")
        if y < 0:
            return
        if key is None:
            self.cells.pop((x, y, z), None)
        else:
            self.cells[(x, y, z)] = key

    def get(self, x, y, z):
        return self.cells.get((x, y, z))

    def fill(self, test, key, box=None):
        """Every cell of box (default: the grid) for which test(x, y, z) holds."""
        x0, y0, z0, x1, y1, z1 = box or (0, 0, 0, self.w - 1, self.h - 1, self.d - 1)
        for x in range(x0, x1 + 1):
            for y in range(max(0, y0), y1 + 1):
                for z in range(z0, z1 + 1):
                    if test(x, y, z):
                        self.put(x, y, z, key)

    def box(self, x0, y0, z0, x1, y1, z1, key):
        self.fill(lambda x, y, z: True, key, (min(x0, x1), min(y0, y1), min(z0, z1),
                                               max(x0, x1), max(y0, y1), max(z0, z1)))

    def ellipsoid(self, cx, cy, cz, rx, ry, rz, key, where=None):
        """Cells whose centre lies in the ellipsoid; where(x, y, z) may cut it."""
        def test(x, y, z):
            v = ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 + ((z - cz) / rz) ** 2
            return v <= 1.0 and (where is None or where(x, y, z))
        self.fill(test, key, (math.floor(cx - rx), math.floor(cy - ry), math.floor(cz - rz),
                              math.ceil(cx + rx), math.ceil(cy + ry), math.ceil(cz + rz)))

    def cylinder(self, axis, c1, c2, r, a0, a1, key, r2=None, where=None):
        """A round rod along axis 'x', 'y' or 'z' from a0 to a1 (cells), centred
        at (c1, c2) in the other two axes in order (y, z), (x, z) or (x, y).
        With r2 the radius goes linearly from r at a0 to r2 at a1 (a cone)."""
        lo, hi = min(a0, a1), max(a0, a1)
        r2 = r if r2 is None else r2

        def test(p, q, a):
            t = 0.0 if a1 == a0 else (a - a0) / (a1 - a0)
            rad = r + (r2 - r) * t
            return lo <= a <= hi and (p - c1) ** 2 + (q - c2) ** 2 <= rad * rad + 1e-9

        R = max(r, r2)
        if axis == 'y':
            self.fill(lambda x, y, z: test(x, z, y) and (where is None or where(x, y, z)), key,
                      (math.floor(c1 - R), lo, math.floor(c2 - R), math.ceil(c1 + R), hi, math.ceil(c2 + R)))
        elif axis == 'x':
            self.fill(lambda x, y, z: test(y, z, x) and (where is None or where(x, y, z)), key,
                      (lo, math.floor(c1 - R), math.floor(c2 - R), hi, math.ceil(c1 + R), math.ceil(c2 + R)))
        else:
            self.fill(lambda x, y, z: test(x, y, z) and (where is None or where(x, y, z)), key,
                      (math.floor(c1 - R), math.floor(c2 - R), lo, math.ceil(c1 + R), math.ceil(c2 + R), hi))

    def line(self, p0, p1, key):
        """A one-cell line of cells from p0 to p1, face-connected."""
        (x, y, z), (x1, y1, z1) = p0, p1
        self.put(x, y, z, key)
        while (x, y, z) != (x1, y1, z1):
            dx, dy, dz = x1 - x, y1 - y, z1 - z
            # step along the axis furthest from done, so the path stays joined
            ax = max((abs(dx), 0), (abs(dy), 1), (abs(dz), 2))[1]
            if ax == 0:
                x += 1 if dx > 0 else -1
            elif ax == 1:
                y += 1 if dy > 0 else -1
            else:
                z += 1 if dz > 0 else -1
            self.put(x, y, z, key)

    def recolour(self, test, key, only=None):
        """Cells (of the colours in only, if given) for which test(x, y, z) holds."""
        for (x, y, z), k in list(self.cells.items()):
            if (only is None or k in only) and test(x, y, z):
                self.cells[(x, y, z)] = key

    def mirror_x(self, test=None):
        """Copies the left half (x < w/2, or cells for which test holds) onto the right."""
        for (x, y, z), k in list(self.cells.items()):
            if (test(x, y, z) if test else x < self.w / 2):
                self.put(self.w - 1 - x, y, z, k)

    def exposed(self, x, y, z, dirs=((1, 0, 0), (-1, 0, 0), (0, 1, 0), (0, -1, 0), (0, 0, 1), (0, 0, -1))):
        return any((x + a, y + b, z + c) not in self.cells for a, b, c in dirs)

    def shade_under(self, keys, key, depth=1):
        """Cells of keys with empty space (or the ground) within depth below them:
        a darker underside."""
        for (x, y, z), k in list(self.cells.items()):
            if k in keys and any((x, y - i, z) not in self.cells for i in range(1, depth + 1)) and y > 0:
                self.cells[(x, y, z)] = key

    def shade_top(self, keys, key):
        """Cells of keys with open sky right above them: a lit top."""
        for (x, y, z), k in list(self.cells.items()):
            if k in keys and (x, y + 1, z) not in self.cells:
                self.cells[(x, y, z)] = key

    def crop(self):
        """Shrinks the grid to the cells drawn (the ground stays at y = 0), so
        shapes may be drawn anywhere, even at negative x or z."""
        xs = [c[0] for c in self.cells]; ys = [c[1] for c in self.cells]; zs = [c[2] for c in self.cells]
        ox, oz = min(xs), min(zs)
        oy = min(ys)
        self.cells = {(x - ox, y - oy, z - oz): k for (x, y, z), k in self.cells.items()}
        self.notes = {y - oy: t for y, t in self.notes.items() if y - oy >= 0}
        self.w, self.h, self.d = max(xs) - ox + 1, max(ys) - oy + 1, max(zs) - oz + 1

    def pieces(self):
        """The cells in pieces joined face to face."""
        left = set(self.cells)
        out = []
        while left:
            start = left.pop()
            piece = [start]
            todo = [start]
            while todo:
                x, y, z = todo.pop()
                for a, b, c in ((1, 0, 0), (-1, 0, 0), (0, 1, 0), (0, -1, 0), (0, 0, 1), (0, 0, -1)):
                    n = (x + a, y + b, z + c)
                    if n in left:
                        left.remove(n)
                        piece.append(n)
                        todo.append(n)
            out.append(piece)
        return out

    # --- checks --------------------------------------------------------
    def problems(self):
        out = []
        for side, n in (("width", self.w), ("height", self.h), ("depth", self.d)):
            if not 8 <= n <= 32:
                out.append(f"{side} {n} is outside 8..32")
        used = {k for k in self.cells.values()}
        if not 4 <= len(used) <= 16:
            out.append(f"{len(used)} colours used (4..16)")
        for k, _, _ in self.palette:
            if k not in used:
                out.append(f"colour {k} is used by no cell")
        xs = [c[0] for c in self.cells]; ys = [c[1] for c in self.cells]; zs = [c[2] for c in self.cells]
        if self.cells and (min(xs) != 0 or max(xs) != self.w - 1 or min(zs) != 0 or max(zs) != self.d - 1
                           or min(ys) != 0 or max(ys) != self.h - 1):
            out.append(f"cells span x {min(xs)}..{max(xs)} y {min(ys)}..{max(ys)} z {min(zs)}..{max(zs)}, "
                       f"not the whole {self.w} x {self.h} x {self.d}")
        for y in range(self.h):
            if not any(c[1] == y for c in self.cells):
                out.append(f"layer {y} is empty")
        # one piece, joined face to face
        pieces = self.pieces()
        if len(pieces) > 1:
            for piece in sorted(pieces, key=len)[:-1]:
                out.append(f"{len(piece)} cells are not joined to the rest, e.g. {sorted(piece)[:3]}")
        cols = [(k, c) for k, c, _ in self.palette]
        for i in range(len(cols)):
            for j in range(i + 1, len(cols)):
                d = colour_distance(cols[i][1], cols[j][1])
                if d < MIN_COLOUR_DISTANCE:
                    out.append(f"colours {cols[i][0]} and {cols[j][0]} are too close ({d:.1f})")
        return out

    # --- output --------------------------------------------------------
    def auto_camera(self, rx=22, ry=None):
        """A start distance that frames the model: its width as turned towards
        the camera, and its height, with room around it."""
        turned = self.w * 0.87 + self.d * 0.5
        dist = max(8.6 * turned, 7.6 * self.h, 9.0 * max(self.w, self.d))
        dist = int(round(min(250, max(90, dist)) / 10.0) * 10)
        cam = f"distance={dist} rx={rx:g}"
        if ry is not None:
            cam += f" ry={ry:g}"
        return cam

    def layer_rows(self, y):
        rows = []
        for z in range(self.d - 1, -1, -1):
            rows.append("".join(self.cells.get((x, y, z), ".") for x in range(self.w)))
        return rows

    def text(self):
        lines = [f"# {h}" if h else "#" for h in self.header]
        lines.append(f"# {self.w} wide (x) x {self.h} high (y) x {self.d} deep (z); rows run back to front.")
        lines.append("")
        lines.append(f"name: {self.name}")
        if self.camera:
            lines.append(f"camera: {self.camera}")
        lines.append("palette:")
        for k, c, note in self.palette:
            lines.append(f"  {k} = {c}  {note}")
        y = 0
        while y < self.h:
            rows = self.layer_rows(y)
            end = y
            while end + 1 < self.h and end + 1 not in self.notes and self.layer_rows(end + 1) == rows:
                end += 1
            lines.append("")
            if y in self.notes:
                lines.append(f"# {self.notes[y]}")
            lines.append(f"layer {y}:" if end == y else f"layer {y}-{end}:")
            lines.extend(rows)
            y = end + 1
        return "\n".join(lines) + "\n"
