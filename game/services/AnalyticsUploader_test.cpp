/*
 * Runs the uploader end to end against local HTTP servers, with a real queue file and journal in a
 * temporary directory. The fixture starts an engine's URL cache and lends the engine's dispatcher
 * to the uploader; the tests run that dispatcher by hand, so the answers of transfers move on only
 * while a test waits in eventually(). LoopbackServer answers from a script of statuses on its own
 * thread and records each request for comparison with the uploader's stats and log lines. A
 * restart is played by destroying one uploader and building another on the same files, so scopes
 * matter.
 */
#include "game/services/AnalyticsUploader.hpp"

#include "engine/net/TestHttpServer.hpp"
#include "engine/net/UrlCache.hpp"
#include "engine/platform/MainThreadDispatcher.hpp"
#include "engine/runtime/Engine.hpp"
#include "engine/testing/TempDir.hpp"
#include "game/services/AnalyticsQueue.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <deque>
#include <fstream>

namespace vb {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// The test's thread is the game's main thread: the uploads' answers come
// back through this dispatcher, and whoever waits runs what it hands over.
std::shared_ptr<MainThreadDispatcher> gMainThread;

// Waits for a condition that other threads make true, running the main
// thread's jobs meanwhile. The deadline only keeps a broken build from
// hanging; nothing here measures speed.
template <class Pred> bool eventually(Pred pred, std::chrono::seconds deadline = 30s) {
    // Jobs run before the condition is tested, so an answer that has already arrived counts in the
    // same round. The condition is also tested before the deadline, so it gets at least one try
    // however short the deadline is.
    const auto end = SteadyClock::now() + deadline;
    for (;;) {
        if (gMainThread) gMainThread->runPending();
        if (pred()) return true;
        if (SteadyClock::now() > end) return false;
        // The wait is kept to 2 ms because many conditions are made true by the server's thread or
        // the work queue, which need not post a job here when that happens.
        if (gMainThread)
            gMainThread->waitForJobs(2ms);
        else
            std::this_thread::sleep_for(2ms);
    }
}

// A tiny HTTP server on 127.0.0.1 (a free port): answers each request with the
// next status of its script (200 once the script is used up), closes the
// connection, and records what it got.
class LoopbackServer {
public:
    // status is the answer chosen from the script, and at is taken before that answer is sent, so
    // the gap between two requests includes the whole retry wait.
    struct Request {
        int status;
        std::string target;
        json body;
        SteadyClock::time_point at;
    };

    explicit LoopbackServer(std::deque<int> script = {}) : script_(std::move(script)) {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port, which getsockname() reads back below; url()
        // depends on that number.
        addr.sin_port = 0;
        if (::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(listen_, 16) != 0)
            ADD_FAILURE() << "the test server cannot listen";
        socklen_t len = sizeof addr;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        // Started last, once the socket and the port are set, because serve() uses listen_ at
        // once. A client that connects earlier waits in the listen backlog.
        thread_ = std::thread([this] { serve(); });
    }
    // The thread is joined before the socket is closed; otherwise serve() could poll a closed
    // descriptor, or one whose number was given out again. An idle thread notices stop_ within its
    // 20 ms poll.
    ~LoopbackServer() {
        stop_ = true;
        thread_.join();
        ::close(listen_);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/v1/batch"; }
    // Returns a copy made under the lock, so a test can walk through it while the server thread
    // goes on appending.
    std::vector<Request> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    bool waitForRequests(std::size_t n) {
        return eventually([&] { return requests().size() >= n; });
    }
    // The "seq" and "name" of every event the server accepted (answered 2xx).
    std::vector<std::pair<std::int64_t, std::string>> accepted() const {
        std::vector<std::pair<std::int64_t, std::string>> out;
        for (const Request& r : requests())
            if (r.status / 100 == 2)
                for (const json& e : r.body.at("events"))
                    out.emplace_back(e.at("seq").get<std::int64_t>(), e.at("name"));
        return out;
    }

private:
    void serve() {
        while (!stop_) {
            pollfd p{listen_, POLLIN, 0};
            // The timeout lets the loop look at stop_ again; a plain blocking accept() would leave
            // the destructor waiting in join() for a client that may not come.
            if (::poll(&p, 1, 20) <= 0) continue;
            const int fd = ::accept(listen_, nullptr, nullptr);
            if (fd < 0) continue;
            // Connections are handled one at a time, so a client that falls silent would block the
            // ones behind it. After 5 s without data recv() fails and handle() gives up.
            timeval tv{5, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            handle(fd);
            ::close(fd);
        }
    }
    // Reads one request to its full length, takes the next status, records the request and
    // answers. A connection that ends early returns before a status is taken, so it neither uses
    // up the script nor shows in requests().
    void handle(int fd) {
        std::string in;
        char buf[4096];
        std::size_t headerEnd = std::string::npos;
        std::size_t length = 0;
        while (true) {
            // headerEnd is assigned inside the condition, so the headers are searched for after
            // each read until the blank line turns up and are parsed just once. They are
            // lowercased because HTTP header names ignore case.
            if (headerEnd == std::string::npos && (headerEnd = in.find("\r\n\r\n")) != std::string::npos) {
                std::string head = in.substr(0, headerEnd);
                for (char& c : head)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                const auto at = head.find("content-length:");
                // 15 is the length of "content-length:"; stoul skips the space that follows.
                // Without the header the length stays 0 and the body is taken as empty.
                if (at != std::string::npos) length = std::stoul(head.substr(at + 15));
            }
            // The 4 is the blank line's "\r\n\r\n". With headerEnd at 100 and a length of 50 the
            // request is complete at 154 bytes.
            if (headerEnd != std::string::npos && in.size() >= headerEnd + 4 + length) break;
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) return;
            in.append(buf, static_cast<std::size_t>(n));
        }
        Request r;
        {
            std::lock_guard lock(mutex_);
            r.status = script_.empty() ? 200 : script_.front();
            if (!script_.empty()) script_.pop_front();
        }
        // The target lies between the first two spaces. In "POST /v1/batch HTTP/1.1" they are at 4
        // and 14, so 14 - 4 - 1 = 9 characters are taken from position 5.
        const auto sp1 = in.find(' ');
        r.target = in.substr(sp1 + 1, in.find(' ', sp1 + 1) - sp1 - 1);
        // With exceptions off, a malformed body becomes a discarded value. A throw here would
        // leave the server's thread function and end the whole test program.
        r.body = json::parse(in.substr(headerEnd + 4, length), nullptr, false);
        r.at = SteadyClock::now();
        const std::string answer = "HTTP/1.1 " + std::to_string(r.status) +
                                   " Scripted\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        {
            // Recorded before answering, so a test that saw the uploader react sees the request too.
            std::lock_guard lock(mutex_);
            requests_.push_back(std::move(r));
        }
        ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
    }

    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::deque<int> script_;
    std::vector<Request> requests_;
    std::thread thread_;
};

class AnalyticsUploaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A proxy in the environment must not stand between us and our own server.
        ::setenv("no_proxy", "127.0.0.1", 1);
        // The game's network: the engine's URL cache, answering on the main thread.
        gMainThread = jobs;
        net = &e.startNetwork(UrlCache::Options{});
    }
    // Lets go of the global reference, so the dispatcher does not outlive this test's engine
    // through it.
    void TearDown() override { gMainThread = nullptr; }
    // Every uploader of a test built from this shares one database and journal, which is what
    // makes a second one a restart. The retry waits are short to keep the tests quick, and without
    // an endpoint events are only stored.
    AnalyticsUploader::Options options(const std::string& endpoint = {}) {
        AnalyticsUploader::Options o;
        o.database = dir / "voxbloom.db";
        o.journal = dir / "analytics.jsonl";
        o.endpoint = endpoint;
        o.appId = "voxbloom-test";
        o.firstRetryWait = 40ms;
        o.longestRetryWait = 1000ms;
        o.dispatcher = jobs;
        return o;
    }
    static std::string event(int i) {
        return json{{"type", "event"}, {"name", "e" + std::to_string(i)}}.dump();
    }
    // Leaves events 1..n queued, as an earlier run without uploads would.
    void queueEarlier(int n) {
        // The destructor at the end of the function stops the uploader, which stores what is still
        // in the inbox; all n events are in the database when this returns.
        AnalyticsUploader up(options());
        for (int i = 1; i <= n; ++i)
            up.enqueue(event(i));
    }
    static std::vector<std::string> names(const std::vector<std::pair<std::int64_t, std::string>>& events) {
        std::vector<std::string> out;
        for (const auto& e : events)
            out.push_back(e.second);
        return out;
    }
    static std::vector<std::string> range(int from, int to) {
        std::vector<std::string> out;
        for (int i = from; i <= to; ++i)
            out.push_back("e" + std::to_string(i));
        return out;
    }
    static bool logged(const std::vector<LogLine>& lines, LogLevel level, std::string_view text) {
        return std::any_of(lines.begin(), lines.end(), [&](const LogLine& l) {
            return l.level == level && l.text.find(text) != std::string::npos;
        });
    }

    // The order of these members matters: dir refers to tmp, and jobs is taken from e. Destruction
    // runs backwards, so the engine goes before the directory is removed.
    vb::testing::TempDir tmp{"vb-uploader"};
    const fs::path& dir = tmp.path();
    Engine e = Engine::forTests();
    // The engine's frame-loop jobs, which the test runs by hand.
    std::shared_ptr<MainThreadDispatcher> jobs = e.runtime.dispatcher;
    UrlCache* net = nullptr;
};

TEST_F(AnalyticsUploaderTest, SendsWhatEarlierRunsQueuedInBatchesOfThirty) {
    // All 75 events are stored before the uploader exists, so the batch sizes are certain: 30, 30
    // and the remaining 15.
    queueEarlier(75);
    LoopbackServer server;
    AnalyticsUploader up(options(server.url()));
    ASSERT_TRUE(server.waitForRequests(3));
    ASSERT_TRUE(eventually([&] { return up.stats().queued == 0; }));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    std::vector<std::size_t> sizes;
    for (const auto& r : requests) {
        EXPECT_EQ(r.target, "/v1/batch");
        EXPECT_EQ(r.body.at("app_id"), "voxbloom-test");
        sizes.push_back(r.body.at("events").size());
    }
    EXPECT_EQ(sizes, (std::vector<std::size_t>{30, 30, 15}));
    const auto accepted = server.accepted();
    EXPECT_EQ(names(accepted), range(1, 75));
    // The ids must rise strictly, across the borders of batches too; an equal pair would mean an
    // event sent twice.
    for (std::size_t i = 1; i < accepted.size(); ++i)
        EXPECT_LT(accepted[i - 1].first, accepted[i].first);
    EXPECT_EQ(up.stats().sent, 75u);
}

TEST_F(AnalyticsUploaderTest, LiveEventsArriveOnceInOrderInBatchesOfAtMostThirty) {
    LoopbackServer server;
    AnalyticsUploader up(options(server.url()));
    for (int i = 1; i <= 100; ++i)
        up.enqueue(event(i));
    ASSERT_TRUE(eventually([&] { return server.accepted().size() >= 100; }));
    EXPECT_EQ(names(server.accepted()), range(1, 100));
    // Only the upper limit can be checked here, as the events are stored while uploads are running
    // and a batch may take fewer than 30.
    for (const auto& r : server.requests())
        EXPECT_LE(r.body.at("events").size(), 30u);
    ASSERT_TRUE(eventually([&] { return up.stats().queued == 0; }));
}

TEST_F(AnalyticsUploaderTest, RetriesAServerErrorAfterAGrowingWait) {
    queueEarlier(3);
    LoopbackServer server({500, 503, 200});
    AnalyticsUploader up(options(server.url()));
    ASSERT_TRUE(server.waitForRequests(3));
    ASSERT_TRUE(eventually([&] { return up.stats().queued == 0; }));
    const auto r = server.requests();
    ASSERT_EQ(r.size(), 3u);
    // The same batch each time, the waits 40 ms and then 80 ms at least.
    EXPECT_EQ(r[1].body.at("events"), r[0].body.at("events"));
    EXPECT_EQ(r[2].body.at("events"), r[0].body.at("events"));
    // These are lower bounds only: a slow machine makes the gaps longer, not shorter.
    EXPECT_GE(r[1].at - r[0].at, 40ms);
    EXPECT_GE(r[2].at - r[1].at, 80ms);
    EXPECT_EQ(names(server.accepted()), range(1, 3));
    const auto stats = up.stats();
    EXPECT_EQ(stats.sent, 3u);
    // The accepted third attempt sets the count of failures back to 0.
    EXPECT_EQ(stats.failures, 0u);
    const auto lines = up.takeLogLines();
    EXPECT_TRUE(logged(lines, LogLevel::Warning, "HTTP 500"));
    EXPECT_TRUE(logged(lines, LogLevel::Warning, "HTTP 503"));
}

TEST_F(AnalyticsUploaderTest, ARefusedBatchIsDroppedButThrottlingIsRetried) {
    // 61 events make three batches of 30, 30 and 1. The answers go 404 to the first, 429 and then
    // 200 to the second, and 200 to the last, hence 30 refused and 30 + 1 = 31 sent.
    queueEarlier(61);
    LoopbackServer server({404, 429, 200, 200});
    AnalyticsUploader up(options(server.url()));
    ASSERT_TRUE(server.waitForRequests(4));
    ASSERT_TRUE(eventually([&] { return up.stats().queued == 0; }));
    const auto r = server.requests();
    ASSERT_EQ(r.size(), 4u);
    // 404: events 1..30 are gone. 429: events 31..60 come again.
    EXPECT_EQ(r[2].body.at("events"), r[1].body.at("events"));
    EXPECT_EQ(names(server.accepted()), range(31, 61));
    const auto stats = up.stats();
    EXPECT_EQ(stats.refused, 30u);
    EXPECT_EQ(stats.sent, 31u);
    EXPECT_TRUE(logged(up.takeLogLines(), LogLevel::Warning, "refused a batch of 30 events (HTTP 404)"));
}

TEST_F(AnalyticsUploaderTest, NothingIsLostOrSentTwiceAcrossRestarts) {
    queueEarlier(45);
    {
        // Run 1: the first batch goes through, then the server fails; the game
        // ends while it waits to retry, with five new events in hand.
        LoopbackServer server({200, 500});
        auto o = options(server.url());
        o.firstRetryWait = 60s;
        AnalyticsUploader up(o);
        ASSERT_TRUE(server.waitForRequests(2));
        ASSERT_TRUE(eventually([&] { return up.stats().failures == 1; }));
        for (int i = 46; i <= 50; ++i)
            up.enqueue(event(i));
        EXPECT_EQ(names(server.accepted()), range(1, 30));
        // 45 - 30 + 5 = 20. The check does not wait, so events still held in memory for the store
        // delay have to be counted as well.
        EXPECT_EQ(up.stats().queued, 20u);
    }
    std::uint16_t closedPort = 0;
    {
        // A port nobody listens on.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // Binding to port 0 and closing again yields a port number that was free a moment ago. The
        // socket never listens, so connecting to it is refused.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        closedPort = ntohs(addr.sin_port);
        ::close(fd);
    }
    {
        // Run 2: no network at all.
        AnalyticsUploader up(options("http://127.0.0.1:" + std::to_string(closedPort) + "/v1/batch"));
        // Waiting for a second failure shows that the uploader tries again by itself after the
        // first.
        ASSERT_TRUE(eventually([&] { return up.stats().failures >= 2; }));
        EXPECT_EQ(up.stats().queued, 20u);
        EXPECT_TRUE(logged(up.takeLogLines(), LogLevel::Warning, "retrying in"));
    }
    // Run 3: the rest arrives, once.
    LoopbackServer server;
    AnalyticsUploader up(options(server.url()));
    ASSERT_TRUE(eventually([&] { return server.accepted().size() >= 20; }));
    ASSERT_TRUE(eventually([&] { return up.stats().queued == 0; }));
    // Events 31 to 45 are from the first queue and 46 to 50 from run 1. Together they show that
    // the failed attempts of runs 1 and 2 removed nothing.
    EXPECT_EQ(names(server.accepted()), range(31, 50));
}

TEST_F(AnalyticsUploaderTest, StopEndsATransferInProgressAndItsBatchGoesAgainNextRun) {
    queueEarlier(3);
    {
        // A server that answers 200 and then never sends the rest.
        vb::testing::TestHttpServer stalling;
        stalling.route("/v1/batch",
                       {.body = "x", .mode = vb::testing::TestHttpServer::Reply::Mode::StallAfterHeaders});
        AnalyticsUploader up(options(stalling.url("/v1/batch")));
        // Both conditions are needed: the server has seen the request, and the cache still counts
        // the transfer as running, so stop() has something to cancel.
        ASSERT_TRUE(eventually([&] { return stalling.hits("/v1/batch") == 1 && net->stats().active == 1; }));
        up.stop();
        // Read right after stop() with no jobs run in between, so the cancelling must have
        // happened inside the call. The transfer's end may take a few more rounds of the
        // dispatcher.
        EXPECT_EQ(net->stats().cancelled, 1u);
        EXPECT_TRUE(eventually([&] { return net->stats().active == 0; }))
            << "the transfer ended with the stop";
        EXPECT_EQ(up.stats().queued, 3u);
        // The 200 in the headers alone does not count as sent, since the reply was never
        // completed.
        EXPECT_EQ(up.stats().sent, 0u);
    }
    LoopbackServer server;
    AnalyticsUploader up(options(server.url()));
    ASSERT_TRUE(eventually([&] { return server.accepted().size() >= 3; }));
    EXPECT_EQ(names(server.accepted()), range(1, 3));
    ASSERT_TRUE(eventually([&] { return up.stats().queued == 0; }));
}

TEST_F(AnalyticsUploaderTest, WithoutTheNetworkRunningABatchWaitsAsAfterAFailure) {
    queueEarlier(2);
    Engine offline = Engine::forTests(); // an engine whose network never started
    // Checks the precondition: the uploader looks the cache up for each batch and must find none,
    // although the fixture started one.
    ASSERT_EQ(UrlCache::current(), nullptr);
    AnalyticsUploader up(options("http://127.0.0.1:9/v1/batch"));
    ASSERT_TRUE(eventually([&] { return up.stats().failures >= 2; }));
    EXPECT_EQ(up.stats().queued, 2u);
    EXPECT_TRUE(logged(up.takeLogLines(), LogLevel::Warning, "(the network is not running); retrying in"));
}

TEST_F(AnalyticsUploaderTest, AFullQueueDropsTheOldestAndSaysHowMany) {
    auto o = options();
    o.capacity = 5;
    {
        AnalyticsUploader up(o);
        for (int i = 1; i <= 8; ++i)
            up.enqueue(event(i));
        // stop() stores the inbox before it returns, so the counts below are final and need no
        // waiting. 8 events into 5 places drop 3.
        up.stop();
        EXPECT_EQ(up.stats().droppedTotal, 3u);
        EXPECT_EQ(up.stats().queued, 5u);
        EXPECT_TRUE(logged(up.takeLogLines(), LogLevel::Warning, "dropped the oldest, 3 dropped in all"));
    }
    // The count is kept for the next run, and the newest five are what is left.
    AnalyticsUploader up(o);
    EXPECT_EQ(up.stats().droppedTotal, 3u);
    up.stop();
    // Opened directly once the uploader has stopped. Asking for up to 10 events shows that no more
    // than the five are left.
    auto q = AnalyticsQueue::open(o.database, 5, nullptr);
    std::vector<std::string> left;
    for (const auto& e : q->front(10))
        left.push_back(json::parse(e.body).at("name"));
    EXPECT_EQ(left, range(4, 8));
}

TEST_F(AnalyticsUploaderTest, EveryEventIsAppendedToTheJournal) {
    // Each round destroys its uploader, so the second has to append to the journal of the first
    // instead of starting it anew. The events are 1 to 3 and then 4 to 6.
    for (int run = 0; run < 2; ++run) {
        AnalyticsUploader up(options());
        for (int i = 1; i <= 3; ++i)
            up.enqueue(event(run * 3 + i));
    }
    std::ifstream in(dir / "analytics.jsonl");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::vector<std::string> expected;
    for (int i = 1; i <= 6; ++i)
        expected.push_back(event(i));
    EXPECT_EQ(lines, expected);
}

TEST_F(AnalyticsUploaderTest, OnlyHttpAndHttpsEndpointsAreUsed) {
    struct Case {
        const char* url;
        bool accepted;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8080/batch", true},
        {"HTTPS://collect.example.invalid", true},
        {"file:///etc/passwd", false},
        {"ftp://collect.example.invalid/", false},
        {"gopher://x", false},
        {"http://", false},
        {"http:///path", false},
        {"https://host/a b", false},
        {"collect.example.invalid", false},
        {"", false},
    };
    // The table covers a scheme in capitals, which is accepted, and a missing host, a space, other
    // schemes and no scheme, which are not.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(AnalyticsUploader::isUploadUrl(c.url), c.accepted);
    }
    // A refused endpoint does not stop the uploader from being built; it only leaves uploading
    // off. The error names the accepted schemes without repeating the configured text.
    AnalyticsUploader up(options("file:///etc/passwd"));
    EXPECT_FALSE(up.stats().uploading);
    const auto lines = up.takeLogLines();
    EXPECT_TRUE(logged(lines, LogLevel::Error, "http:// or https://"));
    EXPECT_FALSE(logged(lines, LogLevel::Error, "/etc/passwd"));
}

} // namespace
} // namespace vb
