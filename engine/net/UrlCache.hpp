#pragma once
// UrlCache: the game's one way to fetch something by URL. Transfers run on a
// worker thread of its own (libcurl); every answer comes back on the main
// thread, through the MainThreadDispatcher, at the start of a later frame.
//
//   UrlCache& net = engine.startNetwork(                   // the engine's: UrlCache::current()
//       UrlCache::Options::forGame(contentHostUrl(), Paths::current().cache / "url"));
//   net.fetchImage({.url = thumbUrl, .store = UrlCache::Store::File},
//                  [](DecodedImage image) { ...make a texture... },
//                  [](const UrlError& e) { Log::warning("thumbnail: {0}", e.message); });
//   ...
//   std::uint64_t id = net.fetchBytes({.url = endpoint, .store = UrlCache::Store::None,
//                                      .post = HttpBody{"application/json", payload}, .acceptAny2xx = true},
//                                     onAnswer, onError);
//   net.cancel(id);   // no answer comes; a transfer in progress ends
//   ...
//   net.shutdown();   // at exit (the engine does it): ends transfers and joins the worker
//
// Stores. Memory keeps the bytes of a URL for the rest of the run (within a
// byte budget, least recently used first out); File keeps them on disk across
// runs (FileCache: one file per URL, named by its SHA-256); None fetches
// every time. A stored URL is answered from its store without a transfer.
// Only a complete 200 reply is stored, an image only once it has decoded, and
// never a POST. A stored image that no longer decodes is dropped and fetched
// again.
//
// Exactly one of the two callbacks runs for every fetch that is not
// cancelled, on the main thread, never inside the fetch call itself. Success is a transfer without a network
// error and a status of 200 or 304 (or any 2xx with acceptAny2xx); the bytes
// are the reply's body. Everything else is one UrlError with a readable
// message and the HTTP status when there was one.
//
// What is refused or cut short (every limit is in Options):
//   - schemes other than http:// and https://, also as a redirect target;
//     file:// only for files below Options::fileRoot (the content host when it
//     is itself a file:// address), after symlinks are resolved;
//   - hosts of the reserved .invalid domain, answered at once without a name
//     lookup (the built-in placeholder hosts);
//   - a connection that takes longer than connectTimeout, a transfer longer
//     than transferTimeout, fewer than lowSpeedBytes in any lowSpeedWindow;
//   - more than maxRedirects redirects (none for a request that does not
//     follow them: its 3xx answer is an error with that status);
//   - a body larger than maxBodyBytes (counted as it arrives);
//   - for images: anything but PNG or JPEG, and pictures larger than
//     imageLimits, checked on the header before decoding.
// TLS peers and host names are always verified. Stored entries and file://
// files are read only when they are regular files (a FIFO or a device is
// refused at once, never waited on).
//
// Threads. The fetch calls, shutdown() and current() are main-thread only; the
// stores, the transfers and decoding belong to the worker. Callbacks stay on
// the main thread for their whole life: the worker only ever sees request ids.

#include "engine/net/HttpForm.hpp"
#include "engine/net/ImageDecoder.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vb {

class MainThreadDispatcher;

struct UrlError {
    std::string message;
    long status = 0; // the HTTP status when a reply came, else 0
};

class UrlCache {
public:
    enum class Store { None, File, Memory };

    struct Options {
        // Folder of the File store; empty: File fetches are not kept on disk.
        std::filesystem::path cacheFolder;
        // file:// URLs are read only below this folder; empty: refused.
        std::filesystem::path fileRoot;

        std::chrono::milliseconds connectTimeout{10'000};
        // The whole transfer, redirects included.
        std::chrono::milliseconds transferTimeout{60'000};
        // A transfer still running must have received at least lowSpeedBytes
        // in each lowSpeedWindow, or it is given up as stalled. A thumbnail is
        // tens of kilobytes: a link that brings less than 1 KB in 15 s would
        // take minutes for one. 0 bytes: no check.
        std::size_t lowSpeedBytes = 1024;
        std::chrono::milliseconds lowSpeedWindow{15'000};
        long maxRedirects = 5;
        // Thumbnails are well under a megabyte, the JSON replies a few KB.
        std::size_t maxBodyBytes = std::size_t{8} << 20;
        ImageLimits imageLimits;
        std::size_t memoryCacheBytes = std::size_t{64} << 20;
        // Transfers at once; more wait their turn.
        int maxParallel = 6;
        // Where answers are posted; null: the running engine's.
        std::shared_ptr<MainThreadDispatcher> dispatcher;

        // The game's options: the File store in cacheFolder, and file://
        // reads allowed below the content host when it is a file:// address.
        static Options forGame(const std::string& contentHost, std::filesystem::path cacheFolder);
    };

    struct Request {
        std::string url{};
        Store store = Store::Memory;
        // Set: a POST of this form or body, never stored or answered from a
        // store. A body is sent at once, without waiting for "100 Continue".
        std::optional<HttpPost> post{};
        // Any 2xx counts as success, not only 200 (and 304).
        bool acceptAny2xx = false;
        bool followRedirects = true;
    };

    using BytesDone = std::function<void(std::vector<std::uint8_t> bytes)>;
    using ImageDone = std::function<void(DecodedImage image)>;
    using Failed = std::function<void(const UrlError& error)>;

    struct Stats {
        std::uint64_t requests = 0;   // fetches asked for
        std::uint64_t memoryHits = 0; // answered from the Memory store
        std::uint64_t fileHits = 0;   // answered from the File store
        std::uint64_t localReads = 0; // file:// reads
        std::uint64_t transfers = 0;  // network transfers started
        std::uint64_t succeeded = 0;  // fetches answered with success
        std::uint64_t failed = 0;     // fetches answered with an error
        std::uint64_t cancelled = 0;  // fetches dropped by cancel() before their answer
        std::uint64_t stored = 0;     // entries written to the File store
        std::size_t active = 0;       // transfers running now
        std::size_t waiting = 0;      // fetches not started yet
        std::size_t memoryEntries = 0;
        std::size_t memoryBytes = 0;
    };

    // Starts the worker. Must be made on the main thread while an Engine runs,
    // unless Options::dispatcher is given.
    explicit UrlCache(Options options);
    // shutdown().
    ~UrlCache();
    UrlCache(const UrlCache&) = delete;
    UrlCache& operator=(const UrlCache&) = delete;

    // The body of a URL. The fetch's id, for cancel(); 0 after shutdown().
    std::uint64_t fetchBytes(Request request, BytesDone done, Failed failed);
    // The body of a URL decoded as a PNG or JPEG picture.
    std::uint64_t fetchImage(Request request, ImageDone done, Failed failed);
    // Drops a fetch: neither callback runs (they are destroyed here), and its
    // transfer ends if it started. Unknown or answered ids are ignored.
    void cancel(std::uint64_t id);

    // Ends every transfer, joins the worker and drops the callbacks still
    // waiting (the game is ending; their owners may be gone). Later fetches
    // fail with "the network is shut down". Idempotent. Bounded: it waits at
    // most a second for the worker; a worker still stuck in the system then
    // (a file, a name lookup) is left to end on its own, with a warning.
    void shutdown();
    bool isShutDown() const;

    Stats stats() const;
    const Options& options() const;

    // The running engine's cache (Engine::startNetwork); null before it
    // started one, and when no engine runs.
    static UrlCache* current();

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

} // namespace vb
