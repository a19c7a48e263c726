#!/usr/bin/env python3
# Writes the seed corpus of the fuzz_vox target (fuzz/corpus/fuzz_vox/): a few
# tiny valid .vox files and some broken on purpose. Run from the repository root.
import os
import struct

os.chdir(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'fuzz', 'corpus', 'fuzz_vox'))

def i(*v): return b''.join(struct.pack('<i', x) for x in v)
def chunk(cid, content=b'', children=b''): return cid + i(len(content), len(children)) + content + children
def vox(children, version=150): return b'VOX ' + i(version) + chunk(b'MAIN', b'', children)
def size(x, y, z): return chunk(b'SIZE', i(x, y, z))
def xyzi(vs): return chunk(b'XYZI', i(len(vs)) + b''.join(bytes(v) for v in vs))
def rgba(): return chunk(b'RGBA', b''.join(bytes((k % 256, (255 - k) % 256, (k * 7) % 256, 255)) for k in range(1, 257)))
seeds = {
    'one_voxel.vox': vox(size(1, 1, 1) + xyzi([(0, 0, 0, 1)])),
    'l_shape_palette.vox': vox(size(4, 4, 4) + xyzi([(1, 1, 1, 1), (2, 1, 1, 2), (1, 2, 1, 3), (1, 1, 2, 4)]) + rgba()),
    'two_models_pack.vox': vox(chunk(b'PACK', i(2)) + size(2, 2, 2) + xyzi([(0, 0, 0, 9), (1, 1, 1, 200)]) +
                               size(1, 1, 1) + xyzi([(0, 0, 0, 3)])),
    'scene_graph.vox': vox(size(3, 2, 1) + xyzi([(0, 0, 0, 5), (2, 1, 0, 6)]) +
                           chunk(b'nTRN', i(0, 0, 1, -1, 0, 1, 0)) + chunk(b'MATL', i(1, 0)) + rgba(), 200),
    'lying_count.vox': vox(size(2, 2, 2) + chunk(b'XYZI', i(50, 0))),
    'outside_size.vox': vox(size(2, 2, 2) + xyzi([(0, 3, 0, 1)])),
    'truncated.vox': vox(size(2, 2, 2) + xyzi([(0, 0, 0, 1), (1, 1, 1, 2)]))[:-5],
    'short_palette.vox': vox(size(1, 1, 1) + xyzi([(0, 0, 0, 1)]) + chunk(b'RGBA', bytes(16))),
}
for name, data in seeds.items():
    open(name, 'wb').write(data)
