#pragma once
// IStory: what the pages ask of a story without knowing its diorama. Story
// implements it; the operations keep this slot order.

namespace vb {

class IStory {
public:
    virtual ~IStory() = default;

    // Records that the model of mode modelId was finished (also again).
    virtual void FinishOne(int modelId) = 0;
    // The mode is finished; true for an id the story does not have.
    virtual bool isFinished(int modeId) const = 0;
    // Every mode is finished and revealed; true for a story without modes.
    virtual bool isAllFinished() const = 0;
    // Destroys the story object (at the end of the frame).
    virtual void Destroy() = 0;
};

} // namespace vb
