/*
 * Checks which addresses get through open() and where they land, with fakes in place so that
 * nothing reaches the system.
 */
#include "engine/platform/UrlOpener.hpp"

#include "engine/core/Log.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace vb {
namespace {

TEST(UrlOpener, OpensOnlyHttpsAndMailAddresses) {
    struct Case {
        const char* url;
        bool opens;
    };
    const Case cases[] = {
        {"https://store.voxbloom.invalid/ios/voxbloom/id1?action=write-review", true},
        {"mailto:support@voxbloom.invalid", true},
        {"http://store.voxbloom.invalid/", false},
        {"market://details?id=voxbloom", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://", false},
        {"https:///path", false},
        {"mailto:", false},
        {"mailto:nobody", false},
        {"https://a.invalid/x y", false},
        {"https://a.invalid/\n--flag", false},
        {"HTTPS://a.invalid/", false},
        {"", false},
    };
    std::vector<std::string> opened;
    UrlOpener::Fake fake([&](const std::string& url) { opened.push_back(url); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        opened.clear();
        // A new capture for each row, so that a warning about an earlier address cannot satisfy
        // this one's check.
        Log::Capture log;
        EXPECT_EQ(UrlOpener::open(c.url), c.opens);
        EXPECT_EQ(opened.size(), c.opens ? 1u : 0u);
        EXPECT_EQ(log.contains(LogLevel::Warning, "is not opened"), !c.opens);
    }
}

TEST(UrlOpener, FakesNestAndPutThePreviousOneBack) {
    std::vector<std::string> outer, inner;
    UrlOpener::Fake a([&](const std::string& u) { outer.push_back(u); });
    {
        UrlOpener::Fake b([&](const std::string& u) { inner.push_back(u); });
        UrlOpener::open("https://a.invalid/1");
    }
    // b's destructor has put a back, so this address must land in outer alone.
    UrlOpener::open("https://a.invalid/2");
    EXPECT_EQ(inner, std::vector<std::string>{"https://a.invalid/1"});
    EXPECT_EQ(outer, std::vector<std::string>{"https://a.invalid/2"});
}

} // namespace
} // namespace vb
