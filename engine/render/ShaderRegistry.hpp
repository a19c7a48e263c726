#pragma once
// ShaderRegistry: the shaders of the game by name, as GLSL sources with their
// material properties and defaults. It needs no GL, so materials know their
// properties headless; the Renderer compiles a source the first time it draws
// with it.
//
//   const ShaderSource* s = ShaderRegistry::find("Ovix/StoryDiffuse");
//   float w = s->property("_WhiteScale")->value.x;     // 1: full colour
//   ShaderRegistry::add({.name = "Game/Glow", .vertex = ..., .fragment = ...});
//
// Built in:
//   Voxbloom/Unlit         texture × "_Color" × vertex colour, no lighting
//   Voxbloom/Diffuse       the same, lit by the main light and the ambient
//   Ovix/StoryDiffuse      a diorama's voxel meshes: vertex colour r g b darkened by the
//                          occlusion in its alpha, blended from white (0) to full (1) by
//                          "_WhiteScale", lit by the main light, the ambient and up to
//                          Light::kMaxPointLights point lights that reach the mesh
//   Voxbloom/Cube          a cell cube mesh: vertex colour r g b darkened by the occlusion
//                          factor in its alpha, times "_Color", lit
//   Voxbloom/Tile          a number tile mesh, drawn as the batch draws its tiles
//                          (VoxelLook): paper in "_Color" with a rim, the number of the
//                          distance-field "_MainTex" (offset picks the glyph, tiling one
//                          eighth) in ink with an outline, blended toward "_FadeMixColor"
//                          as "_CameraDistance" goes from "_FadeStart" to "_FadeEnd"
//   Voxbloom/Particle      camera-facing particle quads, round, alpha blended
//   Voxbloom/VoxelCube, Voxbloom/VoxelTile, Voxbloom/VoxelBurst, Voxbloom/VoxelMark
//                          the voxel batch's own programs (its packed vertex layout; not
//                          for materials), built with VoxelLook's timing and tints
//   Voxbloom/UI            the UI renderer's program: screen-pixel vertices, coloured
//                          by a sprite texture, the glyph coverage of the font atlas
//                          or nothing (not for materials)
//
// Mesh shaders read the attributes at fixed locations: 0 position, 1 normal,
// 2 uv, 3 colour. Every program gets uModel, uViewProj, uNormalMatrix and the
// lighting uniforms (uLightDir, uLightColor, uAmbientSky/Equator/Ground).

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace vb {

struct ShaderProperty {
    enum class Kind { Float, Color, Texture };
    std::string name;
    Kind kind = Kind::Float;
    // Float: x; Color: rgba; Texture: unused (a missing texture is white).
    glm::vec4 value{0.f};
};

struct ShaderSource {
    std::string name;
    std::string vertex; // bodies without a version line (see Shader)
    std::string fragment;
    std::vector<ShaderProperty> properties;
    // Materials of this shader blend by default (drawn after opaque things).
    bool transparent = false;
    // The "_MainTex" tiling a new material of this shader starts with.
    glm::vec2 mainTextureScale{1.f, 1.f};

    const ShaderProperty* property(std::string_view name) const;
};

class ShaderRegistry {
public:
    static constexpr const char* kUnlit = "Voxbloom/Unlit";
    static constexpr const char* kDiffuse = "Voxbloom/Diffuse";
    static constexpr const char* kStoryDiffuse = "Ovix/StoryDiffuse";
    static constexpr const char* kCube = "Voxbloom/Cube";
    static constexpr const char* kTile = "Voxbloom/Tile";
    static constexpr const char* kParticle = "Voxbloom/Particle";
    static constexpr const char* kVoxelCube = "Voxbloom/VoxelCube";
    static constexpr const char* kVoxelTile = "Voxbloom/VoxelTile";
    static constexpr const char* kVoxelBurst = "Voxbloom/VoxelBurst";
    static constexpr const char* kVoxelMark = "Voxbloom/VoxelMark";
    static constexpr const char* kUi = "Voxbloom/UI";

    // The source of that name, or nullptr. Main thread only.
    static const ShaderSource* find(std::string_view name);
    // Adds a source, or replaces the one of the same name (the Renderer
    // recompiles it on its next use).
    static void add(ShaderSource source);
    // Every registered name, built-ins first.
    static std::vector<std::string> names();
    // Grows whenever a source is added or replaced.
    static unsigned revision();
};

} // namespace vb
