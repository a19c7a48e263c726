#pragma once
// StoryInfo: one row of the story info table "pixel_story_modeIDs" (the
// member names are the JSON keys). StoryData: the two card sprites of a
// story that the home page hands to the story page with its StoryInfo.
//
//   {"0": {"modesID": [0, 1, 2, 3], "storyName": "Cabin in the Woods",
//          "isCoinUnlock": false, "unlockPrice": 0}, ...}

#include <memory>
#include <string>
#include <vector>

namespace vb {

class Sprite;

struct StoryInfo {
    std::vector<int> modesID; // the story's mode ids, in mode order
    std::string storyName;    // unique over the table
    bool isCoinUnlock = false; // bought with coins on the home page
    int unlockPrice = 0;       // its price in coins

    bool operator==(const StoryInfo&) const = default;
};

struct StoryData {
    std::shared_ptr<Sprite> story_icon; // the card in colour
    std::shared_ptr<Sprite> story_gray; // the card in grey
};

} // namespace vb
