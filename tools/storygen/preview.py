"""A quick look at a recipe without the game: the model drawn from the game's
three-quarter view (and from the opposite side), lit from above, as a PNG.

usage: preview.py RECIPE.txt OUT.png [--scale PX]
"""
import math
import struct
import sys
import zlib


def read_recipe(path):
    """(palette {key: (r, g, b)}, cells {(x, y, z): key}, camera dict)."""
    palette, cells, camera = {}, {}, {}
    layer = None
    rows = []

    def flush():
        if layer is None:
            return
        d = len(rows)
        for y in range(layer[0], layer[1] + 1):
            for i, row in enumerate(rows):
                z = d - 1 - i
                for x, ch in enumerate(row):
                    if ch != '.':
                        cells[(x, y, z)] = ch

    in_palette = False
    for raw in open(path):
        line = raw.rstrip("\n")
        s = line.strip()
        if not s or s.startswith("#"):
            continue
        if s.startswith("camera:"):
            for part in s[7:].split():
                k, v = part.split("=")
                camera[k] = float(v)
            continue
        if s.startswith("name:"):
            continue
        if s == "palette:":
            in_palette = True
            continue
        if s.startswith("layer"):
            flush()
            in_palette = False
            span = s[5:].rstrip(":").strip()
            a, _, b = span.partition("-")
            layer = (int(a), int(b or a))
            rows = []
            continue
        if in_palette and "=" in s:
            k, rest = s.split("=", 1)
            hexcol = rest.split()[0]
            palette[k.strip()] = tuple(int(hexcol[i:i + 2], 16) for i in (1, 3, 5))
            continue
        rows.append(s)
    flush()
    return palette, cells, camera


def render(palette, cells, yaw, pitch, scale):
    if not cells:
        return 1, 1, [(0, 0, 0)]
    xs = [c[0] for c in cells]; ys = [c[1] for c in cells]; zs = [c[2] for c in cells]
    cx = (min(xs) + max(xs) + 1) / 2; cy = (min(ys) + max(ys) + 1) / 2; cz = (min(zs) + max(zs) + 1) / 2
    # The game looks at the front (z = 0) and the right side (+x) of a model
    # turned by ry, from above by pitch: right, up and towards-the-viewer axes.
    a = math.radians(360.0 - yaw)
    p_ = math.radians(pitch)
    right = (math.cos(a), 0.0, math.sin(a))
    back = (math.sin(a), 0.0, -math.cos(a))
    view = tuple(b * math.cos(p_) + u * math.sin(p_) for b, u in zip(back, (0.0, 1.0, 0.0)))
    up = tuple(u * math.cos(p_) - b * math.sin(p_) for b, u in zip(back, (0.0, 1.0, 0.0)))

    def dot(u, v):
        return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]

    def proj(x, y, z):
        q = (x - cx, y - cy, z - cz)
        return dot(q, right), dot(q, up), dot(q, view)  # the last grows towards the viewer

    def rot(n):
        return proj(n[0] + cx, n[1] + cy, n[2] + cz)

    light = (0.3, 0.8, -0.5)
    ln = math.sqrt(sum(v * v for v in light)); light = tuple(v / ln for v in light)
    faces = []
    dirs = [((1, 0, 0), [(1, 0, 0), (1, 1, 0), (1, 1, 1), (1, 0, 1)]),
            ((-1, 0, 0), [(0, 0, 0), (0, 0, 1), (0, 1, 1), (0, 1, 0)]),
            ((0, 1, 0), [(0, 1, 0), (0, 1, 1), (1, 1, 1), (1, 1, 0)]),
            ((0, -1, 0), [(0, 0, 0), (1, 0, 0), (1, 0, 1), (0, 0, 1)]),
            ((0, 0, 1), [(0, 0, 1), (1, 0, 1), (1, 1, 1), (0, 1, 1)]),
            ((0, 0, -1), [(0, 0, 0), (0, 1, 0), (1, 1, 0), (1, 0, 0)])]
    for n, corners in dirs:
        rn = rot(n)
        if rn[2] <= 0:
            continue
        shade = 0.55 + 0.45 * max(0.0, sum(a * b for a, b in zip(n, light)))
        for (x, y, z), k in cells.items():
            if (x + n[0], y + n[1], z + n[2]) in cells:
                continue
            pts = [proj(x + a, y + b, z + c) for a, b, c in corners]
            depth = sum(p[2] for p in pts) / 4
            col = tuple(min(255, int(v * shade)) for v in palette[k])
            faces.append((pts, depth, col))
    allx = [p[0] for f in faces for p in f[0]]; ally = [p[1] for f in faces for p in f[0]]
    minx, maxx, miny, maxy = min(allx), max(allx), min(ally), max(ally)
    W = int((maxx - minx) * scale) + 8; H = int((maxy - miny) * scale) + 8
    img = [(245, 245, 240)] * (W * H)
    zbuf = [-1e9] * (W * H)
    for pts, depth, col in faces:
        sp2 = [((p[0] - minx) * scale + 4, (maxy - p[1]) * scale + 4) for p in pts]
        x0 = max(0, int(min(p[0] for p in sp2))); x1 = min(W - 1, int(max(p[0] for p in sp2)) + 1)
        y0 = max(0, int(min(p[1] for p in sp2))); y1 = min(H - 1, int(max(p[1] for p in sp2)) + 1)
        edges = [(sp2[i], sp2[(i + 1) % 4]) for i in range(4)]
        area = sum(a[0] * b[1] - b[0] * a[1] for a, b in edges)
        sgn = 1 if area > 0 else -1
        for py in range(y0, y1 + 1):
            fy = py + 0.5
            for px in range(x0, x1 + 1):
                fx = px + 0.5
                ok = True
                for a, b in edges:
                    if sgn * ((b[0] - a[0]) * (fy - a[1]) - (b[1] - a[1]) * (fx - a[0])) < -0.01:
                        ok = False
                        break
                if ok:
                    i = py * W + px
                    if depth > zbuf[i]:
                        zbuf[i] = depth
                        # a thin dark edge makes the cells countable
                        img[i] = col
    return W, H, img


def write_png(path, W, H, img):
    raw = bytearray()
    for y in range(H):
        raw.append(0)
        for x in range(W):
            raw.extend(img[y * W + x])

    def chunk(t, data):
        return struct.pack(">I", len(data)) + t + data + struct.pack(">I", zlib.crc32(t + data) & 0xffffffff)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(bytes(raw), 6)) + chunk(b"IEND", b""))


def side_by_side(views):
    H = max(v[1] for v in views); W = sum(v[0] for v in views)
    img = [(245, 245, 240)] * (W * H)
    ox = 0
    for w, h, im in views:
        for y in range(h):
            img[y * W + ox:y * W + ox + w] = im[y * w:(y + 1) * w]
        ox += w
    return W, H, img


def main():
    src, out = sys.argv[1], sys.argv[2]
    scale = int(sys.argv[sys.argv.index("--scale") + 1]) if "--scale" in sys.argv else 10
    palette, cells, camera = read_recipe(src)
    ry = camera.get("ry", 330.0); rx = camera.get("rx", 20.0)
    views = [render(palette, cells, ry, rx, scale), render(palette, cells, ry + 180, rx, scale),
             render(palette, cells, ry + 90, 60, scale)]
    write_png(out, *side_by_side(views))


if __name__ == "__main__":
    main()
