/*
 * Builds a model card's picture name and its address on the content host; the finished flag picks
 * folder and extension. GetUrl also writes to the record: url each time, and imageName when a
 * finished card still has its grey name.
 */
#include "game/pages/MyGridItemModel.hpp"

#include "engine/net/ContentHost.hpp"
#include "game/story/ResourcesManager.hpp"

namespace vb {

std::string MyGridItemModel::pictureTopic(const std::string& topicId) {
    return topicId == "Home" ? "Decorate" : topicId;
}

std::string MyGridItemModel::thumbnailName(const std::string& topicId, int index) {
    return pictureTopic(topicId) + "_" + std::to_string(index);
}

std::string MyGridItemModel::GetUrl() {
    return GetUrl(contentHostUrl());
}

std::string MyGridItemModel::GetUrl(const std::string& contentHost) {
    if (isFinished) {
        // The coloured pictures of "Home" carry the topic's own id.
        const std::size_t cut = imageName.find('_');
        // Only the part before the first underscore is compared: Decorate_5 becomes Home_5, and a
        // second call sees Home and leaves it alone.
        if (cut != std::string::npos && imageName.compare(0, cut, "Decorate") == 0)
            imageName = "Home_" + imageName.substr(cut + 1);
    }
    url = contentHost + (isFinished ? ResourcesManager::kColorFolder : ResourcesManager::kGrayFolder) + imageName +
          (isFinished ? ".png" : ".jpg");
    return url;
}

} // namespace vb
