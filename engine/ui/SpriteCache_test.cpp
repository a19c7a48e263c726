/*
 * Runs the sprite cache against real picture files written under a test engine's asset root. The
 * fixture makes good, broken and overriding files; the tests then check pixels, caching, logging,
 * separation between engines, unloading, and how Image and RawImage take their sprites. The cache
 * belongs to the current engine, so entries do not carry over from one engine to another.
 */
#include "engine/ui/SpriteCache.hpp"

#include "engine/core/Log.hpp"
#include "engine/core/Scene.hpp"
#include "engine/render/Texture.hpp"
#include "engine/runtime/Engine.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RawImage.hpp"
#include "engine/ui/UiArt.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace vb;
namespace fs = std::filesystem;

namespace {

// Writes a picture whose pixel (x, y) is (x * 60, y * 100, 7, 255 - x).
void writePicture(const fs::path& file, int w, int h, bool jpeg = false) {
    fs::create_directories(file.parent_path());
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(s, nullptr);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Rows are pitch bytes apart, which may be more than w * 4.
            auto* p = static_cast<std::uint8_t*>(s->pixels) + y * s->pitch + x * 4;
            // Pixel (3, 1) becomes (180, 100, 7, 252), the value the tests look for. Distinct
            // channels and coordinates reveal swapped axes, flipped rows or a wrong channel order.
            p[0] = static_cast<std::uint8_t>(x * 60), p[1] = static_cast<std::uint8_t>(y * 100), p[2] = 7,
            p[3] = static_cast<std::uint8_t>(255 - x);
        }
    ASSERT_EQ(jpeg ? IMG_SaveJPG(s, file.string().c_str(), 95) : IMG_SavePNG(s, file.string().c_str()), 0);
    SDL_FreeSurface(s);
}

// The engine's asset root holds a few pictures; `other` is a second, empty root.
struct Sprites : ::testing::Test {
    // Declared first because the two paths below are initialised from it.
    Engine e = Engine::forTests();
    fs::path root = e.resources()->root();
    fs::path other = e.paths.data / "other";
    void SetUp() override {
        writePicture(root / "icons/star.png", 4, 2);
        writePicture(root / "photos/sea.jpg", 8, 8, true);
        writePicture(root / "ui/circle.png", 3, 3); // an artist's circle replaces the drawn one
        // The extension makes the cache find this file, so the failure comes from decoding and not
        // from the lookup.
        std::ofstream(root / "icons/broken.png") << "not a picture";
        fs::create_directories(other);
    }
};

TEST_F(Sprites, LoadedOnceByNameWithTheirPixels) {
    auto star = SpriteCache::shared().get("icons/star");
    ASSERT_TRUE(star);
    EXPECT_EQ(star->name, "icons/star");
    EXPECT_EQ(star->size(), glm::ivec2(4, 2));
    EXPECT_EQ(star->pixel(3, 1), glm::u8vec4(180, 100, 7, 252)) << "rows from the top, RGBA";
    EXPECT_EQ(star->pixel(0, 0), glm::u8vec4(0, 0, 7, 255));
    EXPECT_EQ(SpriteCache::shared().get("icons/star"), star) << "cached";
    // This is a separate entry, since the cache is keyed by the name as asked for.
    ASSERT_TRUE(SpriteCache::shared().get("icons/star.png")) << "the exact file name works too";

    // Only the size is checked: JPEG is lossy and keeps no alpha, so exact pixels cannot be
    // expected.
    auto sea = SpriteCache::shared().get("photos/sea");
    ASSERT_TRUE(sea);
    EXPECT_EQ(sea->size(), glm::ivec2(8, 8));

    EXPECT_EQ(SpriteCache::shared().get("ui/circle")->size(), glm::ivec2(3, 3)) << "the file wins";
    auto rounded = SpriteCache::shared().get(UiArt::kRoundedRect);
    ASSERT_TRUE(rounded) << "drawn by code when no file has its name";
    EXPECT_EQ(rounded->border, glm::vec4(32));
}

TEST_F(Sprites, MissingAndBrokenPicturesLogOnceAndGiveNothing) {
    Log::Capture log;
    // The first round logs one error per name; the next two are answered from the stored null
    // entries, so the count stays at 2.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(SpriteCache::shared().get("icons/broken"));
        EXPECT_FALSE(SpriteCache::shared().get("icons/none"));
    }
    EXPECT_EQ(log.count(LogLevel::Error), 2u);
    EXPECT_TRUE(log.contains(LogLevel::Error, "icons/broken"));
    EXPECT_TRUE(log.contains(LogLevel::Error, "icons/none"));
    // An empty name returns before the lookup and leaves no entry.
    EXPECT_FALSE(SpriteCache::shared().get(""));

    // Bytes from elsewhere (a download) decode the same way as files.
    std::ifstream in(root / "icons/star.png", std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    std::string error;
    auto decoded = Sprite::decode(bytes, "12_3", error);
    ASSERT_TRUE(decoded) << error;
    EXPECT_EQ(decoded->name, "12_3");
    EXPECT_EQ(decoded->pixel(3, 1), glm::u8vec4(180, 100, 7, 252));
    // Begins like a PNG signature but breaks off, so the decoder has to reject it on more than its
    // first bytes.
    const std::uint8_t junk[] = {0x89, 'P', 'N', 'G', 0, 1, 2};
    EXPECT_FALSE(Sprite::decode(junk, "junk", error));
    EXPECT_FALSE(error.empty());
    // Cleared so that the message checked next can only come from the empty input.
    error.clear();
    EXPECT_FALSE(Sprite::decode({}, "empty", error));
    EXPECT_EQ(error, "no data");
}

TEST_F(Sprites, EachEngineHasItsOwnEntries) {
    ASSERT_TRUE(SpriteCache::shared().get("icons/star"));
    EXPECT_EQ(&SpriteCache::shared(), &e.sprites);
    {
        // While it lives, this engine is the current one and shared() answers with its cache,
        // whose root has no pictures.
        Engine elsewhere = Engine::forTests({.assets = other});
        EXPECT_EQ(&SpriteCache::shared(), &elsewhere.sprites);
        Log::Capture log;
        EXPECT_FALSE(SpriteCache::shared().get("icons/star")) << "not under this root";
    }
    // With the inner engine gone, the outer cache is current again. Its size is still 1, because
    // the miss was recorded in the other cache.
    EXPECT_TRUE(SpriteCache::shared().get("icons/star"));
    EXPECT_EQ(SpriteCache::shared().size(), 1u);
}

TEST_F(Sprites, UnusedSpritesAreDropped) {
    auto kept = SpriteCache::shared().get("icons/star");
    // The returned pointer is dropped at once, leaving the cache as sole owner, while `kept`
    // protects the star.
    SpriteCache::shared().get("photos/sea");
    Log::Capture log;
    SpriteCache::shared().get("icons/none"); // a remembered miss is no sprite to drop
    EXPECT_EQ(SpriteCache::shared().unloadUnused(), 1u);
    EXPECT_EQ(SpriteCache::shared().get("icons/star"), kept);
    // What remains is the star and the null entry for the missing name.
    EXPECT_EQ(SpriteCache::shared().size(), 2u);
}

TEST_F(Sprites, ImagesFindTheirSpriteByNameOrByPicture) {
    Scene scene;
    GameObject* o = scene.createObject<RectTransform>("icon");
    auto* img = o->addComponent<Image>();
    img->setSprite("icons/star");
    EXPECT_EQ(img->sprite, "icons/star");
    EXPECT_EQ(img->spriteSize, glm::vec2(4, 2));
    img->setNativeSize();
    EXPECT_EQ(static_cast<RectTransform*>(o->transform())->rect().size(), glm::vec2(4, 2));

    auto drawn = UiArt::circle(16);
    // No cache entry has this name, so the image can only get the picture from the pointer it was
    // handed.
    drawn->name = "12_3";
    img->setSprite(drawn);
    EXPECT_EQ(img->spriteAsset(), drawn) << "a picture made by code, found by nobody else";
    EXPECT_EQ(img->sprite, "12_3");
    // The name no longer matches the sprite that was set, so the lookup goes through the cache.
    img->sprite = "icons/star"; // changed by hand: the name decides again
    EXPECT_EQ(img->spriteAsset(), SpriteCache::shared().get("icons/star"));
    img->setNativeSize();
    EXPECT_EQ(img->spriteSize, glm::vec2(4, 2));

    Log::Capture log;
    img->setSprite("icons/none");
    EXPECT_EQ(img->sprite, "icons/none");
    EXPECT_FALSE(img->spriteAsset());
    // A null sprite clears both the name and the remembered size.
    img->setSprite(std::shared_ptr<Sprite>());
    EXPECT_EQ(img->sprite, "");
    EXPECT_EQ(img->spriteSize, glm::vec2(0));

    auto* raw = scene.createObject<RectTransform>("thumb")->addComponent<RawImage>();
    raw->texture = SpriteCache::shared().get("photos/sea")->texture();
    // Half the width of an 8 by 8 picture at full height gives a native size of 4 by 8.
    raw->uvRect = {0, 0, 0.5f, 1};
    raw->setNativeSize();
    EXPECT_EQ(raw->rectTransform()->rect().size(), glm::vec2(4, 8));
}

} // namespace
