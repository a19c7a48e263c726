/*
 * Pulls values out of one JSON text with a single forward cursor, p_, building no tree. The typed
 * readers go through expectValueOf, which skips white space and judges the value by its first
 * byte, and then parse the token. Containers are walked by a begin call and repeated nextMember or
 * nextElement calls, with depth_ and first_ remembering where commas belong. A fault ends the
 * reading: fail keeps the first message and moves the cursor to the end, so later reads return
 * false. readByteGrid parses its three array levels with loops of its own.
 */
#include "game/model/JsonReader.hpp"

#include "engine/core/Utf8.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <system_error>

// Index: cursor and faults · objects and arrays · scalars · numbers · strings ·
// the byte grid.

namespace vb {

namespace {

// Exactly the four white space characters JSON allows; std::isspace would also let vertical tabs
// and form feeds through.
bool isSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

const char* kindName(JsonReader::Kind k) {
    switch (k) {
    case JsonReader::Kind::Object:
        return "an object";
    case JsonReader::Kind::Array:
        return "an array";
    case JsonReader::Kind::String:
        return "a string";
    case JsonReader::Kind::Number:
        return "a number";
    case JsonReader::Kind::Bool:
        return "a boolean";
    case JsonReader::Kind::Null:
        return "null";
    case JsonReader::Kind::End:
        return "the end of the text";
    case JsonReader::Kind::Invalid:
        break;
    }
    return "something that is not JSON";
}

} // namespace

// --- Cursor and faults ---

JsonReader::JsonReader(std::string_view text)
    : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}

void JsonReader::skipSpace() {
    while (p_ < end_ && isSpace(*p_))
        ++p_;
}

// Takes the offset before p_ moves, so the byte number is where the cursor stood when the fault
// was found. Later calls leave error_ alone, which lets callers fail again on the way out without
// hiding the first cause.
bool JsonReader::fail(std::string_view path, std::string_view reason) {
    if (!failed_) {
        failed_ = true;
        const auto at = static_cast<std::size_t>(p_ - begin_);
        error_ = path.empty() ? fmt::format("{} (byte {})", reason, at)
                              : fmt::format("{}: {} (byte {})", path, reason, at);
    }
    // Nothing more is read after a fault.
    p_ = end_;
    return false;
}

// Only the first byte decides: "tru" is reported as Bool and "-" as Number, and the reader of that
// type finds the fault later.
JsonReader::Kind JsonReader::peek() {
    skipSpace();
    // A fault also leaves p_ at end_, so failed_ has to be tested to tell Invalid from a real End.
    if (failed_ || p_ == end_) return failed_ ? Kind::Invalid : Kind::End;
    switch (*p_) {
    case '{':
        return Kind::Object;
    case '[':
        return Kind::Array;
    case '"':
        return Kind::String;
    case 't':
    case 'f':
        return Kind::Bool;
    case 'n':
        return Kind::Null;
    default:
        return (*p_ == '-' || isDigit(*p_)) ? Kind::Number : Kind::Invalid;
    }
}

// On success the cursor stands on the first byte of the value, which callers rely on when they use
// *p_ or scanNumber directly.
bool JsonReader::expectValueOf(Kind want, std::string_view path, const char* what) {
    const Kind k = peek();
    if (failed_) return false;
    if (k == want) return true;
    return fail(path, fmt::format("expected {}, found {}", what, kindName(k)));
}

bool JsonReader::finish() {
    if (failed_) return false;
    skipSpace();
    if (p_ != end_) return fail("", "unexpected text after the JSON value");
    return true;
}

// --- Objects and arrays ---

bool JsonReader::push(std::string_view path) {
    // The check comes before depth_ grows because first_ has kMaxDepth slots: with 64 containers
    // open, indices 0..63 are in use and the 65th opening bracket is refused.
    if (depth_ == kMaxDepth) return fail(path, fmt::format("nested more than {} levels deep", kMaxDepth));
    first_[static_cast<std::size_t>(depth_++)] = true;
    ++p_;
    return true;
}

bool JsonReader::beginObject(std::string_view path) {
    return expectValueOf(Kind::Object, path, "an object") && push(path);
}

bool JsonReader::beginArray(std::string_view path) {
    return expectValueOf(Kind::Array, path, "an array") && push(path);
}

// Tracing "[1,2]": the first call finds first set and returns true at '1'; the second steps over
// ',' and returns true at '2'; the third meets ']', closes the level and returns false. A false
// result means either a normal end or a fault, and failed() tells them apart. With no container
// open it returns false without recording a fault.
bool JsonReader::nextItem(char close, const char* separatorError) {
    if (failed_ || depth_ == 0) return false;
    bool& first = first_[static_cast<std::size_t>(depth_ - 1)];
    skipSpace();
    if (p_ < end_ && *p_ == close) {
        ++p_;
        --depth_;
        return false;
    }
    if (!first) {
        if (p_ == end_ || *p_ != ',') return fail("", separatorError);
        ++p_;
        skipSpace();
    }
    // Cleared before the item is read, so the flag of this level is already right when a nested
    // container closes and control comes back to it.
    first = false;
    return true;
}

// The name is unescaped into key, replacing its old contents, and the cursor is left just past
// ':'. A trailing comma as in {"a":1,} is caught by the quote test, since nextItem has stepped
// over the ',' and p_ is on '}'. A name that occurs twice is handed out twice.
bool JsonReader::nextMember(std::string& key) {
    if (!nextItem('}', "expected ',' or '}' in an object")) return false;
    if (p_ == end_ || *p_ != '"') return fail("", "expected a member name in quotes");
    key.clear();
    if (!readStringBody("member name", key)) return false;
    skipSpace();
    if (p_ == end_ || *p_ != ':') return fail(key, "expected ':' after the member name");
    ++p_;
    return true;
}

bool JsonReader::nextElement() {
    // Has to be read before nextItem, which clears the flag. The depth_ test keeps the index from
    // becoming -1 when no array is open.
    const bool first = depth_ > 0 && first_[static_cast<std::size_t>(depth_ - 1)];
    if (!nextItem(']', "expected ',' or ']' in an array")) return false;
    // "[1,]" is not JSON: a closing bracket may only follow an element or '['.
    if (!first && p_ < end_ && *p_ == ']') return fail("", "expected a value after ','");
    return true;
}

// Recurses once per nested container, and the depth limit in push bounds that recursion. Strings
// and literals get the same checks as when they are wanted, but numbers are only scanned, so 1e999
// is skipped without a range fault.
bool JsonReader::skipValue() {
    std::string key;
    switch (peek()) {
    case Kind::Object:
        if (!beginObject("")) return false;
        while (nextMember(key))
            if (!skipValue()) return false;
        return !failed_;
    case Kind::Array:
        if (!beginArray("")) return false;
        while (nextElement())
            if (!skipValue()) return false;
        return !failed_;
    case Kind::String:
        return readString("", key);
    case Kind::Number: {
        std::size_t length = 0;
        bool integer = false;
        if (!scanNumber("", length, integer)) return false;
        p_ += length;
        return true;
    }
    case Kind::Bool: {
        bool b = false;
        return readBool("", b);
    }
    case Kind::Null:
        return readNull("");
    case Kind::End:
        return fail("", "expected a value, found the end of the text");
    case Kind::Invalid:
        break;
    }
    return fail("", "expected a JSON value");
}

// --- Scalars ---

bool JsonReader::readLiteral(std::string_view word, std::string_view path) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word)
        return fail(path, "expected a JSON value");
    p_ += word.size();
    // "truex" or "null1" are not literals.
    if (p_ < end_ && (std::isalnum(static_cast<unsigned char>(*p_)) || *p_ == '_'))
        return fail(path, "expected a JSON value");
    return true;
}

bool JsonReader::readBool(std::string_view path, bool& out) {
    if (!expectValueOf(Kind::Bool, path, "a boolean")) return false;
    // peek has let only 't' or 'f' through, so the first letter picks the word to match in full;
    // out is written only once the whole word has matched.
    const bool value = *p_ == 't';
    if (!readLiteral(value ? "true" : "false", path)) return false;
    out = value;
    return true;
}

bool JsonReader::readNull(std::string_view path) {
    return expectValueOf(Kind::Null, path, "null") && readLiteral("null", path);
}

// --- Numbers ---

bool JsonReader::scanNumber(std::string_view path, std::size_t& length, bool& integer) {
    // Works on a copy of the cursor so that p_ stays at the start of the token: faults are
    // reported there, and callers can convert or quote the bytes from p_ on. For "-2.5e+3," it
    // sets length to 7 and integer to false. What follows the number is not examined: in "12x" the
    // token is "12", and the 'x' is left for a later call to refuse.
    const char* q = p_;
    integer = true;
    if (q < end_ && *q == '-') ++q;
    if (q == end_ || !isDigit(*q)) return fail(path, "malformed number");
    if (*q == '0') {
        ++q;
        if (q < end_ && isDigit(*q)) return fail(path, "malformed number (leading zero)");
    } else {
        while (q < end_ && isDigit(*q))
            ++q;
    }
    if (q < end_ && *q == '.') {
        integer = false;
        ++q;
        if (q == end_ || !isDigit(*q)) return fail(path, "malformed number (no digit after '.')");
        while (q < end_ && isDigit(*q))
            ++q;
    }
    if (q < end_ && (*q == 'e' || *q == 'E')) {
        integer = false;
        ++q;
        if (q < end_ && (*q == '+' || *q == '-')) ++q;
        if (q == end_ || !isDigit(*q)) return fail(path, "malformed number (no digit in the exponent)");
        while (q < end_ && isDigit(*q))
            ++q;
    }
    length = static_cast<std::size_t>(q - p_);
    return true;
}

bool JsonReader::readInt(std::string_view path, int& out) {
    if (!expectValueOf(Kind::Number, path, "an integer")) return false;
    std::size_t length = 0;
    bool integer = false;
    if (!scanNumber(path, length, integer)) return false;
    // 1.0 and 1e2 are refused although their values are whole; the spelling decides, not the
    // value.
    if (!integer)
        return fail(path, fmt::format("expected an integer, found {}", std::string_view(p_, length)));
    int value = 0;
    // The token is an optional '-' and digits, so the one way left to fail is overflow, as with
    // 2147483648. value is a local so that out keeps its old content on a fault.
    const auto [ptr, ec] = std::from_chars(p_, p_ + length, value);
    if (ec != std::errc() || ptr != p_ + length)
        return fail(path, fmt::format("{} is outside the integer range", std::string_view(p_, length)));
    p_ += length;
    out = value;
    return true;
}

bool JsonReader::readFloat(std::string_view path, float& out) {
    if (!expectValueOf(Kind::Number, path, "a number")) return false;
    std::size_t length = 0;
    bool integer = false;
    if (!scanNumber(path, length, integer)) return false;
    float value = 0;
    const auto [ptr, ec] = std::from_chars(p_, p_ + length, value);
    // Too large or too small for a float: no record of ours holds such a
    // number, so it is a fault rather than something to round.
    if (ec == std::errc::result_out_of_range)
        return fail(path, fmt::format("{} is outside the float range", std::string_view(p_, length)));
    if (ec != std::errc() || ptr != p_ + length) return fail(path, "malformed number");
    p_ += length;
    out = value;
    return true;
}

// --- Strings ---

bool JsonReader::readString(std::string_view path, std::string& out) {
    if (!expectValueOf(Kind::String, path, "a string")) return false;
    out.clear();
    return readStringBody(path, out);
}

bool JsonReader::readHex4(std::string_view path, unsigned& out) {
    if (end_ - p_ < 4) return fail(path, "\\u escape needs four hex digits");
    unsigned v = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = p_[i];
        // Each digit shifts the earlier ones up by four bits: "20ac" goes 0x2, 0x20, 0x20a,
        // 0x20ac.
        v <<= 4;
        if (c >= '0' && c <= '9')
            v |= static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            v |= static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            v |= static_cast<unsigned>(c - 'A' + 10);
        else
            return fail(path, "\\u escape needs four hex digits");
    }
    p_ += 4;
    out = v;
    return true;
}

// One UTF-8 sequence starting at a byte >= 0x80, checked and copied.
bool JsonReader::readUtf8(std::string_view path, std::string& out) {
    const char* start = p_;
    char32_t cp = 0;
    if (!utf8::decode(p_, end_, cp)) return fail(path, "the text is not valid UTF-8");
    out.append(start, static_cast<std::size_t>(p_ - start));
    return true;
}

// Expects p_ on the opening quote and appends to out without clearing it, so callers clear it
// first. Each turn of the loop copies a run of plain ASCII, then handles the one thing that
// stopped it: the end, a quote, a control character, a multi-byte sequence or an escape.
bool JsonReader::readStringBody(std::string_view path, std::string& out) {
    ++p_; // the opening quote
    for (;;) {
        // Copy the run of plain characters in one go.
        const char* run = p_;
        while (p_ < end_ && *p_ != '"' && *p_ != '\\' && static_cast<unsigned char>(*p_) >= 0x20 &&
               static_cast<unsigned char>(*p_) < 0x80)
            ++p_;
        out.append(run, static_cast<std::size_t>(p_ - run));
        if (p_ == end_) return fail(path, "unterminated string");
        const auto c = static_cast<unsigned char>(*p_);
        if (c == '"') {
            ++p_;
            return true;
        }
        if (c < 0x20) return fail(path, "control character in a string (escape it)");
        if (c >= 0x80) {
            if (!readUtf8(path, out)) return false;
            continue;
        }
        // A backslash escape.
        ++p_;
        if (p_ == end_) return fail(path, "unterminated string");
        const char e = *p_++;
        switch (e) {
        case '"':
        case '\\':
        case '/':
            out += e;
            break;
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'u': {
            unsigned cp = 0;
            if (!readHex4(path, cp)) return false;
            if (cp >= 0xDC00 && cp <= 0xDFFF) return fail(path, "\\u escape of a lone low surrogate");
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                unsigned low = 0;
                if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u')
                    return fail(path, "\\u escape of a high surrogate without its low half");
                p_ += 2;
                if (!readHex4(path, low)) return false;
                if (low < 0xDC00 || low > 0xDFFF)
                    return fail(path, "\\u escape of a high surrogate without its low half");
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            }
            utf8::append(out, cp);
            break;
        }
        default:
            // Steps back so that the byte number points at the unknown letter, not after it.
            --p_;
            return fail(path, "unknown escape in a string");
        }
    }
}

// --- The byte grid ---

bool JsonReader::readByteGrid(std::string_view path, int maxExtent, ByteGrid& out) {
    // A reused ByteGrid starts empty. The extents are filled in only at the very end, so after a
    // fault they are still 0 while cells may hold the values read so far.
    out = ByteGrid{};
    if (!expectValueOf(Kind::Array, path, "an array")) return false;
    // The three levels are tracked by the loops below and not by push, so they use no slots in
    // first_ and do not count towards kMaxDepth.
    ++p_;
    const auto here = [&](int x, int z = -1, int y = -1) {
        std::string s(path);
        s += fmt::format("[{}]", x);
        if (z >= 0) s += fmt::format("[{}]", z);
        if (y >= 0) s += fmt::format("[{}]", y);
        return s;
    };
    // A byte per value and at least two text bytes per value ("0,").
    const auto maxCells = static_cast<std::size_t>(maxExtent) * static_cast<std::size_t>(maxExtent) *
                          static_cast<std::size_t>(maxExtent);
    // The smaller bound wins. With maxExtent 256, "[[[1,2],[3,4]]]" has 14 bytes left after its
    // first '[', so it reserves 8 for its 4 values; push_back then has no need to reallocate.
    out.cells.reserve(std::min(maxCells, static_cast<std::size_t>(end_ - p_) / 2 + 1));

    int nx = 0, nz = -1, ny = -1;
    skipSpace();
    if (p_ < end_ && *p_ == ']') {
        ++p_;
        return true;
    }
    for (;;) { // one x
        if (nx == maxExtent) return fail(path, fmt::format("has more than {} entries", maxExtent));
        skipSpace();
        if (p_ == end_ || *p_ != '[') return fail(here(nx), "expected an array");
        ++p_;
        int z = 0;
        skipSpace();
        if (p_ < end_ && *p_ == ']') {
            ++p_;
        } else {
            for (;;) { // one z
                if (z == maxExtent) return fail(here(nx), fmt::format("has more than {} entries", maxExtent));
                skipSpace();
                if (p_ == end_ || *p_ != '[') return fail(here(nx, z), "expected an array");
                ++p_;
                int y = 0;
                skipSpace();
                if (p_ < end_ && *p_ == ']') {
                    ++p_;
                } else {
                    for (;;) { // one value
                        if (y == maxExtent)
                            return fail(here(nx, z), fmt::format("has more than {} entries", maxExtent));
                        // Fast path for the common shape of a value: 1 to 3
                        // digits right after the previous ',' or '[' and a ','
                        // or ']' right after them. Anything else (spaces,
                        // faults, the last bytes of the text) takes the
                        // careful path below.
                        if (end_ - p_ >= 4) {
                            const auto* q = reinterpret_cast<const unsigned char*>(p_);
                            // Unsigned wraparound folds two comparisons into one: a character
                            // below '0', such as ',', becomes a huge number, so a result of 9 or
                            // less means a digit.
                            const auto digit = [](unsigned char c) { return unsigned(c) - unsigned('0'); };
                            const unsigned d0 = digit(q[0]), d1 = digit(q[1]), d2 = digit(q[2]);
                            unsigned v = 0, n = 0;
                            // In the longer cases d0 - 1 <= 8 means a first digit of 1..9, because
                            // 0 wraps around; "01" thus matches nothing and falls through to the
                            // leading zero fault. "37," gives v = 37 and n = 2, and p_ then moves
                            // 3 bytes, past the comma.
                            if (d0 <= 9 && d1 > 9) {
                                v = d0, n = 1;
                            } else if (d0 - 1 <= 8 && d1 <= 9 && d2 > 9) {
                                v = d0 * 10 + d1, n = 2;
                            } else if (d0 - 1 <= 8 && d1 <= 9 && d2 <= 9 && digit(q[3]) > 9) {
                                v = d0 * 100 + d1 * 10 + d2, n = 3;
                            }
                            // 256 and 1.5 get this far but are turned away with p_ unmoved, so the
                            // careful path reads them from the start and words the fault.
                            if (n != 0 && v <= 255 && (q[n] == ',' || q[n] == ']')) {
                                out.cells.push_back(static_cast<std::uint8_t>(v));
                                ++y;
                                p_ += n + 1;
                                if (q[n] == ',') continue;
                                break;
                            }
                        }
                        skipSpace();
                        if (p_ == end_ || !isDigit(*p_)) {
                            if (p_ < end_ && *p_ == '-')
                                return fail(here(nx, z, y),
                                            "expected an integer 0..255, found a negative number");
                            return fail(here(nx, z, y), "expected an integer 0..255");
                        }
                        unsigned v = static_cast<unsigned>(*p_++ - '0');
                        if (v == 0 && p_ < end_ && isDigit(*p_))
                            return fail(here(nx, z, y), "malformed number (leading zero)");
                        while (p_ < end_ && isDigit(*p_)) {
                            v = v * 10 + static_cast<unsigned>(*p_++ - '0');
                            // Testing after each digit keeps v at 2559 or less, so a long run of
                            // digits cannot overflow it.
                            if (v > 255)
                                return fail(here(nx, z, y), "expected an integer 0..255, found more");
                        }
                        if (p_ < end_ && (*p_ == '.' || *p_ == 'e' || *p_ == 'E'))
                            return fail(here(nx, z, y), "expected an integer 0..255, found a fraction");
                        out.cells.push_back(static_cast<std::uint8_t>(v));
                        ++y;
                        skipSpace();
                        if (p_ < end_ && *p_ == ',') {
                            ++p_;
                            continue;
                        }
                        if (p_ < end_ && *p_ == ']') {
                            ++p_;
                            break;
                        }
                        return fail(here(nx, z), "expected ',' or ']'");
                    }
                }
                if (ny < 0) ny = y;
                if (y != ny)
                    return fail(here(nx, z),
                                fmt::format("has {} entries where {}[0][0] has {}", y, path, ny));
                ++z;
                skipSpace();
                if (p_ < end_ && *p_ == ',') {
                    ++p_;
                    continue;
                }
                if (p_ < end_ && *p_ == ']') {
                    ++p_;
                    break;
                }
                return fail(here(nx), "expected ',' or ']'");
            }
        }
        if (nz < 0) nz = z;
        if (z != nz) return fail(here(nx), fmt::format("has {} entries where {}[0] has {}", z, path, nz));
        ++nx;
        skipSpace();
        if (p_ < end_ && *p_ == ',') {
            ++p_;
            continue;
        }
        if (p_ < end_ && *p_ == ']') {
            ++p_;
            break;
        }
        return fail(path, "expected ',' or ']'");
    }
    out.nx = nx;
    out.nz = nz;
    // ny is still -1 when no x holds a column, as in "[[]]", which gives nx 1, nz 0 and ny 0. nz
    // needs no such step: the loop has run at least once and set it.
    out.ny = ny < 0 ? 0 : ny;
    return true;
}

} // namespace vb
