#pragma once
// ModelPortrait: pictures of a finished model taken outside the colouring
// scene, as the play panel's capture takes them inside it: the model's cubes
// fully grown, under the colouring light (ColoringLight) and lens, seen from
// its camera data's angles, against opaque black, cut to the model, in colour
// and in grey (PlayPanel::greyCopy). The pictures of an imported model's
// card come from here (Thumbnails::card), drawn by the game's renderer on
// the main thread in a scene of their own, so nothing on screen changes.
//
//   std::string error;
//   std::optional<ModelPortrait::Shots> shots = ModelPortrait::take(shape, 1024, error);
//   if (shots) auto card = Thumbnails::card(shots->colour, shots->grey, error);
//
// Needs a renderer (a window): headless runs get an error.

#include "game/coloring/Thumbnails.hpp"

#include <optional>
#include <string>

namespace vb {

struct Shape;

class ModelPortrait {
public:
    struct Shots {
        Picture colour;
        Picture grey;
    };
    // `side` is the square render's side in pixels (1..Texture::kMaxSide).
    static std::optional<Shots> take(const Shape& shape, int side, std::string& error);
};

} // namespace vb
