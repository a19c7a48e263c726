#include "engine/ui/UiRenderer.hpp"

#include "engine/render/GlDevice.hpp"
#include "engine/render/Texture.hpp"
#include "engine/ui/Button.hpp"
#include "engine/runtime/Engine.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Mask.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RawImage.hpp"
#include "engine/ui/ScrollRect.hpp"
#include "engine/ui/Slider.hpp"
#include "engine/ui/Sprite.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiArt.hpp"

#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace vb;

namespace {

// GL pixel tests. They need a display (tests/e2e/test_ui.py runs them under
// Xvfb) and skip without one. The UI is drawn into a 270 × 480 offscreen
// framebuffer: a canvas scale of 0.25, so 4 reference units are one pixel and
// the canvas origin is pixel (135, 240).
class UiGL : public ::testing::Test {
protected:
    static constexpr glm::ivec2 kSize{270, 480};
    static constexpr glm::vec4 kBackground{0.1f, 0.1f, 0.1f, 1.f};

    static inline SDL_Window* window = nullptr;
    static inline SDL_GLContext context = nullptr;
    static inline bool tried = false;
    static inline std::unique_ptr<UiRenderer> ui;

    static void TearDownTestSuite() {
        ui.reset();
        if (context) {
            GlDevice::contextLost();
            SDL_GL_DeleteContext(context);
        }
        if (window) SDL_DestroyWindow(window);
        // SDL's video stays up to the end of the process: quitting it unloads
        // the GL driver, whose last few allocations would then read as leaks
        // of an unknown module in the sanitizer pass.
        context = nullptr, window = nullptr;
    }

    // The window and context for every test of the suite; false without a display.
    static bool startGl() {
        if (tried) return ui != nullptr;
        tried = true;
        // A real display only: SDL's offscreen fallback is no window system,
        // and its surfaceless contexts are not what the game runs on.
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return false;
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        window = SDL_CreateWindow("ui test", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window) context = SDL_GL_CreateContext(window);
        if (!context) return false;
        std::string error;
        ui = UiRenderer::create(error);
        EXPECT_TRUE(ui) << error;
        return ui != nullptr;
    }

    void SetUp() override {
        if (!startGl())
            GTEST_SKIP() << "no display with OpenGL 3.3 (tests/e2e/test_ui.py runs these under Xvfb)";
        glGenFramebuffers(1, &fbo_);
        glGenRenderbuffers(1, &colour_);
        glBindRenderbuffer(GL_RENDERBUFFER, colour_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kSize.x, kSize.y);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        canvas->setScreenSize({540, 960}); // the renderer must adopt the drawable size
    }
    void TearDown() override {
        if (!fbo_) return;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fbo_);
        glDeleteRenderbuffers(1, &colour_);
    }

    void draw() {
        glViewport(0, 0, kSize.x, kSize.y);
        glClearColor(kBackground.r, kBackground.g, kBackground.b, kBackground.a);
        glClear(GL_COLOR_BUFFER_BIT);
        ui->render(scene, kSize);
        glReadPixels(0, 0, kSize.x, kSize.y, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    // A pixel of the last frame, screen coordinates (origin bottom left).
    glm::ivec3 at(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * kSize.x + static_cast<std::size_t>(x)) * 4;
        return {pixels_[i], pixels_[i + 1], pixels_[i + 2]};
    }
    static glm::ivec3 rgb(glm::vec4 c) { return glm::ivec3(glm::round(glm::vec3(c) * 255.f)); }
    static bool near(glm::ivec3 a, glm::ivec3 b, int tolerance = 3) {
        return glm::all(glm::lessThanEqual(glm::abs(a - b), glm::ivec3(tolerance)));
    }
    // Pixels in [x0, x1) × [y0, y1) that pass `test`.
    template <class F> int count(int x0, int y0, int x1, int y1, F test) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += test(at(x, y));
        return n;
    }

    RectTransform* element(const char* name, GameObject* parent, glm::vec2 pos, glm::vec2 size) {
        auto* r = static_cast<RectTransform*>(scene.createObject<RectTransform>(name, parent)->transform());
        r->setSizeDelta(size);
        r->setAnchoredPosition(pos);
        return r;
    }
    Image* image(const char* name, GameObject* parent, glm::vec2 pos, glm::vec2 size, glm::vec4 color) {
        Image* i = element(name, parent, pos, size)->gameObject()->addComponent<Image>();
        i->color = color;
        return i;
    }

    Engine e = Engine::forTests(); // its sprite cache holds the UI's pictures
    Scene scene;
    GameObject* root = scene.createObject<RectTransform>("canvas");
    Canvas* canvas = root->addComponent<Canvas>();
    std::vector<std::uint8_t> pixels_ =
        std::vector<std::uint8_t>(static_cast<std::size_t>(kSize.x * kSize.y * 4));
    GLuint fbo_ = 0, colour_ = 0;
};

TEST_F(UiGL, AButtonWithATextAndFilledImages) {
    const glm::vec4 red{0.9f, 0.1f, 0.1f, 1}, green{0.1f, 0.8f, 0.2f, 1}, blue{0.2f, 0.3f, 0.9f, 1};
    // The button covers pixels x 35..235, y 315..365.
    Image* button = image("button", root, {0, 400}, {800, 200}, red);
    Text* label =
        element("label", button->gameObject(), {0, 0}, {800, 200})->gameObject()->addComponent<Text>();
    label->text = "OK";
    label->fontSize = 120; // 30 pixels
    // A horizontal fill over pixels x 35..235, y 228..253, half full.
    Image* bar = image("bar", root, {0, 0}, {800, 100}, green);
    bar->type = Image::Type::Filled;
    bar->fillMethod = Image::FillMethod::Horizontal;
    bar->setFillAmount(0.5f);
    // A radial quarter over a 100-pixel square centred at (135, 115).
    Image* ring = image("ring", root, {0, -500}, {400, 400}, blue);
    ring->type = Image::Type::Filled;
    ring->setFillAmount(0.25f);

    draw();
    EXPECT_EQ(canvas->screenSize(), glm::vec2(kSize)) << "the canvas takes the drawable size";
    EXPECT_TRUE(near(at(45, 340), rgb(red))) << "the button's left part shows no text";
    const auto white = [](glm::ivec3 c) { return c.r > 200 && c.g > 200 && c.b > 200; };
    const int ink = count(35, 315, 235, 365, white);
    EXPECT_GT(ink, 60) << "the label's letters are drawn in white";
    EXPECT_EQ(count(35, 315, 105, 365, white) + count(165, 315, 235, 365, white), 0)
        << "a short word stays in the middle";
    EXPECT_EQ(count(0, 0, kSize.x, 300, white), 0);

    EXPECT_TRUE(near(at(40, 240), rgb(green)));
    EXPECT_TRUE(near(at(130, 240), rgb(green)));
    EXPECT_TRUE(near(at(140, 240), rgb(kBackground))) << "half of the bar";
    EXPECT_TRUE(near(at(160, 140), rgb(blue))) << "the upper right quarter";
    EXPECT_TRUE(near(at(110, 140), rgb(kBackground)));
    EXPECT_TRUE(near(at(160, 90), rgb(kBackground)));

    // Hidden elements and a fill of nothing draw nothing.
    label->gameObject()->setActive(false);
    bar->setFillAmount(0);
    ring->setEnabled(false);
    draw();
    EXPECT_EQ(count(35, 315, 235, 365, white), 0);
    EXPECT_TRUE(near(at(40, 240), rgb(kBackground)));
    EXPECT_TRUE(near(at(160, 140), rgb(kBackground)));
}

TEST_F(UiGL, OrderSortingClippingAndBlending) {
    const glm::vec4 a{1, 0, 0, 1}, b{0, 0, 1, 1}, c{0, 1, 0, 1};
    Image* parent = image("parent", root, {0, 0}, {400, 400}, a);  // pixels 85..185 × 190..290
    image("child", parent->gameObject(), {100, 0}, {200, 200}, b); // a child draws over its parent
    GameObject* popupRoot = scene.createObject<RectTransform>("popup");
    auto* popup = popupRoot->addComponent<Canvas>();
    image("dialog", popupRoot, {-100, 0}, {200, 200}, c);
    // A semi-transparent white veil over the lower half of the screen.
    image("veil", root, {0, -480}, {1080, 960}, {1, 1, 1, 0.5f});

    popup->sortingOrder = 1;
    draw();
    EXPECT_TRUE(near(at(160, 240), rgb(b)));
    EXPECT_TRUE(near(at(110, 240), rgb(c))) << "the higher canvas is on top";
    EXPECT_TRUE(near(at(90, 280), rgb(a)));
    const glm::ivec3 veiled = at(10, 10);
    EXPECT_TRUE(near(veiled, glm::ivec3(140), 2)) << "half white over the dark background: " << veiled.r;
    popup->sortingOrder = -1;
    draw();
    EXPECT_TRUE(near(at(110, 240), rgb(a))) << "now under the main canvas";

    // A scroll view shows only what is inside its viewport.
    Image* view = image("scroll", root, {0, 600}, {400, 200}, {0, 0, 0, 1}); // pixels 85..185 × 365..415
    view->gameObject()->addComponent<ScrollRect>();
    image("wide content", view->gameObject(), {0, 0}, {1000, 150}, c);
    draw();
    EXPECT_TRUE(near(at(100, 390), rgb(c)));
    EXPECT_TRUE(near(at(60, 390), rgb(kBackground))) << "clipped at the viewport's left edge";
    EXPECT_TRUE(near(at(210, 390), rgb(kBackground)));
    EXPECT_TRUE(near(at(100, 410), glm::ivec3(0))) << "the view's own image is not clipped by itself";
}

TEST_F(UiGL, SpritesTexturesAndTheirOrientation) {
    // Rows from the top: red, blue; a raw image of it must show red on top.
    const std::uint8_t px[] = {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    std::string error;
    std::shared_ptr<Texture> tex = Texture::fromPixels(2, 2, px, error);
    ASSERT_TRUE(tex) << error;
    tex->setFilter(Texture::Filter::Nearest);
    auto* raw = element("thumb", root, {-300, 500}, {200, 200})->gameObject()->addComponent<RawImage>();
    raw->texture = tex; // pixels 47..97 × 340..390
    auto sprite = Sprite::fromPixels({2, 2}, px, "stripes");
    Image* tinted =
        image("stripes", root, {300, 500}, {200, 200}, {1, 1, 1, 1}); // pixels 185..235 × 340..390
    tinted->setSprite(sprite);

    // A sliced rounded rectangle tinted orange: round corners at any size.
    Image* pill = image("pill", root, {0, -400}, {800, 200}, {1, 0.5f, 0, 1}); // pixels 35..235 × 115..165
    pill->setSprite(UiArt::kRoundedRect);
    pill->type = Image::Type::Sliced;

    draw();
    EXPECT_TRUE(near(at(72, 380), {255, 0, 0}, 8));
    EXPECT_TRUE(near(at(72, 350), {0, 0, 255}, 8));
    EXPECT_TRUE(near(at(210, 385), {255, 0, 0}, 8));
    EXPECT_TRUE(near(at(210, 345), {0, 0, 255}, 8));
    EXPECT_TRUE(near(at(135, 140), {255, 128, 0}, 3));
    EXPECT_TRUE(near(at(40, 140), {255, 128, 0}, 3)) << "the straight part reaches the side";
    EXPECT_TRUE(near(at(35, 115), rgb(kBackground), 3)) << "the corner is cut";

    // Showing only the lower half of the texture (uv origin at its lower left).
    raw->uvRect = {0, 0, 1, 0.5f};
    draw();
    EXPECT_TRUE(near(at(72, 380), {0, 0, 255}, 8));
}

// A pressed button draws smaller and darker, its label too; an elliptic mask
// cuts its children to the disc, a text outline rings the letters.
TEST_F(UiGL, PressedButtonsEllipticMasksAndOutlines) {
    const glm::vec4 red{0.9f, 0.1f, 0.1f, 1};
    // The button covers pixels x 35..235, y 290..340 (800 × 200 at 0, 300).
    Image* face = image("button", root, {0, 300}, {800, 200}, red);
    Button* button = face->gameObject()->addComponent<Button>();
    // A disc of 100 pixels centred at (135, 115) whose streak is a full square.
    Image* disc = image("disc", root, {0, -500}, {400, 400}, {0, 0, 1, 1});
    disc->gameObject()->addComponent<Mask>()->shape = Mask::Shape::Ellipse;
    image("streak", disc->gameObject(), {0, 0}, {400, 400}, {1, 1, 1, 1});
    // A white "8" with a black outline on the background, centred at (135, 40).
    Text* eight = element("eight", root, {0, -800}, {400, 200})->gameObject()->addComponent<Text>();
    eight->text = "8";
    eight->fontSize = 160;

    draw();
    EXPECT_TRUE(near(at(37, 315), rgb(red)));
    EXPECT_TRUE(near(at(135, 115), {255, 255, 255})) << "the streak in the middle of the disc";
    EXPECT_TRUE(near(at(87, 67), {0, 0, 255})) << "outside the circle the streak is cut: the mask's own face";
    EXPECT_TRUE(near(at(183, 163), {0, 0, 255}));
    const auto dark = [](glm::ivec3 c) { return c.r < 10 && c.g < 10 && c.b < 10; };
    EXPECT_EQ(count(95, 10, 175, 70, dark), 0) << "no outline yet";

    eight->outlineWidth = 8; // two pixels
    eight->outlineColor = {0, 0, 0, 1};
    button->setPressed(true);
    draw();
    EXPECT_TRUE(near(at(37, 315), rgb(kBackground))) << "pressed in, away from its edge";
    EXPECT_TRUE(near(at(135, 315), glm::ivec3(glm::round(glm::vec3(red) * 0.85f * 255.f)))) << "and darker";
    EXPECT_GT(count(95, 10, 175, 70, dark), 40) << "the outline rings the letter";
    button->setPressed(false);
    draw();
    EXPECT_TRUE(near(at(37, 315), rgb(red)));
}

TEST_F(UiGL, DrawCallsBatchAndStateIsRestored) {
    for (int i = 0; i < 30; ++i)
        image("tile", root, {-500 + 30.f * i, 0}, {20, 20}, {1, 1, 1, 1});
    glEnable(GL_DEPTH_TEST);
    draw();
    EXPECT_EQ(ui->stats().drawCalls, 1) << "plain images share the white texture";
    EXPECT_EQ(ui->stats().triangles, 60);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST)) << "what the 3D pass set stays set";
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    glDisable(GL_DEPTH_TEST);

    // Labels and plain rectangles need no sprite texture: they join any call;
    // only a change of sprite starts a new one.
    Text* t = element("label", root, {0, 300}, {600, 100})->gameObject()->addComponent<Text>();
    t->text = "12";
    image("after", root, {0, -300}, {20, 20}, {1, 1, 1, 1});
    draw();
    EXPECT_EQ(ui->stats().drawCalls, 1);
    image("round", root, {0, 500}, {100, 100}, {1, 1, 1, 1})->setSprite(UiArt::kRoundedRect);
    image("dot", root, {0, 600}, {100, 100}, {1, 1, 1, 1})->setSprite(UiArt::kCircle);
    image("round again", root, {0, 700}, {100, 100}, {1, 1, 1, 1})->setSprite(UiArt::kRoundedRect);
    draw();
    EXPECT_EQ(ui->stats().drawCalls, 3);

    // A slider's fill follows its value.
    auto* bar = element("slider", root, {0, -600}, {800, 40})->gameObject()->addComponent<Slider>();
    Image* fill = image("fill", bar->gameObject(), {0, 0}, {0, 0}, {0, 1, 0, 1});
    bar->fillRect = fill->rectTransform();
    bar->setValue(0.25f);
    draw();
    EXPECT_TRUE(near(at(40, 90), {0, 255, 0}));
    EXPECT_TRUE(near(at(90, 90), rgb(kBackground))) << "a quarter of 200 pixels from x 35";
}

// Rich-text colour tags: the letters before a tag in the text's colour, the
// tagged ones in the tag's, and back to the text's after "</color>". A tag
// that is not ours, or one never closed with '>', is drawn as letters.
TEST_F(UiGL, RichTextColourTagsColourTheirLetters) {
    // A 1000 × 200 text over pixels x 10..260, y 215..265, left aligned.
    Text* line = element("line", root, {0, 0}, {1000, 200})->gameObject()->addComponent<Text>();
    line->fontSize = 120; // 30 pixels
    line->alignment = Text::Alignment::MiddleLeft;
    line->color = {1, 1, 1, 1};
    line->text = "HHH<color=#00FF00>HHH</color>HHH";
    const auto white = [](glm::ivec3 c) { return c.r > 200 && c.g > 200 && c.b > 200; };
    const auto green = [](glm::ivec3 c) { return c.g > 200 && c.r < 60 && c.b < 60; };
    draw();
    // Three letters of about 20 pixels each: the thirds of the first 60, 60 and 60 pixels.
    int firstWhiteEnd = 0, firstGreen = kSize.x, lastGreen = 0, lastWhite = 0;
    for (int x = 0; x < kSize.x; ++x) {
        const int w = count(x, 215, x + 1, 265, white), g = count(x, 215, x + 1, 265, green);
        if (g > 0) firstGreen = std::min(firstGreen, x), lastGreen = std::max(lastGreen, x);
        if (w > 0 && firstGreen == kSize.x) firstWhiteEnd = x;
        if (w > 0) lastWhite = x;
    }
    ASSERT_GT(lastGreen, firstGreen) << "the tagged letters are drawn in green";
    EXPECT_LT(firstWhiteEnd, firstGreen) << "white letters before the tag";
    EXPECT_GT(lastWhite, lastGreen) << "and white again after it closes";
    EXPECT_EQ(count(firstGreen, 215, lastGreen + 1, 265, white), 0) << "nothing white among the green letters";
    EXPECT_EQ(count(0, 215, firstGreen, 265, green) + count(lastGreen + 1, 215, kSize.x, 265, green), 0);
    EXPECT_EQ(count(0, 0, kSize.x, 200, green) + count(0, 280, kSize.x, kSize.y, green), 0) << "only on its line";

    // With #RRGGBBAA the alpha of the tag counts: half a red over the background.
    line->text = "<color=#FF000080>HHHHHH";
    draw();
    const auto halfRed = [](glm::ivec3 c) { return c.r > 120 && c.r < 150 && c.g < 70; };
    EXPECT_GT(count(10, 215, 140, 265, halfRed), 40);

    // A tag cut short shows as letters in the text's colour: more white ink
    // than the three letters before it.
    line->text = "HHH<color=#00FF00";
    draw();
    EXPECT_EQ(count(0, 200, kSize.x, 280, green), 0);
    EXPECT_GT(count(70, 200, kSize.x, 280, white), 40) << "the broken tag is drawn as text";
}

} // namespace
