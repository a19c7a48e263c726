/*
 * Builds JSON text by appending to out_ as the caller names each token. Keys and values go through
 * separate, which decides whether a comma is due from afterKey_ and from hasEntry_, a stack with
 * one flag per open container. An object is beginObject, then key and value calls in pairs, then
 * endObject. Strings that are not valid UTF-8 and floats that are not finite are written with
 * substitutes, and byteGrid produces the nested arrays that JsonReader::readByteGrid takes in.
 */
#include "game/model/JsonWriter.hpp"

#include "engine/core/Assert.hpp"
#include "engine/core/Utf8.hpp"

#include <array>
#include <charconv>
#include <cmath>

namespace vb {

namespace {

// The decimal text of 0..255, for the voxel grid: a table lookup per value is
// what makes writing a large model fast.
struct ByteTexts {
    std::array<std::array<char, 4>, 256> text{};
    std::array<std::uint8_t, 256> length{};
    ByteTexts() {
        for (int v = 0; v < 256; ++v) {
            auto [end, ec] = std::to_chars(text[v].data(), text[v].data() + 4, v);
            length[v] = static_cast<std::uint8_t>(end - text[v].data());
        }
    }
};
const ByteTexts kByteTexts;

} // namespace

JsonWriter::JsonWriter(std::size_t reserve) {
    out_.reserve(reserve);
}

// For {"a":1,"b":2}: key a finds the flag unset, sets it and writes no comma; the 1 only clears
// afterKey_; key b finds the flag set and writes ','. A top-level value finds the stack empty and
// gets no separator.
void JsonWriter::separate() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (hasEntry_.empty()) return;
    if (hasEntry_.back()) out_ += ',';
    hasEntry_.back() = true;
}

void JsonWriter::beginObject() {
    // Comes before push_back, so the new object counts as an entry of its parent and not of
    // itself.
    separate();
    out_ += '{';
    hasEntry_.push_back(false);
}

// The stack does not record which kind of container is open, so pairing endObject with beginObject
// is up to the caller.
void JsonWriter::endObject() {
    VB_ASSERT(!hasEntry_.empty() && !afterKey_ && "endObject without an open object, or right after a key");
    hasEntry_.pop_back();
    out_ += '}';
}

void JsonWriter::beginArray() {
    separate();
    out_ += '[';
    hasEntry_.push_back(false);
}

void JsonWriter::endArray() {
    VB_ASSERT(!hasEntry_.empty() && !afterKey_ && "endArray without an open array, or right after a key");
    hasEntry_.pop_back();
    out_ += ']';
}

void JsonWriter::key(std::string_view name) {
    VB_ASSERT(!afterKey_ && "two keys in a row: write the first key's value");
    separate();
    quoted(name);
    out_ += ':';
    afterKey_ = true;
}

void JsonWriter::string(std::string_view s) {
    separate();
    quoted(s);
}

void JsonWriter::quoted(std::string_view s) {
    out_ += '"';
    const char* p = s.data();
    const char* end = p + s.size();
    while (p < end) {
        const char* run = p;
        while (p < end && *p != '"' && *p != '\\' && static_cast<unsigned char>(*p) >= 0x20 &&
               static_cast<unsigned char>(*p) < 0x80)
            ++p;
        out_.append(run, static_cast<std::size_t>(p - run));
        if (p == end) break;
        const auto c = static_cast<unsigned char>(*p);
        if (c >= 0x80) {
            const char* start = p;
            char32_t cp = 0;
            if (utf8::decode(p, end, cp)) {
                out_.append(start, static_cast<std::size_t>(p - start));
            } else {
                // One bad byte becomes one U+FFFD and the scan resumes at the next byte, so the
                // output stays valid UTF-8.
                utf8::append(out_, U'\uFFFD');
                ++p;
            }
            continue;
        }
        ++p;
        switch (c) {
        case '"':
            out_ += "\\\"";
            break;
        case '\\':
            out_ += "\\\\";
            break;
        case '\n':
            out_ += "\\n";
            break;
        case '\r':
            out_ += "\\r";
            break;
        case '\t':
            out_ += "\\t";
            break;
        case '\b':
            out_ += "\\b";
            break;
        case '\f':
            out_ += "\\f";
            break;
        default: {
            static constexpr char hex[] = "0123456789abcdef";
            out_ += "\\u00";
            out_ += hex[c >> 4];
            out_ += hex[c & 0xF];
        }
        }
    }
    out_ += '"';
}

void JsonWriter::integer(long long v) {
    separate();
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, end);
}

void JsonWriter::number(float v) {
    separate();
    // JSON has no spelling for infinity or NaN, so 0 stands in to keep the text parseable.
    if (!std::isfinite(v)) {
        out_ += '0';
        return;
    }
    char buf[32];
    // Without a format or precision, to_chars gives the shortest text that reads back as the same
    // float, so 0.1f is written as 0.1.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, end);
}

void JsonWriter::boolean(bool v) {
    separate();
    out_ += v ? "true" : "false";
}

void JsonWriter::null() {
    separate();
    out_ += "null";
}

void JsonWriter::byteGrid(int nx, int nz, int ny, std::span<const std::uint8_t> cells) {
    VB_ASSERT(nx >= 0 && nz >= 0 && ny >= 0 &&
              cells.size() == static_cast<std::size_t>(nx) * static_cast<std::size_t>(nz) *
                                  static_cast<std::size_t>(ny) &&
              "byteGrid needs exactly nx * nz * ny cells");
    separate();
    // Write straight into the string through a pointer: at most 4 bytes per
    // value ("255,"), 3 per column and 3 per x, plus the outer brackets.
    const std::size_t columns = static_cast<std::size_t>(nx) * static_cast<std::size_t>(nz);
    // For one column holding 7 and 255 this is 2 * 4 + 3 + 3 + 2 = 16 bytes, while [[[7,255]]]
    // takes 11; the last resize cuts off the surplus.
    const std::size_t bound = cells.size() * 4 + columns * 3 + static_cast<std::size_t>(nx) * 3 + 2;
    const std::size_t start = out_.size();
    out_.resize(start + bound);
    char* w = out_.data() + start;
    const std::uint8_t* c = cells.data();
    *w++ = '[';
    for (int x = 0; x < nx; ++x) {
        if (x) *w++ = ',';
        *w++ = '[';
        for (int z = 0; z < nz; ++z) {
            if (z) *w++ = ',';
            *w++ = '[';
            for (int y = 0; y < ny; ++y) {
                const std::uint8_t v = *c++;
                // Copying all four bytes is fine: the bound leaves room for them.
                const auto& t = kByteTexts.text[v];
                // Three bytes are copied whatever the length, and w then advances by the real one:
                // for 7, what follows overwrites the two spare bytes.
                w[0] = t[0];
                w[1] = t[1];
                w[2] = t[2];
                w += kByteTexts.length[v];
                *w++ = ',';
            }
            // With ny at 0 no comma was written, and stepping back would lose the '['.
            if (ny) --w; // the last value has no comma after it
            *w++ = ']';
        }
        *w++ = ']';
    }
    *w++ = ']';
    out_.resize(static_cast<std::size_t>(w - out_.data()));
}

} // namespace vb
