#include "game/coloring/ShapeDescription.hpp"

#include "engine/core/Log.hpp"
#include "engine/core/Clock.hpp"
#include "engine/tween/Ease.hpp"
#include "game/coloring/CellStore.hpp"
#include "game/coloring/VertexAOUtils.hpp"
#include "game/model/Point.hpp"


#include <algorithm>

namespace vb {

namespace {

double gameTime() {
    return Clock::hasCurrent() ? Clock::current().time() : 0.0;
}

constexpr glm::vec4 kUnselectedTile{0.95f, 0.95f, 0.95f, 0.95f};

} // namespace

ShapeDescription::ShapeDescription(CellStore& store, std::uint32_t index) : store_(&store), index_(index) {
    ao_.fill(VertexAOUtils::aoCode(VertexAOUtils::kOpen));
    triangles_ = VertexAOUtils::cubeTriangles;
}

void ShapeDescription::markDirty() {
    store_->markDirty(*this);
}

// --- Binding ---

void ShapeDescription::SetData(const Point& point, ShapeType shapeType, bool needEff, int currLayerIndex) {
    SetData(point.pos - store_->offset, point.color, point.vertexColors, shapeType, point.number,
            currLayerIndex, needEff);
    point_ = &point;
}

void ShapeDescription::SetData(glm::vec3 worldPosition, glm::vec4 color,
                               const std::vector<glm::vec4>& vextexAOColor, ShapeType shapeType, int number,
                               int currLayerIndex, bool needEff) {
    point_ = nullptr;
    pos_ = worldPosition;
    color_ = color;
    number_ = number;
    currLayerIndex_ = currLayerIndex;
    needEff_ = needEff;
    ao_.fill(VertexAOUtils::aoCode(VertexAOUtils::kOpen));
    const std::size_t given = std::min(vextexAOColor.size(), ao_.size());
    for (std::size_t i = 0; i < given; ++i)
        ao_[i] = VertexAOUtils::aoCode(vextexAOColor[i].a);
    markDirty();
    setShapeType(shapeType);
}

// --- State ---

void ShapeDescription::setShapeType(ShapeType type) {
    switch (type) {
    case ShapeType::TILE:
        shapeType_ = static_cast<std::uint8_t>(type);
        tileShown_ = true;
        cubeShown_ = false;
        break;
    case ShapeType::CUBE:
        shapeType_ = static_cast<std::uint8_t>(type);
        cubeStart_ = gameTime();
        cubeShown_ = true;
        if (needEff_) effShown_ = true;
        tileShown_ = false;
        break;
    default:
        Log::error("invalid shape type, please check the validity");
        return;
    }
    markDirty();
}

void ShapeDescription::changeTileColor(bool isSelect) {
    tileSelected_ = isSelect;
    markDirty();
}

void ShapeDescription::UpdateAOColor() {
    if (!point_) {
        Log::error("cell {0} has no voxel to shade: bind it with SetData(point, ...)", index_);
        return;
    }
    // A voxel's position is whole numbers (x, layer, z).
    ao_ = VertexAOUtils::aoCodesAt(store_->paintedShape, glm::ivec3(point_->pos));
    VertexAOUtils::resplitQuads(triangles_, ao_);
    markDirty();
}

void ShapeDescription::setVisible(bool on) {
    visible_ = on;
    markDirty();
}

void ShapeDescription::setCubeTinted(bool on) {
    cubeTinted_ = on;
    markDirty();
}

glm::vec4 ShapeDescription::cubeTint() const {
    return cubeTinted_ ? color_ : glm::vec4(1.f);
}

// --- Fields ---

std::array<glm::vec4, 24> ShapeDescription::vertexAOColors() const {
    std::array<glm::vec4, 24> out;
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = glm::vec4(color_.r, color_.g, color_.b, VertexAOUtils::aoFactor(ao_[i]));
    return out;
}

float ShapeDescription::aoFactor(int vertex) const {
    return VertexAOUtils::aoFactor(ao_[static_cast<std::size_t>(vertex)]);
}

glm::vec4 ShapeDescription::tileColor() const {
    return tileSelected_ ? store_->selectColor : kUnselectedTile;
}

glm::vec2 ShapeDescription::tileTextureOffset() const {
    const int k = number_ + 1;
    return {static_cast<float>(k % 8) * 0.125f, static_cast<float>(k / 8) * 0.125f};
}

// --- Tweens ---

float ShapeDescription::progress(double now, float seconds) const {
    const double t = (now - cubeStart_) / seconds;
    return static_cast<float>(std::clamp(t, 0.0, 1.0));
}

glm::vec3 ShapeDescription::displayPosition() const {
    return isFilled() ? pos_ + glm::vec3(0.f, 0.5f, 0.f) : pos_;
}

glm::vec3 ShapeDescription::cubeScale(double now) const {
    if (!isFilled()) return glm::vec3(1.f);
    const float e = evaluate(Ease::OutCubic, progress(now, kGrowSeconds));
    return {1.f, kGrowFromScale + (1.f - kGrowFromScale) * e, 1.f};
}

bool ShapeDescription::burstVisible(double now) const {
    return effShown_ && now - cubeStart_ < kBurstSeconds;
}

glm::vec3 ShapeDescription::burstScale(double now) const {
    const float e = evaluate(Ease::OutQuad, progress(now, kBurstSeconds));
    return glm::vec3(1.f + (kBurstToScale - 1.f) * e);
}

glm::vec4 ShapeDescription::burstColor(double now) const {
    const float e = evaluate(Ease::OutSine, progress(now, kBurstSeconds));
    return {color_.r, color_.g, color_.b, color_.a * (1.f - e)};
}

} // namespace vb
