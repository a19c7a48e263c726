#pragma once
// VoxelRuns: the compact text form of a large voxel grid, for saved records
// of big models. A record's grid as nested JSON arrays costs about four bytes
// per box cell (a 256^3 box is 67 MB of text); most of a big box is empty or
// long runs of one colour, which this form writes in a few bytes each.
//
//   std::string text = VoxelRuns::encode(grid.cells());          // base64 text
//   std::vector<std::uint8_t> cells;
//   std::string why;
//   if (!VoxelRuns::decode(text, sx * sz * sy, cells, why)) ...  // why names the fault
//
// Bytes, before base64 (standard alphabet, with padding): a sequence of
// tokens over the cells in [x][z][y] order. A token starts with an unsigned
// LEB128 number t: with t odd, (t >> 1) + 1 literal cell values follow; with
// t even, one value follows that fills (t >> 1) + 1 cells. The tokens must
// cover exactly the grid's cells. Decoding checks every length against the
// expected cell count before it writes, so damaged or hostile text can
// neither overrun nor make it allocate beyond the grid.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vb {

struct VoxelRuns {
    static std::string encode(std::span<const std::uint8_t> cells);
    // False, with `why` set, when `text` is not base64, a token is cut off,
    // or the cells it gives are not exactly `cellCount`.
    static bool decode(std::string_view text, std::size_t cellCount, std::vector<std::uint8_t>& cells,
                       std::string& why);
};

} // namespace vb
