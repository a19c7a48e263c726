#include "engine/ui/Text.hpp"

#include <nlohmann/json.hpp>

namespace vb {

std::string Text::plainText() const {
    if (!richText) return text;
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '<') {
            const std::size_t close = text.find('>', i);
            const std::string_view tag = std::string_view(text).substr(i + 1, close == std::string::npos ? 0 : close - i - 1);
            if (close != std::string::npos && (tag.starts_with("color=") || tag == "/color" || tag == "b" ||
                                                tag == "/b" || tag == "i" || tag == "/i")) {
                i = close;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

void Text::inspect(nlohmann::json& out) const {
    Graphic::inspect(out);
    out["text"] = text;
    out["underline"] = underline;
}

} // namespace vb
