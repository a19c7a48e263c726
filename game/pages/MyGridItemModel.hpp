#pragma once
// MyGridItemModel: one model card of the topic page's grid, as the grid is
// fed with it: which model, its thumbnail, whether it is finished, the
// background of a finished card and what a tap does.
//
//   MyGridItemModel r;
//   r.topicId = "Home";
//   r.index = 5;
//   r.imageName = MyGridItemModel::thumbnailName("Home", 5);   // "Decorate_5"
//   r.isFinished = true;
//   std::string url = r.GetUrl();   // <content host>/quillet/headimg_color/Home_5.png
//
// Thumbnails live on the content host: grey JPEGs under
// "/quillet/headimg_gray/" for models still to colour, PNGs in colour under
// "/quillet/headimg_color/" for finished ones. The topic "Home" names its
// grey pictures "Decorate_" + index and its coloured ones "Home_" + index;
// every other topic uses its own id for both.

#include <glm/vec4.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace vb {

class Texture;

struct MyGridItemModel {
    std::shared_ptr<Texture> texture; // not filled: the cell's downloader holds the picture
    std::string url;                  // set by GetUrl
    int index = 0;                    // the model's index inside its topic
    glm::vec4 bgColor{1.f};           // a finished card's background
    std::string imageName;            // thumbnailName(topicId, index); GetUrl may rename it
    std::string topicId;
    bool isFinished = false;
    bool isUnLocked = true;
    float progress = 0.f; // not filled: the cell reads the counts itself
    bool isVideo = false;
    std::function<void()> onClick;
    // The player's own models: the card's picture is this file of the data
    // folder instead of a URL, and the card can be removed (onRemove runs
    // once the player confirmed).
    std::filesystem::path picture;
    bool removable = false;
    std::function<void()> onRemove;

    // The thumbnail URL on the content host (also kept in `url`). For a
    // finished model of "Home" the name becomes "Home_" + index first.
    std::string GetUrl();
    // The same with the content host given ("file:///…/assets", "https://…").
    std::string GetUrl(const std::string& contentHost);

    // Thumbnail name of model `index` of `topicId`: (topicId, or "Decorate"
    // for "Home") + "_" + index.
    static std::string thumbnailName(const std::string& topicId, int index);
    // What a topic is called in its picture names: "Decorate" for "Home".
    static std::string pictureTopic(const std::string& topicId);
};

} // namespace vb
