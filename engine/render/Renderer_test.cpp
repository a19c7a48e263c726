#include "engine/core/Log.hpp"
#include "engine/core/Scene.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/GlTestWindow.hpp"
#include "engine/render/Light.hpp"
#include "engine/render/MeshRenderer.hpp"
#include "engine/render/ParticleSystem.hpp"
#include "engine/render/RenderTexture.hpp"
#include "engine/render/TilePattern.hpp"
#include "engine/render/VoxelBatch.hpp"
#include "engine/render/VoxelLook.hpp"
#include "engine/render/VoxelMesh.hpp"
#include "engine/testing/TempDir.hpp"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <tuple>

using namespace vb;

namespace {

// A 256 x 256 target, a camera on -z looking along +z, a light shining along
// +z (so faces turned to the camera get all of it) and a flat ambient:
// lit colour = colour × (0.4 + 0.6 × facing).
class RenderGLRenderer : public GlTestWindow {
protected:
    static constexpr glm::vec4 kBackground{0.1f, 0.2f, 0.3f, 1.f};
    Scene scene;
    Camera* camera = nullptr;
    Light* light = nullptr;
    std::unique_ptr<RenderTexture> target;

    void SetUp() override {
        GlTestWindow::SetUp();
        if (IsSkipped()) return;
        GameObject* cam = scene.createObject("camera");
        camera = cam->addComponent<Camera>();
        camera->backgroundColor = kBackground;
        camera->setPixelSize({256, 256}); // the target's: at() projects with it
        cam->transform()->setPosition({0, 0, -6});
        light = scene.createObject("light")->addComponent<Light>();
        light->intensity = 0.6f;
        savedAmbient = Light::ambient();
        Light::ambient().setFlat(glm::vec4(0.4f));
        std::string error;
        target = RenderTexture::create(256, 256, error);
        ASSERT_TRUE(target) << error;
    }
    void TearDown() override {
        if (!IsSkipped()) Light::ambient() = savedAmbient;
    }

    void draw() { rendererRef().renderToTexture(scene, *camera, *target); }
    // The pixel where a world point shows.
    glm::u8vec4 at(glm::vec3 world) {
        const glm::vec3 s = camera->worldToScreenPoint(world);
        return target->pixel(static_cast<int>(s.x), 255 - static_cast<int>(s.y));
    }
    static glm::ivec3 rgb(glm::vec3 c) { return glm::ivec3(glm::round(glm::clamp(c, 0.f, 1.f) * 255.f)); }

    Light::Ambient savedAmbient;
};

::testing::AssertionResult rgbNear(glm::u8vec4 p, glm::ivec3 e, int tol) {
    if (std::abs(int(p.r) - e.r) <= tol && std::abs(int(p.g) - e.g) <= tol && std::abs(int(p.b) - e.b) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pixel (" << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << "), expected (" << e.r << ", "
           << e.g << ", " << e.b << ") +- " << tol;
}
#define EXPECT_RGB_NEAR(px, expected, tol) EXPECT_TRUE(rgbNear((px), (expected), (tol)))

// The batch seen from above: its object turned so that the cells' up (+y)
// faces the camera and their +z is up on the screen, as the colouring camera
// looks down on a layer.
VoxelBatch* topDownBatch(Scene& scene) {
    GameObject* shapes = scene.createObject("shapes");
    shapes->transform()->setEulerAngles({-90, 0, 0});
    return shapes->addComponent<VoxelBatch>();
}

VoxelBatch::Cell cell(glm::ivec3 grid, glm::vec3 position, glm::vec4 color, bool cube) {
    VoxelBatch::Cell c;
    c.grid = grid;
    c.position = position;
    c.color = color;
    c.cube = cube;
    return c;
}

// Local cell coordinates of the top-down batch to world: (x, y, z) -> (x, z, -y).
glm::vec3 world(glm::vec3 local) {
    return {local.x, local.z, -local.y};
}

TEST_F(RenderGLRenderer, CubesAreShadedAndTilesShowTheirNumbers) {
    VoxelBatch* batch = topDownBatch(scene);
    batch->selectColor = {0.f, 0.f, 1.f, 1.f};
    batch->add(cell({0, 0, 0}, {-2.f, 0, 0}, {1, 0, 0, 1}, true));
    VoxelBatch::Cell green = cell({2, 0, 0}, {-0.5f, 0, 0}, {0, 1, 0, 1}, true);
    for (int v : VoxelCube::kFaceVertices[VoxelCube::PosY])
        green.ao[static_cast<std::size_t>(v)] = 161; // 0.63
    batch->add(green);
    VoxelBatch::Cell eight = cell({4, 0, 0}, {1.5f, 0, 0}, {1, 0.5f, 0, 1}, false);
    eight.glyph = 8;
    const VoxelBatch::Handle eightId = batch->add(eight);
    VoxelBatch::Cell three = cell({4, 0, 2}, {1.5f, 0, 1.5f}, {0, 1, 1, 1}, false);
    three.glyph = 3;
    three.selected = true;
    batch->add(three);
    draw();
    // Seen from above and right of both cubes, only their tops and +x sides
    // are sent (two runs of face directions), and the two tiles in one draw.
    EXPECT_EQ(rendererRef().lastPass().triangles, 2 * 2 * 2 + 2 * 2);
    EXPECT_EQ(rendererRef().lastPass().drawCalls, 3);

    // Tops face the camera and the light: full colour; the occluded one darker.
    EXPECT_RGB_NEAR(at(world({-2.f, 1.f, 0.f})), rgb({1, 0, 0}), 3);
    EXPECT_RGB_NEAR(at(world({-0.5f, 1.f, 0.f})), rgb({0, 0.63f, 0}), 3);
    // The red cube's +x side, seen at a slant, gets only the ambient.
    EXPECT_RGB_NEAR(at(world({-1.5f, 0.5f, 0.f})), rgb({0.4f, 0, 0}), 3);
    // Elsewhere the background.
    EXPECT_RGB_NEAR(target->pixel(2, 2), rgb(glm::vec3(kBackground)), 1);
    EXPECT_RGB_NEAR(at(world({0.f, 0.f, -2.f})), rgb(glm::vec3(kBackground)), 1);

    // The tiles: dark ink on 0.95 paper, the selected one on the select colour.
    auto scan = [&](glm::vec3 centre) {
        struct {
            int ink = 0, paper = 0, blue = 0;
        } r;
        // The whole tile inside its rim: the number fills most of its middle.
        for (float dx = -0.45f; dx <= 0.45f; dx += 0.02f)
            for (float dz = -0.45f; dz <= 0.45f; dz += 0.02f) {
                const glm::u8vec4 p = at(world(centre + glm::vec3(dx, 0, dz)));
                if (p.r < 110 && p.g < 110 && p.b < 120) ++r.ink;
                if (p.r > 225 && p.r < 250 && p.g > 225 && p.g < 250) ++r.paper;
                if (p.b > 200 && p.r < 20 && p.g < 20) ++r.blue;
            }
        return r;
    };
    const auto plain = scan({1.5f, 0, 0});
    EXPECT_GT(plain.ink, 20) << "the number shows";
    EXPECT_GT(plain.paper, 200) << "on light paper";
    EXPECT_EQ(plain.blue, 0);
    const auto selected = scan({1.5f, 0, 1.5f});
    EXPECT_GT(selected.ink, 20);
    EXPECT_GT(selected.blue, 200) << "tinted by the select colour";
    // Paper in the middle of a blank tile, a darker rim on its edge.
    VoxelBatch::Cell blank = cell({6, 0, 0}, {-2.f, 0, 2.f}, {0, 0, 0, 1}, false);
    blank.glyph = 0;
    batch->add(blank);
    draw();
    const int paper = static_cast<int>(std::lround(VoxelLook::kTileTint * 255.f));
    EXPECT_RGB_NEAR(at(world({-2.f, 0, 2.f})), glm::ivec3(paper), 2);
    EXPECT_RGB_NEAR(at(world({-2.f + 0.49f, 0, 2.f})), glm::ivec3(std::lround(paper * VoxelLook::kRimShade)),
                    12);

    // Far away a tile is its cell's colour only.
    batch->cameraDistance = 200.f;
    draw();
    for (float d : {-0.3f, 0.f, 0.3f})
        EXPECT_RGB_NEAR(at(world({1.5f + d, 0, d})), rgb({1, 0.5f, 0}), 3);
    // Colouring the tile makes it a cube.
    VoxelBatch::Cell coloured = batch->cell(eightId);
    coloured.cube = true;
    batch->update(eightId, coloured);
    draw();
    EXPECT_RGB_NEAR(at(world({1.5f, 1.f, 0.f})), rgb({1, 0.5f, 0}), 3);
}

// With patterns on, a tile's paper carries its number's pattern: darker on
// the pattern's marks, unchanged between them and on the number. High
// contrast draws the number in black.
TEST_F(RenderGLRenderer, PatternsMarkTheTilePaperAndHighContrastInkIsBlack) {
    camera->transform()->setPosition({0, 0, -2.5f}); // the tile large on the target
    VoxelBatch* batch = topDownBatch(scene);
    VoxelBatch::Cell one = cell({0, 0, 0}, {0, 0, 0}, {0.2f, 0.6f, 0.3f, 1}, false);
    one.glyph = 1; // palette number 0: "1", a narrow number that leaves room for the pattern
    batch->add(one);
    struct Sample {
        glm::vec2 at;
        glm::u8vec4 pixel;
    };
    auto sample = [&] {
        std::vector<Sample> out;
        // Inside the clear border the pattern keeps from the tile's edge.
        for (float dx = -0.42f; dx <= 0.42f; dx += 0.01f)
            for (float dz = -0.42f; dz <= 0.42f; dz += 0.01f)
                out.push_back({{dx, dz}, at(world({dx, 0, dz}))});
        return out;
    };
    draw();
    const std::vector<Sample> plain = sample();
    batch->patterns = true;
    draw();
    const std::vector<Sample> patterned = sample();
    ASSERT_EQ(plain.size(), patterned.size());
    const int paper = static_cast<int>(std::lround(VoxelLook::kTileTint * 255.f));
    const int marked = static_cast<int>(std::lround(VoxelLook::kTileTint * VoxelLook::kPatternShade * 255.f));
    // Samples within 0.1 of the number (or its outline) in the plain tile:
    // there the pattern gives way.
    auto nearNumber = [&](std::size_t i) {
        for (const Sample& o : plain)
            if (std::abs(int(o.pixel.r) - paper) > 2 && std::abs(o.at.x - plain[i].at.x) < 0.1f &&
                std::abs(o.at.y - plain[i].at.y) < 0.1f)
                return true;
        return false;
    };
    int onMarks = 0, between = 0, onNumber = 0;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        const glm::u8vec4 before = plain[i].pixel, after = patterned[i].pixel;
        // Glyph space is the tile's own with the camera's up along +z.
        const float d = TilePattern::distance(0, plain[i].at);
        const bool paperBefore = std::abs(int(before.r) - paper) <= 2;
        if (!paperBefore) {
            // The number and its surround stay as they were.
            if (before.r < 150) {
                EXPECT_RGB_NEAR(after, glm::ivec3(before.r, before.g, before.b), 2) << "on the number";
                ++onNumber;
            }
            continue;
        }
        if (nearNumber(i)) continue;
        if (d < -0.012f) {
            EXPECT_RGB_NEAR(after, glm::ivec3(marked), 4) << "on a mark at " << plain[i].at.x << ", " << plain[i].at.y;
            ++onMarks;
        } else if (d > 0.012f) {
            EXPECT_RGB_NEAR(after, glm::ivec3(paper), 2) << "between marks at " << plain[i].at.x << ", " << plain[i].at.y;
            ++between;
        }
    }
    EXPECT_GT(onMarks, 150);
    EXPECT_GT(between, 300);
    EXPECT_GT(onNumber, 20);

    // High contrast: the ink turns black; the paper and its pattern stay.
    auto darkest = [&] {
        draw();
        int v = 3 * 255;
        for (const Sample& s : sample())
            v = std::min(v, int(s.pixel.r) + int(s.pixel.g) + int(s.pixel.b));
        return v;
    };
    EXPECT_GT(darkest(), 150) << "the usual ink is a dark blue-grey";
    batch->highContrast = true;
    EXPECT_LT(darkest(), 10);
    const std::vector<Sample> contrasted = sample();
    for (std::size_t i = 0; i < plain.size(); ++i)
        if (!nearNumber(i)) {
            EXPECT_RGB_NEAR(contrasted[i].pixel,
                            glm::ivec3(patterned[i].pixel.r, patterned[i].pixel.g, patterned[i].pixel.b), 2);
        }
}

// However the cells are turned about their vertical, a tile's number stands
// upright on the screen: a 7 shows its bar at the top.
TEST_F(RenderGLRenderer, NumbersStandUprightForTheCameraAsTheModelTurns) {
    GameObject* view = scene.createObject("view");
    view->transform()->setEulerAngles({-90, 0, 0}); // looking down on the cells' plane
    GameObject* shapes = scene.createObject("shapes", view);
    VoxelBatch* batch = shapes->addComponent<VoxelBatch>();
    VoxelBatch::Cell seven = cell({0, 0, 0}, {0, 0, 0}, {1, 1, 1, 1}, false);
    seven.glyph = 7;
    batch->add(seven);
    auto inkBetween = [&](float y0, float y1) {
        int n = 0;
        for (float x = -0.35f; x <= 0.35f; x += 0.02f)
            for (float y = y0; y <= y1; y += 0.02f)
                if (at({x, y, 0.f}).r < 110) ++n;
        return n;
    };
    for (float turn : {0.f, 90.f, 180.f, 270.f, 30.f, 120.f}) {
        shapes->transform()->setLocalEulerAngles({0, turn, 0});
        draw();
        const int top = inkBetween(0.24f, 0.36f), bottom = inkBetween(-0.36f, -0.24f);
        EXPECT_GT(top, 2 * bottom + 10)
            << "turned " << turn << "°: ink on top " << top << ", below " << bottom;
        // Turning the cells one way turns the camera's up the other way in their space.
        EXPECT_EQ(batch->glyphTurn(), (4 - static_cast<int>(std::lround(turn / 90.f))) % 4) << turn;
    }
}

TEST_F(RenderGLRenderer, CubesGrowOutOfTheirPlaneAndBurstsFade) {
    // Seen from the side: the cube stands on y = 0 and grows up to y = 1.
    GameObject* shapes = scene.createObject("shapes");
    VoxelBatch* batch = shapes->addComponent<VoxelBatch>();
    VoxelBatch::Cell c = cell({0, 0, 0}, {0, 0, 0}, {0, 0, 1, 1}, true);
    c.growStart = 5.f;
    batch->add(c);
    const glm::vec3 frontMiddle{0, 0.5f, -0.5f}, frontLow{0, 0.04f, -0.5f};
    batch->pinTime(5.0);
    draw();
    EXPECT_RGB_NEAR(at(frontMiddle), rgb(glm::vec3(kBackground)), 1) << "a tenth of its height at first";
    EXPECT_RGB_NEAR(at(frontLow), rgb({0, 0, 1}), 3);
    batch->pinTime(5.3);
    draw();
    EXPECT_RGB_NEAR(at(frontMiddle), rgb({0, 0, 1}), 3);

    // From above, a quarter of a second into its burst: a ring of the cell
    // colour around the cube at 1.75 times its size, at 1 - sin(45°) alpha.
    scene.destroy(shapes);
    scene.flushDestroys();
    VoxelBatch* top = topDownBatch(scene);
    VoxelBatch::Cell b = cell({0, 0, 0}, {0, 0, 0}, {1, 1, 0, 1}, true);
    b.burstStart = 2.f;
    top->add(b);
    top->pinTime(2.25);
    draw();
    const float a = 1.f - std::sin(glm::radians(45.f));
    const glm::vec3 ring = glm::mix(glm::vec3(kBackground), glm::vec3(1, 1, 0), a);
    EXPECT_RGB_NEAR(at(world({0.7f, 0.f, 0.f})), rgb(ring), 4);
    EXPECT_RGB_NEAR(at(world({0.95f, 0.f, 0.f})), rgb(glm::vec3(kBackground)), 1) << "past 1.75 / 2";
    top->pinTime(2.6);
    draw();
    EXPECT_RGB_NEAR(at(world({0.7f, 0.f, 0.f})), rgb(glm::vec3(kBackground)), 1) << "over after 0.5 s";
    EXPECT_EQ(top->stats().bursts, 0);
}

// The batch leaves out faces turned away from the camera, chunk by chunk; every
// face must still show from its own side.
TEST_F(RenderGLRenderer, EveryCubeFaceShowsFromItsSide) {
    VoxelBatch* batch = scene.createObject("shapes")->addComponent<VoxelBatch>();
    // A column of two cubes: the lower one's top is hidden, so seen from above
    // the upper one shows; cells sit on their plane, so centre them on y = 0.
    batch->add(cell({0, 0, 0}, {0, -1.f, 0}, {1, 1, 1, 1}, true));
    batch->add(cell({0, 1, 0}, {0, 0.f, 0}, {1, 1, 1, 1}, true));
    const glm::vec3 sides[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0.01f},       {0, -1, 0.01f},
                               {0, 0, 1}, {0, 0, -1}, {0.6f, 0.5f, -0.6f}, {-0.6f, -0.5f, 0.6f}};
    for (const glm::vec3& side : sides) {
        camera->transform()->setPosition(glm::normalize(side) * 6.f);
        camera->transform()->lookAt({0, 0, 0});
        draw();
        const glm::u8vec4 p = target->pixel(128, 128);
        EXPECT_GE(p.r, 100) << "seen from " << side.x << ", " << side.y << ", " << side.z;
        EXPECT_EQ(p.r, p.b) << "white cubes, not the background";
    }
}

// --- What the batch leaves out ---

// A voxel model with the colouring scene's occlusion (open 1, one neighbour
// 0.87, two 0.82, both sides 0.63), so faces shade both evenly and unevenly.
struct TestModel {
    std::set<std::tuple<int, int, int>> solid;
    bool at(glm::ivec3 p) const { return solid.count({p.x, p.y, p.z}) > 0; }
    void add(VoxelBatch& batch, glm::vec3 offset, glm::vec4 (*colorOf)(glm::ivec3)) const {
        for (const auto& [x, y, z] : solid) {
            const glm::ivec3 p{x, y, z};
            VoxelBatch::Cell c;
            c.grid = p;
            c.position = glm::vec3(p) + offset;
            c.color = colorOf(p);
            c.cube = true;
            for (int i = 0; i < 24; ++i) {
                const auto& a = VoxelCube::kAxes[static_cast<std::size_t>(i)];
                float f = 1.f;
                if (!at(p + a.n)) {
                    const int s1 = at(p + a.n + a.s1), s2 = at(p + a.n + a.s2), d = at(p + a.n + a.s1 + a.s2);
                    f = s1 && s2 ? 0.63f : (s1 + s2 + d == 0 ? 1.f : s1 + s2 + d == 1 ? 0.87f : 0.82f);
                }
                c.ao[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(f * 255.f + 0.5f);
            }
            batch.add(c);
        }
    }
};

// Pixels that differ by more than one step in any channel.
int differingPixels(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    int n = 0;
    for (std::size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
        for (std::size_t k = 0; k < 3; ++k)
            if (std::abs(int(a[i + k]) - int(b[i + k])) > 1) {
                ++n;
                break;
            }
    return n;
}

TEST_F(RenderGLRenderer, MergedFacesGiveTheSamePixelsAsSingleOnes) {
    // Steps, a notch and a tower across chunk edges, in bands of colour, seen
    // turned and tilted from a few sides: flat runs merge, the shaded edges
    // stay single, and no seam opens where they meet.
    TestModel m;
    for (int x = 10; x < 22; ++x)
        for (int z = 12; z < 20; ++z)
            for (int y = 0; y < 3 + (x - 10) / 4; ++y)
                if (!(x > 13 && x < 17 && z > 14 && z < 17 && y > 0)) m.solid.insert({x, y, z});
    for (int y = 3; y < 20; ++y)
        m.solid.insert({15, y, 13});
    camera->transform()->setPosition({0, 0, -40});
    GameObject* shapes = scene.createObject("shapes");
    auto* batch = shapes->addComponent<VoxelBatch>();
    m.add(*batch, {-16.f, -6.f, -16.f}, [](glm::ivec3 p) {
        return p.y < 2 ? glm::vec4(0.9f, 0.4f, 0.3f, 1) : p.x < 16 ? glm::vec4(0.3f, 0.7f, 0.4f, 1) : glm::vec4(1.f);
    });
    const glm::vec3 views[] = {{-30, 40, 0}, {-20, 200, 0}, {-60, 123, 0}, {35, -17, 0}};
    for (const glm::vec3& view : views) {
        shapes->transform()->setEulerAngles(view);
        batch->setMergeFaces(true);
        draw();
        const std::vector<std::uint8_t> merged = target->readPixels();
        const VoxelBatch::Stats s = batch->stats();
        ASSERT_LT(s.quads * 2, s.cubeFaces) << "the model has long flat runs to merge";
        batch->setMergeFaces(false);
        draw();
        EXPECT_EQ(batch->stats().quads, s.cubeFaces);
        const std::vector<std::uint8_t> single = target->readPixels();
        EXPECT_EQ(differingPixels(merged, single), 0) << view.x << ", " << view.y;
        // And something was drawn at all.
        EXPECT_GT(differingPixels(single, std::vector<std::uint8_t>(single.size(), 0)), 256 * 256 / 20);
    }
}

TEST_F(RenderGLRenderer, ChunksOutOfViewOrHiddenBehindOthersAreNotDrawn) {
    GameObject* shapes = scene.createObject("shapes");
    auto* batch = shapes->addComponent<VoxelBatch>();
    auto cubeAt = [](glm::ivec3 g, glm::vec4 color) {
        VoxelBatch::Cell c;
        c.grid = g;
        c.position = glm::vec3(g);
        c.color = color;
        c.cube = true;
        return c;
    };
    // In view: one cube at the origin's chunk. Out of view: one far to the side.
    batch->add(cubeAt({0, 0, 0}, {1, 0, 0, 1}));
    batch->add(cubeAt({200, 0, 0}, {0, 1, 0, 1}));
    draw();
    EXPECT_EQ(batch->stats().drawnChunks, 1);
    batch->cullChunks = false;
    draw();
    EXPECT_EQ(batch->stats().drawnChunks, 2);

    // A wall of 5 x 5 chunks in front of a busy chunk (a checkerboard: every
    // face shows) that it hides wholly.
    batch->clear();
    batch->cullChunks = true;
    for (int x = 0; x < 80; ++x)
        for (int y = 0; y < 80; ++y)
            batch->add(cubeAt({x, y, 0}, {0.8f, 0.8f, 0.7f, 1}));
    for (int x = 32; x < 48; ++x)
        for (int y = 32; y < 48; ++y)
            for (int z = 32; z < 48; ++z)
                if ((x + y + z) % 2 == 0) batch->add(cubeAt({x, y, z}, {0.2f, 0.3f, 0.9f, 1}));
    camera->transform()->setPosition({40, 40, -120});
    draw();
    EXPECT_EQ(batch->stats().drawnChunks, 25) << "the busy chunk is behind the wall";
    const std::vector<std::uint8_t> culled = target->readPixels();
    batch->cullChunks = false;
    draw();
    EXPECT_EQ(batch->stats().drawnChunks, 26);
    EXPECT_EQ(differingPixels(culled, target->readPixels()), 0);

    // From the other side the busy chunk is in front and is drawn.
    batch->cullChunks = true;
    camera->transform()->setPosition({40, 40, 200});
    camera->transform()->setEulerAngles({0, 180, 0});
    draw();
    EXPECT_EQ(batch->stats().drawnChunks, 26);
    const std::vector<std::uint8_t> behind = target->readPixels();
    batch->cullChunks = false;
    draw();
    EXPECT_EQ(differingPixels(behind, target->readPixels()), 0);

    // Back to the front: the busy chunk showed last time, so it is drawn
    // outright once; its own query says it showed nothing, and from the next
    // frame on it is tested (and left out) again. Every frame the same
    // picture as drawing everything.
    batch->cullChunks = true;
    camera->transform()->setPosition({40, 40, -120});
    camera->transform()->setEulerAngles({0, 0, 0});
    draw();
    EXPECT_EQ(batch->stats().drawnChunks, 26) << "drawn outright: it showed the last time";
    const std::vector<std::uint8_t> again = target->readPixels();
    draw();
    EXPECT_EQ(batch->stats().drawnChunks, 25) << "its query found it hidden";
    EXPECT_EQ(differingPixels(again, target->readPixels()), 0);
    EXPECT_EQ(differingPixels(culled, target->readPixels()), 0);
}

TEST_F(RenderGLRenderer, MeshRenderersUseTheirMaterials) {
    GameObject* o = scene.createObject("diorama");
    auto* r = o->addComponent<MeshRenderer>();
    r->mesh = Mesh::makeCube();
    r->sharedMaterial = std::make_shared<Material>(ShaderRegistry::kStoryDiffuse);
    r->sharedMaterial->setColor({1, 0, 0, 1});
    const glm::vec3 front{0, 0, -0.5f};
    draw();
    EXPECT_RGB_NEAR(at(front), rgb({1, 0, 0}), 3) << "full colour";
    r->material()->setFloat("_WhiteScale", 0.f);
    draw();
    EXPECT_RGB_NEAR(at(front), rgb({1, 1, 1}), 3) << "all white";
    light->setEnabled(false);
    draw();
    EXPECT_RGB_NEAR(at(front), rgb({0.4f, 0.4f, 0.4f}), 3) << "grey under the ambient alone";

    // Layers outside the culling mask are not drawn; nor are inactive objects.
    o->layer = 5;
    rendererRef().cullingMask = ~(1u << 5);
    draw();
    rendererRef().cullingMask = 0xFFFFFFFFu;
    EXPECT_RGB_NEAR(at(front), rgb(glm::vec3(kBackground)), 1);
    o->setActive(false);
    draw();
    EXPECT_RGB_NEAR(at(front), rgb(glm::vec3(kBackground)), 1);
    o->setActive(true);

    // A material whose shader nobody registered still shows, unlit, with an error.
    Log::Capture log;
    r->material()->setShader("Nobody/Made");
    r->material()->setColor({0, 1, 0, 1});
    draw();
    EXPECT_RGB_NEAR(at(front), rgb({0, 1, 0}), 3);
    EXPECT_TRUE(log.contains(LogLevel::Error, "Nobody/Made"));
}

// Indices go to the GPU as 16-bit numbers while they fit and as 32-bit ones
// past 65535; attributes without an array read their constants either way.
TEST_F(RenderGLRenderer, MeshesDrawWithShortAndLongIndicesAndMissingAttributes) {
    auto* r = scene.createObject("quad")->addComponent<MeshRenderer>();
    r->sharedMaterial = std::make_shared<Material>(ShaderRegistry::kUnlit);
    r->sharedMaterial->setColor({1, 0.5f, 0, 1});
    const std::vector<glm::vec3> quad = {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}};
    struct Case {
        const char* what;
        std::size_t unused; // vertices before the quad's four
    } cases[] = {{"short indices", 0}, {"long indices", 70000}, {"short again", 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto mesh = std::make_shared<Mesh>();
        std::vector<glm::vec3> p(c.unused, glm::vec3(5.f));
        p.insert(p.end(), quad.begin(), quad.end());
        mesh->setPositions(std::move(p));
        const auto b = static_cast<std::uint32_t>(c.unused);
        mesh->setTriangles({b, b + 1, b + 2, b, b + 2, b + 3});
        r->mesh = mesh; // no normals, uvs or colours: white vertices
        draw();
        EXPECT_EQ(rendererRef().lastPass().triangles, 2);
        EXPECT_RGB_NEAR(at({0, 0, 0}), rgb({1, 0.5f, 0}), 3);
        EXPECT_RGB_NEAR(target->pixel(2, 2), rgb(glm::vec3(kBackground)), 1);
    }
}

TEST_F(RenderGLRenderer, TransparentThingsBlendOverOpaqueOnes) {
    auto* back = scene.createObject("back")->addComponent<MeshRenderer>();
    back->mesh = Mesh::makeCube();
    back->sharedMaterial = std::make_shared<Material>(ShaderRegistry::kUnlit);
    back->sharedMaterial->setColor({1, 0, 0, 1});
    GameObject* glassObj = scene.createObject("glass");
    glassObj->transform()->setPosition({0, 0, -2});
    auto* glass = glassObj->addComponent<MeshRenderer>();
    glass->mesh = Mesh::makeCube();
    glass->sharedMaterial = std::make_shared<Material>(ShaderRegistry::kUnlit);
    glass->sharedMaterial->blend = Material::Blend::Alpha;
    glass->sharedMaterial->setColor({0, 0, 1, 0.25f});
    draw();
    EXPECT_RGB_NEAR(at({0, 0, -0.5f}), rgb({0.75f, 0, 0.25f}), 3);

    auto* fx = scene.createObject("fireworks")->addComponent<ParticleSystem>();
    fx->startSpeed = {0.f, 0.f};
    fx->startSize = {1.f, 1.f};
    fx->startColorMin = fx->startColorMax = {0, 1, 0, 1};
    fx->fadeOut = false;
    fx->emit(1, {2.f, 2.f, 0.f});
    draw();
    EXPECT_RGB_NEAR(at({2.f, 2.f, 0.f}), rgb({0, 1, 0}), 3) << "a round particle, full at its centre";
    EXPECT_RGB_NEAR(at({2.49f, 2.49f, 0.f}), rgb(glm::vec3(kBackground)), 1) << "its corners are clear";
}

// Marks: a tile under a cube (seen from above) gets its outline drawn over
// the cube; a tile in view flashes with the pulse's wash, which ends.
TEST_F(RenderGLRenderer, MarkedCellsPulseAndOutlinesShowThroughCubes) {
    VoxelBatch* batch = topDownBatch(scene);
    const VoxelBatch::Handle under = batch->add(cell({1, 0, 1}, {-1.5f, 0, 0}, {1, 1, 1, 1}, false));
    // A roof of cubes over it, wide enough to hide it and its outline.
    for (int x = 0; x < 3; ++x)
        for (int z = 0; z < 3; ++z)
            batch->add(cell({x, 1, z}, {-2.5f + static_cast<float>(x), 1, static_cast<float>(z - 1)}, {0, 0, 1, 1}, true));
    const VoxelBatch::Handle open = batch->add(cell({5, 0, 1}, {1.5f, 0, 0}, {1, 1, 1, 1}, false));
    // Points of the outline's band, just outside each tile's edge.
    const glm::vec3 ringUnder = world({-1.5f + 0.55f, 0.f, 0.f}), ringOpen = world({1.5f + 0.55f, 0.f, 0.f});
    const glm::vec3 roofEdge = ringUnder, paper = world({1.5f + 0.38f, 0.f, 0.38f});
    batch->pinTime(10.0);
    draw();
    const glm::u8vec4 roofBefore = at(roofEdge), paperBefore = at(paper);
    EXPECT_LT(roofBefore.r, 50) << "the roof hides the tile and where its outline goes";
    EXPECT_GT(roofBefore.b, 150);
    EXPECT_GT(paperBefore.b, 200) << "plain paper";

    // At the height of the first pulse.
    batch->setMarks({{under, true}, {open, false}}, 10.f);
    batch->pinTime(10.0 + VoxelLook::kMarkSeconds / (2.0 * VoxelLook::kMarkPulses));
    draw();
    const glm::u8vec4 ring = at(roofEdge);
    EXPECT_GT(ring.r, 200) << "the outline shows over the roof";
    EXPECT_LT(ring.b, 150);
    EXPECT_RGB_NEAR(at(ringOpen), rgb(glm::vec3(kBackground)), 1) << "no outline for the tile in view";
    EXPECT_LT(at(paper).b, paperBefore.b - 40) << "the wash over the tile in view";
    EXPECT_GT(at(paper).r, 200);

    // The pulse is over; the outline stays.
    batch->pinTime(10.0 + VoxelLook::kMarkSeconds + 0.1);
    draw();
    EXPECT_RGB_NEAR(at(paper), glm::ivec3(paperBefore), 2);
    EXPECT_GT(at(roofEdge).r, 200);

    // A marked tile that became a cube is no longer called out.
    batch->edit(under, [](VoxelBatch::Cell& c) { c.becomeCube(1.f); });
    draw();
    EXPECT_EQ(batch->marks().size(), 1u);
    EXPECT_LT(at(roofEdge).r, 100);
    batch->clearMarks();
    EXPECT_TRUE(batch->marks().empty());
}

TEST_F(RenderGLRenderer, AGradientBackdropRunsFromBottomToTopBehindEverything) {
    camera->backgroundGradient = true;
    camera->backgroundColor = {0.f, 0.f, 1.f, 1.f}; // bottom
    camera->backgroundTop = {1.f, 0.f, 0.f, 1.f};
    auto* cube = scene.createObject("cube")->addComponent<MeshRenderer>();
    cube->mesh = Mesh::makeCube();
    cube->sharedMaterial = std::make_shared<Material>(ShaderRegistry::kUnlit);
    cube->sharedMaterial->setColor({0, 1, 0, 1});
    draw();
    struct Row {
        int y; // pixel row from the top
        glm::vec3 color;
        int tol;
    } rows[] = {{1, {1.f, 0.f, 0.f}, 4}, {127, {0.5f, 0.f, 0.5f}, 4}, {254, {0.f, 0.f, 1.f}, 4}};
    for (const Row& r : rows) EXPECT_RGB_NEAR(target->pixel(4, r.y), rgb(r.color), r.tol) << "row " << r.y;
    EXPECT_RGB_NEAR(at({0, 0, -0.5f}), rgb({0, 1, 0}), 2) << "the cube in front of it";
    camera->backgroundGradient = false;
    draw();
    EXPECT_RGB_NEAR(target->pixel(4, 1), rgb({0.f, 0.f, 1.f}), 1) << "off: the plain clear";
}

TEST_F(RenderGLRenderer, WhatIsDrawnCanBeSavedAsPngAndTheWindowPassLeavesAUiReadyState) {
    auto* r = scene.createObject("cube")->addComponent<MeshRenderer>();
    r->mesh = Mesh::makeCube();
    r->sharedMaterial = std::make_shared<Material>(ShaderRegistry::kCube);
    r->mesh->setColors(std::vector<glm::vec4>(24, glm::vec4(0.2f, 0.8f, 0.4f, 1.f)));
    draw();
    const vb::testing::TempDir dir{"vb-render-png"};
    std::string error;
    ASSERT_TRUE(target->savePng(dir / "frame.png", error)) << error;
    auto back = Texture::load(dir / "frame.png", error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->pixels(), target->readPixels());

    rendererRef().render(scene, {64, 64});
    GLint fb = -1, viewport[4];
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fb);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(fb, 0);
    EXPECT_EQ(viewport[2], 64);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(camera->pixelSize(), glm::vec2(64.f)) << "the main camera takes the window's size";
    EXPECT_TRUE(GlDevice::checkErrors("the renderer test"));
}

// The story shader under the colouring scene's light: the top of an open
// cube shows its palette colour exactly (ambient 0.72 plus the light's share
// 0.28 from 35° off vertical), as the colouring cubes do. At "_WhiteScale"
// 0.15 the same diorama is a light, nearly even grey that keeps its shading
// and a hint of each colour.
TEST_F(RenderGLRenderer, TheStoryShaderShowsTrueColoursAtOneAndALightGreyAtTheGreyScale) {
    Light::ambient().setFlat(glm::vec4(0.72f));
    light->transform()->setEulerAngles({90.f - 35.f, 30.f, 0.f});
    light->intensity = 0.28f / std::cos(glm::radians(35.f));
    camera->transform()->setPosition({0, 7, -4});
    camera->transform()->lookAt({0, 1, 0});

    const glm::ivec3 oak{0xc0, 0x8a, 0x52}, blue{90, 150, 220};
    VoxelBox box{.size = {2, 1, 1}, .palette = {glm::vec4(glm::vec3(oak) / 255.f, 1.f), glm::vec4(glm::vec3(blue) / 255.f, 1.f)},
                 .cells = {0, 1}};
    auto* r = scene.createObject("part")->addComponent<MeshRenderer>();
    r->mesh = VoxelMesh::build(box);
    r->sharedMaterial = std::make_shared<Material>(ShaderRegistry::kStoryDiffuse);
    const glm::vec3 oakTop{-0.5f, 1.f, 0.f}, blueTop{0.5f, 1.f, 0.f}, oakFront{-0.5f, 0.5f, -0.5f};
    draw();
    EXPECT_RGB_NEAR(at(oakTop), oak, 2) << "true colour on a lit top";
    EXPECT_RGB_NEAR(at(blueTop), blue, 2);
    const glm::u8vec4 side = at(oakFront);
    EXPECT_LT(side.r, oak.r - 10) << "the sides are darker";

    r->sharedMaterial->setFloat("_WhiteScale", 0.15f);
    draw();
    const glm::u8vec4 greyOak = at(oakTop), greyBlue = at(blueTop), greySide = at(oakFront);
    for (glm::u8vec4 p : {greyOak, greyBlue}) {
        EXPECT_GE(std::min({p.r, p.g, p.b}), 170) << "light, not a dark smudge";
        EXPECT_LE(std::max({p.r, p.g, p.b}), 235) << "grey, not white";
        EXPECT_LE(std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}), 40) << "nearly even grey";
    }
    EXPECT_GT(greyOak.r, greyOak.b) << "a hint of oak";
    EXPECT_GT(greyBlue.b, greyBlue.r) << "a hint of blue";
    EXPECT_LT(greySide.r + 10, greyOak.r) << "the shading stays";

    // The occlusion is in the mesh's vertex alpha: a cube on top darkens the
    // corner beside it, in colour and in grey alike.
    VoxelBox step{.size = {2, 2, 1}, .palette = box.palette, .cells = {0, 0, VoxelBox::kEmpty, 0}};
    r->mesh = VoxelMesh::build(step);
    draw();
    const glm::u8vec4 open = at({-0.9f, 1.f, 0.f}), shaded = at({-0.1f, 1.f, 0.f});
    EXPECT_LT(shaded.r + 8, open.r) << "the corner next to the cube above is darker";
}

// Point lights: each reaches as far as its range, fading as Light::falloff
// says; one switched off, or out of range, gives nothing.
TEST_F(RenderGLRenderer, PointLightsLightTheStoryShaderWithinTheirRange) {
    Light::ambient().setFlat(glm::vec4(0.f));
    light->setEnabled(false);
    auto* r = scene.createObject("part")->addComponent<MeshRenderer>();
    r->mesh = Mesh::makeCube(); // white, its front face at z = -0.5 facing the camera
    r->sharedMaterial = std::make_shared<Material>(ShaderRegistry::kStoryDiffuse);
    GameObject* lampObj = scene.createObject("lamp");
    lampObj->transform()->setPosition({0, 0, -2.5f});
    auto* lamp = lampObj->addComponent<Light>();
    lamp->type = Light::Type::Point;
    lamp->color = {1.f, 0.5f, 0.25f, 1.f};
    const glm::vec3 front{0, 0, -0.5f};
    const struct {
        float range;
        bool on;
        glm::vec3 expect;
    } rows[] = {
        {4.f, true, glm::vec3(1.f, 0.5f, 0.25f) * Light::falloff(2.f, 4.f)}, // 2 from the face
        {8.f, true, glm::vec3(1.f, 0.5f, 0.25f) * Light::falloff(2.f, 8.f)},
        {1.5f, true, glm::vec3(0.f)}, // the face is beyond its range
        {4.f, false, glm::vec3(0.f)}, // switched off
    };
    for (const auto& row : rows) {
        lamp->range = row.range;
        lamp->setEnabled(row.on);
        draw();
        EXPECT_RGB_NEAR(at(front), rgb(row.expect), 3) << "range " << row.range << (row.on ? "" : ", off");
    }
    // Off to the side, the light falls on the face at a slant and from further.
    lamp->setEnabled(true);
    lamp->range = 4.f;
    lampObj->transform()->setPosition({1.5f, 0, -2.5f});
    draw();
    const glm::vec3 toLight = glm::vec3(1.5f, 0, -2.5f) - front;
    const float expect = Light::falloff(glm::length(toLight), 4.f) * glm::normalize(toLight).z * -1.f;
    EXPECT_RGB_NEAR(at(front), rgb(glm::vec3(1.f, 0.5f, 0.25f) * expect), 3);
    // The Diffuse shader takes only the main light: point lights are the story's.
    r->sharedMaterial = std::make_shared<Material>(ShaderRegistry::kDiffuse);
    draw();
    EXPECT_RGB_NEAR(at(front), rgb(glm::vec3(0.f)), 1);
}

} // namespace
