/*
 * Drives DataBroker against a local test server and checks which store answers, how JSON text
 * becomes records or errors, and what a POST puts on the wire. Requests only start inside the
 * calls; w.runUntil runs the frames on which the callbacks fill the captured locals. The server's
 * hit counts then tell a real transfer from an answer out of a cache.
 */
#include "game/net/DataBroker.hpp"

#include "engine/net/TestImages.hpp"
#include "engine/render/Texture.hpp"
#include "game/net/JsonResp.hpp"
#include "game/net/NetTestWorld.hpp"

#include <gtest/gtest.h>

namespace vb {
namespace {

struct Topic {
    std::string id;
    int count = 0;
};
// at() throws when a key is missing, so an incomplete record becomes an error in getJson rather
// than a half-filled Topic.
void from_json(const nlohmann::json& j, Topic& t) {
    j.at("id").get_to(t.id);
    j.at("count").get_to(t.count);
}

TEST(DataBroker, PicturesAlwaysGoThroughTheFileCache) {
    NetTestWorld w;
    w.server.route("/t.png", {.body = testing::asText(testing::encodeImage(2, 2, testing::Format::Png))});
    // MEMORY comes first on purpose: that pass has to leave the file on disk for the two later
    // ones to find.
    for (CacheType asked : {CacheType::MEMORY, CacheType::None, CacheType::FILE}) {
        SCOPED_TRACE(static_cast<int>(asked));
        URLRequest req(w.server.url("/t.png"));
        req.cacheType = asked;
        std::shared_ptr<Texture> texture;
        DataBroker::getTexture2D(
            req, [&](std::shared_ptr<Texture> t) { texture = std::move(t); }, nullptr);
        EXPECT_EQ(req.cacheType, CacheType::FILE);
        ASSERT_TRUE(w.runUntil([&] { return texture != nullptr; }));
        EXPECT_TRUE(w.cachedOnDisk(req.getUrl()));
    }
    EXPECT_EQ(w.server.hits("/t.png"), 1) << "the second and third came from the file cache";
    // Of the three passes the first is the transfer, which leaves 3 - 1 = 2 file hits.
    EXPECT_EQ(w.net->stats().fileHits, 2u);
}

TEST(DataBroker, JsonRepliesBecomeRecordsAndBadOnesAreErrors) {
    NetTestWorld w;
    w.server.route(
        "/topics",
        {.body = R"({"status":0,"data":[{"id":"Home","count":12},{"id":"Sea","count":3}],"msg":"ok"})"});
    w.server.route("/one", {.body = R"({"status":7,"data":{"id":"Home","count":1}})"});
    // The two bad replies fail at different steps: /broken stops in the middle of an object, so
    // parsing throws, while /wrong is valid JSON whose status has the wrong type, so the
    // conversion throws. Both end in the same catch in getJson.
    w.server.route("/broken", {.body = R"({"status":0,"data":[{"id":)"});
    w.server.route("/wrong", {.body = R"({"status":"zero"})"});

    JsonListResp<Topic> list;
    bool got = false;
    DataBroker::getJson<JsonListResp<Topic>>(
        URLRequest(w.server.url("/topics")), [&](JsonListResp<Topic> r) { list = r, got = true; }, nullptr);
    JsonResp<Topic> one;
    bool gotOne = false;
    DataBroker::getJson<JsonResp<Topic>>(
        URLRequest(w.server.url("/one")), [&](JsonResp<Topic> r) { one = r, gotOne = true; }, nullptr);
    std::vector<std::string> errors;
    for (const char* bad : {"/broken", "/wrong"})
        DataBroker::getJson<JsonResp<Topic>>(
            URLRequest(w.server.url(bad)), [&](JsonResp<Topic>) { errors.push_back("ok?!"); },
            [&](const UrlError& e) { errors.push_back(e.message); });
    // An unexpected success also adds an entry to errors, so the wait still ends and the text
    // check below reports it.
    ASSERT_TRUE(w.runUntil([&] { return got && gotOne && errors.size() == 2; }));
    ASSERT_EQ(list.data.size(), 2u);
    EXPECT_EQ(list.data[1].id, "Sea");
    EXPECT_EQ(list.msg, "ok");
    EXPECT_EQ(one.status, 7);
    EXPECT_EQ(one.data.count, 1);
    EXPECT_EQ(one.msg, "");
    for (const std::string& e : errors)
        EXPECT_NE(e.find("not the JSON expected"), std::string::npos) << e;
}

TEST(DataBroker, APostIsSentWithItsBodyAndOtherRequestsUseTheirCacheType) {
    NetTestWorld w;
    w.server.route("/score", {.body = "thanks"});
    w.server.route("/motd", {.body = "hello"});
    int answers = 0;
    for (int i = 0; i < 2; ++i) {
        URLRequest post(w.server.url("/score"), REQ_METHOD::POST);
        post.cacheType = CacheType::MEMORY; // never cached all the same
        post.addbody("score", 120);
        DataBroker::getString(
            post, [&](std::string t) { answers += t == "thanks"; }, nullptr);
        URLRequest get(w.server.url("/motd"));
        DataBroker::getBytes(
            get, [&](HttpRequest::Bytes b) { answers += testing::asText(b) == "hello"; }, nullptr);
        // Two answers are due per round, so 2 and then 4. Waiting here also finishes the first GET
        // before the second starts, which lets the second be answered from memory.
        ASSERT_TRUE(w.runUntil([&] { return answers == 2 * (i + 1); }));
    }
    EXPECT_EQ(w.server.hits("/score"), 2);
    EXPECT_EQ(w.server.hits("/motd"), 1) << "a MEMORY request is answered from memory the second time";
    const std::string sent = w.server.lastRequest("/score");
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // check.
    EXPECT_EQ(sent.rfind("POST /score?language=", 0), 0u) << sent;
    EXPECT_NE(sent.find("name=\"score\""), std::string::npos);
}

} // namespace
} // namespace vb
