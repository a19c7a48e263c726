#pragma once
// Text: a line or block of text in UTF-8, drawn with the UI font at fontSize
// reference units, aligned inside its rectangle. With richText,
// <color=#rrggbb>…</color> (or #rrggbbaa) tags colour parts of it (tags nest;
// one left open runs to the end) and <b>…</b> sets them in bold; underline
// draws a line under the whole text in the colours of its letters. An outline
// of outlineWidth reference units in outlineColor (its alpha times the
// text's) rings every letter, so that a text reads on any ground:
//
//   label->color = white;
//   label->outlineColor = {0.f, 0.f, 0.f, 0.6f};
//   label->outlineWidth = 4.f;

#include "engine/ui/Graphic.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
    bool bold = false; // the whole text in the bold face (a </b> never ends it)
    // Breaks lines at spaces (inside a word too long for a line, between
    // letters) to stay inside the rectangle's width; '\n' always breaks.
    bool wrap = true;
    float outlineWidth = 0.f; // reference units; 0: none
    glm::vec4 outlineColor{0.f, 0.f, 0.f, 1.f};

    // A piece of the text between rich-text tags, with the colour of the
    // innermost open <color> tag (none: the text's own colour) and bold.
    struct Run {
        std::string_view text; // points into `text`
        std::optional<glm::vec4> color;
        bool bold = false;
    };

    Text() { raycastTarget = false; }
    // The text with rich-text tags removed: what a reader sees.
    std::string plainText() const;
    // The text cut at its rich-text tags (one run of all of it without
    // richText). Empty runs are left out. Valid while `text` is unchanged.
    std::vector<Run> runs() const;

    void inspect(nlohmann::json& out) const override;
    bool copyTo(GameObject& target) const override;
    const char* typeName() const override { return "Text"; }
};

} // namespace vb
