#pragma once
// Thumbnails: the pictures of a model card, made from a capture of the
// finished model (the model against opaque black, cut to its content, in
// colour and in grey): the coloured model on a transparent background (PNG)
// and the grey model, lightened, on white (JPEG has no alpha). voxtool makes
// the shipped cards' pictures with it, the game those of imported models.
// Pictures are RGBA rows, top row first.
//
//   Picture colour = Thumbnails::read(capturedPng, error);
//   std::vector<bool> bg = Thumbnails::background(colour);
//   Picture shown = Thumbnails::fit(Thumbnails::cutOut(colour, bg), Thumbnails::kSide);
//   std::optional<Thumbnails::Card> card = Thumbnails::card(colour, grey, error);   // both, as the grid shows them

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vb {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba; // rows top first
};

class Thumbnails {
public:
    // Longest side of a thumbnail: the grid shows them in a 380 × 380 box.
    static constexpr int kSide = 380;
    // Longest side of a topic icon.
    static constexpr int kIconSide = 320;
    static constexpr int kJpegQuality = 92;

    // How much of the grey copy's darkness the grey thumbnail keeps.
    static constexpr float kGreyKeep = 0.6f;

    // A card's two pictures from the two captures: the coloured one cut out
    // and the grey one lightened on white, both fitted to kSide, and the cut
    // out colour capture at full size (for an icon). nullopt with `error`
    // when the captures differ in size.
    struct Card {
        Picture colour;
        Picture grey;
        Picture cut;
    };
    static std::optional<Card> card(const Picture& colourCapture, const Picture& greyCapture, std::string& error);

    // The capture's background: every opaque black pixel, as for the capture's
    // crop, also where it shows through a gap of the model (between the slats
    // of a bench). A shaded cell is never exactly black unless its colour
    // nearly is, so models keep their darkest colours above #101010.
    static std::vector<bool> background(const Picture& p);
    // The background made transparent. Its pixels take the colour of the
    // nearest model pixel, so scaled and filtered edges do not darken.
    static Picture cutOut(const Picture& p, const std::vector<bool>& background);
    // The background made opaque white.
    static Picture onWhite(const Picture& p, const std::vector<bool>& background);
    // Each channel moved towards white: v becomes 255 - (255 - v) * keep, so
    // the grey model of a card still to colour reads light and soft.
    static Picture lighten(const Picture& p, float keep);
    // Scaled down (area average, weighted by alpha) so that its longer side
    // is at most `side`; a smaller picture is left as it is.
    static Picture fit(const Picture& p, int side);

    static std::optional<Picture> read(const std::filesystem::path& file, std::string& error);
    static bool writePng(const std::filesystem::path& file, const Picture& p, std::string& error);
    // Opaque RGB as JPEG (alpha is dropped).
    static bool writeJpeg(const std::filesystem::path& file, const Picture& p, int quality, std::string& error);
};

} // namespace vb
