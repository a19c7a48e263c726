#pragma once
// Text: a line or block of text. With richText, <color=#rrggbb>…</color> tags
// colour parts of it; underline draws a line under the whole text.

#include "engine/ui/Graphic.hpp"

#include <string>

namespace vb {

class Text : public Graphic {
public:
    enum class Alignment { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft,
                           LowerCenter, LowerRight };

    std::string text;
    float fontSize = 40.f; // reference units
    Alignment alignment = Alignment::MiddleCenter;
    bool richText = true;
    bool underline = false;

    Text() { raycastTarget = false; }
    // The text with rich-text tags removed: what a reader sees.
    std::string plainText() const;

    void inspect(nlohmann::json& out) const override;
    const char* typeName() const override { return "Text"; }
};

} // namespace vb
