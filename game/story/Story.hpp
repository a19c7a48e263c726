#pragma once
// Story: the root of a story diorama. It holds the modes, answers how far the
// player got, shows the diorama grey or in colour, reveals a finished mode and
// plays the finish show once every mode is revealed.
//
//   Story* s = ResourcesManager::Instance->GetLoadedStory("Forest Pond");
//   s->setHost(page);            // the story page (StoryPageHost)
//   s->Show();                   // grey with tap hints, or in full colour
//   s->ShowMode(19);             // the player tapped the tile of mode 19
//   s->FinishOne(19);            // the colouring scene finished mode 19
//
// Shape: the root carries Story; its first child is the diorama root, below
// which lie every mesh and light; the modes (ModeController) are objects
// below the root, named by their mode number, listed in storyModes. The root
// may carry an Animation (switched on once the story is complete) and hold
// particle systems anywhere (played then).
//
// The root's parent is the story page's rotation pivot; a reveal turns it
// too. Stored: "tessmora_finished_modes_count", every model finished from a
// story (and the analytics user property "diorama_count").
//
// Driver: `inspect` "Story" (the story shown), `call` "Story.ShowMode" [modeId]
// and "Story.tapHint" [modeId].

#include "engine/core/Component.hpp"
#include "engine/core/Object.hpp"
#include "engine/tween/Sequence.hpp"
#include "game/story/IStory.hpp"
#include "game/story/StoreReview.hpp"

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>
#include <vector>

namespace vb {

class GameObject;
class Light;
class Material;
class MeshRenderer;
class ModeController;
class StoryPageHost;

class Story : public Component, public IStory {
public:
    static constexpr float kGrey = 0.15f;          // "_WhiteScale" of a grey diorama
    static constexpr float kColorFadeSeconds = 3.f; // ColorStoryTheme
    static constexpr float kColorFadeDelay = 0.6f;
    static constexpr float kAfterReveal = 0.7f;    // tap to grow
    static constexpr float kBeforeFinish = 0.8f;   // grow of the last mode to OnStoryFinished
    static constexpr float kCoverSeconds = 0.8f;   // the white cover's fade
    static constexpr float kShowStart = 1.5f;      // OnStoryFinished to the finish show
    static constexpr float kTurnSeconds = 4.2f;    // the finish show's full turn
    static constexpr float kGrowStep = 0.4f;       // between the modes' grows
    static constexpr float kCloseAt = 3.6f;        // the closing step, unless the grows run longer
    static constexpr float kUnlockAfterClose = 2.f;
    static constexpr float kFocusDistance = 65.f;
    static constexpr int kFocusSpeed = 10;
    static constexpr float kFinishDistance = 90.f;

    int storyID = 0;
    std::string storyName;
    glm::vec4 themeColor{0.f, 0.f, 0.f, 0.f};
    glm::vec4 themeColor_End{1.f, 1.f, 1.f, 1.f};
    // The modes' object paths below the root, in mode order (as the template
    // gives them); storyModes are resolved from them on wake.
    std::vector<std::string> storyModePaths;
    std::vector<Ref<ModeController>> storyModes;
    std::vector<int> modesId;
    std::vector<Ref<MeshRenderer>> storyMehsrenderers;
    std::vector<Ref<Light>> allLights;

    // --- Questions ---
    int StoryID() const { return storyID; }
    const std::string& StoryName() const { return storyName; }
    const std::vector<int>& ModesId();
    int modesCount() const;
    // Modes both finished and revealed.
    int finishedCount() const;
    bool isFinished(int modeId) const override;
    bool isClicked(int modelId) const;
    bool isAllClicked() const;
    bool isAllFinished() const override;

    // --- What the page does with it ---
    // The page that shows the story; `alive` is the page's life token (a
    // component's lifeToken()), so a page that is gone is asked nothing.
    void setHost(StoryPageHost* host, std::weak_ptr<const void> alive = {});
    StoryPageHost* host() const;
    // The rating dialog offered after the finish of story 0 (none: never).
    void setStoreReview(StoreReview* review, std::weak_ptr<const void> alive = {});
    StoreReview* storeReview() const;

    void FinishOne(int modelId) override;
    void Show();
    void Hide();
    void Destroy() override;
    // Reveals a finished mode from its tile on the story page.
    void ShowMode(int modeId);
    // The tap hint of the mode was tapped: the same reveal, started from the hint.
    void tapHint(int modeId);
    void StopOneUpdate(int modeId);
    void OnStoryFinished();
    void RatingCallBack(StoreReview::Answer answer);

    // --- Looks ---
    void showGrey();
    void showFullColor();
    void ColorStoryTheme();
    // "_WhiteScale" of the first collected material (1 without one).
    float whiteScale() const;

    ModeController* modeById(int modeId) const;
    GameObject* dioramaRoot() const;
    // The closing step of the finish show ran (for tests and the driver).
    bool finishShowClosed() const { return closed_; }

    nlohmann::json inspectState() const;
    bool copyTo(GameObject& target) const override;
    const char* typeName() const override { return "Story"; }

protected:
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    enum class Reveal { FromHint, FromTile };
    void resolveModes() const;
    void reveal(int modeId, Reveal variant);
    void finishShow();
    void closeFinishShow();
    void switchLights(bool on);
    void playCompletion();

    StoryPageHost* host_ = nullptr;
    std::weak_ptr<const void> hostAlive_;
    bool hostTracked_ = false;
    StoreReview* review_ = nullptr;
    std::weak_ptr<const void> reviewAlive_;
    bool reviewTracked_ = false;
    std::vector<Material*> materials_;
    Sequence showSeq_;
    bool closed_ = false;
    bool woke_ = false;
};

} // namespace vb
