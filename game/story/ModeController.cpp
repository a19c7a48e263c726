/*
 * Ties one scene object to one colouring mode: the mode id comes from the object's name, and the
 * finished and revealed flags are read from the key-value store on each question, so no copy is
 * kept here. Waking records where the parts rest, and enabling hides the object again unless both
 * flags are exactly 1. Show therefore stores the revealed flag before it activates the object,
 * then starts the grow tweens from the recorded rest places.
 */
#include "game/story/ModeController.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Transform.hpp"
#include "engine/platform/KeyValueStore.hpp"
#include "engine/render/MeshRenderer.hpp"
#include "engine/tween/TransformTweens.hpp"
#include "engine/tween/TweenManager.hpp"
#include "game/model/PixelBuilderModel.hpp"
#include "game/story/ClickShowManager.hpp"

#include <charconv>

namespace vb {

namespace {

// The height of a mesh's bounding box (0 without one).
float meshHeight(const Mesh* mesh) {
    return mesh ? mesh->bounds().size().y : 0.f;
}

// obj itself is not tested, so a mesh on the mode's own object is no part. A child without a mesh
// is still searched for parts below it.
void collectParts(const GameObject& obj, std::vector<Transform*>& out) {
    for (const auto& child : obj.children()) {
        const MeshRenderer* r = child->getComponent<MeshRenderer>();
        if (r && r->mesh) out.push_back(child->transform());
        collectParts(*child, out);
    }
}

} // namespace

// "7" gives 6. The number must fill the whole name, so "7a" and "" log and give -1; "0" also gives
// -1, but without an error.
int ModeController::modeID() const {
    const std::string& name = gameObject()->name();
    int number = 0;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), number);
    if (name.empty() || ec != std::errc() || end != name.data() + name.size()) {
        Log::error("the mode {0}'s name is not a number", name);
        return -1;
    }
    return number - 1;
}

std::string ModeController::key(const char* suffix) const {
    return std::to_string(modeID()) + suffix;
}

bool ModeController::isFinished() const {
    const KeyValueStore* kv = KeyValueStore::instance();
    return kv && kv->getInt(key("_status"), 0) != 0;
}

void ModeController::isFinished(bool on) {
    if (KeyValueStore* kv = KeyValueStore::instance()) kv->setInt(key("_status"), on ? 1 : 0);
}

bool ModeController::clickedShow() const {
    const KeyValueStore* kv = KeyValueStore::instance();
    return kv && kv->getInt(key("_clickedShow"), 0) == 1;
}

void ModeController::clickedShow(bool on) {
    if (KeyValueStore* kv = KeyValueStore::instance()) kv->setInt(key("_clickedShow"), on ? 1 : 0);
}

int ModeController::cubesCount() const {
    return PixelBuilderModel::getCubesCount_story(modeID());
}

// A finished mode reports the full total without asking the model for its tally.
int ModeController::FinishedCubesCount() const {
    return isFinished() ? cubesCount() : PixelBuilderModel::getFinishedCubesCount_story(modeID());
}

GameObject* ModeController::anchor() const {
    GameObject* a = gameObject()->child(0);
    if (!a) Log::error("the mode {0} has no anchor: its first child is where its hint and effects go",
                       gameObject()->name());
    return a;
}

std::vector<Transform*> ModeController::parts() const {
    std::vector<Transform*> out;
    collectParts(*gameObject(), out);
    return out;
}

void ModeController::remember() {
    rest_.clear();
    for (const Transform* part : parts()) rest_.emplace_back(part, part->localPosition());
}

// A part added after the mode woke has no entry and falls back to its present position.
glm::vec3 ModeController::restPosition(const Transform* part) const {
    for (const auto& [p, pos] : rest_)
        if (p == part) return pos;
    return part->localPosition();
}

void ModeController::awake() {
    // Where every part rests, taken before any grow moves it: a grow started
    // while another runs rises to the same place.
    remember();
}

void ModeController::onEnable() {
    const KeyValueStore* kv = KeyValueStore::instance();
    const bool shown = kv && kv->getInt(key("_status"), 0) == 1 && clickedShow();
    if (!shown) gameObject()->setActive(false);
}

void ModeController::Show() {
    // This must come before the activation: onEnable reads the flag and would hide the object
    // again. The status is not touched, so a mode whose status is not 1 stays hidden.
    clickedShow(true);
    gameObject()->setActive(true);
    // The burst goes where the anchor is now, before the parts move.
    const GameObject* a = anchor();
    const glm::vec3 burstAt = a ? a->transform()->position() : transform()->position();
    for (Transform* part : parts()) {
        // A grow still running would keep writing the same position and scale.
        TweenManager::current().killAll(part);
        const glm::vec3 rest = restPosition(part);
        const MeshRenderer* r = part->gameObject()->getComponent<MeshRenderer>();
        const float h = meshHeight(r ? r->mesh.get() : nullptr);
        part->setLocalScale({1.f, 0.f, 1.f});
        // A centred mesh 2 high that rests at y 3 starts flat at y 2. Both tweens share duration
        // and ease, so its bottom stays at 2 while it stretches, even when the ease overshoots.
        part->setLocalPosition(rest - glm::vec3(0.f, h * 0.5f, 0.f));
        tween(part).localMoveY(rest.y, kGrowSeconds).ease(Ease::OutElastic);
        tween(part).scaleTo({1.f, 1.f, 1.f}, kGrowSeconds).ease(Ease::OutElastic);
    }
    if (ClickShowManager* hints = ClickShowManager::Instance.get()) hints->ShowClickModeEff(burstAt);
}

// Nothing else needs copying: the id follows the object's name, and a copy records its own rest
// places when it wakes.
bool ModeController::copyTo(GameObject& target) const {
    target.addComponent<ModeController>();
    return true;
}

} // namespace vb
