/*
 * Parses .vox bytes into a scene in one forward pass: the signature and version, then the MAIN
 * chunk, then each of MAIN's children in file order. A chunk header is checked against the room
 * left in its parent before its content is touched, which is what lets the cursor read without
 * checks of its own. SIZE and XYZI chunks must come in pairs, tracked by state in the parser, and
 * the first bad chunk ends the parse with an error text. Only the first model's voxels are kept,
 * though later models are counted and checked too.
 */
#include "game/model/VoxReader.hpp"

#include "engine/platform/FileRead.hpp"

#include <fmt/format.h>

#include <cctype>

// --- Index ---
// Byte cursor   bounded little-endian reads over one chunk's bytes
// Chunks        the chunk walk under MAIN and what each known chunk holds
// Files         reading from disk, the default palette

namespace vb {

namespace {

// --- Byte cursor ---

// Reads little-endian values from a span; every read is checked by the caller
// against remaining() first, so nothing here can run past the end.
class Cursor {
public:
    Cursor(std::span<const std::uint8_t> bytes, std::size_t offset) : bytes_(bytes), pos_(offset) {}

    std::size_t pos() const { return pos_; }
    // Unsigned, so it would wrap to a huge value if the position ever passed the end; skip() must
    // stay within bytes already checked.
    std::size_t remaining() const { return bytes_.size() - pos_; }
    void skip(std::size_t n) { pos_ += n; }

    std::uint8_t u8() { return bytes_[pos_++]; }
    std::int32_t i32() {
        // Each byte is widened to unsigned 32 bits before the shift, since a byte of 0x80 or more
        // shifted by 24 would not fit a signed int. The bytes 0C 00 00 00 give 12.
        const std::uint32_t v = static_cast<std::uint32_t>(bytes_[pos_]) |
                                static_cast<std::uint32_t>(bytes_[pos_ + 1]) << 8 |
                                static_cast<std::uint32_t>(bytes_[pos_ + 2]) << 16 |
                                static_cast<std::uint32_t>(bytes_[pos_ + 3]) << 24;
        pos_ += 4;
        return static_cast<std::int32_t>(v);
    }
    std::string id() {
        // The explicit length of 4 keeps zero bytes in the id, so comparisons see precisely what
        // the file holds.
        std::string s(reinterpret_cast<const char*>(bytes_.data() + pos_), 4);
        pos_ += 4;
        return s;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_;
};

// A chunk id as it can be shown in an error text, whatever bytes it holds.
std::string printableId(const std::string& id) {
    std::string out;
    // The loop variable is unsigned char because isprint is undefined for negative values. The
    // bytes 'A', 0, 'B', 1 come out as "A?B?".
    for (unsigned char c : id)
        out += std::isprint(c) ? static_cast<char>(c) : '?';
    return out;
}

// --- Chunks ---

struct Header {
    std::string id;
    std::size_t at = 0;       // offset of the chunk's header
    std::size_t content = 0;  // bytes of content
    std::size_t children = 0; // bytes of child chunks
};

// State of a single parse. run() moves the scene out at the end, so a Parser serves one call; the
// byte span and the source text are views and must outlive it.
class Parser {
public:
    Parser(std::span<const std::uint8_t> bytes, std::string_view source) : bytes_(bytes), source_(source) {}

    std::optional<VoxReader::Scene> run(std::string& error) {
        // Eight bytes cover the signature and the version, the two reads that happen before the
        // first header check.
        if (bytes_.size() < 8) return fail(error, "too short for a .vox file ({} bytes)", bytes_.size());
        Cursor c(bytes_, 0);
        if (c.id() != "VOX ") return fail(error, "not a .vox file (the file does not start with 'VOX ')");
        scene_.version = c.i32();
        // Set before the chunks are walked, so a file without an RGBA chunk keeps these colours
        // and one with it overwrites them.
        scene_.palette = VoxReader::defaultPalette();

        Header main;
        if (!header(c, c.remaining(), main, error)) return std::nullopt;
        if (main.id != "MAIN")
            return fail(error, "the first chunk is '{}', not 'MAIN'", printableId(main.id));
        // MAIN has no content of its own; anything there is skipped.
        c.skip(main.content);
        // header() has shown that content plus children fit in the bytes, so this end lies within
        // them. Bytes after MAIN's children are not looked at.
        const std::size_t end = c.pos() + main.children;
        // A chunk takes at least its 12 header bytes, so the loop always advances, and none may
        // reach past end, so end - c.pos() cannot wrap.
        while (c.pos() < end) {
            Header h;
            if (!header(c, end - c.pos(), h, error)) return std::nullopt;
            if (!chunk(c, h, error)) return std::nullopt;
        }
        // Tested before the model count, so a file with a lone SIZE gets the message that names
        // the chunk and its offset.
        if (pendingSize_)
            return fail(error, "chunk 'SIZE' at byte {} has no 'XYZI' chunk after it", pendingSizeAt_);
        if (scene_.modelCount == 0)
            return fail(error, "the file holds no model (no 'SIZE' and 'XYZI' chunks)");
        return std::move(scene_);
    }

private:
    // Builds "SOURCE: reason". The nullopt result lets run() return the call directly, while the
    // bool methods ignore it and return false.
    template <class... A> std::nullopt_t fail(std::string& error, fmt::format_string<A...> f, A&&... a) {
        error = fmt::format("{}: {}", source_, fmt::format(f, std::forward<A>(a)...));
        return std::nullopt;
    }

    // Reads a chunk header that must fit, with its content and children, in
    // the `room` bytes left in its parent.
    bool header(Cursor& c, std::size_t room, Header& h, std::string& error) {
        h.at = c.pos();
        if (room < 12) {
            fail(error, "truncated chunk header at byte {} ({} bytes left, 12 needed)", h.at, room);
            return false;
        }
        h.id = c.id();
        const std::int32_t n = c.i32();
        const std::int32_t m = c.i32();
        if (n < 0 || m < 0) {
            fail(error, "chunk '{}' at byte {} has a negative size", printableId(h.id), h.at);
            return false;
        }
        h.content = static_cast<std::size_t>(n);
        h.children = static_cast<std::size_t>(m);
        // The room check above keeps room - 12 from wrapping. Both sizes are non-negative 32-bit
        // values, so their sum fits even a 32-bit size_t. With 40 bytes of room, content and
        // children may take 28 together.
        if (h.content + h.children > room - 12) {
            fail(error, "chunk '{}' at byte {} claims {} bytes but only {} are left", printableId(h.id), h.at,
                 h.content + h.children, room - 12);
            return false;
        }
        return true;
    }

    // Handles one child of MAIN; the cursor stands at its content and ends
    // past its children.
    bool chunk(Cursor& c, const Header& h, std::string& error) {
        // Taken before a handler moves the cursor. Jumping to it afterwards skips unread content,
        // nested children and chunks of unknown id, which count as success.
        const std::size_t next = c.pos() + h.content + h.children;
        bool ok = true;
        if (h.id == "SIZE")
            ok = size(c, h, error);
        else if (h.id == "XYZI")
            ok = xyzi(c, h, error);
        else if (h.id == "RGBA")
            ok = rgba(c, h, error);
        if (!ok) return false;
        c = Cursor(bytes_, next);
        return true;
    }

    bool size(Cursor& c, const Header& h, std::string& error) {
        // A second SIZE would silently replace the sides still waiting for their voxels.
        if (pendingSize_) {
            fail(error, "chunk 'SIZE' at byte {} follows another 'SIZE' without 'XYZI'", h.at);
            return false;
        }
        if (h.content < 12) {
            fail(error, "chunk 'SIZE' at byte {} holds {} bytes, 12 needed", h.at, h.content);
            return false;
        }
        // Declarators are evaluated left to right, so the three reads follow the file's order x,
        // y, z.
        const int x = c.i32(), y = c.i32(), z = c.i32();
        auto bad = [](int v) { return v < 1 || v > VoxReader::kMaxSide; };
        if (bad(x) || bad(y) || bad(z)) {
            fail(error, "model size {} x {} x {} at byte {}: every side must be 1 to {}", x, y, z, h.at,
                 VoxReader::kMaxSide);
            return false;
        }
        pendingSize_ = true;
        pendingSizeAt_ = h.at;
        // Holds the sides until the XYZI chunk supplies the voxels; the model joins the scene only
        // then.
        pending_ = VoxReader::Model{x, y, z, {}};
        return true;
    }

    bool xyzi(Cursor& c, const Header& h, std::string& error) {
        if (!pendingSize_) {
            fail(error, "chunk 'XYZI' at byte {} has no 'SIZE' chunk before it", h.at);
            return false;
        }
        pendingSize_ = false;
        if (h.content < 4) {
            fail(error, "chunk 'XYZI' at byte {} holds {} bytes, at least 4 needed", h.at, h.content);
            return false;
        }
        const std::int32_t count = c.i32();
        // Whole 4-byte voxels that fit after the count: 20 bytes of content leave room for 4.
        // Dividing here avoids multiplying a count taken from the file, and the check below also
        // bounds the reserve.
        const std::size_t room = (h.content - 4) / 4;
        if (count < 0 || static_cast<std::size_t>(count) > room) {
            fail(error, "chunk 'XYZI' at byte {} says {} voxels but holds room for {}", h.at, count, room);
            return false;
        }
        // Read before modelCount goes up, so it is true for the first model alone. Later models
        // still run through the loop, and a bad voxel in one of them fails the whole file.
        const bool keep = scene_.modelCount == 0;
        if (keep) pending_.voxels.reserve(static_cast<std::size_t>(count));
        for (std::int32_t i = 0; i < count; ++i) {
            // A braced list is evaluated left to right, which ties the four reads to x, y, z and
            // colour index; function arguments in parentheses would not promise that order.
            VoxReader::Voxel v{c.u8(), c.u8(), c.u8(), c.u8()};
            // Coordinates count from 0, so a side of 10 allows 0 to 9.
            if (v.x >= pending_.sizeX || v.y >= pending_.sizeY || v.z >= pending_.sizeZ) {
                fail(error, "model {}: voxel ({}, {}, {}) lies outside its size {} x {} x {}",
                     scene_.modelCount, v.x, v.y, v.z, pending_.sizeX, pending_.sizeY, pending_.sizeZ);
                return false;
            }
            if (v.colorIndex == 0) {
                fail(error, "model {}: voxel ({}, {}, {}) has colour index 0, which means no voxel",
                     scene_.modelCount, v.x, v.y, v.z);
                return false;
            }
            if (keep) pending_.voxels.push_back(v);
        }
        if (keep) scene_.models.push_back(std::move(pending_));
        // Clears the moved-from or unused model so that nothing carries over to the next pair.
        pending_ = {};
        ++scene_.modelCount;
        return true;
    }

    bool rgba(Cursor& c, const Header& h, std::string& error) {
        if (h.content < 4 * 256) {
            fail(error, "chunk 'RGBA' at byte {} holds {} bytes, {} needed", h.at, h.content, 4 * 256);
            return false;
        }
        // Entry i of the chunk is colour index i + 1; the 256th entry has no index.
        for (int i = 1; i <= 255; ++i)
            scene_.palette[i] = VoxColor{c.u8(), c.u8(), c.u8(), c.u8()};
        scene_.palette[0] = VoxColor{};
        scene_.hasPalette = true;
        return true;
    }

    std::span<const std::uint8_t> bytes_;
    std::string_view source_;
    VoxReader::Scene scene_;
    VoxReader::Model pending_;
    // True between a SIZE chunk and its XYZI; pending_ has meaningful sides only during that time.
    bool pendingSize_ = false;
    // Offset of the waiting SIZE chunk, kept for the error raised when the file ends without its
    // XYZI.
    std::size_t pendingSizeAt_ = 0;
};

} // namespace

std::optional<VoxReader::Scene> VoxReader::parse(std::span<const std::uint8_t> bytes, std::string_view source,
                                                 std::string& error) {
    // Refuses oversized input before any of it is parsed, also for callers that pass bytes
    // directly instead of a path.
    if (bytes.size() > kMaxFileBytes) {
        error = fmt::format("{}: {} bytes is more than the {} a .vox file may have", source, bytes.size(),
                            kMaxFileBytes);
        return std::nullopt;
    }
    return Parser(bytes, source).run(error);
}

// --- Files ---

std::optional<VoxReader::Scene> VoxReader::readFile(const std::filesystem::path& path, std::string& error) {
    std::vector<std::uint8_t> bytes;
    if (FileRead::read(path, kMaxFileBytes, bytes, error) != FileRead::Status::Ok) return std::nullopt;
    // The temporary path string lives until the whole return expression is done, so the parser's
    // view of it stays valid throughout.
    return parse(bytes, path.string(), error);
}

const std::array<VoxColor, 256>& VoxReader::defaultPalette() {
    // The format's table, each entry 0xAABBGGRR (the bytes R, G, B, A in file order).
    static constexpr std::uint32_t kTable[256] = {
        0x00000000, 0xffffffff, 0xffccffff, 0xff99ffff, 0xff66ffff, 0xff33ffff, 0xff00ffff, 0xffffccff,
        0xffccccff, 0xff99ccff, 0xff66ccff, 0xff33ccff, 0xff00ccff, 0xffff99ff, 0xffcc99ff, 0xff9999ff,
        0xff6699ff, 0xff3399ff, 0xff0099ff, 0xffff66ff, 0xffcc66ff, 0xff9966ff, 0xff6666ff, 0xff3366ff,
        0xff0066ff, 0xffff33ff, 0xffcc33ff, 0xff9933ff, 0xff6633ff, 0xff3333ff, 0xff0033ff, 0xffff00ff,
        0xffcc00ff, 0xff9900ff, 0xff6600ff, 0xff3300ff, 0xff0000ff, 0xffffffcc, 0xffccffcc, 0xff99ffcc,
        0xff66ffcc, 0xff33ffcc, 0xff00ffcc, 0xffffcccc, 0xffcccccc, 0xff99cccc, 0xff66cccc, 0xff33cccc,
        0xff00cccc, 0xffff99cc, 0xffcc99cc, 0xff9999cc, 0xff6699cc, 0xff3399cc, 0xff0099cc, 0xffff66cc,
        0xffcc66cc, 0xff9966cc, 0xff6666cc, 0xff3366cc, 0xff0066cc, 0xffff33cc, 0xffcc33cc, 0xff9933cc,
        0xff6633cc, 0xff3333cc, 0xff0033cc, 0xffff00cc, 0xffcc00cc, 0xff9900cc, 0xff6600cc, 0xff3300cc,
        0xff0000cc, 0xffffff99, 0xffccff99, 0xff99ff99, 0xff66ff99, 0xff33ff99, 0xff00ff99, 0xffffcc99,
        0xffcccc99, 0xff99cc99, 0xff66cc99, 0xff33cc99, 0xff00cc99, 0xffff9999, 0xffcc9999, 0xff999999,
        0xff669999, 0xff339999, 0xff009999, 0xffff6699, 0xffcc6699, 0xff996699, 0xff666699, 0xff336699,
        0xff006699, 0xffff3399, 0xffcc3399, 0xff993399, 0xff663399, 0xff333399, 0xff003399, 0xffff0099,
        0xffcc0099, 0xff990099, 0xff660099, 0xff330099, 0xff000099, 0xffffff66, 0xffccff66, 0xff99ff66,
        0xff66ff66, 0xff33ff66, 0xff00ff66, 0xffffcc66, 0xffcccc66, 0xff99cc66, 0xff66cc66, 0xff33cc66,
        0xff00cc66, 0xffff9966, 0xffcc9966, 0xff999966, 0xff669966, 0xff339966, 0xff009966, 0xffff6666,
        0xffcc6666, 0xff996666, 0xff666666, 0xff336666, 0xff006666, 0xffff3366, 0xffcc3366, 0xff993366,
        0xff663366, 0xff333366, 0xff003366, 0xffff0066, 0xffcc0066, 0xff990066, 0xff660066, 0xff330066,
        0xff000066, 0xffffff33, 0xffccff33, 0xff99ff33, 0xff66ff33, 0xff33ff33, 0xff00ff33, 0xffffcc33,
        0xffcccc33, 0xff99cc33, 0xff66cc33, 0xff33cc33, 0xff00cc33, 0xffff9933, 0xffcc9933, 0xff999933,
        0xff669933, 0xff339933, 0xff009933, 0xffff6633, 0xffcc6633, 0xff996633, 0xff666633, 0xff336633,
        0xff006633, 0xffff3333, 0xffcc3333, 0xff993333, 0xff663333, 0xff333333, 0xff003333, 0xffff0033,
        0xffcc0033, 0xff990033, 0xff660033, 0xff330033, 0xff000033, 0xffffff00, 0xffccff00, 0xff99ff00,
        0xff66ff00, 0xff33ff00, 0xff00ff00, 0xffffcc00, 0xffcccc00, 0xff99cc00, 0xff66cc00, 0xff33cc00,
        0xff00cc00, 0xffff9900, 0xffcc9900, 0xff999900, 0xff669900, 0xff339900, 0xff009900, 0xffff6600,
        0xffcc6600, 0xff996600, 0xff666600, 0xff336600, 0xff006600, 0xffff3300, 0xffcc3300, 0xff993300,
        0xff663300, 0xff333300, 0xff003300, 0xffff0000, 0xffcc0000, 0xff990000, 0xff660000, 0xff330000,
        0xff0000ee, 0xff0000dd, 0xff0000bb, 0xff0000aa, 0xff000088, 0xff000077, 0xff000055, 0xff000044,
        0xff000022, 0xff000011, 0xff00ee00, 0xff00dd00, 0xff00bb00, 0xff00aa00, 0xff008800, 0xff007700,
        0xff005500, 0xff004400, 0xff002200, 0xff001100, 0xffee0000, 0xffdd0000, 0xffbb0000, 0xffaa0000,
        0xff880000, 0xff770000, 0xff550000, 0xff440000, 0xff220000, 0xff110000, 0xffeeeeee, 0xffdddddd,
        0xffbbbbbb, 0xffaaaaaa, 0xff888888, 0xff777777, 0xff555555, 0xff444444, 0xff222222, 0xff111111,
    };
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid; C++ makes this initialisation happen once even when threads race.
    static const std::array<VoxColor, 256> palette = [] {
        std::array<VoxColor, 256> p{};
        for (std::size_t i = 0; i < 256; ++i) {
            const std::uint32_t v = kTable[i];
            // The casts keep the low byte after each shift: 0x44332211 would give R 0x11, G 0x22,
            // B 0x33 and A 0x44, whatever the machine's byte order.
            p[i] = VoxColor{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                            static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
        }
        return p;
    }();
    return palette;
}

} // namespace vb
