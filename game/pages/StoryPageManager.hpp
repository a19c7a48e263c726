#pragma once
// StoryPageManager: the story page, which shows one story (a diorama made of
// several models, its modes) and is the page a story model returns to.
//
//   storyPage->Show(3, "Campfire", {7, 8, 9});   // open story 3 with its modes
//   storyPage->Show();                           // back from colouring: the story shown last
//   storyPage->FinishOne(8);                     // the colouring scene finished mode 8
//
// Here now: opening and reopening a story by its row of the story table (id,
// name, mode ids), the page's visibility and its `isopened` gate, the story's
// id for stage names, and recording a finished mode in the player's stored
// state. The diorama, the tile strip, the tutorial finger and the reward tip
// come with the story objects; until then the page ends the white transition
// at the moment the tile strip would (0.5 s after it appears).
//
// Stored: mode id + "_status" = 1 for a finished mode, and
// "tessmora_finished_modes_count", the number of story models finished.
//
// Driver: `inspect` "StoryPageManager", `call` "StoryPageManager.Show"
// ([] or [storyId, storyName, [modeIds...]]) and "StoryPageManager.Hide".

#include "engine/core/Component.hpp"
#include "engine/core/SingleInstance.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace vb {

class StoryPageManager : public Component, public SingleInstance<StoryPageManager> {
public:
    static constexpr float kStripSeconds = 0.5f;

    // The story on the page; storyID is -1 before any story was opened.
    int storyID = -1;
    std::string storyName;
    std::vector<int> modesID;
    // The page takes taps, drags and the return button.
    bool isopened = false;
    // The reward tip's buttons still take a tap.
    bool clickable = false;

    // Opens a story.
    void Show(int id, std::string name, std::vector<int> modes);
    // Opens the story shown last; without one, logs an error and changes nothing.
    void Show();
    // Hides the page (the story stays the current one).
    void Hide();
    bool shown() const;

    // The id of the story on the page (-1 when none was opened).
    int CurrStoryID() const { return storyID; }
    // Records that the model of mode modeId has been finished: counts it and
    // marks the mode finished. A mode that is not in the story logs an error
    // and changes nothing.
    void FinishOne(int modeId);

    nlohmann::json inspectState() const;
    const char* typeName() const override { return "StoryPageManager"; }

protected:
    void awake() override;

private:
    void appear();
};

} // namespace vb
