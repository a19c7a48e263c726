#include "game/story/ResourcesManager.hpp"

#include "engine/core/Log.hpp"
#include "engine/net/ContentHost.hpp"
#include "engine/net/TestImages.hpp"
#include "engine/render/Texture.hpp"
#include "engine/ui/RawImage.hpp"
#include "engine/ui/RectTransform.hpp"
#include "game/net/NetTestWorld.hpp"
#include "game/common/LanguageHelper.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace vb {
namespace {

RawImage* makeView(NetTestWorld& w) {
    return w.rt->scene.createObject<RectTransform>("thumb")->addComponent<RawImage>();
}

TEST(ResourcesManager, TopicThumbnailsComeFromTheColourOrGreyFolderOfTheContentHost) {
    NetTestWorld w;
    w.server.route("/quillet/headimg_color/Home_3.png",
                   {.body = testing::asText(testing::encodeImage(4, 4, testing::Format::Png))});
    w.server.route("/quillet/headimg_gray/Home_3.jpg",
                   {.body = testing::asText(testing::encodeImage(6, 6, testing::Format::Jpeg))});
    auto* res = w.addComponent<ResourcesManager>();
    struct Case {
        bool isGray;
        const char* folder;
        const char* file;
        int width;
    };
    for (const Case& c : {Case{false, "/quillet/headimg_color/", "Home_3.png", 4},
                          Case{true, "/quillet/headimg_gray/", "Home_3.jpg", 6}}) {
        RawImage* view = makeView(w);
        bool done = false;
        res->LoadTopicModelSprite(
            "Home_3", Ref<RawImage>(view), c.isGray, [&] { done = true; }, nullptr);
        EXPECT_EQ(res->topicSpritePath, w.server.base() + c.folder);
        ASSERT_TRUE(w.runUntil([&] { return done; }));
        ASSERT_NE(view->texture, nullptr);
        EXPECT_EQ(view->texture->width(), c.width);
        const std::string target = std::string("GET ") + c.folder + c.file +
                                   "?language=" + LanguageHelper::GetLocaleCodeSystemLanguage() +
                                   "&device=android HTTP/1.1";
        EXPECT_EQ(w.server.lastRequest(std::string(c.folder) + c.file).rfind(target, 0), 0u);
    }
}

TEST(ResourcesManager, ByDefaultTheThumbnailsShippedWithTheGameAreShownOffline) {
    // No content host: the network starts as the app starts it, reading file:// below the assets.
    NetTestWorld w({.settings = [](Settings& s) { s.set("content_host", ""); }});
    std::filesystem::create_directories(w.dir / "assets/quillet/headimg_color");
    const auto png = testing::encodeImage(3, 2, testing::Format::Png);
    std::ofstream(w.dir / "assets/quillet/headimg_color/Sea_0.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));

    auto* res = w.addComponent<ResourcesManager>();
    RawImage* view = makeView(w);
    bool done = false, failed = false;
    res->LoadTopicModelSprite(
        "Sea_0", Ref<RawImage>(view), false, [&] { done = true; }, [&] { failed = true; });
    EXPECT_EQ(res->topicSpritePath.rfind("file://", 0), 0u);
    ASSERT_TRUE(w.runUntil([&] { return done || failed; }));
    ASSERT_TRUE(done) << res->inspectState().dump();
    EXPECT_EQ(view->texture->width(), 3);
    EXPECT_EQ(w.net->stats().localReads, 1u);
}

TEST(ResourcesManager, AFailedDownloadRaisesTheFailureAndLogsTwoLines) {
    NetTestWorld w;
    auto* res = w.addComponent<ResourcesManager>();
    RawImage* view = makeView(w);
    Log::Capture log;
    int failed = 0, done = 0;
    res->LoadTopicModelSprite(
        "Home_404", Ref<RawImage>(view), true, [&] { ++done; }, [&] { ++failed; });
    ASSERT_TRUE(w.runUntil([&] { return failed > 0; }));
    w.runFrames(2);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(view->texture, nullptr);
    EXPECT_TRUE(log.contains(LogLevel::Warning, "ImageDownload下载图片失败：" + w.server.base() +
                                                    "/quillet/headimg_gray/Home_404.jpg"));
    EXPECT_TRUE(log.contains(LogLevel::Warning, "ImageDownload下载图片失败：HTTP 404"));
    EXPECT_EQ(res->inspectState()["last"]["ok"], false);
}

} // namespace
} // namespace vb
