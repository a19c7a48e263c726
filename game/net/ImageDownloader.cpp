/*
 * Shows one picture, downloaded or read from a file, in the RawImage of the same game object,
 * scaled to fit a box. Downloads answer on a later frame, while ShowFile finishes and calls its
 * callback before it returns. Both end in UpdataView. The counter download_ ties them together:
 * raising it makes answers still on their way stale.
 */
#include "game/net/ImageDownloader.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/render/Texture.hpp"
#include "engine/ui/RawImage.hpp"
#include "engine/ui/RectTransform.hpp"
#include "game/net/DataBroker.hpp"
#include "game/net/Errcode.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace vb {

void ImageDownloader::ImageID(const std::string& value) {
    imageID = value;
    // An empty value is stored but starts no download.
    if (!value.empty()) DownloadImage(value);
}

void ImageDownloader::LoadImage(const std::string& url) {
    DownloadImage(url);
}

void ImageDownloader::DownloadImage(const std::string& url) {
    URLRequest request(url);
    auto result = std::make_shared<Errcode>();
    // The callbacks keep this number and compare it with the current one. If download 5 is still
    // under way when 6 starts, the answer to 5 finds 6 and is dropped, so a slow old picture
    // cannot replace a newer one.
    const unsigned long long download = ++download_;
    imageLoadIsFinished = false;
    Ref<ImageDownloader> self(this);
    DataBroker::getTexture2D(
        request,
        [self, download, result](std::shared_ptr<Texture> texture) {
            if (!self || self->download_ != download) return; // gone, or superseded
            result->code = Errcode::OK;
            self->imageLoadIsFinished = true;
            self->UpdataView(std::move(texture));
            if (self && self->OnImageLoadSuccess) self->OnImageLoadSuccess();
        },
        [self, download, result, url](const UrlError& error) {
            if (!self || self->download_ != download) return;
            // Past this call only captured values are used, not self, so the handler may destroy
            // the component.
            if (self->OnImageLoadFailed) self->OnImageLoadFailed();
            result->code = Errcode::FAIL;
            Log::warning("ImageDownload下载图片失败：{0}", url);
            Log::warning("ImageDownload下载图片失败：{0}", error.message);
        });
}

void ImageDownloader::ShowFile(const std::filesystem::path& file) {
    ++download_; // whatever was on its way is for another model
    imageID = file.string();
    std::string error;
    std::shared_ptr<Texture> texture = Texture::load(file, error);
    imageLoadIsFinished = texture != nullptr;
    if (!texture) {
        Log::warning("the picture {0} cannot be shown: {1}", file.string(), error);
        if (OnImageLoadFailed) OnImageLoadFailed();
        return;
    }
    UpdataView(std::move(texture));
    if (OnImageLoadSuccess) OnImageLoadSuccess();
}

void ImageDownloader::UpdataView(std::shared_ptr<Texture> texture) {
    // While startNewUpdateView is off the view keeps its picture, though the callers still report
    // success.
    if (!startNewUpdateView || !texture) return;
    if (!imageTexture) imageTexture = Ref<RawImage>(gameObject()->getComponent<RawImage>());
    RawImage* view = imageTexture.get();
    if (!view) {
        Log::warning("ImageDownloader on {0} has no raw image to show its picture in", gameObject()->name());
        return;
    }
    view->texture = std::move(texture);
    view->setNativeSize();
    RectTransform* rt = view->rectTransform();
    if (rt) {
        // Back to 1 first, so that a picture with an empty side does not keep the previous one's
        // scale.
        rt->setLocalScale(glm::vec3(1.f));
        const glm::vec2 size = rt->rect().size();
        const float w = isFinished ? kFinishedWidth : kWidth;
        const float h = isFinished ? kFinishedHeight : kHeight;
        if (size.x > 0 && size.y > 0) {
            // The smaller ratio fits the whole picture and keeps its proportions. In a box of 100
            // by 100, a picture 200 wide and 50 high gives min(2, 0.5) = 0.5 and shows as 100 by
            // 25.
            const float s = std::min(h / size.y, w / size.x);
            rt->setLocalScale(glm::vec3(s, s, 1.f));
        }
    }
    finishedLastUpdateView = true;
}

void ImageDownloader::OnBeforeRecycle() {
    // Lets go of the old texture, so the reused cell does not show it while the next one loads.
    if (RawImage* view = imageTexture.get()) view->texture.reset();
    ++download_; // whatever is still on its way belongs to the cell's previous model
    finishedLastUpdateView = true;
    startNewUpdateView = true;
}

void ImageDownloader::inspect(nlohmann::json& out) const {
    out["imageID"] = imageID;
    out["imageLoadIsFinished"] = imageLoadIsFinished;
    out["isFinished"] = isFinished;
    out["finishedLastUpdateView"] = finishedLastUpdateView;
    out["startNewUpdateView"] = startNewUpdateView;
}

} // namespace vb
