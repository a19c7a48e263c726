#pragma once
// ResourcesManager: the story-resources service, here with its two picture
// loaders: the thumbnails of topic models and any picture by URL.
//
//   ResourcesManager::Instance->LoadTopicModelSprite("Home_3", view, /*isGray*/ false,
//       [] { ...shown... }, [] { ...keep the placeholder... });
//   // fetches <content host>/quillet/headimg_color/Home_3.png?language=..&device=android
//
// Thumbnails live on the content host (contentHostUrl(): the content_host
// setting, or the copies shipped in the assets folder) as PNG in colour and
// JPEG in grey, and always go through the file cache. A failed download
// raises the failure callback and logs the URL and the reason after
// "ImageDownload下载图片失败：".
//
// Driver: `call` "ResourcesManager.LoadTopicModelSprite" [topicId_index,
// object path of a raw image, isGray]; `inspect` "ResourcesManager"
// (topicSpritePath and the last loader outcome).

#include "engine/core/Component.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/SingleInstance.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>

namespace vb {

class RawImage;
class Texture;

class ResourcesManager : public Component, public SingleInstance<ResourcesManager> {
public:
    static constexpr const char* kGrayFolder = "/quillet/headimg_gray/";
    static constexpr const char* kColorFolder = "/quillet/headimg_color/";

    // The folder URL of the last thumbnail asked for (grey or colour).
    std::string topicSpritePath;

    // Downloads the thumbnail of topic model topicId_index ("Home_3") into
    // view, grey (.jpg) or in colour (.png). A view that is gone by then is
    // left alone; success still runs.
    void LoadTopicModelSprite(const std::string& topicId_index, Ref<RawImage> view, bool isGray,
                              std::function<void()> success, std::function<void()> failure);
    // Downloads a picture by URL and hands the texture to onTexture, then
    // runs success; on failure runs failure and logs.
    void DownloadImage(const std::string& url, std::function<void(std::shared_ptr<Texture>)> onTexture,
                       std::function<void()> success, std::function<void()> failure);

    nlohmann::json inspectState() const;
    const char* typeName() const override { return "ResourcesManager"; }

protected:
    void awake() override;
    void onDestroy() override;

private:
    nlohmann::json last_; // the last loader outcome: url and ok
};

} // namespace vb
