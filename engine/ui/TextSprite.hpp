#pragma once
// TextSprite: a word or a number drawn once into a sprite, for big display
// type that is shown as a picture (countdown digits, badges) rather than laid
// out as a Text every frame. The glyphs are white over a coloured outline, so
// the image colour tints the fill and the outline stays readable on any
// background.
//
//   SpriteCache::shared().add("countdown/3", TextSprite::make("3", 260, 14, {0.95f, 0.45f, 0.3f, 1.f}));
//
// The font is the UI's bold face (FontAtlas::defaultFont), kept open in the
// FontCache. Each picture is drawn once: the same text at the same size,
// outline and colour gives a new sprite of the pixels drawn the first time.
// Null, with an error, when the font cannot be opened.

#include "engine/ui/Sprite.hpp"

#include <glm/vec4.hpp>

#include <memory>
#include <string_view>

namespace vb {

class TextSprite {
public:
    static std::shared_ptr<Sprite> make(std::string_view text, int pixelSize, int outline, glm::vec4 outlineColor);
    // Pictures drawn (not found drawn already) so far.
    static int drawnPictures();
};

} // namespace vb
