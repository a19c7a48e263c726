#pragma once
// StorySource: the text a story diorama is made from, one file per story in
// content/stories/, named "ID-anything.story" (ID its story id, 0, 1, 2...).
// The model builder reads only .txt and .vox there, so the two never meet.
//
//   # Cabin in the Woods: a clearing with the cabin, the pine, the fire, the deer.
//   name: Cabin in the Woods
//   theme: Forest                     a theme listed in themes.story
//   price: 300                        optional: the story is bought with coins
//   themeColor: #bfe3b4               the story page's background, top
//   themeColor_End: #f4efd8           and bottom ("#rrggbb" or "#rrggbbaa")
//   scale: 0.55                       world units per cell
//   ground: 60x52 height=3 shape=round top=#6aa84f side=#7a5230 speckle=#5f9e4a taper=1
//   pond: at=14,-12 size=12x9 color=#4a8fc4 shore=#d8c99a
//   path: from=-4,-26 to=-2,-6 width=3 color=#c9a66b
//   patch: at=-20,10 size=10x8 color=#8fbf5a shape=box stripe=#6f9f3a
//   scatter: color=#e86f8a count=24 seed=3
//   mode: 1 at=-8,6 turn=15           model 01 (mode id 0), its bottom centre; modes go
//                                     in mode order, whatever order they are listed in
//   mode: 6 at=16,-10 on=water        afloat in a pond (on=land by default, on=any)
//   sun: angles=50,-30 color=#fff1d6 intensity=1.1
//   light: mode=1 at=4,6,-8 color=#ffb35c intensity=1.4 range=14 fade=0.9,1.6
//   particles: fireflies at=0,8,0 color=#ffe680
//   animation: bob height=0.4 period=6
//
// Every line is "key: value" and every value but name and theme is
// space-separated tokens, most of them name=value. Places are in cells of
// the ground: x to the right, z away from the camera, both from the ground's
// centre; a height (the middle number of a light's or particle's at=) counts
// up from the ground's top. With mode=N a light or particle effect is placed
// in that mode's own frame instead (turned with it, 0,0,0 at its bottom
// centre). Turns and angles are degrees; a light's range is in cells.
//
// The ground is a slab of width x length cells and `height` layers, round
// (an ellipse in the box) or a box; `taper` cells are taken off each lower
// layer's edge, so the slab reads as an island. Its top is `top`, flecked
// with `speckle`; its lower layers are `side`. Ponds (ellipses) sink one
// layer into `color`, ringed by `shore`; paths (segments `width` cells wide)
// and patches (an ellipse, or a box, optionally striped in rows like a
// field) recolour the top; scatter sets `count` single voxels (flowers,
// pebbles) on bare top cells that no mode stands on. Features are painted in
// the order they are listed.
//
// Particle kinds: fireflies, sparkles, smoke, embers, spray. Animation kinds:
// bob (the diorama rises and sinks `height` world units) and turn (one full
// turn per period). Both play once the story is complete.
//
// themes.story lists the themes of the home page, in order, one per line:
//
//   theme: Forest
//   theme: Seaside
//
//   std::string error;
//   auto story = StorySource::load("content/stories/0-cabin-in-the-woods.story", error);
//   if (!story) Log::error("{0}", error);     // "content/stories/0-cabin-in-the-woods.story:7: ..."

#include "game/model/RGBAColor.hpp"

#include <glm/glm.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vb::voxtool {

class StorySource {
public:
    static constexpr const char* kExtension = ".story";
    static constexpr const char* kThemesFile = "themes.story";
    // Ground sides in cells (a mesh side is at most 256).
    static constexpr int kMaxGroundSide = 200;
    static constexpr int kMaxGroundHeight = 12;

    enum class Outline { Round, Box };
    struct Ground {
        int width = 0, length = 0, height = 0; // x, z, y in cells
        Outline shape = Outline::Round;
        int taper = 0;
        RGBAColor top, side, speckle;
        bool hasSpeckle = false;
        int line = 0;
    };
    enum class FeatureKind { Pond, Path, Patch };
    struct Feature {
        FeatureKind kind = FeatureKind::Patch;
        glm::vec2 at{0.f}, size{0.f};   // pond and patch: centre and full size
        glm::vec2 from{0.f}, to{0.f};   // path
        float width = 1.f;              // path
        Outline shape = Outline::Round; // patch
        RGBAColor color, second;        // second: a pond's shore, a patch's stripe
        bool hasSecond = false;
        int line = 0;
    };
    struct Scatter {
        RGBAColor color;
        int count = 0;
        int seed = 0;
        int line = 0;
    };
    // What a mode stands on: dry ground, a pond's water (it floats, its
    // bottom at the water's surface), or anything inside the ground's outline
    // (a bridge over a pond, a frog half on the bank).
    enum class Footing { Land, Water, Any };
    struct Mode {
        int model = 0; // model number: mode id + 1
        glm::vec2 at{0.f};
        float turn = 0.f;
        Footing on = Footing::Land;
        int line = 0;
    };
    // Where a light or effect sits: on the ground, or in a mode's frame.
    struct Place {
        glm::vec3 at{0.f};
        int mode = 0; // a model number, or 0 for the ground
    };
    struct Sun {
        glm::vec2 angles{50.f, -30.f}; // tilt down, turn
        RGBAColor color{255.f, 255.f, 255.f, 255.f};
        float intensity = 1.f;
        int line = 0;
    };
    struct PointLight {
        Place place;
        RGBAColor color{255.f, 255.f, 255.f, 255.f};
        float intensity = 1.f;
        float range = 10.f; // cells
        bool fades = false;
        float fadeMin = 0.f, fadeMax = 0.f;
        int line = 0;
    };
    enum class ParticleKind { Fireflies, Sparkles, Smoke, Embers, Spray };
    struct Particles {
        ParticleKind kind = ParticleKind::Sparkles;
        Place place;
        bool hasColor = false;
        RGBAColor color;
        int line = 0;
    };
    enum class AnimationKind { Bob, Turn };
    struct Animation {
        AnimationKind kind = AnimationKind::Bob;
        float period = 6.f;  // seconds
        float height = 0.4f; // bob: world units
        int line = 0;
    };

    std::string file; // as given to parse/load, for errors
    int id = -1;
    std::string name;
    std::string theme;
    int themeLine = 0, nameLine = 0;
    std::optional<int> price;
    glm::vec4 themeColor{0.f, 0.f, 0.f, 0.f}, themeColorEnd{1.f, 1.f, 1.f, 1.f};
    float scale = 0.5f;
    Ground ground;
    std::vector<Feature> features;
    std::vector<Scatter> scatters;
    std::vector<Mode> modes;
    std::optional<Sun> sun;
    std::vector<PointLight> lights;
    std::vector<Particles> particles;
    std::optional<Animation> animation;

    // Parses one story; source names it in errors ("SOURCE:LINE: reason", or
    // "SOURCE: reason" for what is missing from the whole text).
    static std::optional<StorySource> parse(std::string_view text, std::string_view source, int id,
                                            std::string& error);
    // The id comes from the file name ("3-lighthouse-cove.story" is story 3).
    static std::optional<StorySource> load(const std::filesystem::path& path, std::string& error);
    // The story id a file name gives, or nullopt when it is not "ID-anything.story".
    static std::optional<int> idOfFile(const std::filesystem::path& path);

    static const char* particleName(ParticleKind k);
};

// The themes of the home page, in order (themes.story).
struct ThemeList {
    struct Theme {
        std::string name;
        int line = 0;
    };
    std::string file;
    std::vector<Theme> themes;

    static std::optional<ThemeList> parse(std::string_view text, std::string_view source, std::string& error);
    static std::optional<ThemeList> load(const std::filesystem::path& path, std::string& error);
};

} // namespace vb::voxtool
