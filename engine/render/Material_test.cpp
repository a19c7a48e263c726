/*
 * Checks how a material's values are resolved, how a renderer gets a material of its own, and what
 * the shader registry holds. The material cases read built-in shaders by name, so they also pin
 * some of those shaders' declared defaults. The registry case adds a shader of its own and then
 * replaces it, watching the result through new materials.
 */
#include "engine/core/Scene.hpp"
#include "engine/render/Material.hpp"
#include "engine/render/MeshRenderer.hpp"
#include "engine/render/ShaderRegistry.hpp"

#include <gtest/gtest.h>

using namespace vb;

namespace {

TEST(Material, UnsetPropertiesReadAsTheShadersDefaults) {
    Material story(ShaderRegistry::kStoryDiffuse);
    EXPECT_EQ(story.getFloat("_WhiteScale"), 1.f) << "full colour unless set";
    EXPECT_EQ(story.color(), glm::vec4(1.f));
    EXPECT_TRUE(story.hasProperty("_WhiteScale"));
    // An undeclared name is not a property, though reading one is harmless: the getters below
    // return zeros.
    EXPECT_FALSE(story.hasProperty("_CameraDistance"));
    story.setFloat("_WhiteScale", 0.15f);
    EXPECT_EQ(story.getFloat("_WhiteScale"), 0.15f);
    EXPECT_EQ(story.getFloat("_Nothing"), 0.f);
    EXPECT_EQ(story.getColor("_Nothing"), glm::vec4(0.f));

    Material tile(ShaderRegistry::kTile);
    // The constructor goes through setShader(), which takes the scale from the shader.
    EXPECT_EQ(tile.textureScale, glm::vec2(0.125f)) << "a tile shows one glyph of the 8 x 8 atlas";
    EXPECT_EQ(tile.getFloat("_FadeStart"), 70.f);
    EXPECT_EQ(tile.getFloat("_FadeEnd"), 150.f);
    EXPECT_FALSE(tile.transparent());
    EXPECT_EQ(tile.getTexture("_MainTex"), nullptr);

    EXPECT_TRUE(Material(ShaderRegistry::kParticle).transparent());
    Material unknown("Nobody/Made");
    EXPECT_EQ(unknown.shaderSource(), nullptr);
    // With no shader to declare "_Color" there is no white default, so the tint falls through to
    // zero, alpha included.
    EXPECT_EQ(unknown.color(), glm::vec4(0.f));
}

TEST(Material, ValuesStayWhenTheShaderChanges) {
    Material m(ShaderRegistry::kDiffuse);
    m.setColor({0.2f, 0.4f, 0.6f, 1.f});
    // setFloat() stores the value without asking whether the current shader declares it.
    m.setFloat("_WhiteScale", 0.3f);
    m.setShader(ShaderRegistry::kStoryDiffuse);
    EXPECT_EQ(m.shaderName(), ShaderRegistry::kStoryDiffuse);
    EXPECT_EQ(m.getFloat("_WhiteScale"), 0.3f);
    EXPECT_EQ(m.color(), glm::vec4(0.2f, 0.4f, 0.6f, 1.f));
}

TEST(MeshRenderer, OwnMaterialIsACopyMadeOnce) {
    Scene scene;
    auto shared = std::make_shared<Material>(ShaderRegistry::kStoryDiffuse);
    auto* a = scene.createObject("a")->addComponent<MeshRenderer>();
    auto* b = scene.createObject("b")->addComponent<MeshRenderer>();
    // Two renderers on one material: a change made through a must not show on b.
    a->sharedMaterial = b->sharedMaterial = shared;

    Material* own = a->material();
    EXPECT_NE(own, shared.get());
    EXPECT_EQ(a->material(), own) << "the same copy every time";
    own->setFloat("_WhiteScale", 0.15f);
    // Still the default of 1, so the 0.15 went into the copy alone.
    EXPECT_EQ(shared->getFloat("_WhiteScale"), 1.f);
    EXPECT_EQ(b->sharedMaterial->getFloat("_WhiteScale"), 1.f);
    EXPECT_EQ(own->shaderName(), ShaderRegistry::kStoryDiffuse);

    // A new shared material assigned later is copied again before changes.
    a->sharedMaterial = shared;
    // The assignment dropped the earlier copy, so the pointer no longer matches the one the
    // renderer remembers and a new clone is made.
    EXPECT_NE(a->material(), shared.get());
    // With no material assigned, material() makes a default one instead of returning null.
    auto* c = scene.createObject("c")->addComponent<MeshRenderer>();
    EXPECT_EQ(c->material()->shaderName(), ShaderRegistry::kUnlit);
}

TEST(ShaderRegistry, KnowsTheGameShadersAndTakesNewOnes) {
    for (const char* name :
         {ShaderRegistry::kUnlit, ShaderRegistry::kDiffuse, ShaderRegistry::kStoryDiffuse,
          ShaderRegistry::kCube, ShaderRegistry::kTile, ShaderRegistry::kParticle, ShaderRegistry::kVoxelCube,
          ShaderRegistry::kVoxelTile, ShaderRegistry::kVoxelBurst, ShaderRegistry::kUi}) {
        const ShaderSource* s = ShaderRegistry::find(name);
        // Must be an ASSERT, since the lines after it dereference s.
        ASSERT_NE(s, nullptr) << name;
        EXPECT_FALSE(s->vertex.empty());
        EXPECT_EQ(s->vertex.find("#version"), std::string::npos) << "the version line is chosen at run time";
        // Every declared property is a uniform of the program.
        for (const ShaderProperty& p : s->properties)
            EXPECT_TRUE(s->fragment.find(p.name) != std::string::npos ||
                        s->vertex.find(p.name) != std::string::npos)
                << name << " " << p.name;
    }
    const unsigned before = ShaderRegistry::revision();
    ShaderRegistry::add({"Test/Flat",
                         "void main() {}",
                         "void main() {}",
                         {{"_Glow", ShaderProperty::Kind::Float, {2.f, 0, 0, 0}}}});
    // Only growth is checked, not the step, so the test does not depend on how many shaders were
    // added before.
    EXPECT_GT(ShaderRegistry::revision(), before);
    EXPECT_EQ(Material("Test/Flat").getFloat("_Glow"), 2.f);
    ShaderRegistry::add({"Test/Flat", "void main() {}", "void main() {}", {}});
    // The second version declares no "_Glow", so the old default of 2 must be gone.
    EXPECT_EQ(Material("Test/Flat").getFloat("_Glow"), 0.f) << "replaced, not added twice";
    const auto names = ShaderRegistry::names();
    EXPECT_EQ(std::count(names.begin(), names.end(), "Test/Flat"), 1);
}

} // namespace
