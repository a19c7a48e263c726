#include "engine/render/ShaderRegistry.hpp"

#include "engine/render/Light.hpp"
#include "engine/render/TilePattern.hpp"
#include "engine/render/VoxelLook.hpp"

#include <fmt/format.h>

#include <map>
#include <memory>

namespace vb {

// Index:
//   --- Shared GLSL ---   uniforms, lighting, the look of a tile
//   --- Built-ins ---     the game's shaders
//   --- Registry ---

namespace {

// --- Shared GLSL ---

// Every program gets these; the Renderer fills them for each draw.
constexpr const char* kCommon = R"(
uniform mat4 uMVP;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientEquator;
uniform vec3 uAmbientGround;

// The ambient gradient: sky above, equator at the horizon, ground below. A
// flat ambient sets all three to one colour.
vec3 ambientAt(vec3 n) {
    return n.y >= 0.0 ? mix(uAmbientEquator, uAmbientSky, n.y) : mix(uAmbientEquator, uAmbientGround, -n.y);
}
vec3 lighting(vec3 n) {
    return ambientAt(n) + uLightColor * max(dot(n, -uLightDir), 0.0);
}
)";

constexpr const char* kMeshInputs = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform vec4 _MainTex_ST;
)";

// The look of a number tile, for the batch's tiles and the tile material
// alike, built from VoxelLook's values: paper in the tint with a thin rim, and
// the number from the distance-field atlas (NumberAtlas: 0.5 on the glyph's
// edge, more inside) in dark ink with a light outline. Edges are smoothed over
// about a pixel at any size, from the field's own rate of change.
const std::string kTileShape = VoxelLook::glslDefines() + R"(
// Tile corners in the cell's plane (x, z), in the order the batch indexes them.
const vec2 kTileCorner[4] = vec2[4](vec2(-0.5, -0.5), vec2(-0.5, 0.5), vec2(0.5, 0.5), vec2(0.5, -0.5));

// The atlas coordinate of point `g` (-0.5..0.5, x right, y up on the number)
// of glyph k.
vec2 glyphUv(int k, vec2 g) {
    vec2 cell = vec2(float(k % VB_ATLAS_COLUMNS), float(k / VB_ATLAS_COLUMNS));
    return (cell + g + 0.5) / float(VB_ATLAS_COLUMNS);
}
)";

// Fragment shaders only (it reads the rate of change of the field).
const std::string kTileLook = VoxelLook::glslDefines() + TilePattern::glsl() + R"(
// `local` runs -0.5..0.5 across the tile; `uv` is its point of the atlas;
// `glyph` the point on the number's own square (-0.5..0.5, y up on the
// number). With `pattern` >= 0 the paper carries that number's pattern in a
// darker shade of itself, inside a clean border and kept off the number and
// its outline. `highContrast` draws the number in black with a white outline on
// light paper (white with a black one on dark paper), the outline always on.
vec3 tileLookWith(sampler2D atlas, vec2 uv, vec2 local, vec2 glyph, vec3 tint, int pattern, bool highContrast) {
    vec2 e = 0.5 - abs(local);
    float edge = min(e.x, e.y);
    float ea = max(fwidth(edge), 1e-4);
    float rim = 1.0 - smoothstep(VB_RIM_WIDTH - ea, VB_RIM_WIDTH + ea, edge);
    vec3 paper = tint * mix(1.0, VB_RIM_SHADE, rim);
    float d = texture(atlas, uv).r;
    // How fast the field changes per screen pixel: edges are smoothed over
    // about a pixel, and small numbers are drawn a little bolder so their
    // strokes do not break up.
    float g = max(length(vec2(dFdx(d), dFdy(d))), 1e-4);
    float w = clamp(0.75 * g, 1e-3, 0.3);
    float bold = clamp(0.3 * g - 0.02, 0.0, 0.1);
    // The pattern's pixel, worked out outside any branch.
    float px = max(length(fwidth(glyph)) * 0.70710678, 1e-5);
    if (pattern >= 0) {
        float mark = tpCoverage(pattern, glyph, px);
        float clear = smoothstep(0.5 - VB_PATTERN_CLEAR - w, 0.5 - VB_PATTERN_CLEAR + w, d);
        float inside = smoothstep(VB_PATTERN_INSET - ea, VB_PATTERN_INSET + ea, edge);
        paper = mix(paper, paper * VB_PATTERN_SHADE, mark * (1.0 - clear) * inside);
    }
    vec3 inkColor = VB_INK;
    vec3 outlineColor = VB_OUTLINE;
    float outlineWidth = VB_OUTLINE_WIDTH;
    // The outline, where it is at least about a pixel wide; thinner, it
    // would only blur the ink into the paper.
    float outlineShown = 1.0 - smoothstep(0.5 * VB_OUTLINE_WIDTH, 1.5 * VB_OUTLINE_WIDTH, g);
    if (highContrast) {
        vec3 lin = mix(paper / 12.92, pow((paper + 0.055) / 1.055, vec3(2.4)), step(vec3(0.04045), paper));
        bool darkInk = dot(lin, vec3(0.2126, 0.7152, 0.0722)) >= VB_INK_SWITCH;
        inkColor = darkInk ? vec3(0.0) : vec3(1.0);
        outlineColor = darkInk ? vec3(1.0) : vec3(0.0);
        outlineWidth = VB_HC_OUTLINE_WIDTH;
        outlineShown = 1.0;
        bold += VB_HC_BOLD;
    }
    float ink = smoothstep(0.5 - bold - w, 0.5 - bold + w, d);
    float halo = smoothstep(0.5 - outlineWidth - w, 0.5 - outlineWidth + w, d) * outlineShown;
    return mix(mix(paper, outlineColor, halo), inkColor, ink);
}

vec3 tileLook(sampler2D atlas, vec2 uv, vec2 local, vec3 tint) {
    return tileLookWith(atlas, uv, local, local, tint, -1, false);
}
)";

// --- Built-ins ---

const std::string kUnlitVertex = std::string(kCommon) + kMeshInputs + R"(
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv * _MainTex_ST.xy + _MainTex_ST.zw;
    vColor = aColor;
    gl_Position = uMVP * vec4(aPosition, 1.0);
}
)";

constexpr const char* kUnlitFragment = R"(
uniform sampler2D _MainTex;
uniform vec4 _Color;
in vec2 vUv;
in vec4 vColor;
layout(location = 0) out vec4 fragColor;
void main() {
    fragColor = texture(_MainTex, vUv) * _Color * vColor;
}
)";

const std::string kLitVertex = std::string(kCommon) + kMeshInputs + R"(
out vec2 vUv;
out vec4 vColor;
out vec3 vLight;
void main() {
    vUv = aUv * _MainTex_ST.xy + _MainTex_ST.zw;
    vColor = aColor;
    vLight = lighting(normalize(uNormalMatrix * aNormal));
    gl_Position = uMVP * vec4(aPosition, 1.0);
}
)";

constexpr const char* kDiffuseFragment = R"(
uniform sampler2D _MainTex;
uniform vec4 _Color;
in vec2 vUv;
in vec4 vColor;
in vec3 vLight;
layout(location = 0) out vec4 fragColor;
void main() {
    vec4 c = texture(_MainTex, vUv) * _Color * vColor;
    fragColor = vec4(c.rgb * vLight, c.a);
}
)";

// The story shader: a diorama's voxel meshes (VoxelMesh: palette colour in
// r g b, the corner's occlusion in a), lit by the main light, the ambient and
// up to four point lights that reach the mesh (per pixel, so a lamp's pool of
// light is round). "_WhiteScale" takes the colours from white (0) to full
// (1): an unfinished diorama shows at 0.15, a light grey that keeps its
// shading and a hint of its colours, and tweens to 1 when it is complete.
const std::string kStoryVertex = std::string(kCommon) + kMeshInputs + R"(
out vec2 vUv;
out vec4 vColor;
out vec3 vLight;
out vec3 vWorld;
out vec3 vNormal;
void main() {
    vUv = aUv * _MainTex_ST.xy + _MainTex_ST.zw;
    vColor = aColor;
    vNormal = normalize(uNormalMatrix * aNormal);
    vLight = lighting(vNormal);
    vWorld = (uModel * vec4(aPosition, 1.0)).xyz;
    gl_Position = uMVP * vec4(aPosition, 1.0);
}
)";

const std::string kStoryFragment = fmt::format("#define VB_MAX_POINT_LIGHTS {}\n", Light::kMaxPointLights) + R"(
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform float _WhiteScale;
uniform int uPointLightCount;
uniform vec3 uPointLightPosition[VB_MAX_POINT_LIGHTS];
uniform vec3 uPointLightColor[VB_MAX_POINT_LIGHTS];
uniform float uPointLightRange[VB_MAX_POINT_LIGHTS];
in vec2 vUv;
in vec4 vColor;
in vec3 vLight;
in vec3 vWorld;
in vec3 vNormal;
layout(location = 0) out vec4 fragColor;
void main() {
    vec4 base = texture(_MainTex, vUv) * _Color;
    // White at 0, the true colour at 1. On the way the white gives way
    // quickly (by 0.15 it is a light grey that shows the shading well) while
    // the colour comes in slowly (a hint of it at 0.15).
    float w = clamp(_WhiteScale, 0.0, 1.0);
    float away = 1.0 - pow(1.0 - w, 3.0);
    float saturation = pow(w, 0.7);
    vec3 rgb = base.rgb * vColor.rgb;
    vec3 grey = vec3(dot(rgb, vec3(0.2126, 0.7152, 0.0722)));
    vec3 albedo = mix(vec3(1.0), mix(grey, rgb, saturation), away) * vColor.a;
    vec3 n = normalize(vNormal);
    vec3 light = vLight;
    for (int i = 0; i < VB_MAX_POINT_LIGHTS; ++i) {
        if (i >= uPointLightCount) break;
        vec3 toLight = uPointLightPosition[i] - vWorld;
        float d = length(toLight);
        float q = clamp(d / uPointLightRange[i], 0.0, 1.0);
        float falloff = (1.0 - q * q) * (1.0 - q * q);
        light += uPointLightColor[i] * falloff * max(dot(n, toLight / max(d, 1e-4)), 0.0);
    }
    fragColor = vec4(albedo * light, base.a);
}
)";

constexpr const char* kCubeFragment = R"(
uniform vec4 _Color;
in vec2 vUv;
in vec4 vColor;
in vec3 vLight;
layout(location = 0) out vec4 fragColor;
void main() {
    fragColor = vec4(vColor.rgb * vColor.a * _Color.rgb * vLight, 1.0);
}
)";

// The tile material: a mesh whose uv spans one tile, the glyph picked by the
// "_MainTex" offset and shown at a tiling of one eighth.
const std::string kTileVertex = std::string(kCommon) + kMeshInputs + R"(
out vec2 vUv;
out vec2 vLocal;
void main() {
    vUv = aUv * _MainTex_ST.xy + _MainTex_ST.zw;
    vLocal = aUv - 0.5;
    gl_Position = uMVP * vec4(aPosition, 1.0);
}
)";

const std::string kTileFragment = kTileLook + R"(
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform vec4 _FadeMixColor;
uniform float _CameraDistance;
uniform float _FadeStart;
uniform float _FadeEnd;
in vec2 vUv;
in vec2 vLocal;
layout(location = 0) out vec4 fragColor;
void main() {
    vec3 c = tileLook(_MainTex, vUv, vLocal, _Color.rgb);
    float f = _FadeEnd > _FadeStart ? smoothstep(_FadeStart, _FadeEnd, _CameraDistance)
                                    : step(_FadeStart, _CameraDistance);
    fragColor = vec4(mix(c, _FadeMixColor.rgb, f), mix(_Color.a, 1.0, f));
}
)";

// Particles arrive already facing the camera, in world space.
const std::string kParticleVertex = std::string(kCommon) + kMeshInputs + R"(
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uMVP * vec4(aPosition, 1.0);
}
)";

constexpr const char* kParticleFragment = R"(
uniform sampler2D _MainTex;
uniform vec4 _Color;
in vec2 vUv;
in vec4 vColor;
layout(location = 0) out vec4 fragColor;
void main() {
    vec2 d = vUv * 2.0 - 1.0;
    float mask = clamp((1.0 - dot(d, d)) * 2.0, 0.0, 1.0);
    vec4 c = texture(_MainTex, vUv) * _Color * vColor;
    fragColor = vec4(c.rgb, c.a * mask);
}
)";

// The batch's cube vertex: where it is at the cube's full height, its face
// and whether it is on the cube's top, the colour with the occlusion factor in
// alpha, and the grow start. The cube stands on the cell's plane and grows out
// of it: its top from VB_GROW_FROM to 1 over VB_GROW_SECONDS, out-cubic. The
// light of each face direction comes ready from the batch.
const std::string kVoxelCubeVertex = std::string(kCommon) + VoxelLook::glslDefines() + R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aInfo;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aGrowStart;
uniform float uTime;
uniform vec3 uFaceLight[6];
out vec3 vColor;
void main() {
    vec3 p = aPosition;
    if (aGrowStart >= 0.0) {
        float t = clamp((uTime - aGrowStart) / VB_GROW_SECONDS, 0.0, 1.0);
        float q = 1.0 - t;
        p.y += aInfo.y * (1.0 - VB_GROW_FROM) * (-q * q * q);
    }
    vColor = aColor.rgb * aColor.a * uFaceLight[int(aInfo.x)];
    gl_Position = uMVP * vec4(p, 1.0);
}
)";

constexpr const char* kVoxelCubeFragment = R"(
in vec3 vColor;
layout(location = 0) out vec4 fragColor;
void main() {
    fragColor = vec4(vColor, 1.0);
}
)";

// A tile of the batch: its number turned by uGlyphTurn quarter turns (0: up
// along the cells' +z, 1: +x, 2: -z, 3: -x), tinted, with its number's
// pattern turned alike while uPatterns is set and high-contrast ink while
// uHighContrast is, and blended toward the cell colour by uFade.
const std::string kVoxelTileVertex = std::string(kCommon) + kTileShape + R"(
layout(location = 0) in vec3 aCell;
layout(location = 1) in vec4 aInfo;
layout(location = 2) in vec4 aColor;
uniform vec4 uSelectColor;
uniform int uGlyphTurn;
uniform int uPatterns;
out vec2 vUv;
out vec2 vLocal;
out vec2 vGlyph;
flat out int vPattern;
out vec3 vTint;
out vec3 vFadeColor;
void main() {
    vec2 c = kTileCorner[int(aInfo.x)];
    vec2 g = uGlyphTurn == 0 ? c : uGlyphTurn == 1 ? vec2(-c.y, c.x) : uGlyphTurn == 2 ? -c : vec2(c.y, -c.x);
    int glyph = int(aInfo.y);
    vUv = glyphUv(glyph, g);
    vLocal = c;
    vGlyph = g;
    // Glyph k shows palette number k - 1; the blank glyph has no pattern.
    vPattern = uPatterns != 0 && glyph > 0 ? glyph - 1 : -1;
    vTint = aInfo.z > 0.5 ? uSelectColor.rgb : vec3(VB_TILE_TINT);
    vFadeColor = aColor.rgb;
    gl_Position = uMVP * vec4(aCell + vec3(c.x, 0.0, c.y), 1.0);
}
)";

const std::string kVoxelTileFragment = kTileLook + R"(
uniform sampler2D uAtlas;
uniform float uFade;
uniform int uHighContrast;
in vec2 vUv;
in vec2 vLocal;
in vec2 vGlyph;
flat in int vPattern;
in vec3 vTint;
in vec3 vFadeColor;
layout(location = 0) out vec4 fragColor;
void main() {
    vec3 c = tileLookWith(uAtlas, vUv, vLocal, vGlyph, vTint, vPattern, uHighContrast != 0);
    fragColor = vec4(mix(c, vFadeColor, uFade), 1.0);
}
)";

// The colour burst of a new cube: a quad of the cell colour just above the
// tile plane, scaling 1 → VB_BURST_TO (out-quad) while it fades out (out-sine)
// over VB_BURST_SECONDS.
const std::string kVoxelBurstVertex = std::string(kCommon) + kTileShape + R"(
layout(location = 0) in vec3 aCell;
layout(location = 1) in vec4 aInfo;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aStart;
uniform float uTime;
out vec4 vColor;
void main() {
    float p = clamp((uTime - aStart) / VB_BURST_SECONDS, 0.0, 1.0);
    float s = 1.0 + (VB_BURST_TO - 1.0) * (1.0 - (1.0 - p) * (1.0 - p));
    float fade = sin(p * 1.57079632679);
    vColor = vec4(aColor.rgb, aColor.a * (1.0 - fade));
    vec2 c = kTileCorner[int(aInfo.x)] * s;
    gl_Position = uMVP * vec4(aCell + vec3(c.x, VB_BURST_LIFT, c.y), 1.0);
}
)";

constexpr const char* kVoxelBurstFragment = R"(
in vec4 vColor;
layout(location = 0) out vec4 fragColor;
void main() {
    fragColor = vColor;
}
)";

// The batch's marks: flat quads in the cells' space with a straight colour
// (the wash over a marked cell, the ring around an outlined one).
constexpr const char* kVoxelMarkVertex = R"(
uniform mat4 uMVP;
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec4 aColor;
out vec4 vColor;
void main() {
    vColor = aColor;
    gl_Position = uMVP * vec4(aPosition, 1.0);
}
)";

constexpr const char* kVoxelMarkFragment = R"(
in vec4 vColor;
layout(location = 0) out vec4 fragColor;
void main() {
    fragColor = vColor;
}
)";

// The UI: vertices in screen pixels (origin bottom left) with their uv, a
// straight colour and their kind, which says what the colour is multiplied
// by: the sprite texture (0), the glyph coverage of the font atlas (1) or
// nothing (2). Both textures are sampled always, outside any branch, so
// sampling stays well-defined where triangles of different kinds meet. The
// output is premultiplied, for a blend that also composes correctly into a
// framebuffer with alpha.
constexpr const char* kUiVertex = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aKind;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
flat out float vKind;
void main() {
    vUv = aUv;
    vColor = aColor;
    vKind = aKind;
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

constexpr const char* kUiFragment = R"(
uniform sampler2D uTexture;
uniform sampler2D uGlyphs;
in vec2 vUv;
in vec4 vColor;
flat in float vKind;
layout(location = 0) out vec4 fragColor;
void main() {
    vec4 s = texture(uTexture, vUv);
    float g = texture(uGlyphs, vUv).r;
    vec4 t = vKind < 0.5 ? s : (vKind < 1.5 ? vec4(1.0, 1.0, 1.0, g) : vec4(1.0));
    fragColor = vec4(t.rgb * vColor.rgb, 1.0) * (t.a * vColor.a);
}
)";

using Kind = ShaderProperty::Kind;

std::vector<ShaderSource> builtins() {
    const ShaderProperty mainTex{"_MainTex", Kind::Texture, {}};
    const ShaderProperty color{"_Color", Kind::Color, {1.f, 1.f, 1.f, 1.f}};
    std::vector<ShaderSource> out;
    out.push_back({ShaderRegistry::kUnlit, kUnlitVertex, kUnlitFragment, {mainTex, color}});
    out.push_back({ShaderRegistry::kDiffuse, kLitVertex, kDiffuseFragment, {mainTex, color}});
    out.push_back({ShaderRegistry::kStoryDiffuse,
                   kStoryVertex,
                   kStoryFragment,
                   {mainTex, color, {"_WhiteScale", Kind::Float, {1.f, 0.f, 0.f, 0.f}}}});
    out.push_back({ShaderRegistry::kCube, kLitVertex, kCubeFragment, {color}});
    out.push_back({ShaderRegistry::kTile,
                   kTileVertex,
                   kTileFragment,
                   {mainTex,
                    color,
                    {"_FadeMixColor", Kind::Color, {1.f, 1.f, 1.f, 1.f}},
                    {"_CameraDistance", Kind::Float, {0.f, 0.f, 0.f, 0.f}},
                    {"_FadeStart", Kind::Float, {70.f, 0.f, 0.f, 0.f}},
                    {"_FadeEnd", Kind::Float, {150.f, 0.f, 0.f, 0.f}}},
                   false,
                   {0.125f, 0.125f}});
    out.push_back({ShaderRegistry::kParticle, kParticleVertex, kParticleFragment, {mainTex, color}, true});
    out.push_back({ShaderRegistry::kVoxelCube, kVoxelCubeVertex, kVoxelCubeFragment, {}});
    out.push_back({ShaderRegistry::kVoxelTile, kVoxelTileVertex, kVoxelTileFragment, {}});
    out.push_back({ShaderRegistry::kVoxelBurst, kVoxelBurstVertex, kVoxelBurstFragment, {}, true});
    out.push_back({ShaderRegistry::kVoxelMark, kVoxelMarkVertex, kVoxelMarkFragment, {}, true});
    out.push_back({ShaderRegistry::kUi, kUiVertex, kUiFragment, {}, true});
    return out;
}

// --- Registry ---

struct Registry {
    std::vector<std::unique_ptr<ShaderSource>> sources; // stable addresses
    std::map<std::string, ShaderSource*, std::less<>> byName;
    unsigned revision = 0;
};

Registry& registry() {
    static Registry r = [] {
        Registry reg;
        for (ShaderSource& s : builtins()) {
            reg.sources.push_back(std::make_unique<ShaderSource>(std::move(s)));
            reg.byName[reg.sources.back()->name] = reg.sources.back().get();
        }
        return reg;
    }();
    return r;
}

} // namespace

const ShaderProperty* ShaderSource::property(std::string_view n) const {
    for (const ShaderProperty& p : properties)
        if (p.name == n) return &p;
    return nullptr;
}

const ShaderSource* ShaderRegistry::find(std::string_view name) {
    Registry& r = registry();
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second;
}

void ShaderRegistry::add(ShaderSource source) {
    Registry& r = registry();
    ++r.revision;
    auto it = r.byName.find(source.name);
    if (it != r.byName.end()) {
        *it->second = std::move(source);
        return;
    }
    r.sources.push_back(std::make_unique<ShaderSource>(std::move(source)));
    r.byName[r.sources.back()->name] = r.sources.back().get();
}

std::vector<std::string> ShaderRegistry::names() {
    std::vector<std::string> out;
    for (const auto& s : registry().sources)
        out.push_back(s->name);
    return out;
}

unsigned ShaderRegistry::revision() {
    return registry().revision;
}

} // namespace vb
