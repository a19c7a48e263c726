#include "game/story/ResourcesManager.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/net/ContentHost.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/render/Texture.hpp"
#include "engine/ui/RawImage.hpp"
#include "game/net/DataBroker.hpp"
#include "game/net/Errcode.hpp"

#include <stdexcept>

namespace vb {

using json = nlohmann::json;

namespace {
constexpr const char* kName = "ResourcesManager";
}

void ResourcesManager::awake() {
    if (!claimInstance(this)) return;
    Automation::addInspect(kName, [] { return Instance ? Instance->inspectState() : json(); });
    Automation::addCall("ResourcesManager.LoadTopicModelSprite", [](const json& args) {
        if (!Instance) throw std::runtime_error("the resources manager is gone");
        const std::string id = args.at(0).get<std::string>();
        const std::string path = args.at(1).get<std::string>();
        GameObject* obj = Runtime::hasCurrent() ? Runtime::current().scene.find(path) : nullptr;
        RawImage* view = obj ? obj->getComponent<RawImage>() : nullptr;
        if (!view) throw std::invalid_argument("no raw image at " + path);
        Instance->LoadTopicModelSprite(id, Ref<RawImage>(view), args.size() > 2 && args[2].get<bool>(),
                                       nullptr, nullptr);
        return json(Instance->topicSpritePath);
    });
}

void ResourcesManager::onDestroy() {
    if (Instance.get() != this) return;
    Automation::removeInspect(kName);
    Automation::removeCall("ResourcesManager.LoadTopicModelSprite");
}

void ResourcesManager::LoadTopicModelSprite(const std::string& topicId_index, Ref<RawImage> view, bool isGray,
                                            std::function<void()> success, std::function<void()> failure) {
    topicSpritePath = contentHostUrl() + (isGray ? kGrayFolder : kColorFolder);
    const std::string url = topicSpritePath + topicId_index + (isGray ? ".jpg" : ".png");
    DownloadImage(
        url,
        [view](std::shared_ptr<Texture> texture) {
            if (RawImage* v = view.get()) v->texture = std::move(texture);
        },
        std::move(success), std::move(failure));
}

void ResourcesManager::DownloadImage(const std::string& url,
                                     std::function<void(std::shared_ptr<Texture>)> onTexture,
                                     std::function<void()> success, std::function<void()> failure) {
    URLRequest request(url);
    auto result = std::make_shared<Errcode>();
    Ref<ResourcesManager> self(this);
    DataBroker::getTexture2D(
        request,
        [self, url, result, onTexture = std::move(onTexture), success](std::shared_ptr<Texture> texture) {
            result->code = Errcode::OK;
            if (self) self->last_ = {{"url", url}, {"ok", true}};
            if (onTexture) onTexture(std::move(texture));
            if (success) success();
        },
        [self, url, result, failure = std::move(failure)](const UrlError& error) {
            result->code = Errcode::FAIL;
            if (self) self->last_ = {{"url", url}, {"ok", false}, {"error", error.message}};
            if (failure) failure();
            Log::warning("ImageDownload下载图片失败：{0}", url);
            Log::warning("ImageDownload下载图片失败：{0}", error.message);
        });
}

json ResourcesManager::inspectState() const {
    return {{"topicSpritePath", topicSpritePath}, {"last", last_}};
}

} // namespace vb
