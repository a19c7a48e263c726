#pragma once
// TestHttpServer: a small HTTP/1.1 server on 127.0.0.1 for the network tests,
// with replies that misbehave on purpose (a stall after the headers, a body
// that trickles in, one that never ends, one cut short). Test code only.
//
//   vb::testing::TestHttpServer server;
//   server.route("/a.png", {.body = pngBytes});
//   server.route("/slow", {.body = std::string(1000, 'x'), .mode = Reply::Mode::Dribble});
//   server.route("/loop", {.status = 302, .headers = {{"Location", "/loop"}}});
//   fetch(server.url("/a.png?x=1"));
//   EXPECT_EQ(server.hits("/a.png"), 1);
//
// Routes match the path without the query. Unknown paths get a 404. Every
// reply closes its connection. Each connection lives at most
// kConnectionLimit, and everything stops when the server is destroyed, so a
// test can never leave it running.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace vb::testing {

class TestHttpServer {
public:
    struct Reply {
        enum class Mode {
            Whole,             // headers and the whole body at once
            StallAfterHeaders, // headers promising the body, then nothing
            Dribble,           // the body one byte every dribbleEvery
            Endless,           // no length, body bytes as fast as they go
            CutOff,            // the full length promised, cutAfter bytes sent, then closed
        };
        int status = 200;
        std::vector<std::pair<std::string, std::string>> headers{};
        std::string body{};
        Mode mode = Mode::Whole;
        std::chrono::milliseconds dribbleEvery{1000};
        std::size_t cutAfter = 0;
    };

    static constexpr std::chrono::seconds kConnectionLimit{10};

    TestHttpServer() {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listen_ < 0) throw std::runtime_error("socket");
        int yes = 1;
        ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        if (::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(listen_, 64) != 0) {
            ::close(listen_);
            throw std::runtime_error("cannot listen on 127.0.0.1");
        }
        socklen_t len = sizeof addr;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        acceptor_ = std::thread([this] { acceptLoop(); });
    }

    ~TestHttpServer() {
        stop_ = true;
        if (acceptor_.joinable()) acceptor_.join();
        std::vector<std::thread> conns;
        {
            std::lock_guard lock(mutex_);
            conns.swap(connections_);
        }
        for (auto& t : conns)
            if (t.joinable()) t.join();
        ::close(listen_);
    }

    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    void route(std::string path, Reply reply) {
        std::lock_guard lock(mutex_);
        routes_[std::move(path)] = std::move(reply);
    }

    int port() const { return port_; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::string url(std::string_view pathAndQuery) const { return base() + std::string(pathAndQuery); }

    // Requests that reached a path (query ignored).
    int hits(const std::string& path) const {
        std::lock_guard lock(mutex_);
        auto it = hits_.find(path);
        return it == hits_.end() ? 0 : it->second;
    }
    // The last request to a path: request line, headers and body as received.
    std::string lastRequest(const std::string& path) const {
        std::lock_guard lock(mutex_);
        auto it = last_.find(path);
        return it == last_.end() ? std::string() : it->second;
    }

private:
    using SteadyClock = std::chrono::steady_clock;

    void acceptLoop() {
        while (!stop_) {
            pollfd p{listen_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            std::lock_guard lock(mutex_);
            connections_.emplace_back([this, fd] {
                serve(fd);
                ::close(fd);
            });
        }
    }

    bool expired(SteadyClock::time_point start) const {
        return stop_ || SteadyClock::now() - start > kConnectionLimit;
    }

    // Waits up to ms for the client to hang up; true when it did (or we stop).
    bool clientGone(int fd, int ms) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0) return stop_.load();
        char c;
        return ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
    }

    bool sendAll(int fd, std::string_view data) {
        while (!data.empty()) {
            const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            data.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }

    void serve(int fd) {
        const auto start = SteadyClock::now();
        std::string request;
        std::size_t headerEnd = std::string::npos;
        char buf[4096];
        while (headerEnd == std::string::npos && request.size() < 65536 && !expired(start)) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) return;
            request.append(buf, static_cast<std::size_t>(n));
            headerEnd = request.find("\r\n\r\n");
        }
        if (headerEnd == std::string::npos) return;
        const std::string head = request.substr(0, headerEnd);
        std::size_t contentLength = 0;
        const std::string lowerHead = lower(head);
        if (auto at = lowerHead.find("\r\ncontent-length:"); at != std::string::npos)
            contentLength = std::stoul(head.substr(at + 17));
        if (lowerHead.find("\r\nexpect: 100-continue") != std::string::npos)
            sendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n");
        while (request.size() - headerEnd - 4 < contentLength && contentLength < (1u << 20) &&
               !expired(start)) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            request.append(buf, static_cast<std::size_t>(n));
        }

        // "GET /path?query HTTP/1.1"
        const std::size_t sp1 = head.find(' ');
        const std::size_t sp2 = head.find(' ', sp1 + 1);
        std::string target = sp1 == std::string::npos ? "/" : head.substr(sp1 + 1, sp2 - sp1 - 1);
        const std::string path = target.substr(0, target.find('?'));
        Reply reply;
        bool found = false;
        {
            std::lock_guard lock(mutex_);
            ++hits_[path];
            last_[path] = request;
            if (auto it = routes_.find(path); it != routes_.end()) {
                reply = it->second;
                found = true;
            }
        }
        if (!found) reply = Reply{.status = 404, .body = "not found"};
        respond(fd, reply, start);
    }

    void respond(int fd, const Reply& r, SteadyClock::time_point start) {
        std::string head = "HTTP/1.1 " + std::to_string(r.status) + " Test\r\nConnection: close\r\n";
        for (const auto& [k, v] : r.headers)
            head += k + ": " + v + "\r\n";
        using Mode = Reply::Mode;
        if (r.mode != Mode::Endless) head += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
        head += "\r\n";
        if (!sendAll(fd, head)) return;
        switch (r.mode) {
        case Mode::Whole:
            sendAll(fd, r.body);
            break;
        case Mode::CutOff:
            sendAll(fd, std::string_view(r.body).substr(0, r.cutAfter));
            break;
        case Mode::StallAfterHeaders:
            while (!expired(start) && !clientGone(fd, 20)) {
            }
            break;
        case Mode::Dribble:
            for (char c : r.body) {
                if (expired(start) || !sendAll(fd, std::string_view(&c, 1))) break;
                const auto until = SteadyClock::now() + r.dribbleEvery;
                bool gone = false;
                while (!gone && SteadyClock::now() < until && !expired(start))
                    gone = clientGone(fd, 20);
                if (gone) break;
            }
            break;
        case Mode::Endless: {
            const std::string chunk(16384, 'x');
            std::size_t sent = 0;
            while (!expired(start) && sent < (std::size_t{256} << 20) && sendAll(fd, chunk))
                sent += chunk.size();
            break;
        }
        }
        ::shutdown(fd, SHUT_WR);
        // Let the client read to the end before the socket closes.
        while (!expired(start) && !clientGone(fd, 20)) {
        }
    }

    static std::string lower(std::string s) {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return s;
    }

    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread acceptor_;
    mutable std::mutex mutex_;
    std::map<std::string, Reply> routes_;
    std::map<std::string, int> hits_;
    std::map<std::string, std::string> last_;
    std::vector<std::thread> connections_;
};

} // namespace vb::testing
