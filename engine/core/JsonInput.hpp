#pragma once
// JsonInput: JSON text from outside the program (a driver command, a table
// shipped in the assets) turned into a document without letting the text
// decide how deep the program recurses or what a number becomes.
//
//   std::string error;
//   std::optional<nlohmann::json> doc = JsonInput::parse(line, error);   // "nested deeper than 64 levels"
//   if (!doc) return fail(error);
//   std::optional<double> x = JsonInput::number((*doc)["x"], -1e5, 1e5);  // nullopt: not a number, or outside
//   std::optional<long long> n = JsonInput::whole((*doc)["n"], 0, 1000);  // 3 and 3.0; not 3.5
//
// Depth. A document is walked, copied, compared and written by recursion, so
// text nested deeper than kMaxDepth (the model reader's own limit) is refused
// before it is parsed, on the raw text. Numbers. A number beyond the double
// range (1e309) is a parse error, not an exception; the readers below never
// convert a value that does not fit the range asked for.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace vb {

class JsonInput {
public:
    static constexpr int kMaxDepth = 64;

    // How deeply arrays and objects nest in text (0 for a scalar), counted on
    // the raw characters with strings skipped. Counting stops at limit + 1:
    // anything deeper gives limit + 1. Exact for valid JSON; for other text a
    // bound that parse() then refuses anyway.
    static int nestingDepth(std::string_view text, int limit);

    // The document, or nullopt with a readable reason in error: not JSON,
    // nested deeper than maxDepth, a number the double range cannot hold.
    // Never throws.
    static std::optional<nlohmann::json> parse(std::string_view text, std::string& error,
                                               int maxDepth = kMaxDepth);

    // An integer token (signed or unsigned) whose value fits a long long;
    // nullopt for anything else, floats included.
    static std::optional<long long> integer(const nlohmann::json& v);
    // Any number within [lo, hi] (finite, so NaN is never in range).
    static std::optional<double> number(const nlohmann::json& v, double lo, double hi);
    // An integer token, or a float with a whole value, within [lo, hi].
    static std::optional<long long> whole(const nlohmann::json& v, long long lo, long long hi);
};

} // namespace vb
