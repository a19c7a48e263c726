/*
 * Exercises UrlCache against a test HTTP server, a temporary folder and a dispatcher that the
 * tests drain themselves, so no engine has to run. A fetch goes from the test thread to the
 * cache's worker; its answer then waits as a job in the dispatcher until the test thread runs it,
 * and the callback fills an Answer. The tests compare that Answer with three other witnesses: the
 * server's hit counts, the cache's Stats and the files on disk. GoogleTest builds the fixture anew
 * for each test, so no store or counter carries over between tests.
 */
#include "engine/net/UrlCache.hpp"

#include "engine/net/FileCache.hpp"
#include "engine/net/TestHttpServer.hpp"
#include "engine/net/TestImages.hpp"
#include "engine/net/Url.hpp"
#include "engine/platform/MainThreadDispatcher.hpp"
#include "engine/testing/TempDir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace vb {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Reply = testing::TestHttpServer::Reply;
using Mode = Reply::Mode;
using Store = UrlCache::Store;

// What the callbacks of one fetch left behind. Success and failure both add to calls, so calls ==
// 1 shows that exactly one of them ran, and 0 that no answer came before the deadline. ok stays
// false unless the success callback ran.
struct Answer {
    int calls = 0;
    bool ok = false;
    std::vector<std::uint8_t> bytes;
    DecodedImage image;
    UrlError error;
};

// Holds one cache and everything it needs. Tests that want other limits start from shortLimits()
// and build their own UrlCache on the same folder and dispatcher.
class UrlCacheTest : public ::testing::Test {
protected:
    // Short limits keep the fault cases to a fraction of a second each.
    UrlCache::Options shortLimits() {
        UrlCache::Options o;
        o.cacheFolder = dir / "url";
        o.connectTimeout = 500ms;
        o.transferTimeout = 3000ms;
        // A window of 250 ms needs 64 bytes. That is far below transferTimeout, so a silent server
        // is reported as stalled and not as a transfer that took too long.
        o.lowSpeedBytes = 64;
        o.lowSpeedWindow = 250ms;
        o.maxRedirects = 3;
        // 64 * 1024 is the 65536 that the error for the endless body is expected to name.
        o.maxBodyBytes = 64 * 1024;
        // With a dispatcher given, the cache needs no running engine, and callbacks run only when
        // a test calls runPending().
        o.dispatcher = jobs;
        return o;
    }

    // Drains the dispatcher until the answer came (the deadline only guards a hang).
    void waitFor(const Answer& a) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        // Callbacks run inside runPending(), on this thread, so calls needs no lock. waitForJobs()
        // is limited to 20 ms so that the deadline is looked at again even when no job arrives.
        // After the deadline calls is still 0, and the checks of the calling test fail.
        while (a.calls == 0 && std::chrono::steady_clock::now() < deadline) {
            jobs->waitForJobs(20ms);
            jobs->runPending();
        }
    }

    // Turns an asynchronous fetch into a plain call. The callbacks hold a reference to the local
    // Answer, so the method has to wait for one of them before it returns.
    Answer fetch(UrlCache& c, UrlCache::Request request, bool image = false) {
        Answer a;
        auto failed = [&a](const UrlError& e) {
            ++a.calls;
            a.error = e;
        };
        // The request is moved in both branches, but only one branch runs. The same failure lambda
        // serves both kinds of fetch.
        if (image)
            c.fetchImage(
                std::move(request), [&a](DecodedImage i) { ++a.calls, a.ok = true, a.image = std::move(i); },
                failed);
        else
            c.fetchBytes(
                std::move(request),
                [&a](std::vector<std::uint8_t> b) { ++a.calls, a.ok = true, a.bytes = std::move(b); },
                failed);
        waitFor(a);
        return a;
    }
    Answer fetch(UrlCache::Request request, bool image = false) {
        return fetch(*cache, std::move(request), image);
    }

    // Asks a separate FileCache on the same folder for the path of the URL's entry. It tells only
    // that something exists there, not what it contains.
    bool storedOnDisk(const std::string& url) { return fs::exists(FileCache(dir / "url").entryPath(url)); }

    // Every fetch asked for was answered, once.
    void expectAllAnswered(const UrlCache& c) {
        const UrlCache::Stats s = c.stats();
        // Holds only when nothing is still pending and nothing was cancelled. The cancel test adds
        // s.cancelled to the sum for that reason.
        EXPECT_EQ(s.requests, s.succeeded + s.failed);
    }

    // The order of these members matters. shortLimits() reads dir and jobs, so both must be built
    // before cache. Destruction runs the other way: the cache shuts down first, while the server,
    // the dispatcher and the folder still exist.
    testing::TempDir dir{"vb-urlcache"};
    std::shared_ptr<MainThreadDispatcher> jobs = std::make_shared<MainThreadDispatcher>();
    testing::TestHttpServer server;
    std::unique_ptr<UrlCache> cache = std::make_unique<UrlCache>(shortLimits());
};

TEST_F(UrlCacheTest, EachStoreAnswersAStoredUrlWithoutATransferAndTheFileStoreSurvivesARestart) {
    server.route("/memory", {.body = "m"});
    server.route("/file", {.body = "f"});
    server.route("/none", {.body = "n"});
    struct Case {
        const char* path;
        Store store;
        // Transfers the server has seen after both fetches: 1 when the store answered the second
        // one, 2 when nothing was kept.
        int hitsAfterTwoFetches;
    };
    for (const Case& c :
         {Case{"/memory", Store::Memory, 1}, Case{"/file", Store::File, 1}, Case{"/none", Store::None, 2}}) {
        SCOPED_TRACE(c.path);
        for (int i = 0; i < 2; ++i) {
            const Answer a = fetch({.url = server.url(c.path), .store = c.store});
            ASSERT_TRUE(a.ok) << a.error.message;
            EXPECT_EQ(a.calls, 1);
            // Each route's body is the first letter of its path, so path[1] is the expected text:
            // "/memory" gives "m". An answer taken from another URL's entry would show here.
            EXPECT_EQ(testing::asText(a.bytes), std::string(1, c.path[1]));
        }
        EXPECT_EQ(server.hits(c.path), c.hitsAfterTwoFetches);
    }
    const UrlCache::Stats s = cache->stats();
    // Of the six fetches only the second of "/memory" and the second of "/file" are hits. Only the
    // first fetch of "/file" writes to disk.
    EXPECT_EQ(s.memoryHits, 1u);
    EXPECT_EQ(s.fileHits, 1u);
    EXPECT_EQ(s.stored, 1u);
    EXPECT_TRUE(storedOnDisk(server.url("/file")));
    EXPECT_FALSE(storedOnDisk(server.url("/memory")));
    expectAllAnswered(*cache);

    // A new run: the file entry is there, the memory one is not.
    cache = std::make_unique<UrlCache>(shortLimits());
    EXPECT_TRUE(fetch({.url = server.url("/file"), .store = Store::File}).ok);
    EXPECT_TRUE(fetch({.url = server.url("/memory"), .store = Store::Memory}).ok);
    // "/file" stays at its one transfer because the new cache reads the same folder. "/memory"
    // goes from 1 to 2 because the new cache starts with an empty Memory store.
    EXPECT_EQ(server.hits("/file"), 1);
    EXPECT_EQ(server.hits("/memory"), 2);
}

TEST_F(UrlCacheTest, AnImageIsStoredOnlyOnceItHasDecoded) {
    const auto png = testing::encodeImage(6, 4, testing::Format::Png);
    server.route("/a.png", {.body = testing::asText(png)});
    // A sign-in page in place of the picture is a complete, successful reply as far as HTTP goes.
    // Only decoding can tell that it must not be stored.
    server.route("/portal.png",
                 {.headers = {{"Content-Type", "text/html"}}, .body = "<html>sign in first</html>"});

    // The server finds its route and counts hits by path alone, so this URL with its query still
    // reaches "/a.png".
    Answer a = fetch({.url = server.url("/a.png?language=en&device=android"), .store = Store::File}, true);
    ASSERT_TRUE(a.ok) << a.error.message;
    EXPECT_EQ(a.image.width, 6);
    // PNG is lossless, so the decoded pixels can be compared for exact equality with the ones that
    // were encoded.
    EXPECT_EQ(a.image.rgba, testing::testPixels(6, 4));
    a = fetch({.url = server.url("/a.png?language=en&device=android"), .store = Store::File}, true);
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(server.hits("/a.png"), 1);

    for (Store store : {Store::File, Store::Memory}) {
        a = fetch({.url = server.url("/portal.png"), .store = store}, true);
        EXPECT_FALSE(a.ok);
        EXPECT_EQ(a.calls, 1);
        EXPECT_NE(a.error.message.find("not a PNG or JPEG"), std::string::npos) << a.error.message;
    }
    EXPECT_FALSE(storedOnDisk(server.url("/portal.png")));
    EXPECT_EQ(cache->stats().memoryEntries, 0u);

    // A stored entry that is not a picture (a byte fetch stored it) is fetched anew.
    server.route("/later.png", {.body = "not yet"});
    // Byte and image fetches of one URL share its File entry, so this puts "not yet" where the
    // image fetch below will look first.
    EXPECT_TRUE(fetch({.url = server.url("/later.png"), .store = Store::File}).ok);
    server.route("/later.png", {.body = testing::asText(png)});
    a = fetch({.url = server.url("/later.png"), .store = Store::File}, true);
    EXPECT_TRUE(a.ok) << a.error.message;
    // One transfer for the bytes and one after the stored text failed to decode. A count of 1
    // would mean that the bad entry was used.
    EXPECT_EQ(server.hits("/later.png"), 2);
    expectAllAnswered(*cache);
}

TEST_F(UrlCacheTest, NetworkFaultsEndInOneErrorWithinTheLimitsAndStoreNothing) {
    const std::string body(1000, 'b');
    server.route("/stall", {.body = body, .mode = Mode::StallAfterHeaders});
    // A pause of 1000 ms covers several windows of 250 ms, so the low-speed check gives up long
    // before the body is through.
    server.route("/dribble", {.body = body, .mode = Mode::Dribble, .dribbleEvery = 1000ms});
    server.route("/endless", {.mode = Mode::Endless});
    // The route redirects to itself, so the limit of 3 redirects is what ends it. The status
    // reported is that of the last reply, 302.
    server.route("/loop", {.status = 302, .headers = {{"Location", "/loop"}}});
    server.route("/to-ftp", {.status = 302, .headers = {{"Location", "ftp://127.0.0.1/x"}}});
    server.route("/to-file", {.status = 301, .headers = {{"Location", "file:///etc/passwd"}}});
    // Only 100 of the 1000 bytes arrive. The status is already 200 by then, so success cannot be
    // judged from the status alone.
    server.route("/cut", {.body = body, .mode = Mode::CutOff, .cutAfter = 100});
    server.route("/gone", {.status = 404, .body = "no such picture"});
    server.route("/teapot", {.status = 500, .body = "oops"});
    server.route("/text.png", {.body = "just some text"});
    struct Case {
        // Each case names a part of the message that tells its fault from the others, and the
        // status of the last reply received. That status is 200 where the headers were fine and
        // the fault came later.
        const char* path;
        bool image;
        const char* reason;
        long status;
    };
    const Case cases[] = {
        {"/stall", false, "stalled", 200},
        {"/dribble", false, "stalled", 200},
        {"/endless", false, "larger than 65536 bytes", 200},
        {"/loop", false, "redirects", 302},
        {"/to-ftp", false, "Protocol \"ftp\" not supported", 302},
        {"/to-file", false, "Protocol \"file\" not supported", 301},
        {"/cut", false, "transfer closed", 200},
        {"/gone", false, "HTTP 404", 404},
        {"/teapot", true, "HTTP 500", 500},
        {"/text.png", true, "not a PNG or JPEG", 200},
    };
    // Both stores run through all the cases, since a fault must leave nothing in either. The
    // second round also shows that a failed URL is not remembered as an answer.
    for (Store store : {Store::File, Store::Memory}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.path) + (store == Store::File ? " (file)" : " (memory)"));
            const std::string url = server.url(c.path);
            const Answer a = fetch({.url = url, .store = store}, c.image);
            EXPECT_EQ(a.calls, 1);
            EXPECT_FALSE(a.ok);
            EXPECT_NE(a.error.message.find(c.reason), std::string::npos) << a.error.message;
            EXPECT_EQ(a.error.status, c.status);
            EXPECT_FALSE(storedOnDisk(url));
        }
    }
    const UrlCache::Stats s = cache->stats();
    EXPECT_EQ(s.memoryEntries, 0u);
    EXPECT_EQ(s.stored, 0u);
    EXPECT_EQ(s.active, 0u) << "every faulty transfer has ended";
    expectAllAnswered(*cache);
    // The folder may not exist when nothing was ever stored, and fs::is_empty() throws on a
    // missing path.
    if (fs::exists(dir / "url")) {
        EXPECT_TRUE(fs::is_empty(dir / "url")) << "no temporary file is left behind";
    }

    // The cache goes on serving.
    server.route("/fine", {.body = "fine"});
    EXPECT_TRUE(fetch({.url = server.url("/fine"), .store = Store::File}).ok);
}

TEST_F(UrlCacheTest, A304CountsAsSuccessButKeepsNothing) {
    server.route("/same", {.status = 304});
    for (int i = 0; i < 2; ++i) {
        const Answer a = fetch({.url = server.url("/same"), .store = Store::File});
        EXPECT_TRUE(a.ok) << a.error.message;
        EXPECT_TRUE(a.bytes.empty());
    }
    EXPECT_EQ(server.hits("/same"), 2) << "a 304 body is not stored, so it is asked again";
    EXPECT_FALSE(storedOnDisk(server.url("/same")));
    server.route("/created", {.status = 201, .body = "made"});
    // Without acceptAny2xx a 201 is an error that carries its status. The next line makes the same
    // request with the flag set and succeeds.
    EXPECT_EQ(fetch({.url = server.url("/created"), .store = Store::None}).error.status, 201);
    EXPECT_TRUE(fetch({.url = server.url("/created"), .store = Store::None, .acceptAny2xx = true}).ok);
}

TEST_F(UrlCacheTest, AddressesThatAreNeverFetchedFailAtOnceWithoutATransfer) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://eventlog.voxbloom.invalid/tracker/firstopen/x?a=1", "no such host"},
        {"ftp://127.0.0.1/x", "only http:// and https://"},
        {"gopher://127.0.0.1/x", "only http:// and https://"},
        {"file:///etc/passwd", "file:// addresses are not fetched"},
        {"not an address", "not a valid address"},
    };
    for (const auto& [url, reason] : cases) {
        const Answer a = fetch({.url = url, .store = Store::File});
        EXPECT_EQ(a.calls, 1) << url;
        EXPECT_NE(a.error.message.find(reason), std::string::npos) << url << ": " << a.error.message;
    }
    // Proves that the refusals come before the network: an attempt that merely failed would still
    // have counted as a transfer.
    EXPECT_EQ(cache->stats().transfers, 0u);
}

TEST_F(UrlCacheTest, FileUrlsAreReadOnlyBelowTheContentFolder) {
    const fs::path assets = dir / "assets";
    fs::create_directories(assets / "quillet");
    const auto png = testing::encodeImage(3, 3, testing::Format::Png);
    std::ofstream(assets / "quillet" / "Home_1.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    std::ofstream(dir / "secret.txt") << "secret";
    // The link lies below the root but its target does not, so a check of the path's text alone
    // would let it through. It is refused only because symlinks are resolved first.
    fs::create_symlink(dir / "secret.txt", assets / "quillet" / "link.png");

    UrlCache::Options o = UrlCache::Options::forGame(fileUrlOf(assets), dir / "url");
    o.dispatcher = jobs;
    UrlCache local(o);
    const std::string base = fileUrlOf(assets);
    // The query is not part of the file's name: Home_1.png is found although the URL goes on with
    // "?language=en".
    Answer a = fetch(
        local, {.url = base + "/quillet/Home_1.png?language=en&device=android", .store = Store::File}, true);
    ASSERT_TRUE(a.ok) << a.error.message;
    EXPECT_EQ(a.image.width, 3);
    EXPECT_FALSE(fs::exists(dir / "url")) << "a shipped file is not copied into the cache";

    // Ways out of the root: a plain "..", the same in percent-encoding (%2e is a dot), a symlink,
    // and two paths that lie elsewhere from the start. The last entry is inside the root but does
    // not exist, and must also end in one error.
    const std::string refused[] = {
        base + "/../secret.txt",       base + "/%2e%2e/secret.txt", base + "/quillet/link.png",
        fileUrlOf(dir / "secret.txt"), "file:///etc/passwd",        base + "/quillet/missing.png",
    };
    for (const std::string& url : refused) {
        a = fetch(local, {.url = url, .store = Store::Memory});
        EXPECT_FALSE(a.ok) << url;
        EXPECT_EQ(a.calls, 1);
        EXPECT_NE(testing::asText(a.bytes), "secret");
    }
    expectAllAnswered(local);
}

TEST_F(UrlCacheTest, APostSendsItsFormAndIsNeverStored) {
    server.route("/report", {.body = R"({"status":0})"});
    HttpForm form;
    form.addField("score", "120");
    form.addFile("picture", {1, 2, 3}, "castle.png");
    for (int i = 0; i < 2; ++i) {
        // Memory is asked for on purpose. Two hits on the server then show that the second POST
        // was not answered from the store, and memoryEntries that the first was not kept.
        const Answer a = fetch({.url = server.url("/report"), .store = Store::Memory, .post = form});
        ASSERT_TRUE(a.ok) << a.error.message;
        EXPECT_EQ(testing::asText(a.bytes), R"({"status":0})");
    }
    EXPECT_EQ(server.hits("/report"), 2);
    const std::string request = server.lastRequest("/report");
    // rfind() with position 0 can match only at the start, so this reads "the request begins
    // with".
    EXPECT_EQ(request.rfind("POST /report", 0), 0u);
    EXPECT_NE(request.find("name=\"score\""), std::string::npos);
    EXPECT_NE(request.find("120"), std::string::npos);
    EXPECT_NE(request.find("filename=\"castle.png\""), std::string::npos);
    EXPECT_EQ(cache->stats().memoryEntries, 0u);
}

// A body of one content type (what the analytics uploader sends): at once,
// with its type, and with redirects not followed when the request says so.
TEST_F(UrlCacheTest, APostOfABodySendsItAtOnceWithItsTypeAndCanRefuseRedirects) {
    server.route("/batch", {.status = 202, .body = "queued"});
    // A 307 asks the client to repeat the same method and body at the new address. Had it been
    // followed, "/batch" would have been hit a second time.
    server.route("/moved", {.status = 307, .headers = {{"Location", "/batch"}}});
    const std::string json = R"({"events":[)" + std::string(4000, ' ') + "]}"; // past curl's Expect size
    const HttpBody body{"application/json", json};
    Answer a = fetch({.url = server.url("/batch"), .store = Store::None, .post = body, .acceptAny2xx = true});
    ASSERT_TRUE(a.ok) << a.error.message;
    EXPECT_EQ(testing::asText(a.bytes), "queued");
    const std::string request = server.lastRequest("/batch");
    EXPECT_EQ(request.rfind("POST /batch", 0), 0u);
    EXPECT_NE(request.find("Content-Type: application/json\r\n"), std::string::npos) << request;
    EXPECT_EQ(request.find("Expect:"), std::string::npos) << "no 100-continue round trip";
    // The body is the tail of the raw request, so its last json.size() characters must equal the
    // JSON sent.
    EXPECT_EQ(request.substr(request.size() - json.size()), json);

    a = fetch({.url = server.url("/moved"),
               .store = Store::None,
               .post = body,
               .acceptAny2xx = true,
               .followRedirects = false});
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.error.status, 307);
    EXPECT_EQ(a.error.message, "HTTP 307");
    EXPECT_EQ(server.hits("/batch"), 1) << "the redirect was not followed";

    // The type is one header line; a second one smuggled in is refused unsent.
    a = fetch({.url = server.url("/batch"),
               .store = Store::None,
               .post = HttpBody{"application/json\r\nX-Admin: 1", "{}"}});
    EXPECT_FALSE(a.ok);
    EXPECT_NE(a.error.message.find("line break"), std::string::npos) << a.error.message;
    // Still the one hit from the first POST, so the refused request never reached the server.
    EXPECT_EQ(server.hits("/batch"), 1);
    expectAllAnswered(*cache);
}

TEST_F(UrlCacheTest, ACancelledFetchIsNeverAnsweredAndItsTransferEnds) {
    server.route("/stall", {.body = "x", .mode = Mode::StallAfterHeaders});
    server.route("/a", {.body = "a"});
    UrlCache::Options o = shortLimits();
    o.lowSpeedBytes = 0; // only the cancel ends it
    UrlCache c(o);
    int calls = 0;
    // Takes any arguments, so one lambda can serve as both callbacks, and calls counts whichever
    // of them runs.
    auto count = [&calls](auto&&...) { ++calls; };
    const std::uint64_t stalled = c.fetchBytes({.url = server.url("/stall")}, count, count);
    // Waits up to 10 s (2000 times 5 ms) until the server has the request and the cache counts the
    // transfer as running. Cancelling earlier would test only the case of a fetch not yet started.
    for (int i = 0; i < 2000 && (server.hits("/stall") == 0 || c.stats().active == 0); ++i)
        std::this_thread::sleep_for(5ms);
    ASSERT_EQ(c.stats().active, 1u);
    // Cancelled before the worker even saw it, and in the same call as a fetch that stays.
    const std::uint64_t early = c.fetchBytes({.url = server.url("/a"), .store = Store::None}, count, count);
    c.cancel(early);
    c.cancel(stalled);
    c.cancel(stalled); // twice is once
    c.cancel(0);       // never an id
    // cancel() returns before the worker has ended the transfer, so the count of active ones is
    // polled until it falls.
    for (int i = 0; i < 2000 && c.stats().active > 0; ++i)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(c.stats().active, 0u) << "the stalled transfer ended";
    const Answer kept = fetch(c, {.url = server.url("/a"), .store = Store::None});
    EXPECT_TRUE(kept.ok);
    // Runs whatever is still queued, so that a late callback of a cancelled fetch would be counted
    // before the check.
    jobs->runPending();
    EXPECT_EQ(calls, 0) << "neither callback of a cancelled fetch runs";
    const UrlCache::Stats s = c.stats();
    // Four calls of cancel() drop two fetches: the repeated id and 0 add nothing. With the fetch
    // that was kept, requests is 3 = 1 succeeded + 0 failed + 2 cancelled.
    EXPECT_EQ(s.cancelled, 2u);
    EXPECT_EQ(s.requests, s.succeeded + s.failed + s.cancelled);
}

TEST_F(UrlCacheTest, ShutdownEndsTransfersDropsTheirCallbacksAndLaterFetchesFailOnce) {
    server.route("/stall", {.body = "x", .mode = Mode::StallAfterHeaders});
    UrlCache::Options o = shortLimits();
    o.lowSpeedBytes = 0; // only shutdown ends it
    UrlCache c(o);
    Answer stalled;
    c.fetchBytes(
        {.url = server.url("/stall")}, [&](auto) { ++stalled.calls; },
        [&](const UrlError&) { ++stalled.calls; });
    // Shutdown has to meet a transfer in progress, so the test goes on only once the server has
    // seen the request.
    for (int i = 0; i < 2000 && server.hits("/stall") == 0; ++i)
        std::this_thread::sleep_for(5ms);
    ASSERT_EQ(server.hits("/stall"), 1);
    c.shutdown();
    EXPECT_TRUE(c.isShutDown());
    // An answer posted during shutdown would wait in the dispatcher and run here, so the check
    // below covers that path too.
    jobs->runPending();
    EXPECT_EQ(stalled.calls, 0) << "the game is ending: its callbacks are not called";

    // The worker is gone by now, yet the failure still comes through the dispatcher, which is why
    // the usual waiting fetch() works.
    const Answer late = fetch(c, {.url = server.url("/stall")});
    EXPECT_EQ(late.calls, 1);
    EXPECT_NE(late.error.message.find("shut down"), std::string::npos);
    c.shutdown(); // idempotent
}

// A FIFO never blocks the worker: as a File store entry it is dropped and the
// URL fetched anew, under the file:// root it is refused. The fetches after
// them and the shutdown are served as usual.
TEST_F(UrlCacheTest, AFifoInTheCacheOrUnderTheFileRootIsNeverWaitedOn) {
    server.route("/thumb.png", {.body = "thumb"});
    const fs::path assets = dir / "assets";
    fs::create_directories(assets);
    fs::create_directories(dir / "url");
    // Puts the FIFO at the very path where the File store looks for this URL. An ordinary open for
    // reading would block there, since no process ever opens the other end for writing.
    ASSERT_EQ(::mkfifo(FileCache(dir / "url").entryPath(server.url("/thumb.png")).c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((assets / "pipe.png").c_str(), 0600), 0);
    UrlCache::Options o = shortLimits();
    o.fileRoot = assets;
    auto c = std::make_unique<UrlCache>(o);

    Answer a = fetch(*c, {.url = server.url("/thumb.png"), .store = Store::File});
    ASSERT_TRUE(a.ok) << a.error.message;
    EXPECT_EQ(testing::asText(a.bytes), "thumb");
    EXPECT_EQ(server.hits("/thumb.png"), 1);
    // A FIFO would also pass a mere existence check, so the type of the entry is tested.
    EXPECT_TRUE(fs::is_regular_file(FileCache(dir / "url").entryPath(server.url("/thumb.png"))))
        << "the FIFO was replaced by the fetched entry";

    a = fetch(*c, {.url = fileUrlOf(assets / "pipe.png"), .store = Store::Memory});
    EXPECT_EQ(a.calls, 1);
    EXPECT_FALSE(a.ok);
    EXPECT_NE(a.error.message.find("a FIFO"), std::string::npos) << a.error.message;

    EXPECT_TRUE(fetch(*c, {.url = server.url("/thumb.png"), .store = Store::File}).ok);
    EXPECT_EQ(server.hits("/thumb.png"), 1) << "answered from the entry stored in place of the FIFO";
    expectAllAnswered(*c);
    c->shutdown();
    EXPECT_TRUE(c->isShutDown());
}

TEST_F(UrlCacheTest, ANewFetchIsAnsweredOnTheMainThreadNeverInsideTheCall) {
    server.route("/a", {.body = "a"});
    // Store::Memory is the default of a Request. With the bytes at hand, the next fetch is the one
    // most easily answered inside the call.
    ASSERT_TRUE(fetch({.url = server.url("/a")}).ok); // now in the Memory store
    int calls = 0;
    cache->fetchBytes(
        {.url = server.url("/a")}, [&](auto) { ++calls; }, [&](const UrlError&) { ++calls; });
    // Nothing has drained the dispatcher since the fetch, so a count other than 0 would mean that
    // a callback ran inside fetchBytes() or on the worker.
    EXPECT_EQ(calls, 0);
    // Up to 500 rounds of 20 ms, about 10 s, and it stops at the first answer.
    for (int i = 0; i < 500 && calls == 0; ++i) {
        jobs->waitForJobs(20ms);
        jobs->runPending();
    }
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace vb
