#pragma once
// ImageDownloader: a list cell's picture that downloads itself. Set its
// ImageID to a thumbnail's URL and the raw-image view on the same object
// shows that picture once it arrives, fitted into the cell's box.
//
//   auto* cell = card->addComponent<ImageDownloader>();
//   cell->isFinished = true;                                // a finished model: 240 × 320 box
//   cell->OnImageLoadFailed = [card] { showPlaceholder(card); };
//   cell->ImageID(contentHostUrl() + "/quillet/headimg_color/Home_3.png");
//   ...
//   cell->OnBeforeRecycle();                                // the grid reuses the cell
//
// Thumbnails go through the file cache (DataBroker::getTexture2D). A failed
// download raises OnImageLoadFailed and logs two lines, the URL and the
// reason, after "ImageDownload下载图片失败：". When a newer download has
// been started, or the cell was recycled, an older one that arrives late is
// dropped, so a reused cell never shows the picture of its previous model.

#include "engine/core/Component.hpp"
#include "engine/core/Object.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace vb {

class RawImage;
class Texture;

class ImageDownloader : public Component {
public:
    // The box a picture is fitted into, in reference units: finished models
    // show a taller card.
    static constexpr float kFinishedWidth = 240.f, kFinishedHeight = 320.f;
    static constexpr float kWidth = 380.f, kHeight = 380.f;

    std::string baseURL;
    std::string imageID;
    int cid = 0;
    bool imageLoadIsFinished = false;
    Ref<RawImage> imageTexture; // found on this object the first time a picture shows
    bool finishedLastUpdateView = true;
    bool startNewUpdateView = true;
    bool isFinished = false;
    std::function<void()> OnImageLoadSuccess;
    std::function<void()> OnImageLoadFailed;

    const std::string& ImageID() const { return imageID; }
    // Stores the id; a non-empty one starts DownloadImage with it.
    void ImageID(const std::string& value);

    void LoadImage(const std::string& url);
    void DownloadImage(const std::string& url);
    // Shows a picture file of the game's own data folder (an imported
    // model's card) instead of a download; a download still on its way is
    // dropped. OnImageLoadFailed, with a warning, when it cannot be read.
    void ShowFile(const std::filesystem::path& file);
    // Shows the texture at its pixel size, scaled to fit the box. Nothing
    // when startNewUpdateView is off.
    void UpdataView(std::shared_ptr<Texture> texture);
    // Before the grid reuses the cell: lets the picture go and resets the
    // view flags; a download still under way is dropped when it arrives.
    void OnBeforeRecycle();

    const char* typeName() const override { return "ImageDownloader"; }
    void inspect(nlohmann::json& out) const override;

private:
    unsigned long long download_ = 0; // the latest download; older answers are dropped
};

} // namespace vb
