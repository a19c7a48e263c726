/*
 * Drives the on-screen panel of a colouring game: the bomb badge, the prop dialog, the tutorial's
 * pointing hands and the find button with its arrows. Show resets the parts and must run when a
 * model opens, as it also reads the setting that keeps the find button up. The hands don't store a
 * fixed place but an anchor function, which lateUpdate asks again each frame so that a hand stays
 * on a moving model. The same step reads the find state from PixelBuilderManager and rebuilds the
 * arrow list, which inspectState then reports.
 */
#include "game/coloring/PlayPanel.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/tween/TweenManager.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"
#include "engine/render/Camera.hpp"
#include "game/coloring/PixelBuilderManager.hpp"
#include "game/model/PixelBuilderModel.hpp"
#include "game/common/I18n.hpp"
#include "game/services/StatisticsController.hpp"

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

// Index:
//   --- Showing ---
//   --- Prop dialog ---
//   --- Finger tutorial ---
//   --- Driver ---

namespace vb {

namespace {

// Switches the whole object that carries the text; a missing text is ignored.
void setShown(const Ref<Text>& text, bool on) {
    if (Text* t = text.get()) t->gameObject()->setActive(on);
}

// The first two are translation keys and also the tutorial's state: they are compared with
// tutorWords to choose which hand to show, so they must stay untranslated. The third is the name
// of a dialog panel.
constexpr std::string_view kTapToColor = "Tap To Color";
constexpr std::string_view kChooseColor = "Choose the right color";
constexpr std::string_view kTutorFinish = "tutor finish";

} // namespace

const std::vector<std::string_view>& PlayPanel::tipPanels() {
    // These must match the names of the dialog's child objects letter for letter, because tipPanel
    // looks them up by name. A panel left out of the list would not be hidden when another opens,
    // nor reported by openTip.
    static const std::vector<std::string_view> names = {
        "unlock bomb prop",   "ad ensure get bomb", "get more coloring",  "unlock coloring prop",
        "tutor finish",       "want to use?",       "cost coin get bomg",
    };
    return names;
}

void PlayPanel::awake() {
    // A panel that fails to become the instance registers nothing. The handlers below look the
    // instance up when they are called, so they don't hold on to this particular panel.
    if (!claimInstance(this)) return;
    using json = nlohmann::json;
    Automation::addInspect("PlayPanel", [] { return Instance ? Instance->inspectState() : json(nullptr); });
    auto panel = []() -> PlayPanel& {
        // The calls throw without a panel, whereas the inspection above answers null.
        if (!Instance) throw std::runtime_error("there is no play panel");
        return *Instance;
    };
    Automation::addCall("PlayPanel.OnRewardVideoClicked", [panel](const json&) {
        panel().OnRewardVideoClicked();
        return json();
    });
    Automation::addCall("PlayPanel.CloseObtainProp", [panel](const json&) {
        panel().CloseObtainProp();
        return json();
    });
    Automation::addCall("PlayPanel.OnFindClick", [panel](const json&) {
        PlayPanel& p = panel();
        p.OnFindClick();
        return p.inspectState().at("find");
    });
    Automation::addCall("PlayPanel.FinishedCaptureScreen", [panel](const json& args) {
        PlayPanel& p = panel();
        // The capture runs as a routine owned by the panel, so the call returns before it is
        // necessarily done.
        startRoutine(&p, p.FinishedCaptureScreen(args.at(0).get<std::string>()));
        return json();
    });
}

// --- Showing ---

void PlayPanel::Show() {
    // The leftovers of the last model are switched off before the panel itself goes active, so
    // they don't appear with it.
    setShown(obtainProp, false);
    setShown(fingerDot, false);
    setShown(fingerSlide, false);
    setShown(finger_dot_slide, false);
    setShown(PropIcon, false);
    setShown(TutorDespText, false);
    gameObject()->setActive(true);
    setShown(videoReward, false);
    // The loop of prop offers starts only once the finger tutorial has been completed.
    if (PixelBuilderModel::FingerTutorFinished()) OnColoringPropAdLoop();
    HideCountDown();
    RefreshBombPropStatus();
    // Read once a model opens, not every frame.
    findAlways_ = PixelBuilderModel::find_always() == 1;
}

void PlayPanel::Hide() {
    // Ends the pending offer waits along with the panel.
    stopLoopWaits();
    gameObject()->setActive(false);
}

bool PlayPanel::shown() const {
    return gameObject()->activeSelf();
}

void PlayPanel::HideCountDown() {
    Text* t = timeCountDown.get();
    if (!t) return;
    // Hides the text's parent, so the frame around the timer goes with the number.
    if (GameObject* display = t->gameObject()->parent()) display->setActive(false);
}

void PlayPanel::RefreshBombPropStatus() {
    const int left = PixelBuilderModel::Prop_BombRemained();
    // Zero or less shows the purchase badge; with 3 left, the other badge shows "3". The two are
    // switched together so that one of them is up at a time.
    if (left <= 0) {
        setShown(bombStatus_left, false);
        setShown(bombStatus_purchase, true);
        return;
    }
    if (GameObject* badge = bombStatus_left.get())
        if (GameObject* count = badge->find("prop count"))
            if (Text* t = count->getComponent<Text>()) t->text = std::to_string(left);
    setShown(bombStatus_left, true);
    setShown(bombStatus_purchase, false);
}

// --- Prop dialog ---

GameObject* PlayPanel::tipPanel(std::string_view name) const {
    // Null both when the dialog is missing and when it has no such panel, so callers need one
    // check.
    GameObject* dialog = obtainProp.get();
    return dialog ? dialog->find(name) : nullptr;
}

void PlayPanel::ShowTip(const std::string& type, std::function<void()> onClicked,
                        std::function<void()> onCloseClick) {
    // Looked up before anything changes: an unknown type logs an error and leaves an open panel as
    // it was.
    GameObject* panel = tipPanel(type);
    if (!panel) {
        Log::error("the prop dialog has no panel \"{0}\"", type);
        return;
    }
    for (std::string_view name : tipPanels())
        if (GameObject* p = tipPanel(name)) p->setActive(false);
    Button* button = panel->find("button") ? panel->find("button")->getComponent<Button>() : nullptr;
    Button* close = panel->find("close btn") ? panel->find("close btn")->getComponent<Button>() : nullptr;
    if (button) {
        // The panels are reused, so without clearing, the callbacks of earlier showings would run
        // as well. The button doesn't close the dialog by itself; that is up to onClicked.
        button->onClick.clear();
        if (onClicked) button->onClick.add(onClicked, this);
    }
    // Each panel's close button as the dialog needs it; the others keep what
    // the dialog template gave them.
    if (close && type == kTutorFinish) {
        close->onClick.clear();
        // On this panel closing counts as accepting: both buttons run onClicked, and onCloseClick
        // is not used.
        if (onClicked) close->onClick.add(onClicked, this);
    } else if (close && type == "get more coloring") {
        close->onClick.clear();
        close->onClick.add(
            [this, onCloseClick] {
                // Closes first, so that onCloseClick may open another panel without having it shut
                // again.
                CloseObtainProp();
                if (onCloseClick) onCloseClick();
            },
            this);
    } else if (close && type == "unlock bomb prop") {
        close->onClick.clear();
        close->onClick.add([this] { CloseObtainProp(); }, this);
    }
    panel->setActive(true);
    setShown(obtainProp, true);
    // The end of the tutorial is not an offer of a prop, so it is not logged as one.
    if (type != kTutorFinish)
        if (StatisticsController* stats = StatisticsController::Instance.get())
            stats->LogEvent("game_prop_pop_show", {{"name", ""}});
}

void PlayPanel::CloseObtainProp() {
    // Hides the dialog but leaves the panel inside it marked active, which is why openTip checks
    // the dialog before the panels.
    setShown(obtainProp, false);
}

std::string PlayPanel::openTip() const {
    if (!isShown(obtainProp)) return {};
    for (std::string_view name : tipPanels())
        if (GameObject* p = tipPanel(name); p && p->activeSelf()) return std::string(name);
    return {};
}

// --- Finger tutorial ---

void PlayPanel::placeAt(GameObject* hand, glm::vec2 screenPoint) {
    if (!hand) return;
    // The hand must be a UI element under a root with a Canvas; otherwise it stays where it is.
    auto* rect = dynamic_cast<RectTransform*>(hand->transform());
    if (!rect) return;
    const RectTransform* root = rect->uiRoot();
    const Canvas* canvas = root ? root->gameObject()->getComponent<Canvas>() : nullptr;
    if (!canvas) return;
    // The point on the canvas, then into the hand's parent's own space.
    const glm::vec2 onCanvas = canvas->screenToRoot(screenPoint);
    // Stays the identity when the parent is not a UI element, so the canvas point is then used as
    // it is.
    glm::mat4 parentToRoot(1.f);
    if (auto* parent = dynamic_cast<const RectTransform*>(rect->parent())) parentToRoot = parent->localToRootMatrix();
    // The inverse undoes the parent's placement. Under a parent moved by (100, 50), without turn
    // or scale, the canvas point (130, 80) becomes (30, 30). The 1 in the fourth component makes
    // the move count.
    const glm::vec4 local = glm::inverse(parentToRoot) * glm::vec4(onCanvas, 0.f, 1.f);
    // Keeps the hand's own z.
    rect->setLocalPosition({local.x, local.y, rect->localPosition().z});
}

PlayPanel::Anchor PlayPanel::anchorAt(glm::vec2 screenPoint) {
    // Wraps a fixed screen point as an anchor, for targets that don't move.
    return [screenPoint] { return std::optional<glm::vec2>(screenPoint); };
}

bool PlayPanel::follow(GameObject* hand, const Anchor& anchor, glm::vec2& point) {
    // An anchor may be unset or have no point at the moment. The hand and the recorded point then
    // keep their last values, and false is returned.
    const std::optional<glm::vec2> now = anchor ? anchor() : std::nullopt;
    if (!now) return false;
    placeAt(hand, *now);
    point = *now;
    return true;
}

void PlayPanel::lateUpdate() {
    // After the gestures, the tweens and the camera have moved the model this
    // frame, and before it is drawn.
    if (isShown(finger_dot_slide)) follow(finger_dot_slide.get(), slideAnchor_, slidePoint_);
    if (isShown(fingerDot)) follow(fingerDot.get(), dotAnchor_, dotPoint_);
    RefreshFind();
}

void PlayPanel::FingerTutor(Anchor anchor, const std::string& tutorDesp) {
    if (Text* line = TutorDespText.get()) {
        // The text is translated for display, while tutorWords below keeps the key for later
        // comparisons.
        line->text = I18n::Instance().__(tutorDesp);
        line->gameObject()->setActive(true);
    }
    tutorWords = tutorDesp;
    // This line selects the sliding hand; other words select the dot hand. Each branch places its
    // hand before showing it, so it doesn't flash up at its old spot, and hides the other one.
    if (tutorDesp == kTapToColor) {
        slideAnchor_ = std::move(anchor);
        // Uses the member, since the parameter has just been moved from.
        follow(finger_dot_slide.get(), slideAnchor_, slidePoint_);
        setShown(finger_dot_slide, true);
        setShown(fingerDot, false);
    } else {
        dotAnchor_ = std::move(anchor);
        follow(fingerDot.get(), dotAnchor_, dotPoint_);
        setShown(fingerDot, true);
        setShown(finger_dot_slide, false);
    }
}

// Takes the hint away while the player is busy and brings it back after a pause. Each call kills
// the running wait and starts a new one, so repeated interruptions keep pushing the hint back.
void PlayPanel::OnFingerTutorInterrupt(Anchor anchor) {
    setShown(finger_dot_slide, false);
    setShown(TutorDespText, false);
    if (finger3SecondsWait.isActive()) finger3SecondsWait.kill();
    finger3SecondsWait = sequence().setTarget(this);
    finger3SecondsWait.appendInterval(kTutorRepeatSeconds).appendCallback([this, anchor = std::move(anchor)] {
        setShown(TutorDespText, true);
        // Checked when the wait ends, not when it starts: if the tutorial has moved on to choosing
        // a colour by then, the words return without the sliding hand.
        if (tutorWords == kChooseColor) return;
        slideAnchor_ = anchor;
        follow(finger_dot_slide.get(), slideAnchor_, slidePoint_);
        setShown(finger_dot_slide, true);
    });
}

void PlayPanel::GameFingerTutorFinished(Anchor anchor) {
    setShown(finger_dot_slide, false);
    // A wait still running would bring the sliding hand back after the tutorial's end.
    if (finger3SecondsWait.isActive()) finger3SecondsWait.kill();
    finger3SecondsWait = Sequence();
    auto onDone = [this, anchor = std::move(anchor)] {
        // The pin hand points at the colour to take for two seconds.
        if (tutorFinishWait_.isActive()) tutorFinishWait_.kill();
        tutorFinishWait_ = sequence().setTarget(this);
        tutorFinishWait_.appendInterval(2.f).appendCallback([this] { setShown(fingerDot, false); });
        // Needed here because the dialog's button doesn't close it.
        CloseObtainProp();
        FingerTutor(anchor, std::string(kChooseColor));
    };
    ShowTip(std::string(kTutorFinish), onDone, nullptr);
    // Recorded as soon as the dialog is shown, not when it is answered.
    PixelBuilderModel::FingerTutorFinished(true);
}

void PlayPanel::FingerSlideFinished() {
    setShown(fingerDot, false);
    setShown(PropIcon, false);
    setShown(fingerSlide, false);
}

// --- Finding the last tiles ---

void PlayPanel::OnFindClick() {
    if (PixelBuilderManager* game = PixelBuilderManager::Instance.get()) game->FindLastTiles();
}

bool PlayPanel::findShown() const {
    return isShown(findBtn);
}

void PlayPanel::RefreshFind() {
    const PixelBuilderManager* game = PixelBuilderManager::Instance.get();
    const int left = game ? game->findTargetsLeft() : 0;
    // At least one tile must be left, and either few enough remain or the setting keeps the button
    // up. With none left it hides even under the setting.
    const bool show = left > 0 && (left <= PixelBuilderManager::kFindShowAt || findAlways_);
    // Active state and text are touched only when they change, as this runs each frame.
    if (GameObject* button = findBtn.get(); button && button->activeSelf() != show) button->setActive(show);
    if (Text* count = findCount.get(); count && show && count->text != std::to_string(left))
        count->text = std::to_string(left);

    // Emptied before the conditions, so the arrows disappear in the frame in which the search ends
    // or the camera is missing.
    findArrows_.clear();
    const Camera* cam = Camera::main();
    if (game && game->findActive() && cam) {
        const glm::vec2 size = cam->pixelSize();
        const glm::vec2 middle = size / 2.f;
        // The arrows' frame in pixels: the canvas's margins at its scale.
        float unitsPerPixel = 1.f;
        // The scale compares the canvas's height with the screen's. If 960 pixels cover 1920
        // units, a pixel is 2 units and a margin of 100 units becomes 50 pixels. The lower bound
        // keeps the divisions below from reaching zero, and without a canvas the scale stays 1.
        if (const RectTransform* root = findArrows ? dynamic_cast<RectTransform*>(findArrows->transform()) : nullptr)
            if (const RectTransform* top = root->uiRoot())
                if (const Canvas* canvas = top->gameObject()->getComponent<Canvas>())
                    unitsPerPixel = std::max(1e-3f, (canvas->screenToRoot(size) - canvas->screenToRoot({0.f, 0.f})).y / size.y);
        const glm::vec2 lo{kArrowSide / unitsPerPixel, kArrowBottom / unitsPerPixel};
        // Keeps the frame at least one pixel wide and high when the margins are larger than a
        // small screen.
        const glm::vec2 hi = glm::max(lo + 1.f, size - glm::vec2(kArrowSide, kArrowTop) / unitsPerPixel);
        for (const PixelBuilderManager::FindOnScreen& t : game->findTargetsOnScreen()) {
            // A tile in view needs no arrow.
            if (t.onScreen) continue;
            glm::vec2 d = t.point - middle;
            // A tile exactly at the middle has no direction; straight down is used instead, so
            // that an edge can still be found.
            if (glm::length(d) < 1e-3f) d = {0.f, -1.f};
            // Where the line from the middle toward the tile leaves the frame.
            float k = 1e9f;
            // Each axis gives the factor at which the line meets the edge on its side, and the
            // smaller one is reached first. From the middle (500, 1000) with d = (800, 400) and hi
            // = (900, 1800), x gives 400 / 800 = 0.5 and y gives 800 / 400 = 2, so the arrow sits
            // at (900, 1200).
            for (int a = 0; a < 2; ++a) {
                if (d[a] > 0.f) k = std::min(k, (hi[a] - middle[a]) / d[a]);
                if (d[a] < 0.f) k = std::min(k, (lo[a] - middle[a]) / d[a]);
            }
            findArrows_.push_back({middle + d * k, glm::degrees(std::atan2(d.y, d.x))});
        }
    }
    GameObject* holder = findArrows.get();
    if (!holder) return;
    const auto& arrows = holder->children();
    // The holder's children serve as a fixed pool: spare ones are hidden, and when there are more
    // targets than children the surplus stays in findArrows_ without being drawn.
    for (std::size_t i = 0; i < arrows.size(); ++i) {
        GameObject* arrow = arrows[i].get();
        const bool on = i < findArrows_.size();
        if (arrow->activeSelf() != on) arrow->setActive(on);
        if (!on) continue;
        // An arrow toward the right has angle 0 and is turned by 90 degrees; one pointing straight
        // down has -90 and stays unturned.
        placeAt(arrow, findArrows_[i].point);
        // The pointer art points down: a quarter turn more than the direction.
        arrow->transform()->setLocalEulerAngles({0.f, 0.f, findArrows_[i].angle + 90.f});
    }
}

// --- Driver ---

nlohmann::json PlayPanel::inspectState() const {
    // The point is the last one followed, so it is still reported after the hand has been hidden.
    auto hand = [](const Ref<GameObject>& h, glm::vec2 p) {
        return nlohmann::json{{"shown", isShown(h)}, {"point", {p.x, p.y}}};
    };
    const Text* timer = timeCountDown.get();
    // HideCountDown switches the timer's parent, so the shown state is read from there.
    const GameObject* display = timer ? timer->gameObject()->parent() : nullptr;
    return {{"shown", shown()},
            {"tutorWords", tutorWords},
            {"tutorText", TutorDespText ? TutorDespText->text : std::string()},
            {"tutorTextShown", TutorDespText && TutorDespText->gameObject()->activeSelf()},
            {"finger_dot_slide", hand(finger_dot_slide, slidePoint_)},
            {"fingerDot", hand(fingerDot, dotPoint_)},
            {"tutorWaitRunning", finger3SecondsWait.isActive()},
            {"dialogPanel", isShown(obtainProp) ? nlohmann::json(openTip()) : nlohmann::json(nullptr)},
            {"videoReward", isShown(videoReward)},
            {"loopWaiting", _30SecondWait.isActive() ? "30" : _10SecondsWait.isActive() ? "10" :
                            _60SecondsWait.isActive() ? "away" : ""},
            {"timerShown", display && display->activeSelf()},
            {"timerText", timer ? timer->text : std::string()},
            {"countdown", countDown3Seconds && countDown3Seconds->activeSelf() ? nlohmann::json(countdownSprite_)
                                                                               : nlohmann::json(nullptr)},
            {"lastCapture", [this] {
                 nlohmann::json files = nlohmann::json::array();
                 for (const auto& f : lastCapture_) files.push_back(f.string());
                 return files;
             }()},
            {"bombStatus_left", isShown(bombStatus_left)},
            {"bombStatus_purchase", isShown(bombStatus_purchase)},
            {"find", [this] {
                 const PixelBuilderManager* game = PixelBuilderManager::Instance.get();
                 nlohmann::json arrows = nlohmann::json::array();
                 for (const FindArrow& a : findArrows_)
                     arrows.push_back({{"point", {a.point.x, a.point.y}}, {"angle", a.angle}});
                 // The view and the number of targets are read from the search only while it is
                 // active; otherwise they are reported as null and 0. A missing manager gives the
                 // same, with no tiles left.
                 const bool active = game && game->findActive();
                 return nlohmann::json{
                     {"shown", findShown()},
                     {"targetsLeft", game ? game->findTargetsLeft() : 0},
                     {"always", findAlways_},
                     {"active", active},
                     {"glideRunning", game && game->findGlideRunning()},
                     {"targets", active ? game->findView().visible.size() : 0},
                     {"hidden", game ? game->findHiddenCount() : 0},
                     {"view", active ? nlohmann::json{{"pitch", game->findView().pitch}, {"yaw", game->findView().yaw}}
                                     : nlohmann::json(nullptr)},
                     {"arrows", arrows}};
             }()}};
}

} // namespace vb
