#pragma once
// JsonWriter: builds compact JSON text for the game's records, members in the
// order they are written. Floats are written in their shortest form that reads
// back to the same float; strings are escaped and always come out as valid
// UTF-8 (a byte that is not UTF-8 becomes U+FFFD), so what is written can
// always be read again.
//
//   JsonWriter out;
//   out.beginObject();
//   out.key("distance");
//   out.integer(180);
//   out.endObject();
//   std::string text = out.take();   // {"distance":180}

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vb {

class JsonWriter {
public:
    // reserve: bytes to set aside up front (the text grows as needed anyway).
    explicit JsonWriter(std::size_t reserve = 0);

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // A member name; the value written next belongs to it.
    void key(std::string_view name);

    void string(std::string_view s);
    void integer(long long v);
    // JSON has no NaN or infinity; they are written as 0.
    void number(float v);
    void boolean(bool v);
    void null();

    // A nested array [x][z][y] of the integers in cells (given in that order),
    // as one value; cells.size() must be nx * nz * ny.
    void byteGrid(int nx, int nz, int ny, std::span<const std::uint8_t> cells);

    const std::string& text() const { return out_; }
    std::string take() { return std::move(out_); }

private:
    // Writes the ',' between two values of the same object or array.
    void separate();
    // s in quotes, escaped.
    void quoted(std::string_view s);

    std::string out_;
    // For each open object or array: whether it holds an entry yet.
    std::vector<bool> hasEntry_;
    bool afterKey_ = false;
};

} // namespace vb
