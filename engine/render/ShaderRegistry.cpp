#include "engine/render/ShaderRegistry.hpp"

#include <fmt/format.h>

#include <map>
#include <memory>

namespace vb {

// Index:
//   --- Shared GLSL ---   uniforms, lighting, tile corners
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

// Tile corners in the cell's plane (x, z), in the order the batch indexes them.
constexpr const char* kTileCorners = "const vec2 kTileCorner[4] = vec2[4](vec2(-0.5, -0.5), vec2(-0.5, 0.5), "
                                     "vec2(0.5, 0.5), vec2(0.5, -0.5));\n";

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

// A diorama not yet finished shows almost white, so under the ambient light
// alone it reads grey; _WhiteScale tweens to 1 as the story gets its colours.
constexpr const char* kStoryFragment = R"(
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform float _WhiteScale;
in vec2 vUv;
in vec4 vColor;
in vec3 vLight;
layout(location = 0) out vec4 fragColor;
void main() {
    vec4 c = texture(_MainTex, vUv) * _Color * vColor;
    vec3 albedo = mix(vec3(1.0), c.rgb, clamp(_WhiteScale, 0.0, 1.0));
    fragColor = vec4(albedo * vLight, c.a);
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

constexpr const char* kTileFragment = R"(
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform vec4 _FadeMixColor;
uniform float _CameraDistance;
uniform float _FadeStart;
uniform float _FadeEnd;
in vec2 vUv;
in vec4 vColor;
layout(location = 0) out vec4 fragColor;
void main() {
    vec4 c = texture(_MainTex, vUv) * _Color;
    float f = _FadeEnd > _FadeStart ? smoothstep(_FadeStart, _FadeEnd, _CameraDistance)
                                    : step(_FadeStart, _CameraDistance);
    fragColor = vec4(mix(c.rgb, _FadeMixColor.rgb, f), mix(c.a, 1.0, f));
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
// of it: its top from 0.1 to 1 over 0.3 s, out-cubic. The light of each face
// direction comes ready from the batch.
const std::string kVoxelCubeVertex = std::string(kCommon) + R"(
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
        float t = clamp((uTime - aGrowStart) / 0.3, 0.0, 1.0);
        float q = 1.0 - t;
        p.y += aInfo.y * (0.9 * (1.0 - q * q * q) - 0.9);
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

// A tile: the glyph cell of the 8 × 8 atlas (column k mod 8, row k / 8 from
// the bottom), tinted, and blended toward the cell colour by uFade.
const std::string kVoxelTileVertex = std::string(kCommon) + kTileCorners + R"(
layout(location = 0) in vec3 aCell;
layout(location = 1) in vec4 aInfo;
layout(location = 2) in vec4 aColor;
uniform vec4 uSelectColor;
out vec2 vUv;
out vec4 vTint;
out vec3 vFadeColor;
void main() {
    vec2 c = kTileCorner[int(aInfo.x)];
    int g = int(aInfo.y);
    vUv = (vec2(float(g % 8), float(g / 8)) + c + 0.5) * 0.125;
    vTint = aInfo.z > 0.5 ? uSelectColor : vec4(0.95);
    vFadeColor = aColor.rgb;
    gl_Position = uMVP * vec4(aCell + vec3(c.x, 0.0, c.y), 1.0);
}
)";

constexpr const char* kVoxelTileFragment = R"(
uniform sampler2D uAtlas;
uniform float uFade;
in vec2 vUv;
in vec4 vTint;
in vec3 vFadeColor;
layout(location = 0) out vec4 fragColor;
void main() {
    vec4 c = texture(uAtlas, vUv) * vTint;
    fragColor = vec4(mix(c.rgb, vFadeColor, uFade), 1.0);
}
)";

// The colour burst of a new cube: a quad of the cell colour just above the
// tile plane, scaling 1 → 2 (out-quad) while it fades out (out-sine) over 0.5 s.
const std::string kVoxelBurstVertex = std::string(kCommon) + kTileCorners + R"(
layout(location = 0) in vec3 aCell;
layout(location = 1) in vec4 aInfo;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aStart;
uniform float uTime;
out vec4 vColor;
void main() {
    float p = clamp((uTime - aStart) / 0.5, 0.0, 1.0);
    float s = 1.0 + (1.0 - (1.0 - p) * (1.0 - p));
    float fade = sin(p * 1.57079632679);
    vColor = vec4(aColor.rgb, aColor.a * (1.0 - fade));
    vec2 c = kTileCorner[int(aInfo.x)] * s;
    gl_Position = uMVP * vec4(aCell + vec3(c.x, 0.02, c.y), 1.0);
}
)";

constexpr const char* kVoxelBurstFragment = R"(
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
                   kLitVertex,
                   kStoryFragment,
                   {mainTex, color, {"_WhiteScale", Kind::Float, {1.f, 0.f, 0.f, 0.f}}}});
    out.push_back({ShaderRegistry::kCube, kLitVertex, kCubeFragment, {color}});
    out.push_back({ShaderRegistry::kTile,
                   kUnlitVertex,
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
