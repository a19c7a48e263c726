/*
 * Tests Settings through its public calls, using real files in a temporary folder. Tests begin
 * with Settings::defaults(), apply a file or a flag, and compare either single accessors or the
 * full key-to-text map from allValues. Refusal tests look at the return value, the message and the
 * values left behind, since a refused input must change nothing. Log::Capture objects are created
 * just before the call under test, so that its warnings and errors can be inspected.
 */
#include "engine/platform/Settings.hpp"

#include "engine/core/Log.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sys/stat.h>

namespace vb {
namespace {

namespace fs = std::filesystem;

// Goes through keys() and get(), so a newly added key joins every whole-map comparison without a
// change here.
std::map<std::string, std::string> allValues(const Settings& s) {
    std::map<std::string, std::string> out;
    for (std::string_view key : Settings::keys())
        out[std::string(key)] = s.get(key);
    return out;
}

// gtest builds a new fixture object for each test, so each one gets its own folder and no file
// carries over.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer; tmpl
        // holds the real folder name only after the call.
        std::string tmpl = (fs::temp_directory_path() / "vb-settings-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        file = dir / "voxbloom.toml";
    }
    void TearDown() override {
        // The error_code overload does not throw, so a failed clean-up does not fail the test.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // test loads it. Each call replaces the previous content.
    void write(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

    fs::path dir;
    fs::path file;
};

TEST_F(SettingsTest, DefaultsAreTheBuiltInValues) {
    const Settings s = Settings::defaults();
    const std::map<std::string, std::string> expected = {
        {"content_host", ""},
        {"event_log_host", "https://eventlog.voxbloom.invalid"},
        {"probe_url", "https://probe.voxbloom.invalid/generate_204"},
        {"app_id", "voxbloom-desktop"},
        {"support_mail", "support@voxbloom.invalid"},
        {"store_url_android", "https://store.voxbloom.invalid/android/voxbloom"},
        {"store_url_ios", "https://store.voxbloom.invalid/ios/voxbloom"},
        {"analytics_endpoint", ""},
        {"scramble_key", "90"},
        {"ad_video_seconds", "5"},
        {"ad_ready_delay_seconds", "3"},
        {"window", "540x960"},
        {"store_app_id", "id1000000000"},
    };
    // Comparing whole maps also fails when a key is added to keys() but not to the list above.
    EXPECT_EQ(allValues(s), expected);
    // 0x5A is 5 * 16 + 10 = 90, the decimal text expected above.
    EXPECT_EQ(s.scrambleKey(), kDefaultScrambleKey);
    EXPECT_EQ(s.adVideoSeconds(), 5.f);
    EXPECT_EQ(s.adReadyDelaySeconds(), 3.f);
    EXPECT_EQ(kDefaultScrambleKey, 0x5A);
}

TEST_F(SettingsTest, TypedAccessorsReadTheirOwnKey) {
    // Each key gets a distinct value, so a getter wired to the wrong field shows.
    Settings s = Settings::defaults();
    for (std::string_view key : Settings::keys()) {
        // The skipped keys parse their value and would refuse a text such as "v:window"; they are
        // set one by one below.
        if (key != "scramble_key" && key != "window" && !key.ends_with("_seconds")) {
            ASSERT_TRUE(s.set(key, "v:" + std::string(key)));
        }
    }
    ASSERT_TRUE(s.set("scramble_key", "17"));
    // 7.5 and 0.25 are exact in binary, so the float comparisons below can use plain equality.
    ASSERT_TRUE(s.set("ad_video_seconds", "7.5"));
    ASSERT_TRUE(s.set("ad_ready_delay_seconds", "0.25"));
    ASSERT_TRUE(s.set("window", "1280x720"));
    EXPECT_EQ(s.contentHost(), "v:content_host");
    EXPECT_EQ(s.eventLogHost(), "v:event_log_host");
    EXPECT_EQ(s.probeUrl(), "v:probe_url");
    EXPECT_EQ(s.appId(), "v:app_id");
    EXPECT_EQ(s.supportMail(), "v:support_mail");
    EXPECT_EQ(s.storeUrlAndroid(), "v:store_url_android");
    EXPECT_EQ(s.storeUrlIos(), "v:store_url_ios");
    EXPECT_EQ(s.storeAppId(), "v:store_app_id");
    EXPECT_EQ(s.analyticsEndpoint(), "v:analytics_endpoint");
    EXPECT_EQ(s.scrambleKey(), 17);
    EXPECT_EQ(s.adVideoSeconds(), 7.5f);
    EXPECT_EQ(s.adReadyDelaySeconds(), 0.25f);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(s.window(), (Settings::WindowSize{1280, 720}));
}

TEST_F(SettingsTest, FileOverridesOnlyTheKeysItNames) {
    // Mixes a comment, both TOML string quotings and a hex integer, all of which the parser must
    // resolve before the values are stored.
    write("# test host\n"
          "content_host = \"https://cdn.test.invalid/vb\"\n"
          "analytics_endpoint = 'https://collect.test.invalid/batch'\n"
          "scramble_key = 0x3C\n");
    Settings s = Settings::defaults();
    std::string error;
    Log::Capture log;
    ASSERT_TRUE(s.loadFile(file, error)) << error;
    // A warning here would mean that one of the three keys was not recognised.
    EXPECT_EQ(log.count(LogLevel::Warning), 0u);

    // Starting from the defaults and changing three entries proves that the other keys kept their
    // values.
    auto expected = allValues(Settings::defaults());
    expected["content_host"] = "https://cdn.test.invalid/vb";
    expected["analytics_endpoint"] = "https://collect.test.invalid/batch";
    // 0x3C is 3 * 16 + 12 = 60, and get prints decimal.
    expected["scramble_key"] = "60";
    EXPECT_EQ(allValues(s), expected);
}

TEST_F(SettingsTest, MissingFileIsFineAndChangesNothing) {
    Settings s = Settings::defaults();
    std::string error;
    EXPECT_TRUE(s.loadFile(dir / "absent.toml", error));
    // The caller must be able to tell a missing file from a refused one by the message as well.
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(allValues(s), allValues(Settings::defaults()));
}

TEST_F(SettingsTest, UnreadableFileIsAnError) {
    Settings s = Settings::defaults();
    std::string error;
    // The folder exists, so this must not be taken for the missing file that loadFile accepts.
    EXPECT_FALSE(s.loadFile(dir, error)); // a folder, not a file
    EXPECT_NE(error.find(dir.string()), std::string::npos) << error;
}

// Neither a FIFO (it would block start-up) nor a file over 1 MB (valid TOML
// throughout) is read; each is an error naming it, and every value stays.
TEST_F(SettingsTest, AFifoOrAnOversizedFileIsRefusedUnread) {
    const fs::path fifo = dir / "fifo.toml";
    // Nothing opens the writing end, so a plain blocking open for reading would hang the test
    // instead of failing it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The setting comes first, so a loader that read only the first part of the file would apply
    // it and fail the last check below.
    std::string big = "app_id = \"big\"\n";
    // Stops at the first size above 1048576 bytes, so the file is over the limit by less than one
    // comment line.
    while (big.size() <= (std::size_t{1} << 20))
        big += "# a comment line to make the file large, still valid TOML all the way\n";
    write(big);
    struct Case {
        fs::path path;
        const char* reason;
    };
    for (const Case& c : {Case{fifo, "FIFO"}, Case{file, "more than the 1 MB accepted"}}) {
        SCOPED_TRACE(c.path.string());
        Settings s = Settings::defaults();
        std::string error;
        EXPECT_FALSE(s.loadFile(c.path, error));
        // A result of 0 from rfind with position 0 means that the message starts with the path.
        EXPECT_EQ(error.rfind(c.path.string() + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(allValues(s), allValues(Settings::defaults()));
    }
}

// Files that must be refused as a whole: the error names the file and the line
// of the fault, and no key of the file is applied, not even the good ones
// before the fault.
TEST_F(SettingsTest, BadFileNamesFileAndLineAndKeepsEveryValue) {
    struct Case {
        const char* name;
        const char* text;
        int line;
        const char* mentions;
    };
    // The first three texts fail in the TOML parser, the rest in loadText's own checks. All but
    // the first open with a good app_id, which a loader that applied keys as it went would leave
    // behind.
    const Case cases[] = {
        {"missing value", "content_host = \"a\"\n\nprobe_url = \n", 3, ""},
        {"unterminated string", "app_id = \"a\"\nsupport_mail = \"oops\n", 2, ""},
        {"duplicate key", "app_id = \"a\"\napp_id = \"b\"\n", 2, ""},
        {"number for a text", "app_id = \"a\"\ncontent_host = 5\n", 2, "content_host"},
        {"array for a text", "app_id = \"a\"\n\n\nstore_url_ios = [\"x\"]\n", 4, "store_url_ios"},
        {"table for a text", "app_id = \"a\"\n[probe_url]\nx = 1\n", 2, "probe_url"},
        {"key above range", "app_id = \"a\"\nscramble_key = 256\n", 2, "scramble_key"},
        {"negative key", "app_id = \"a\"\nscramble_key = -1\n", 2, "scramble_key"},
        {"text for the key", "app_id = \"a\"\nscramble_key = \"90\"\n", 2, "scramble_key"},
        {"float for the key", "app_id = \"a\"\nscramble_key = 9.0\n", 2, "scramble_key"},
        {"negative duration", "app_id = \"a\"\nad_video_seconds = -1\n", 2, "ad_video_seconds"},
        {"text duration", "app_id = \"a\"\nad_ready_delay_seconds = \"3\"\n", 2, "ad_ready_delay_seconds"},
        {"nan duration", "app_id = \"a\"\nad_video_seconds = nan\n", 2, "ad_video_seconds"},
        {"inf duration", "app_id = \"a\"\nad_ready_delay_seconds = inf\n", 2, "ad_ready_delay_seconds"},
        {"duration beyond float", "app_id = \"a\"\nad_video_seconds = 1e300\n", 2, "ad_video_seconds"},
        {"bool duration", "app_id = \"a\"\nad_video_seconds = true\n", 2, "ad_video_seconds"},
        // Beyond an hour: a countdown of such a length shows nothing sensible.
        {"duration over an hour", "app_id = \"a\"\nad_video_seconds = 3601\n", 2, "from 0 to 3600, not 3601"},
        {"duration near the float limit", "app_id = \"a\"\nad_video_seconds = 3e38\n", 2, "ad_video_seconds"},
        {"integer duration beyond int", "app_id = \"a\"\nad_ready_delay_seconds = 9223372036854775807\n", 2,
         "ad_ready_delay_seconds"},
        {"number for the window", "app_id = \"a\"\nwindow = 540\n", 2, "window"},
        {"window too small", "app_id = \"a\"\nwindow = \"100x960\"\n", 2, "window"},
        {"window without a height", "app_id = \"a\"\nwindow = \"540x\"\n", 2, "window"},
        // The earliest fault is reported, though keys sort differently.
        {"two faults", "app_id = \"a\"\nzz = 1\nsupport_mail = 1\ncontent_host = 2\n", 3, "support_mail"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.text);
        Settings s = Settings::defaults();
        std::string error;
        EXPECT_FALSE(s.loadFile(file, error));
        EXPECT_NE(error.find(fmt::format("voxbloom.toml:{0}:", c.line)), std::string::npos) << error;
        EXPECT_NE(error.find(file.string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
        // Holds only because loadText works on a copy: the good app_id has already been written
        // there when the fault is met.
        EXPECT_EQ(allValues(s), allValues(Settings::defaults()));
    }
}

// A refused file must bring back the values from just before the load, not the built-in defaults.
TEST_F(SettingsTest, BadFileKeepsEarlierOverridesToo) {
    Settings s = Settings::defaults();
    ASSERT_TRUE(s.set("app_id", "from-flag"));
    write("app_id = \"from-file\"\nscramble_key = 999\n");
    std::string error;
    EXPECT_FALSE(s.loadFile(file, error));
    EXPECT_EQ(s.appId(), "from-flag");
    EXPECT_EQ(s.scrambleKey(), kDefaultScrambleKey);
}

TEST_F(SettingsTest, UnknownKeysWarnWithKeyAndFileAndTheRestApplies) {
    // The first key is a misspelling of content_host, and [extras] is a table that no setting
    // uses.
    write("content_hots = \"typo\"\n"
          "app_id = \"voxbloom-test\"\n"
          "[extras]\n"
          "thing = 1\n");
    Settings s = Settings::defaults();
    std::string error;
    Log::Capture log;
    ASSERT_TRUE(s.loadFile(file, error)) << error;
    EXPECT_EQ(s.appId(), "voxbloom-test");
    EXPECT_EQ(s.contentHost(), "");
    // One for the misspelt key and one for the table; the key inside the table is not reported
    // separately.
    EXPECT_EQ(log.count(LogLevel::Warning), 2u);
    EXPECT_TRUE(log.contains(LogLevel::Warning, "content_hots"));
    EXPECT_TRUE(log.contains(LogLevel::Warning, "extras"));
    // An unknown key is reported with its line, in the same form as an error.
    EXPECT_TRUE(log.contains(LogLevel::Warning, file.string() + ":1:"));
}

TEST_F(SettingsTest, FlagsOverrideTheFile) {
    write("content_host = \"https://file.invalid\"\nscramble_key = 1\nsupport_mail = \"file@x.invalid\"\n");
    Settings s = Settings::defaults();
    std::string error;
    ASSERT_TRUE(s.loadFile(file, error)) << error;
    // Flags win only because set runs after loadFile; the other way round the file would overwrite
    // them.
    EXPECT_TRUE(s.set("content_host", "https://flag.invalid"));
    EXPECT_TRUE(s.set("scramble_key", "0x7f"));
    EXPECT_EQ(s.contentHost(), "https://flag.invalid");
    // 0x7f is 7 * 16 + 15 = 127.
    EXPECT_EQ(s.scrambleKey(), 127);
    // No flag names this key, so the file's value must survive the calls to set.
    EXPECT_EQ(s.supportMail(), "file@x.invalid");
}

TEST_F(SettingsTest, FlagValuesForTheScrambleKey) {
    struct Case {
        const char* text;
        int expected; // -1: refused, the old value stays
    };
    // Covers both ends of the range and the step past each: 255 and 0xFF pass, while 256 and
    // 0x100, the same number, are refused. A sign, a space or trailing letters are refused too.
    const Case cases[] = {
        {"0", 0},      {"255", 255}, {"0xFF", 255}, {"0X10", 16}, {"256", -1}, {"-1", -1},
        {"0x100", -1}, {"", -1},     {"12a", -1},   {"0x", -1},   {" 7", -1},  {"+7", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Settings s = Settings::defaults();
        // 33 is not the default 90, so a refusal that reset the key instead of keeping it would
        // show.
        ASSERT_TRUE(s.set("scramble_key", "33"));
        Log::Capture log;
        EXPECT_EQ(s.set("scramble_key", c.text), c.expected >= 0);
        EXPECT_EQ(s.scrambleKey(), c.expected >= 0 ? c.expected : 33);
        // Works in both directions: a refused value must log an error naming the key, and an
        // accepted one must not.
        EXPECT_EQ(log.contains(LogLevel::Error, "scramble_key"), c.expected < 0);
    }
}

TEST_F(SettingsTest, DurationsFromTheFileTakeIntegersAndFloats) {
    // The first is a TOML integer and the second a float, so both casts in loadText are used.
    write("ad_video_seconds = 12\nad_ready_delay_seconds = 0.5\n");
    Settings s = Settings::defaults();
    std::string error;
    ASSERT_TRUE(s.loadFile(file, error)) << error;
    EXPECT_EQ(s.adVideoSeconds(), 12.f);
    EXPECT_EQ(s.adReadyDelaySeconds(), 0.5f);
    // A whole number of seconds prints without a decimal point.
    EXPECT_EQ(s.get("ad_video_seconds"), "12");
    EXPECT_EQ(s.get("ad_ready_delay_seconds"), "0.5");
}

TEST_F(SettingsTest, FlagValuesForDurations) {
    struct Case {
        const char* text;
        float expected; // < 0: refused, the old value stays
    };
    // 3600 is the inclusive limit and 3600.5 is just past it. "0x10" is refused because decimal
    // parsing reads the 0 and stops at the x.
    const Case cases[] = {
        {"0", 0.f}, {"2", 2.f}, {"0.125", 0.125f}, {"1e1", 10.f}, {"-0", -1},  {"-1", -1},    {"+1", -1},
        {"", -1},   {" 1", -1}, {"1s", -1},        {"nan", -1},   {"inf", -1}, {"1e300", -1}, {"0x10", -1},
        {"3600", 3600.f}, {"3600.5", -1}, {"3e38", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Both durations run through the full list, since each has its own row in the key table
        // and its own field.
        for (std::string_view key : {"ad_video_seconds", "ad_ready_delay_seconds"}) {
            Settings s = Settings::defaults();
            // 9 is the default of neither key (5 and 3), so a kept value cannot be mistaken for a
            // reset one.
            ASSERT_TRUE(s.set(key, "9"));
            Log::Capture log;
            EXPECT_EQ(s.set(key, c.text), c.expected >= 0);
            const float now = key == "ad_video_seconds" ? s.adVideoSeconds() : s.adReadyDelaySeconds();
            EXPECT_EQ(now, c.expected >= 0 ? c.expected : 9.f);
            EXPECT_EQ(log.contains(LogLevel::Error, std::string(key)), c.expected < 0);
            // The text form reads back to the same value.
            Settings back = Settings::defaults();
            ASSERT_TRUE(back.set(key, s.get(key)));
            // Compares the texts, so a refused case also checks that the kept 9 survives the round
            // trip.
            EXPECT_EQ(back.get(key), s.get(key));
        }
    }
}

TEST_F(SettingsTest, WindowSizesFromFlags) {
    struct Case {
        const char* text;
        int width, height; // 0: refused, the old value stays
    };
    // Both limits are inclusive: 240 and 4096 pass on either side, 239 and 4097 do not. The long
    // number does not fit an int and must be refused, not wrapped.
    const Case cases[] = {
        {"540x960", 540, 960},   {"1280X720", 1280, 720}, {"240x4096", 240, 4096}, {"4096x240", 4096, 240},
        {"239x960", 0, 0},       {"540x4097", 0, 0},      {"540", 0, 0},           {"x960", 0, 0},
        {"540x", 0, 0},          {"-540x960", 0, 0},      {"540x-960", 0, 0},      {" 540x960", 0, 0},
        {"540x960 ", 0, 0},      {"540*960", 0, 0},       {"540x960x2", 0, 0},     {"+540x960", 0, 0},
        {"99999999999x960", 0, 0}, {"", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Settings s = Settings::defaults();
        // Differs from the default 540x960, so that keeping the old size and falling back to the
        // default can be told apart.
        ASSERT_TRUE(s.set("window", "700x900"));
        Log::Capture log;
        EXPECT_EQ(s.set("window", c.text), c.width > 0);
        const Settings::WindowSize expected = c.width > 0 ? Settings::WindowSize{c.width, c.height}
                                                          : Settings::WindowSize{700, 900};
        EXPECT_EQ(s.window(), expected);
        EXPECT_EQ(log.contains(LogLevel::Error, "window"), c.width == 0);
        if (c.width > 0) {
            // "1280X720" must come back as "1280x720": the capital X is accepted but not kept.
            EXPECT_EQ(s.get("window"), fmt::format("{}x{}", c.width, c.height));
        }
    }
}

TEST_F(SettingsTest, WindowSizeFromTheFile) {
    // In a file the size is a quoted string and goes through the same parseWindowSize as a flag.
    write("window = \"1080x1920\"\n");
    Settings s = Settings::defaults();
    std::string error;
    ASSERT_TRUE(s.loadFile(file, error)) << error;
    EXPECT_EQ(s.window(), (Settings::WindowSize{1080, 1920}));
}

TEST_F(SettingsTest, UnknownKeysInFlagsAndReadsWarn) {
    Settings s = Settings::defaults();
    Log::Capture log;
    // An unknown key returns false like a bad value, but is logged as a warning and not as an
    // error.
    EXPECT_FALSE(s.set("contenthost", "x"));
    EXPECT_EQ(s.get("nope"), "");
    EXPECT_TRUE(log.contains(LogLevel::Warning, "contenthost"));
    EXPECT_TRUE(log.contains(LogLevel::Warning, "nope"));
    // Neither the refused set nor the failed read may alter a known key.
    EXPECT_EQ(allValues(s), allValues(Settings::defaults()));
}

} // namespace
} // namespace vb
