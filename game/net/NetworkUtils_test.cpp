/*
 * Checks the query parser, the digest, the signed first-open report and the connectivity probe.
 * The early tests call helpers on literal input, while the later ones start a request in a
 * NetTestWorld, whose server plays a prepared reply, and run that world until a callback or the
 * probe's state has arrived. Signing has a fixed order: reportParams fills the map, sign adds the
 * digest to it, and reportUrl writes the result as an address.
 */
#include "game/net/NetworkUtils.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/Log.hpp"
#include "game/net/NetTestWorld.hpp"

#include <curl/curl.h>
#include <gtest/gtest.h>

namespace vb {
namespace {

using Params = NetworkUtils::Params;

// Pieces end at "&" or ";", and the values of a repeated key are joined with commas in the order
// met. Equals signs at the ends of a piece or doubled after the key are dropped: "token=ab=cd="
// keeps "ab=cd", and "=v" becomes the key v with no value. An empty value still counts as one, so
// "a=&a=2" gives ",2".
TEST(NetworkUtils, ParseQueryParametersGroupsRepeatedKeysAndDropsEmptyPieces) {
    struct Case {
        const char* url;
        std::map<std::string, std::string> expected;
    };
    const Case cases[] = {
        {"https://h/p", {}},
        {"https://h/p?", {}},
        {"https://h/p?a=1&b=2", {{"a", "1"}, {"b", "2"}}},
        {"https://h/p?a=1&a=2;a=3", {{"a", "1,2,3"}}},
        {"https://h/p?&&a=1&;&b", {{"a", "1"}, {"b", ""}}},
        {"https://h/p?token=ab=cd=", {{"token", "ab=cd"}}},
        {"https://h/p?a==b", {{"a", "b"}}},
        {"https://h/p?=v", {{"v", ""}}},
        {"https://h/p?a=&a=2", {{"a", ",2"}}},
        {"https://h/p?a=1#frag=x", {{"a", "1"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NetworkUtils::ParseQueryParameters(c.url), c.expected) << c.url;
}

TEST(NetworkUtils, Md5SumIsLowerCaseHexOfTheUtf8Bytes) {
    EXPECT_EQ(NetworkUtils::Md5Sum(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(NetworkUtils::Md5Sum("abc"), "900150983cd24fb0d6963f7d28e17f72");
    // These two bytes are one character, é, in UTF-8; a digest taken over Latin-1 text or code
    // points would differ.
    EXPECT_EQ(NetworkUtils::Md5Sum("\xC3\xA9"), "66ddcd97cfdeabb2f6fb8a999b4bc76f");
}

// Fixed values, because the literal digest in the signing test covers these exact strings;
// changing one means computing that digest again.
NetworkUtils::DeviceFacts facts() {
    return {.version = "0.1.0",
            .country = "US",
            .deviceModel = "Standard PC (Q35 + ICH9, 2009)",
            .osVersion = "Linux 6.1"};
}

TEST(NetworkUtils, TheSignTakesItsSortedPlaceAndDependsOnTheAppIdsPrefix) {
    Params p = NetworkUtils::reportParams("dev-1", true, "12345", facts());
    NetworkUtils::sign(p, "voxbloom-desktop");
    // The digest covers "voxbl=12345" (after "version"), which the query never shows.
    EXPECT_EQ(p["sign"], "5bb8319cd00df7f13d9f6c51660f4801");
    EXPECT_EQ(p.count("voxbl"), 0u);
    std::vector<std::string> keys;
    // The map walks in key order, so "sign" lands between "rd" and "track_type" although it was
    // added last.
    for (const auto& [k, v] : p)
        keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"country", "device_id", "device_model", "os_version",
                                              "platform", "rd", "sign", "track_type", "version"}));

    // Parameters are rebuilt for each call, so an earlier signature never becomes part of the next
    // digest.
    auto signWith = [](const std::string& appId, bool att) {
        Params q = NetworkUtils::reportParams("dev-1", att, "12345", facts());
        NetworkUtils::sign(q, appId);
        return q["sign"];
    };
    EXPECT_EQ(signWith("voxbloom-phone", true), p["sign"]) << "only the first five characters count";
    // "tessmora" is cut to "tessm", which changes the key of the hidden pair and with it the
    // digest.
    EXPECT_NE(signWith("tessmora", true), p["sign"]);
    EXPECT_NE(signWith("voxbloom-desktop", false), p["sign"]) << "track_type is signed too";

    // Without the flag the track_type key is absent, not empty, which is why the digest above
    // changes with it.
    Params plain = NetworkUtils::reportParams("dev-1", false, "12345", facts());
    EXPECT_EQ(plain.count("track_type"), 0u);
    EXPECT_EQ(plain["platform"], "ANDROID");
}

TEST(NetworkUtils, TheReportUrlEncodesValuesButTheServerReadsBackWhatWasSigned) {
    // A raw space or "&" in the device id would break the query; they have to appear as %20 and
    // %26.
    Params p = NetworkUtils::reportParams("dev 1&x", true, "77", facts());
    NetworkUtils::sign(p, "voxbloom-desktop");
    const std::string url = NetworkUtils::reportUrl("https://events.example.org/", "voxbloom-desktop", p);
    // A search limited to position 0 can only match at the start, so this is a prefix test. It
    // also shows that the host's trailing slash is not doubled.
    EXPECT_EQ(
        url.rfind(
            "https://events.example.org/tracker/firstopen/voxbloom-desktop?country=US&device_id=dev%201%26x&",
            0),
        0u)
        << url;
    // Decode the query as a server would and check the signature.
    Params back;
    // Splitting comes before decoding; the other way round, the decoded "&" of the device id would
    // be taken for a separator.
    for (const auto& [k, v] : NetworkUtils::ParseQueryParameters(url)) {
        int n = 0;
        char* d = curl_easy_unescape(nullptr, v.c_str(), static_cast<int>(v.size()), &n);
        // The length comes from n, and the bytes are copied before curl_free releases curl's
        // buffer.
        back[k] = std::string(d, static_cast<std::size_t>(n));
        curl_free(d);
    }
    const std::string sign = back["sign"];
    // The signature does not cover itself, so it has to go before the digest is worked out again.
    back.erase("sign");
    // The hidden pair: the app id's first five characters as key and the value of rd. It sorts
    // last, after "version".
    back["voxbl"] = back["rd"];
    EXPECT_EQ(NetworkUtils::Md5Sum(NetworkUtils::joinParams(back)), sign);
}

TEST(NetworkUtils, OnlyAReplyWithStatusZeroIsAnAcceptance) {
    // Only the integer 0 counts, not "0" or 0.0. 4294967296 is 2^32 and 18446744073709551616 is
    // 2^64, so their low 32 bits are all zero. 1e309 is too large for a double, which makes the
    // whole text invalid even though its status is 0.
    const std::pair<const char*, bool> cases[] = {
        {R"({"status":0,"msg":"ok"})", true},
        {R"({"status":0})", true},
        {R"({"status":1,"msg":"dup"})", false},
        {R"({"status":"0"})", false},
        {"{}", false},
        {"[0]", false},
        {"<html>502 Bad Gateway</html>", false},
        {"", false},
        // Status numbers an int cannot hold are not 0 once cut down to one.
        {R"({"status":4294967296})", false},
        {R"({"status":18446744073709551616})", false},
        {R"({"status":0.0})", false},
        {R"({"status":0,"x":1e309})", false},
    };
    for (const auto& [reply, accepted] : cases)
        EXPECT_EQ(NetworkUtils::acceptsReply(reply), accepted) << reply;
}

TEST(NetworkUtils, TheReportReachesTheEventLogHostAndItsAnswerDecides) {
    NetTestWorld w;
    const std::string path = "/tracker/firstopen/voxbloom-desktop";
    struct Case {
        testing::TestHttpServer::Reply reply;
        bool accepted;
    };
    // Both layers must agree: the last case has an accepting body but is refused for its HTTP
    // status 500.
    const Case cases[] = {
        {{.body = R"({"status":0,"msg":"ok"})"}, true},
        {{.body = R"({"status":3,"msg":"bad sign"})"}, false},
        {{.body = "not json"}, false},
        {{.status = 500, .body = R"({"status":0})"}, false},
    };
    for (const Case& c : cases) {
        w.server.route(path, c.reply);
        // A new capture for each case, so a line logged for an earlier reply cannot satisfy the
        // checks.
        Log::Capture log;
        std::optional<bool> answer;
        NetworkUtils::ReportOvixFirstOpenATT("voxbloom-desktop", "install-1", [&](bool ok) { answer = ok; });
        // Stops the test if no answer came, since the next line reads the optional.
        ASSERT_TRUE(w.runUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, c.accepted) << c.reply.body;
        EXPECT_TRUE(log.contains(LogLevel::Info, "report ovix first open att"));
        EXPECT_TRUE(log.contains(LogLevel::Info, "will request " + w.server.base() + path + "?"));
        if (c.reply.status == 200) {
            EXPECT_TRUE(log.contains(LogLevel::Info, "responeStr is :" + c.reply.body));
        }
    }
    const std::string request = w.server.lastRequest(path); // "GET /tracker/...?query HTTP/1.1"
    // The search starts after "GET " and finds the space that ends the address; otherwise "
    // HTTP/1.1" would stick to the last value. The leading "GET " does no harm, as the parser only
    // uses what follows "?".
    const auto query = NetworkUtils::ParseQueryParameters(request.substr(0, request.find(' ', 4)));
    EXPECT_EQ(query.at("device_id"), "install-1");
    EXPECT_EQ(query.at("track_type"), "ATT");
    EXPECT_EQ(query.at("sign").size(), 32u);
    // The count runs on across the four cases: one request each, with no retry after a refusal.
    EXPECT_EQ(w.server.hits(path), 4);
}

TEST(NetworkUtils, AnUnsignableAppIdAndTheMissingAdvertisingIdAnswerFalse) {
    NetTestWorld w;
    Log::Capture log;
    std::optional<bool> shortId, adId;
    // "vox" has three characters, fewer than the five that signing needs.
    NetworkUtils::ReportOvixFirstOpenATT("vox", "install-1", [&](bool ok) { shortId = ok; });
    NetworkUtils::ReportOvixFirstOpen("voxbloom-desktop", [&](bool ok) { adId = ok; });
    // This asks whether an answer is present, not what it is; an optional holding false would
    // count as true here.
    EXPECT_FALSE(shortId || adId) << "never answered inside the call";
    ASSERT_TRUE(w.runUntil([&] { return shortId && adId; }));
    EXPECT_FALSE(*shortId);
    EXPECT_FALSE(*adId);
    EXPECT_TRUE(log.contains(LogLevel::Error, "cannot be signed"));
    EXPECT_TRUE(log.contains(LogLevel::Info, "will request adid/idfa async"));
    EXPECT_TRUE(log.contains(LogLevel::Info, "ad device id supported :False"));
    EXPECT_TRUE(log.contains(LogLevel::Warning, "tracking is not enabled "));
    // Both answers are given without a request being sent.
    EXPECT_EQ(w.net->stats().requests, 0u);
}

TEST(NetworkUtils, TheProbeSetsTheStateAndTellsTheAnalyticsService) {
    NetTestWorld w;
    // The machine running the test decides this value, so the expected states are derived from it
    // instead of being fixed.
    const std::string up = NetworkUtils::NetState();
    ASSERT_NE(up, "unknow");
    struct Case {
        testing::TestHttpServer::Reply probe;
        std::string state;
    };
    // A 204 keeps the machine's own state. A 404, or a reply that stalls after its headers, turns
    // it into "neterror", unless the machine already reports "notReachable".
    const Case cases[] = {
        {{.status = 204}, up},
        {{.status = 404}, up == "notReachable" ? up : "neterror"},
        {{.body = "x", .mode = testing::TestHttpServer::Reply::Mode::StallAfterHeaders},
         up == "notReachable" ? up : "neterror"},
    };
    for (const Case& c : cases) {
        w.server.route("/generate_204", c.probe);
        // With the state emptied, GetNetstate falls back to the machine's own, and the wait below
        // can only end on this case's probe, not on the previous result.
        NetworkUtils::resetState();
        EXPECT_EQ(NetworkUtils::GetNetstate(), up);
        NetworkUtils::ReportNetState();
        ASSERT_TRUE(w.runUntil([] { return NetworkUtils::mState().has_value(); }));
        EXPECT_EQ(NetworkUtils::GetNetstate(), c.state);
    }
    // The state is static, so it is emptied again for whatever test runs next.
    NetworkUtils::resetState();
}

} // namespace
} // namespace vb
