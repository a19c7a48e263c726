#pragma once
// JsonReader: a strict pull reader over one JSON text, for the game's own
// records (model files, saved records, the camera table). It checks the full
// JSON grammar (RFC 8259) as it goes, validates UTF-8, and reports the first
// fault as "path: reason (byte N)", where path is what the caller is reading
// ("Palette[3].r"). It never reads outside the text and never throws.
//
//   JsonReader in(text);
//   std::string key;
//   if (!in.beginObject("camera")) return fail(in.error());
//   while (in.nextMember(key)) {
//       if (key == "distance") in.readInt("distance", cam.distance);
//       else in.skipValue();
//   }
//   if (in.failed() || !in.finish()) return fail(in.error());
//
// The voxel grid of a model is a million small integers, so it has a reader of
// its own (readByteGrid) that walks the text directly; it is what keeps a large
// model loading in a few milliseconds.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vb {

class JsonReader {
public:
    explicit JsonReader(std::string_view text);

    // Objects and arrays nest at most this deep.
    static constexpr int kMaxDepth = 64;

    enum class Kind { Object, Array, String, Number, Bool, Null, End, Invalid };
    // What the next value is (after white space), without reading it.
    Kind peek();

    // Reads '{'. Then nextMember(key) gives each member name in turn, leaving
    // the reader at its value (which the caller must read or skip); it returns
    // false after the closing '}' and on a fault (check failed()).
    bool beginObject(std::string_view path);
    bool nextMember(std::string& key);
    // Reads '['. Then nextElement() is true before each element and false
    // after the closing ']' or on a fault.
    bool beginArray(std::string_view path);
    bool nextElement();

    // Each reads one value of its type; a value of another type is a fault.
    bool readString(std::string_view path, std::string& out);
    // An integer literal (no fraction, no exponent) in the 32-bit range.
    bool readInt(std::string_view path, int& out);
    // Any number; must be within the float range. The nearest float is taken,
    // so a float written in its shortest form reads back exactly.
    bool readFloat(std::string_view path, float& out);
    bool readBool(std::string_view path, bool& out);
    bool readNull(std::string_view path);
    // Reads and checks any value.
    bool skipValue();

    // True when only white space is left.
    bool finish();

    // A nested array [x][z][y] of integers 0..255 in which every [x] has the
    // same number of entries and every [x][z] the same number of integers; no
    // level may have more than maxExtent entries. The integers are appended
    // to cells in the order they appear.
    struct ByteGrid {
        int nx = 0, nz = 0, ny = 0;
        std::vector<std::uint8_t> cells;
    };
    bool readByteGrid(std::string_view path, int maxExtent, ByteGrid& out);

    bool failed() const { return failed_; }
    // The first fault, "path: reason (byte N)"; empty while there is none.
    const std::string& error() const { return error_; }
    // Records a fault at the current position (only the first one is kept).
    // Always returns false, so callers can `return in.fail(...)`.
    bool fail(std::string_view path, std::string_view reason);

private:
    // Steps to the next item of the innermost container: past its separator
    // (true), or past its closing `close` (false, the container ends); false
    // on an error too.
    bool nextItem(char close, const char* separatorError);
    void skipSpace();
    bool expectValueOf(Kind want, std::string_view path, const char* what);
    bool push(std::string_view path);
    bool readStringBody(std::string_view path, std::string& out);
    bool readUtf8(std::string_view path, std::string& out);
    bool readHex4(std::string_view path, unsigned& out);
    // The extent of a number token at the cursor; false (and a fault) when it
    // is not one. integer tells whether it has no fraction and no exponent.
    bool scanNumber(std::string_view path, std::size_t& length, bool& integer);
    bool readLiteral(std::string_view word, std::string_view path);

    const char* begin_;
    const char* p_;
    const char* end_;
    // For each open object or array: whether its first entry is still to come.
    std::array<bool, kMaxDepth> first_{};
    int depth_ = 0;
    bool failed_ = false;
    std::string error_;
};

} // namespace vb
