/*
 * Compares URL parsing, reserved-host detection, percent-encoding, file URL conversion and the
 * choice of content host with literal expected results. The tests share no state. The table-driven
 * ones name the input in the failure output, and since the EXPECT macros do not stop a test, one
 * bad row does not hide the rows after it.
 */
#include "engine/net/Url.hpp"

#include "engine/net/ContentHost.hpp"

#include <gtest/gtest.h>

namespace vb {
namespace {

TEST(Url, ParsesSchemeAndHostAsLibcurlWouldConnect) {
    struct Case {
        const char* url;
        bool ok;
        const char* scheme;
        const char* host;
    };
    const Case cases[] = {
        {"https://CDN.Example.org/a.png?language=en&device=android", true, "https", "cdn.example.org"},
        {"http://user:pw@127.0.0.1:8080/x", true, "http", "127.0.0.1"},
        {"http://[::1]:81/", true, "http", "::1"},
        {"FILE:///opt/assets/a.png", true, "file", ""},
        {"ftp://example.org/x", true, "ftp", "example.org"},
        {"example.org/no/scheme", false, "", ""},
        {"http://exa mple.org/", false, "", ""},
        {"", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        UrlInfo info;
        std::string error;
        EXPECT_EQ(parseUrl(c.url, info, error), c.ok) << error;
        if (!c.ok) {
            // A refused URL must come with a reason. Its scheme and host are not compared, so the
            // empty strings in those rows only fill the table.
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(info.scheme, c.scheme);
        EXPECT_EQ(info.host, c.host);
    }
    UrlInfo info;
    std::string error;
    EXPECT_FALSE(parseUrl(std::string_view("http://a\0b/", 11), info, error));
}

TEST(Url, TheInvalidDomainIsRecognisedWithoutALookup) {
    // The match is on the whole last label: "notinvalid" only ends in the same letters, and
    // "invalid.example.org" has the label first. Letter case and one trailing dot make no
    // difference.
    const std::pair<const char*, bool> cases[] = {
        {"eventlog.voxbloom.invalid", true},
        {"probe.voxbloom.INVALID.", true},
        {"invalid", true},
        {"notinvalid", false},
        {"invalid.example.org", false},
        {"127.0.0.1", false},
        {"", false},
    };
    for (const auto& [host, reserved] : cases)
        EXPECT_EQ(isReservedInvalidHost(host), reserved) << host;
}

TEST(Url, PercentEncodingKeepsOnlyUnreservedBytes) {
    EXPECT_EQ(percentEncode("Standard PC (Q35 + ICH9, 2009)"),
              "Standard%20PC%20%28Q35%20%2B%20ICH9%2C%202009%29");
    EXPECT_EQ(percentEncode("a-b_c.d~e"), "a-b_c.d~e");
    EXPECT_EQ(percentEncode("k=v&x"), "k%3Dv%26x");
    // The two UTF-8 bytes of the letter are encoded one by one.
    EXPECT_EQ(percentEncode("é"), "%C3%A9");
}

TEST(Url, FileUrlsRoundTripAndRefuseWhatIsNotAPlainLocalPath) {
    const std::filesystem::path odd = "/opt/vox bloom/100%/assets#1";
    const std::string url = fileUrlOf(odd);
    EXPECT_EQ(url, "file:///opt/vox%20bloom/100%25/assets%231");
    std::string error;
    // The query must be dropped and the escapes decoded, so that %25 and %231 come back as "%" and
    // "#1" in the path.
    EXPECT_EQ(pathOfFileUrl(url + "/a.png?language=en&device=android", error), odd / "a.png") << error;

    const char* refused[] = {
        "file://otherhost/opt/a.png", // another machine
        "http://example.org/a.png",   // not a file URL
        "file:///opt/%2e%2e/etc/passwd",
        "file:///opt/a%00b.png",
    };
    for (const char* u : refused) {
        std::string why;
        EXPECT_FALSE(pathOfFileUrl(u, why)) << u;
        EXPECT_FALSE(why.empty()) << u;
    }
    EXPECT_EQ(pathOfFileUrl("file://localhost/opt/a.png", error), std::filesystem::path("/opt/a.png"));
}

TEST(Url, TheContentHostDefaultsToTheShippedAssets) {
    EXPECT_EQ(contentHostUrl("https://cdn.example.org/vox//", "/opt/assets"), "https://cdn.example.org/vox");
    EXPECT_EQ(contentHostUrl("", "/opt/vox bloom/assets"), "file:///opt/vox%20bloom/assets");
    EXPECT_EQ(contentHostUrl("", "/opt/assets/"), "file:///opt/assets");
    EXPECT_EQ(contentHostUrl("", ""), "");
}

} // namespace
} // namespace vb
