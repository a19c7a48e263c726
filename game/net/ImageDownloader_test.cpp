/*
 * Runs picture cells against a loopback server and checks what they show, which callbacks they
 * raise and what they log. A test builds a world, makes cells on its scene, then starts a download
 * or hands a texture straight to the downloader. Since answers arrive on later frames, it steps
 * frames until a callback or a request counter shows the work is over. Extra frames follow where a
 * second or late answer must not come.
 */
#include "game/net/ImageDownloader.hpp"

#include "engine/core/Log.hpp"
#include "engine/net/TestImages.hpp"
#include "engine/render/Texture.hpp"
#include "engine/ui/RawImage.hpp"
#include "engine/ui/RectTransform.hpp"
#include "game/net/NetTestWorld.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace vb {
namespace {

// Plain pointers into the world's scene: they end with the world, or earlier when the object is
// destroyed.
struct Cell {
    GameObject* obj;
    RawImage* view;
    ImageDownloader* downloader;
};

// The view and the downloader must share one object, because the downloader looks for its RawImage
// there.
Cell makeCell(NetTestWorld& w) {
    GameObject* obj = w.rt->scene.createObject<RectTransform>("cell");
    RawImage* view = obj->addComponent<RawImage>();
    return {obj, view, obj->addComponent<ImageDownloader>()};
}

// An opaque white picture: four bytes per pixel, each 255. The width is widened before
// multiplying, so the byte count is not computed in int.
std::shared_ptr<Texture> blank(int wpx, int hpx) {
    std::string error;
    return Texture::fromPixels(
        wpx, hpx, std::vector<std::uint8_t>(static_cast<std::size_t>(wpx) * hpx * 4, 255), error);
}

TEST(ImageDownloader, APictureIsShownAtItsSizeAndScaledIntoItsBox) {
    NetTestWorld w;
    struct Case {
        int width, height;
        bool finished;
        // The expected scale for both axes, the smaller of the two box-to-picture ratios: 120 ×
        // 480 in the finished box gives min(240/120, 320/480), about 0.667.
        float scale;
    };
    const Case cases[] = {
        {190, 95, false, 2.f},         // min(380/95, 380/190)
        {760, 380, false, 0.5f},       // wider than the box
        {120, 480, true, 320.f / 480}, // a finished card is 240 × 320: height decides
        {480, 320, true, 0.5f},        // width decides
        {240, 320, true, 1.f},
    };
    for (const Case& c : cases) {
        Cell cell = makeCell(w);
        cell.downloader->isFinished = c.finished;
        // The flag defaults to true, so it is cleared first; otherwise the check below would pass
        // even if UpdataView never set it.
        cell.downloader->finishedLastUpdateView = false;
        cell.downloader->UpdataView(blank(c.width, c.height));
        const auto* rt = cell.view->rectTransform();
        // The rect keeps the picture's pixel size; the fitting is done by the scale alone.
        EXPECT_EQ(rt->rect().size(), glm::vec2(c.width, c.height)) << c.width << "x" << c.height;
        EXPECT_FLOAT_EQ(rt->localScale().x, c.scale) << c.width << "x" << c.height;
        EXPECT_FLOAT_EQ(rt->localScale().y, c.scale);
        EXPECT_TRUE(cell.downloader->finishedLastUpdateView);
    }
    Cell off = makeCell(w);
    off.downloader->startNewUpdateView = false;
    off.downloader->UpdataView(blank(10, 10));
    EXPECT_EQ(off.view->texture, nullptr);
}

TEST(ImageDownloader, AnEmptyImageIdDownloadsNothingAndAnotherShowsThePicture) {
    NetTestWorld w;
    w.server.route("/Home_1.png",
                   {.body = testing::asText(testing::encodeImage(38, 19, testing::Format::Png))});
    Cell cell = makeCell(w);
    int loaded = 0;
    cell.downloader->OnImageLoadSuccess = [&] { ++loaded; };
    // The empty id is still stored. The three frames give a request time to show up in the
    // counter.
    cell.downloader->ImageID("");
    w.runFrames(3);
    EXPECT_EQ(cell.downloader->ImageID(), "");
    EXPECT_EQ(w.net->stats().requests, 0u);

    cell.downloader->ImageID(w.server.url("/Home_1.png"));
    ASSERT_TRUE(w.runUntil([&] { return loaded > 0; }));
    ASSERT_NE(cell.view->texture, nullptr);
    EXPECT_EQ(cell.view->texture->width(), 38);
    EXPECT_FLOAT_EQ(cell.view->rectTransform()->localScale().x, 10.f); // min(380/19, 380/38)
    EXPECT_TRUE(cell.downloader->imageLoadIsFinished);
}

TEST(ImageDownloader, AFailureRaisesItsCallbackAndLogsTheUrlAndTheReason) {
    NetTestWorld w;
    // This reply arrives but cannot be decoded, while the other path has no route, so the loop
    // covers both a bad body and a failed request.
    w.server.route("/portal.png", {.body = "<html>sign in</html>"});
    for (const char* path : {"/missing.png", "/portal.png"}) {
        Cell cell = makeCell(w);
        int failed = 0, loaded = 0;
        cell.downloader->OnImageLoadFailed = [&] { ++failed; };
        cell.downloader->OnImageLoadSuccess = [&] { ++loaded; };
        Log::Capture log;
        cell.downloader->LoadImage(w.server.url(path));
        ASSERT_TRUE(w.runUntil([&] { return failed > 0; }));
        w.runFrames(2);
        EXPECT_EQ(failed, 1) << path;
        EXPECT_EQ(loaded, 0) << "bytes that are not a picture do not count as a success";
        EXPECT_EQ(cell.view->texture, nullptr);
        EXPECT_TRUE(
            log.contains(LogLevel::Warning, std::string("ImageDownload下载图片失败：") + w.server.url(path)));
        // An exact count, so a failure reported twice would be noticed too.
        EXPECT_EQ(log.count(LogLevel::Warning), 2u);
    }
}

TEST(ImageDownloader, ARecycledCellNeverShowsThePictureOfItsPreviousModel) {
    NetTestWorld w;
    w.server.route("/old.png", {.body = testing::asText(testing::encodeImage(5, 5, testing::Format::Png))});
    w.server.route("/new.png", {.body = testing::asText(testing::encodeImage(7, 7, testing::Format::Png))});
    Cell cell = makeCell(w);
    int loaded = 0;
    cell.downloader->OnImageLoadSuccess = [&] { ++loaded; };
    cell.downloader->ImageID(w.server.url("/old.png"));
    cell.downloader->OnBeforeRecycle();
    // Waits on the network's counter, because a dropped download raises no callback to wait for.
    ASSERT_TRUE(w.runUntil([&] { return w.net->stats().succeeded == 1; }));
    w.runFrames(2);
    EXPECT_EQ(loaded, 0);
    EXPECT_EQ(cell.view->texture, nullptr);

    cell.downloader->ImageID(w.server.url("/old.png"));
    cell.downloader->ImageID(w.server.url("/new.png")); // the newer one wins whichever arrives last
    // The counter runs over the whole test: one from the recycled download plus these two. The
    // overtaken one also finishes, yet only one success reaches the cell.
    ASSERT_TRUE(w.runUntil([&] { return w.net->stats().succeeded == 3; }));
    w.runFrames(2);
    EXPECT_EQ(loaded, 1);
    ASSERT_NE(cell.view->texture, nullptr);
    EXPECT_EQ(cell.view->texture->width(), 7);

    // A cell destroyed before its picture arrives is left alone.
    cell.downloader->ImageID(w.server.url("/new.png?again"));
    // The cell's pointers must not be used from here on. The test passes by surviving the late
    // answer, so no check on the view follows.
    destroy(cell.obj);
    w.runFrames(1);
    ASSERT_TRUE(w.runUntil([&] { return w.net->stats().succeeded == 4; }));
    w.runFrames(2);
}

TEST(ImageDownloader, TheGameKeepsRunningThroughNetworkFaultsAndEachCellFailsOnce) {
    NetTestWorld w;
    using Mode = testing::TestHttpServer::Reply::Mode;
    const std::string body(2000, 'x');
    w.server.route("/stall.png", {.body = body, .mode = Mode::StallAfterHeaders});
    w.server.route("/dribble.png", {.body = body, .mode = Mode::Dribble});
    // With no end to the body, only the size or time limits of the test world can stop this
    // transfer.
    w.server.route("/endless.png", {.mode = Mode::Endless});
    w.server.route("/loop.png", {.status = 302, .headers = {{"Location", "/loop.png"}}});
    w.server.route("/cut.png", {.body = body, .mode = Mode::CutOff, .cutAfter = 10});
    const char* paths[] = {"/stall.png", "/dribble.png", "/endless.png", "/loop.png", "/cut.png"};
    // Sized once before the callbacks take references to it.
    std::vector<int> failed(std::size(paths), 0);
    std::vector<Cell> cells;
    for (std::size_t i = 0; i < std::size(paths); ++i) {
        cells.push_back(makeCell(w));
        cells.back().downloader->OnImageLoadFailed = [&failed, i] { ++failed[i]; };
        cells.back().downloader->ImageID(w.server.url(paths[i]));
    }
    const std::uint64_t frameBefore = w.rt->clock.frameCount();
    ASSERT_TRUE(
        w.runUntil([&] { return std::all_of(failed.begin(), failed.end(), [](int f) { return f > 0; }); }));
    w.runFrames(2);
    // A blocking transfer would hold the loop up and leave the count nearly unchanged.
    EXPECT_GT(w.rt->clock.frameCount(), frameBefore + 5) << "frames went on while the transfers hung";
    for (std::size_t i = 0; i < std::size(paths); ++i) {
        EXPECT_EQ(failed[i], 1) << paths[i];
        EXPECT_EQ(cells[i].view->texture, nullptr);
        // A partial body left in the cache could later be served as if it were the picture.
        EXPECT_FALSE(w.cachedOnDisk(w.server.url(paths[i]))) << paths[i];
    }
    EXPECT_EQ(w.net->stats().active, 0u);
}

} // namespace
} // namespace vb
