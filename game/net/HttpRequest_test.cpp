/*
 * Checks HttpRequest end to end against a local test server: one answer per request and never
 * inside the call, the statuses that count as success, the texture settings, the batch order and
 * the state the driver reads. The callbacks write into an Outcome held by the test, and w.runUntil
 * or w.runFrames supplies the frames on which they run. One test starts its world without a
 * network to see the fallback error.
 */
#include "game/net/HttpRequest.hpp"

#include "engine/core/Automation.hpp"
#include "engine/net/TestImages.hpp"
#include "engine/render/Texture.hpp"
#include "game/net/NetTestWorld.hpp"
#include "game/net/NetworkUtils.hpp"

#include <gtest/gtest.h>

namespace vb {
namespace {

using Reply = testing::TestHttpServer::Reply;

// What the callbacks of one request left behind. Success and failure both raise calls, so a value
// of 1 proves that exactly one answer came, and ok tells which.
struct Outcome {
    int calls = 0;
    bool ok = false;
    std::string text;
    std::shared_ptr<Texture> texture;
    std::vector<std::shared_ptr<Texture>> textures;
    UrlError error;
};

// The callback holds a reference, so the Outcome has to outlive the request.
HttpRequest::ErrorCallback failInto(Outcome& o) {
    return [&o](const UrlError& e) {
        ++o.calls;
        o.error = e;
    };
}

TEST(HttpRequest, A304IsSuccessAndOtherStatusesAreErrorsOnce) {
    NetTestWorld w;
    w.server.route("/same", {.status = 304});
    w.server.route("/gone", {.status = 404});
    w.server.route("/made", {.status = 204});
    struct Case {
        const char* path;
        bool plainGet; // WWWGetRequest rather than RequestString
        bool ok;
    };
    // The 204 appears twice because the two calls differ on it: RequestString refuses it,
    // WWWGetRequest takes any 2xx. The 404 is an error through both.
    for (const Case& c :
         {Case{"/same", false, true}, Case{"/gone", false, false}, Case{"/made", false, false},
          Case{"/made", true, true}, Case{"/gone", true, false}}) {
        Outcome o;
        auto done = [&o](std::string text) { ++o.calls, o.ok = true, o.text = std::move(text); };
        if (c.plainGet)
            HttpRequest::Instance().WWWGetRequest(w.server.url(c.path), done, failInto(o));
        else
            HttpRequest::Instance().RequestString(w.server.url(c.path), CacheType::None, done, failInto(o));
        EXPECT_EQ(o.calls, 0) << "never answered inside the call";
        ASSERT_TRUE(w.runUntil([&] { return o.calls > 0; }));
        // Two more frames give a second answer the chance to arrive; without them the count of 1
        // below would prove little.
        w.runFrames(2);
        EXPECT_EQ(o.calls, 1) << c.path;
        EXPECT_EQ(o.ok, c.ok) << c.path << ": " << o.error.message;
    }
}

TEST(HttpRequest, ATextureIsPointFilteredClampedRgbaAndANonPictureIsAnError) {
    NetTestWorld w;
    w.server.route("/a.png", {.body = testing::asText(testing::encodeImage(4, 2, testing::Format::Png))});
    w.server.route("/b.jpg", {.body = testing::asText(testing::encodeImage(8, 8, testing::Format::Jpeg))});
    // The name ends in .png but the body is HTML, so the verdict has to come from the bytes.
    w.server.route("/page.png", {.body = "<html>not a picture</html>"});
    Outcome png, jpg, page;
    auto into = [](Outcome& o) {
        return [&o](std::shared_ptr<Texture> t) { ++o.calls, o.ok = true, o.texture = std::move(t); };
    };
    HttpRequest::Instance().RequestTexture(w.server.url("/a.png"), CacheType::FILE, into(png), failInto(png));
    HttpRequest::Instance().RequestTexture(w.server.url("/b.jpg"), CacheType::MEMORY, into(jpg),
                                           failInto(jpg));
    HttpRequest::Instance().RequestTexture(w.server.url("/page.png"), CacheType::FILE, into(page),
                                           failInto(page));
    ASSERT_TRUE(w.runUntil([&] { return png.calls && jpg.calls && page.calls; }));
    ASSERT_TRUE(png.ok) << png.error.message;
    EXPECT_EQ(png.texture->width(), 4);
    EXPECT_EQ(png.texture->height(), 2);
    // PNG is lossless, so the pixels can be compared exactly; for the JPEG below only the size and
    // success are checked.
    EXPECT_EQ(png.texture->pixels(), testing::testPixels(4, 2));
    EXPECT_EQ(png.texture->filter(), Texture::Filter::Nearest);
    EXPECT_EQ(png.texture->wrap(), Texture::Wrap::Clamp);
    ASSERT_TRUE(jpg.ok) << jpg.error.message;
    EXPECT_EQ(jpg.texture->width(), 8);
    EXPECT_FALSE(page.ok) << "bytes that are not a picture take the failure path";
    EXPECT_NE(page.error.message.find("not a PNG or JPEG"), std::string::npos);
    // The request asked for the file cache, yet bytes that do not decode must not stay there, or
    // later requests would be served the same bad picture.
    EXPECT_FALSE(w.cachedOnDisk(w.server.url("/page.png")));
    EXPECT_TRUE(w.cachedOnDisk(w.server.url("/a.png")));
}

TEST(HttpRequest, ABatchAnswersInTheOrderOfItsUrlsOrWithOneError) {
    NetTestWorld w;
    // Picture i is i pixels wide, so a texture's width tells which URL it came from.
    for (int i = 1; i <= 3; ++i)
        w.server.route("/" + std::to_string(i) + ".png",
                       {.body = testing::asText(testing::encodeImage(i, 1, testing::Format::Png))});
    // Deliberately not in ascending order: the widths must come back as 3, 1, 2, which neither
    // sorting nor the order of the routes would give.
    const std::vector<std::string> urls = {w.server.url("/3.png"), w.server.url("/1.png"),
                                           w.server.url("/2.png")};
    Outcome all;
    HttpRequest::Instance().RequestTextures(
        urls, CacheType::FILE,
        [&](std::vector<std::shared_ptr<Texture>> t) { ++all.calls, all.textures = t; }, failInto(all));
    ASSERT_TRUE(w.runUntil([&] { return all.calls > 0; }));
    ASSERT_EQ(all.textures.size(), 3u) << all.error.message;
    EXPECT_EQ(all.textures[0]->width(), 3);
    EXPECT_EQ(all.textures[1]->width(), 1);
    EXPECT_EQ(all.textures[2]->width(), 2);
    // FILE was asked for above, so a file on disk would mean the batch had passed the cache type
    // on.
    EXPECT_FALSE(w.cachedOnDisk(urls[0])) << "a batch is plain GETs";

    Outcome broken;
    // One picture exists and one has no route, so the batch must hold back the good texture and
    // give a single error.
    HttpRequest::Instance().RequestTextures(
        {w.server.url("/1.png"), w.server.url("/missing.png")}, CacheType::None,
        [&](std::vector<std::shared_ptr<Texture>>) { ++broken.calls, broken.ok = true; }, failInto(broken));
    ASSERT_TRUE(w.runUntil([&] { return broken.calls > 0; }));
    // Leaves time for a second answer, in case both requests reported on their own.
    w.runFrames(2);
    EXPECT_EQ(broken.calls, 1);
    EXPECT_FALSE(broken.ok);
    EXPECT_EQ(broken.error.message.find("404"), std::string::npos) << "the cause is not passed on";
}

TEST(HttpRequest, WithoutANetworkEveryRequestFailsOnALaterFrame) {
    NetTestWorld w({.settings = {}, .network = false});
    Outcome o;
    HttpRequest::Instance().RequestBytes(
        w.server.url("/x"), CacheType::MEMORY, [&](HttpRequest::Bytes) { ++o.calls, o.ok = true; },
        failInto(o));
    EXPECT_EQ(o.calls, 0);
    // One frame is enough, as the error is posted straight to the main thread with no transfer to
    // wait for.
    w.runFrames(1);
    EXPECT_EQ(o.calls, 1);
    EXPECT_EQ(o.error.message, "the network is not running");
    EXPECT_EQ(HttpRequest::Instance().inspectState()["running"], false);
}

TEST(HttpRequest, TheDriverSeesTheCacheCountersAndTheNetworkState) {
    NetTestWorld w;
    HttpRequest::registerAutomation();
    NetworkUtils::registerAutomation();
    w.server.route("/a", {.body = "a"});
    int done = 0;
    // The same URL twice without waiting in between: both requests are counted and both succeed,
    // but they share one memory entry.
    for (int i = 0; i < 2; ++i)
        HttpRequest::Instance().RequestBytes(
            w.server.url("/a"), CacheType::MEMORY, [&](HttpRequest::Bytes) { ++done; }, nullptr);
    ASSERT_TRUE(w.runUntil([&] { return done == 2; }));
    const Automation::Inspect* net = Automation::findInspect("HttpRequest");
    ASSERT_TRUE(net);
    const nlohmann::json state = (*net)();
    EXPECT_EQ(state["running"], true);
    EXPECT_EQ(state["requests"], 2);
    EXPECT_EQ(state["succeeded"], 2);
    EXPECT_EQ(state["memoryEntries"], 1);
    const Automation::Inspect* utils = Automation::findInspect("NetworkUtils");
    ASSERT_TRUE(utils);
    EXPECT_EQ((*utils)()["NetState"], NetworkUtils::NetState());
    const Automation::Call* get = Automation::findCall("NetworkUtils.GetNetstate");
    ASSERT_TRUE(get);
    // The driver passes arguments as a JSON array, empty here because the call takes none.
    EXPECT_EQ((*get)(nlohmann::json::array()), NetworkUtils::GetNetstate());
    // The entries were registered through static calls, not through w, so they are taken out by
    // hand to keep them from later tests.
    Automation::removeInspect("HttpRequest");
    Automation::removeInspect("NetworkUtils");
    Automation::removeCall("NetworkUtils.ReportNetState");
    Automation::removeCall("NetworkUtils.GetNetstate");
}

} // namespace
} // namespace vb
