/*
 * Packs cells into tokens and then into base64 text, and unpacks them again. encode writes long
 * stretches of equal cells as fill tokens and gathers what lies between them into literal tokens.
 * decode undoes the two steps in reverse and stops at the first fault. Positions in its token
 * messages count unpacked bytes, while those from unbase64 count characters of the text.
 */
#include "game/model/VoxelRuns.hpp"

#include <fmt/format.h>

#include <array>

namespace vb {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Runs shorter than this are cheaper inside a literal.
constexpr std::size_t kMinRun = 3;

// Writes the low 7 bits first and sets the top bit while more bytes follow, so 300 becomes 0xAC
// 0x02. The do-while gives 0 its one byte.
void putNumber(std::string& out, std::uint64_t n) {
    do {
        std::uint8_t b = n & 0x7F;
        n >>= 7;
        if (n) b |= 0x80;
        out.push_back(static_cast<char>(b));
    } while (n);
}

std::string base64(std::string_view raw) {
    std::string out;
    out.reserve((raw.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= raw.size(); i += 3) {
        // The casts to uint8_t matter where char is signed: a byte of 0x80 or more would otherwise
        // be sign-extended over its neighbours' bits.
        const std::uint32_t v = std::uint32_t(std::uint8_t(raw[i])) << 16 |
                                std::uint32_t(std::uint8_t(raw[i + 1])) << 8 | std::uint8_t(raw[i + 2]);
        out.push_back(kAlphabet[v >> 18]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(kAlphabet[(v >> 6) & 63]);
        out.push_back(kAlphabet[v & 63]);
    }
    // One byte left over gives two characters and "==", two give three characters and "=".
    if (const std::size_t left = raw.size() - i; left > 0) {
        std::uint32_t v = std::uint32_t(std::uint8_t(raw[i])) << 16;
        if (left == 2) v |= std::uint32_t(std::uint8_t(raw[i + 1])) << 8;
        out.push_back(kAlphabet[v >> 18]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(left == 2 ? kAlphabet[(v >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

bool unbase64(std::string_view text, std::string& raw, std::string& why) {
    static const std::array<std::int8_t, 256> kValue = [] {
        std::array<std::int8_t, 256> t{};
        t.fill(-1);
        for (int i = 0; i < 64; ++i) t[static_cast<std::uint8_t>(kAlphabet[i])] = static_cast<std::int8_t>(i);
        return t;
    }();
    if (text.size() % 4 != 0) {
        why = fmt::format("the base64 text has {} characters, not a multiple of 4", text.size());
        return false;
    }
    raw.clear();
    raw.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int pad = 0;
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            // Padding is accepted only at the end of the last group, and in third place only if
            // the fourth is '=' too. "QQ==" passes, while "QQ=A" falls through to the table lookup
            // and fails.
            if (c == '=' && last && k >= 2 && (k == 3 || text[i + 3] == '=')) {
                ++pad;
                v <<= 6;
                continue;
            }
            const std::int8_t d = kValue[static_cast<std::uint8_t>(c)];
            if (d < 0 || pad > 0) {
                why = fmt::format("byte {} of the base64 text is not base64", i + k);
                return false;
            }
            v = v << 6 | static_cast<std::uint32_t>(d);
        }
        // Padding shifted in zero bits, so the bytes sit in the same places as in a full group:
        // "QQ==" gives v = 0x410000 and one byte, 0x41.
        raw.push_back(static_cast<char>(v >> 16));
        if (pad < 2) raw.push_back(static_cast<char>((v >> 8) & 0xFF));
        if (pad < 1) raw.push_back(static_cast<char>(v & 0xFF));
    }
    return true;
}

} // namespace

std::string VoxelRuns::encode(std::span<const std::uint8_t> cells) {
    std::string raw;
    raw.reserve(cells.size() / 8 + 16);
    std::size_t literalStart = 0; // cells [literalStart, i) wait to be written as a literal
    auto flushLiteral = [&](std::size_t end) {
        if (end == literalStart) return;
        // The length is stored less one, since an empty token is never written.
        putNumber(raw, (std::uint64_t(end - literalStart - 1) << 1) | 1);
        raw.append(reinterpret_cast<const char*>(cells.data() + literalStart), end - literalStart);
    };
    std::size_t i = 0;
    while (i < cells.size()) {
        // A short run leaves literalStart alone and so joins the waiting literal. For cells 5 5 7
        // 9 9 9 9, the bytes are 5, then 5 5 7, then 6 and 9: (3 - 1) * 2 + 1 marks the literal,
        // (4 - 1) * 2 the fill.
        std::size_t j = i + 1;
        while (j < cells.size() && cells[j] == cells[i]) ++j;
        if (j - i >= kMinRun) {
            // The waiting literal covers cells before this run, so it has to be written first.
            flushLiteral(i);
            putNumber(raw, std::uint64_t(j - i - 1) << 1);
            raw.push_back(static_cast<char>(cells[i]));
            literalStart = j;
        }
        i = j;
    }
    flushLiteral(cells.size());
    return base64(raw);
}

bool VoxelRuns::decode(std::string_view text, std::size_t cellCount, std::vector<std::uint8_t>& cells,
                       std::string& why) {
    std::string raw;
    if (!unbase64(text, raw, why)) return false;
    // From here on a failure can leave part of the grid in cells; a base64 fault returns before
    // they are touched.
    cells.clear();
    cells.reserve(cellCount);
    std::size_t at = 0;
    while (at < raw.size()) {
        const std::size_t tokenAt = at;
        std::uint64_t t = 0;
        int shift = 0;
        for (;;) {
            if (at >= raw.size()) {
                why = fmt::format("the run at byte {} is cut off", tokenAt);
                return false;
            }
            // Allows nine bytes, 63 bits in all, which keeps the shift below the width of t.
            if (shift > 56) {
                why = fmt::format("the run length at byte {} is too long", tokenAt);
                return false;
            }
            const auto b = static_cast<std::uint8_t>(raw[at++]);
            t |= std::uint64_t(b & 0x7F) << shift;
            shift += 7;
            if (!(b & 0x80)) break;
        }
        const std::uint64_t count = (t >> 1) + 1;
        // cells never grows past cellCount, so the subtraction cannot wrap. The check comes before
        // the insert, so a huge count takes no memory.
        if (count > cellCount - cells.size()) {
            why = fmt::format("the run at byte {} goes past the grid's {} cells", tokenAt, cellCount);
            return false;
        }
        const std::size_t n = static_cast<std::size_t>(count);
        if (t & 1) {
            if (n > raw.size() - at) {
                why = fmt::format("the run at byte {} is cut off", tokenAt);
                return false;
            }
            cells.insert(cells.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                         raw.begin() + static_cast<std::ptrdiff_t>(at + n));
            at += n;
        } else {
            if (at >= raw.size()) {
                why = fmt::format("the run at byte {} is cut off", tokenAt);
                return false;
            }
            cells.insert(cells.end(), n, static_cast<std::uint8_t>(raw[at++]));
        }
    }
    // Too many cells were refused in the loop, so only too few can arrive here. Empty text is
    // right only for a cellCount of 0.
    if (cells.size() != cellCount) {
        why = fmt::format("the runs give {} cells; the grid has {}", cells.size(), cellCount);
        return false;
    }
    return true;
}

} // namespace vb
