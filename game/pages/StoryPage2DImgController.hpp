#pragma once
// StoryPage2DImgController: one tile of the story page's strip, one per mode:
// the mode's icon ("bg/mode icon"), its colouring progress and the tip that
// the finished mode waits to be revealed. The whole tile is its button.
//
//   tile->SetIcon(res.GetIconByName("8_gray"), 8, false, "38%");
//   tile->RefreshTips();        // the tip shows while mode 8 is finished, not revealed
//
// A mode not yet finished shows its icon as a dark silhouette; the tile of
// the next mode to colour pulses between two shades of it while it exists.

#include "engine/core/Component.hpp"
#include "engine/core/Object.hpp"
#include "engine/tween/Sequence.hpp"

#include <glm/vec4.hpp>

#include <memory>
#include <optional>
#include <string>

namespace vb {

class GameObject;
class Image;
class Sprite;
class Text;

class StoryPage2DImgController : public Component {
public:
    static constexpr glm::vec4 kSilhouette{0.f, 0.f, 0.f, 0.5f};
    static constexpr glm::vec4 kPulseLight{0.f, 0.f, 0.f, 0.35f};
    static constexpr float kPulseSeconds = 0.4f;

    int modelId = -1;
    Ref<Image> img;              // "bg/mode icon"
    Ref<Text> progressText;
    Ref<GameObject> clickedTips; // the mode waits to be revealed
    Sequence seq;                // the running pulse

    // Fills the tile: the icon at its native size (fitted into 180 × 180),
    // white when finished, else a silhouette; the progress text (none: empty).
    // A missing icon keeps the tile's placeholder picture at scale 1.
    void SetIcon(std::shared_ptr<Sprite> icon, int modelId, bool isFinished, std::optional<std::string> progress);
    // The tip shows exactly when the mode is finished and not revealed.
    void RefreshTips();
    void Destroy();

    bool pulsing() const { return seq.isPlaying(); }
    bool tipShown() const;
    std::string progress() const;

    const char* typeName() const override { return "StoryPage2DImgController"; }

protected:
    void awake() override;
    void onEnable() override;
    void onDestroy() override;

private:
    void startPulse();
};

} // namespace vb
