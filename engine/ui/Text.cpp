/*
 * Cuts a label's string into runs of one colour and weight by scanning its rich-text tags, and
 * derives the plain text from those same runs, so the two cannot disagree about what counts as a
 * tag. It also writes the text's fields to JSON and copies the component to another object.
 */
#include "engine/ui/Text.hpp"
#include "engine/core/GameObject.hpp"

#include <nlohmann/json.hpp>

namespace vb {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "#rrggbb" or "#rrggbbaa", quoted or not.
std::optional<glm::vec4> parseColor(std::string_view v) {
    // The length test keeps a lone quote from matching itself as both ends.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    if (v.empty() || v[0] != '#' || (v.size() != 7 && v.size() != 9)) return std::nullopt;
    // Alpha stays 1 when only six digits are given: "#ff8000" gives about (1, 0.5, 0, 1).
    glm::vec4 c{1.f};
    const std::size_t channels = (v.size() - 1) / 2;
    for (std::size_t i = 0; i < channels; ++i) {
        const int hi = hexDigit(v[1 + 2 * i]), lo = hexDigit(v[2 + 2 * i]);
        if (hi < 0 || lo < 0) return std::nullopt;
        c[static_cast<glm::length_t>(i)] = static_cast<float>(hi * 16 + lo) / 255.f;
    }
    return c;
}

} // namespace

std::vector<Text::Run> Text::runs() const {
    std::vector<Run> out;
    const std::string_view all(text);
    if (!richText) {
        if (!all.empty()) out.push_back({all, std::nullopt, bold});
        return out;
    }
    // An open colour tag whose value is not a colour keeps the colour around
    // it, so that its closing tag still closes the right one.
    std::vector<std::optional<glm::vec4>> colors;
    int depth = bold ? 1 : 0; // <b> levels open
    std::size_t start = 0;
    // Emits the text since the last tag in the style that was open there, so it has to run before
    // a tag changes the colours or the depth.
    auto flush = [&](std::size_t end) {
        if (end > start)
            out.push_back(
                {all.substr(start, end - start), colors.empty() ? std::nullopt : colors.back(), depth > 0});
    };
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i] != '<') continue;
        const std::size_t close = all.find('>', i);
        // Without a further '>' no later tag can be complete, so the rest is kept as literal text.
        if (close == std::string_view::npos) break;
        const std::string_view tag = all.substr(i + 1, close - i - 1);
        const bool known = tag.starts_with("color=") || tag == "/color" || tag == "b" || tag == "/b" ||
                           tag == "i" || tag == "/i";
        // An unknown tag stays visible, and the scan moves on by one character only: in "<<b>" the
        // first '<' is text and "<b>" is still found.
        if (!known) continue;
        flush(i);
        if (tag.starts_with("color=")) {
            std::optional<glm::vec4> c = parseColor(tag.substr(6));
            colors.push_back(c ? c : (colors.empty() ? std::nullopt : colors.back()));
        } else if (tag == "/color") {
            // A closing tag with nothing open is swallowed without effect, as are the italic tags,
            // which have no branch here.
            if (!colors.empty()) colors.pop_back();
        } else if (tag == "b") {
            ++depth;
        } else if (tag == "/b") {
            // The floor is 1 when the whole text is bold, so a stray closing tag cannot end it.
            if (depth > (bold ? 1 : 0)) --depth;
        }
        i = close;
        start = close + 1;
    }
    // The tail after the last tag, or the whole string if there was none.
    flush(all.size());
    return out;
}

std::string Text::plainText() const {
    std::string out;
    out.reserve(text.size());
    for (const Run& r : runs())
        out += r.text;
    return out;
}

void Text::inspect(nlohmann::json& out) const {
    Graphic::inspect(out);
    out["text"] = text;
    out["underline"] = underline;
    out["outlineWidth"] = outlineWidth;
    out["outlineColor"] = {outlineColor.r, outlineColor.g, outlineColor.b, outlineColor.a};
}

bool Text::copyTo(GameObject& target) const {
    Text* to = target.addComponent<Text>();
    copyGraphicTo(*to);
    to->text = text;
    to->fontSize = fontSize;
    to->alignment = alignment;
    to->richText = richText;
    to->underline = underline;
    to->bold = bold;
    to->wrap = wrap;
    to->outlineWidth = outlineWidth;
    to->outlineColor = outlineColor;
    return true;
}

} // namespace vb
