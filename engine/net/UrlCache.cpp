#include "engine/net/UrlCache.hpp"

#include "engine/core/Assert.hpp"
#include "engine/core/Current.hpp"
#include "engine/core/Log.hpp"
#include "engine/net/FileCache.hpp"
#include "engine/net/MemoryCache.hpp"
#include "engine/net/Url.hpp"
#include "engine/platform/FileRead.hpp"
#include "engine/platform/MainThreadDispatcher.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <variant>

// Index:
//   --- Shared state ---   what the main thread and the worker both see
//   --- Worker ---         serving a fetch from a store or a local file
//   --- Transfers ---      libcurl: options, callbacks, completion, stalls
//   --- Main thread ---    fetches, answers, shutdown, stats

namespace vb {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

namespace {

// curl_global_init must not race other threads using libcurl; the first
// cache does it on the main thread.
void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Leftover temporary files of a run that ended mid-write are this old at least.
constexpr std::chrono::seconds kLeftoverAge{600};

// The longest shutdown() waits for the worker to end.
constexpr std::chrono::milliseconds kShutdownWait{1000};

} // namespace

// --- Shared state ---

struct UrlCache::Impl : std::enable_shared_from_this<UrlCache::Impl> {
    struct Job {
        std::uint64_t id = 0;
        Request request;
        bool image = false;
    };
    struct Result {
        std::uint64_t id = 0;
        bool ok = false;
        std::vector<std::uint8_t> bytes;
        DecodedImage image;
        UrlError error;
    };
    struct Callbacks {
        BytesDone bytes;
        ImageDone image;
        Failed failed;
    };
    struct Transfer {
        Job job;
        CURL* easy = nullptr;
        curl_mime* mime = nullptr;
        curl_slist* headers = nullptr;
        std::vector<std::uint8_t> body;
        std::size_t received = 0; // header and body bytes
        std::size_t maxBody = 0;
        bool tooLarge = false;
        char error[CURL_ERROR_SIZE] = {};
        SteadyClock::time_point windowStart;
        std::size_t windowReceived = 0;
    };

    explicit Impl(Options o) : options(std::move(o)), memory(options.memoryCacheBytes) {
        if (!options.cacheFolder.empty()) files.emplace(options.cacheFolder);
        if (!options.fileRoot.empty()) {
            std::error_code ec;
            fileRoot = fs::weakly_canonical(options.fileRoot, ec);
            if (ec) fileRoot = options.fileRoot.lexically_normal();
        }
        if (options.maxParallel < 1) options.maxParallel = 1;
    }

    Options options;
    std::shared_ptr<MainThreadDispatcher> dispatcher;
    fs::path fileRoot; // canonical

    // Main thread only.
    std::unordered_map<std::uint64_t, Callbacks> pending;
    std::uint64_t nextId = 1;
    bool shutDown = false;

    // Guarded by mutex.
    mutable std::mutex mutex;
    std::deque<Job> inbox;
    std::vector<std::uint64_t> cancelled; // ids the main thread let go of
    bool stop = false;
    bool workerDone = false; // run() has returned and freed `multi`
    std::condition_variable workerDoneCv;
    Stats stats;

    // Made before the worker starts and freed by the worker as it ends (under
    // mutex once stop is set), so that a worker left behind by shutdown()
    // still owns it. Wakeups come from the main thread.
    CURLM* multi = nullptr;
    std::thread worker;

    // Worker only.
    MemoryCache memory;
    std::optional<FileCache> files;
    std::deque<Job> waiting;
    std::vector<std::unique_ptr<Transfer>> active;

    void run();
    void serve(Job job);
    void answer(const Job& job, std::vector<std::uint8_t> bytes, long status, Store keepIn);
    bool answerStored(const Job& job, std::vector<std::uint8_t> bytes);
    void fail(std::uint64_t id, std::string message, long status = 0);
    void warn(std::string text); // a log line, written on the main thread
    void post(Result result);
    bool readLocal(const Job& job, std::vector<std::uint8_t>& bytes, std::string& error);
    void start(Job job);
    void finish(Transfer& t, CURLcode code);
    void dropTransfer(Transfer& t);
    void checkStalls(SteadyClock::time_point now);
    void drop(const std::vector<std::uint64_t>& ids, std::deque<Job>& taken);
    void publish();
    void syncMemoryStats();
    static std::size_t onBody(char* data, std::size_t size, std::size_t n, void* user);
    static std::size_t onHeader(char* data, std::size_t size, std::size_t n, void* user);

    void complete(Result result); // main thread
};

// --- Worker ---

void UrlCache::Impl::run() {
    if (files) files->removeLeftovers(kLeftoverAge);
    while (true) {
        std::deque<Job> taken;
        std::vector<std::uint64_t> dropped;
        {
            std::lock_guard lock(mutex);
            if (stop) break;
            taken.swap(inbox);
            dropped.swap(cancelled);
        }
        if (!dropped.empty()) drop(dropped, taken);
        for (Job& job : taken)
            serve(std::move(job));
        while (static_cast<int>(active.size()) < options.maxParallel && !waiting.empty()) {
            Job next = std::move(waiting.front());
            waiting.pop_front();
            start(std::move(next));
        }
        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* t = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
            const CURLcode code = msg->data.result;
            if (t) finish(*t, code); // msg is invalid after this
        }
        checkStalls(SteadyClock::now());
        publish();
        // Short waits while transfers run, so that stalls are seen in time;
        // a new fetch or shutdown() wakes the poll at once.
        const auto window = options.lowSpeedWindow.count();
        const int wait = active.empty() ? 1000 : static_cast<int>(std::clamp<long long>(window / 4, 10, 100));
        curl_multi_poll(multi, nullptr, 0, wait, nullptr);
    }
    // Ending: transfers are dropped without answers (the main thread has
    // already let go of their callbacks).
    while (!active.empty())
        dropTransfer(*active.back());
    waiting.clear();
    publish();
    std::lock_guard lock(mutex);
    curl_multi_cleanup(multi);
    multi = nullptr;
    workerDone = true;
    workerDoneCv.notify_all();
}

// Cancelled fetches: not served, not started, or their transfers ended, all
// without an answer (the main thread has already let go of the callbacks).
void UrlCache::Impl::drop(const std::vector<std::uint64_t>& ids, std::deque<Job>& taken) {
    auto isDropped = [&](std::uint64_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
    auto jobDropped = [&](const Job& j) { return isDropped(j.id); };
    taken.erase(std::remove_if(taken.begin(), taken.end(), jobDropped), taken.end());
    waiting.erase(std::remove_if(waiting.begin(), waiting.end(), jobDropped), waiting.end());
    std::vector<Transfer*> ending;
    for (const auto& t : active)
        if (isDropped(t->job.id)) ending.push_back(t.get());
    for (Transfer* t : ending)
        dropTransfer(*t);
}

void UrlCache::Impl::serve(Job job) {
    UrlInfo url;
    std::string error;
    if (!parseUrl(job.request.url, url, error)) return fail(job.id, error);

    if (url.scheme == "file") {
        if (fileRoot.empty()) return fail(job.id, "file:// addresses are not fetched");
        std::vector<std::uint8_t> bytes;
        if (!readLocal(job, bytes, error)) return fail(job.id, error);
        {
            std::lock_guard lock(mutex);
            ++stats.localReads;
        }
        // A local file needs no copy on disk; the Memory store may keep it.
        const Store keepIn = job.request.store == Store::Memory ? Store::Memory : Store::None;
        return answer(job, std::move(bytes), 200, keepIn);
    }
    if (url.scheme != "http" && url.scheme != "https")
        return fail(job.id, "only http:// and https:// addresses are fetched, not " + url.scheme + "://");
    if (isReservedInvalidHost(url.host))
        return fail(job.id, "no such host: " + url.host + " (the .invalid domain never exists)");

    if (!job.request.post) {
        const std::string& key = job.request.url;
        if (job.request.store == Store::Memory) {
            if (const auto* hit = memory.find(key)) {
                {
                    std::lock_guard lock(mutex);
                    ++stats.memoryHits;
                }
                if (answerStored(job, *hit)) return;
                memory.erase(key); // not a picture after all: fetch it anew
                syncMemoryStats();
            }
        } else if (job.request.store == Store::File && files) {
            auto hit = files->read(key, options.maxBodyBytes, error);
            if (!error.empty()) warn(error);
            if (hit) {
                {
                    std::lock_guard lock(mutex);
                    ++stats.fileHits;
                }
                if (answerStored(job, std::move(*hit))) return;
                files->remove(key);
            }
        }
    }
    waiting.push_back(std::move(job));
}

// Answers from a stored entry; false when a picture was asked for and the
// entry does not decode (the caller drops it and fetches anew).
bool UrlCache::Impl::answerStored(const Job& job, std::vector<std::uint8_t> bytes) {
    if (!job.image) {
        answer(job, std::move(bytes), 200, Store::None);
        return true;
    }
    Result r;
    r.id = job.id;
    std::string error;
    if (!decodeImage(bytes, options.imageLimits, r.image, error)) return false;
    r.ok = true;
    post(std::move(r));
    return true;
}

// A body that arrived (or was read): decode it when a picture is asked for,
// keep it in `keepIn` when it may be kept, and answer.
void UrlCache::Impl::answer(const Job& job, std::vector<std::uint8_t> bytes, long status, Store keepIn) {
    Result r;
    r.id = job.id;
    std::string error;
    if (job.image && !decodeImage(bytes, options.imageLimits, r.image, error))
        return fail(job.id, error, status);
    // A 304 carries no body of its own: nothing to keep.
    const bool storable = status == 200 && !job.request.post;
    if (storable && keepIn == Store::Memory) {
        memory.put(job.request.url, bytes);
        syncMemoryStats();
    } else if (storable && keepIn == Store::File && files) {
        if (files->write(job.request.url, bytes, error)) {
            std::lock_guard lock(mutex);
            ++stats.stored;
        } else {
            warn(error);
        }
    }
    r.ok = true;
    if (!job.image) r.bytes = std::move(bytes);
    post(std::move(r));
}

void UrlCache::Impl::fail(std::uint64_t id, std::string message, long status) {
    Result r;
    r.id = id;
    r.error = {std::move(message), status};
    post(std::move(r));
}

// Log is main-thread only: the worker hands its lines over like its answers.
void UrlCache::Impl::warn(std::string text) {
    dispatcher->post([text = std::move(text)] { Log::warning("url cache: {0}", text); });
}

void UrlCache::Impl::post(Result result) {
    {
        std::lock_guard lock(mutex);
        ++(result.ok ? stats.succeeded : stats.failed);
    }
    // The job holds only the result and a weak handle: if the cache is gone
    // when it runs, or the dispatcher refuses it, nothing of the game's is
    // touched off the main thread.
    dispatcher->post([weak = weak_from_this(), r = std::move(result)]() mutable {
        if (auto self = weak.lock()) self->complete(std::move(r));
    });
}

// A file below the content root, read whole (within the body limit).
bool UrlCache::Impl::readLocal(const Job& job, std::vector<std::uint8_t>& bytes, std::string& error) {
    if (job.request.post) {
        error = "a file:// address cannot take a POST";
        return false;
    }
    auto path = pathOfFileUrl(job.request.url, error);
    if (!path) return false;
    std::error_code ec;
    const fs::path real = fs::canonical(*path, ec);
    if (ec) {
        error = fmt::format("cannot read {}: {}", path->string(), ec.message());
        return false;
    }
    auto [rootEnd, realIt] = std::mismatch(fileRoot.begin(), fileRoot.end(), real.begin(), real.end());
    if (rootEnd != fileRoot.end()) {
        error = fmt::format("{} is outside the content folder", path->string());
        return false;
    }
    // A FIFO or a device below the root is refused at once, never waited on.
    if (FileRead::read(real, options.maxBodyBytes, bytes, error) == FileRead::Status::Ok) return true;
    bytes.clear();
    return false;
}

// --- Transfers ---

std::size_t UrlCache::Impl::onBody(char* data, std::size_t size, std::size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t bytes = size * n;
    t->received += bytes;
    if (t->body.size() + bytes > t->maxBody) {
        t->tooLarge = true;
        return 0; // ends the transfer with CURLE_WRITE_ERROR
    }
    t->body.insert(t->body.end(), reinterpret_cast<std::uint8_t*>(data),
                   reinterpret_cast<std::uint8_t*>(data) + bytes);
    return bytes;
}

std::size_t UrlCache::Impl::onHeader(char*, std::size_t size, std::size_t n, void* user) {
    static_cast<Transfer*>(user)->received += size * n;
    return size * n;
}

void UrlCache::Impl::start(Job job) {
    auto t = std::make_unique<Transfer>();
    t->job = std::move(job);
    t->maxBody = options.maxBodyBytes;
    t->windowStart = SteadyClock::now();
    CURL* easy = curl_easy_init();
    if (!easy) return fail(t->job.id, "cannot start a transfer (out of memory)");
    t->easy = easy;
    curl_easy_setopt(easy, CURLOPT_URL, t->job.request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, t.get());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, t->job.request.followRedirects ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, options.maxRedirects);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Ending a transfer never waits for a name lookup still running.
    curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeout.count()));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(options.transferTimeout.count()));
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBodyBytes));
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING,
                     ""); // what libcurl can decode; the cap counts decoded bytes
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "voxbloom/" VB_VERSION);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, t.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->error);
    if (const HttpForm* form = t->job.request.post ? std::get_if<HttpForm>(&*t->job.request.post) : nullptr) {
        t->mime = curl_mime_init(easy);
        for (const HttpForm::Part& p : form->parts) {
            curl_mimepart* part = curl_mime_addpart(t->mime);
            curl_mime_name(part, p.name.c_str());
            curl_mime_data(part, reinterpret_cast<const char*>(p.data.data()), p.data.size());
            if (!p.fileName.empty()) {
                curl_mime_filename(part, p.fileName.c_str());
                curl_mime_type(part, "application/octet-stream");
            }
        }
        curl_easy_setopt(easy, CURLOPT_MIMEPOST, t->mime);
    } else if (const HttpBody* body =
                   t->job.request.post ? std::get_if<HttpBody>(&*t->job.request.post) : nullptr) {
        // The content type becomes a header line: it must not start another.
        if (body->contentType.find_first_of("\r\n") != std::string::npos) {
            const std::uint64_t id = t->job.id;
            curl_easy_cleanup(easy);
            return fail(id, "the content type of a POST has a line break");
        }
        t->headers = curl_slist_append(t->headers, ("Content-Type: " + body->contentType).c_str());
        // Send the body at once, without a 100-continue round trip.
        t->headers = curl_slist_append(t->headers, "Expect:");
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t->headers);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->data.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body->data.data()); // the job outlives the transfer
    }
    if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
        const std::uint64_t id = t->job.id;
        curl_mime_free(t->mime);
        curl_slist_free_all(t->headers);
        curl_easy_cleanup(easy);
        return fail(id, "cannot start a transfer");
    }
    active.push_back(std::move(t));
    std::lock_guard lock(mutex);
    ++stats.transfers;
    stats.active = active.size();
}

void UrlCache::Impl::finish(Transfer& t, CURLcode code) {
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    Job job = std::move(t.job);
    std::vector<std::uint8_t> body = std::move(t.body);
    std::string message;
    if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        message = fmt::format("the reply is larger than {} bytes", options.maxBodyBytes);
    } else if (code != CURLE_OK) {
        message = t.error[0] ? t.error : curl_easy_strerror(code);
    }
    dropTransfer(t); // t is gone from here on
    if (!message.empty()) return fail(job.id, std::move(message), status);
    const bool accepted = status == 200 || status == 304 || (job.request.acceptAny2xx && status / 100 == 2);
    if (!accepted) return fail(job.id, fmt::format("HTTP {}", status), status);
    const Store keepIn = job.request.store;
    answer(job, std::move(body), status, keepIn);
}

void UrlCache::Impl::dropTransfer(Transfer& t) {
    curl_multi_remove_handle(multi, t.easy);
    curl_easy_cleanup(t.easy);
    curl_mime_free(t.mime);
    curl_slist_free_all(t.headers);
    auto it = std::find_if(active.begin(), active.end(), [&](const auto& p) { return p.get() == &t; });
    if (it != active.end()) active.erase(it);
    std::lock_guard lock(mutex);
    stats.active = active.size();
}

// A transfer that brought fewer than lowSpeedBytes in its last window is given
// up; libcurl's own low-speed check counts whole seconds only.
void UrlCache::Impl::checkStalls(SteadyClock::time_point now) {
    if (options.lowSpeedBytes == 0) return;
    std::vector<Transfer*> stalled;
    for (const auto& t : active) {
        if (now - t->windowStart < options.lowSpeedWindow) continue;
        if (t->received - t->windowReceived < options.lowSpeedBytes) {
            stalled.push_back(t.get());
        } else {
            t->windowStart = now;
            t->windowReceived = t->received;
        }
    }
    for (Transfer* t : stalled) {
        const std::uint64_t id = t->job.id;
        long status = 0;
        curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
        dropTransfer(*t);
        fail(id,
             fmt::format("the transfer stalled: fewer than {} bytes in {} ms", options.lowSpeedBytes,
                         options.lowSpeedWindow.count()),
             status);
    }
}

void UrlCache::Impl::publish() {
    std::lock_guard lock(mutex);
    stats.waiting = waiting.size() + inbox.size();
}

// Before the answer is posted, so a caller that got it sees the store as it is.
void UrlCache::Impl::syncMemoryStats() {
    std::lock_guard lock(mutex);
    stats.memoryEntries = memory.entries();
    stats.memoryBytes = memory.bytes();
}

// --- Main thread ---

UrlCache::Options UrlCache::Options::forGame(const std::string& contentHost, fs::path cacheFolder) {
    Options o;
    o.cacheFolder = std::move(cacheFolder);
    std::string error;
    UrlInfo info;
    if (parseUrl(contentHost, info, error) && info.scheme == "file") {
        if (auto root = pathOfFileUrl(contentHost, error))
            o.fileRoot = *root;
        else
            Log::error("content_host {0}: {1}", contentHost, error);
    }
    return o;
}

UrlCache::UrlCache(Options options) : impl_(std::make_shared<Impl>(std::move(options))) {
    impl_->dispatcher =
        impl_->options.dispatcher ? impl_->options.dispatcher : MainThreadDispatcher::current();
    VB_ASSERT(impl_->dispatcher &&
              "a UrlCache answers through a dispatcher: make it while an Engine runs, or pass one");
    initCurlOnce();
    initImageDecoders();
    impl_->multi = curl_multi_init();
    VB_ASSERT(impl_->multi && "libcurl could not make a multi handle");
    curl_multi_setopt(impl_->multi, CURLMOPT_MAX_HOST_CONNECTIONS,
                      static_cast<long>(impl_->options.maxParallel));
    // The worker holds a share of the state: should shutdown() leave it
    // behind, what it still touches stays alive until it ends.
    impl_->worker = std::thread([impl = impl_] { impl->run(); });
}

UrlCache::~UrlCache() {
    shutdown();
}

void UrlCache::shutdown() {
    Impl& d = *impl_;
    if (d.shutDown) return;
    d.shutDown = true;
    bool done = false;
    {
        std::unique_lock lock(d.mutex);
        d.stop = true;
        curl_multi_wakeup(d.multi); // under the lock: the worker frees the handle only once it holds it
        done = d.workerDoneCv.wait_for(lock, kShutdownWait, [&] { return d.workerDone; });
    }
    if (d.worker.joinable()) {
        if (done) {
            d.worker.join();
        } else {
            // Stuck in the system (a file, a lookup): the game does not wait
            // for it. The worker keeps its own share of the state and frees it
            // when it gets out; nothing it still posts reaches a callback.
            Log::warning("url cache: the network worker did not stop within {0} ms; it is left to end on its own",
                         kShutdownWait.count());
            d.worker.detach();
        }
    }
    if (!d.pending.empty()) Log::info("url cache: {0} requests dropped as the game ends", d.pending.size());
    d.pending.clear();
}

bool UrlCache::isShutDown() const {
    return impl_->shutDown;
}

namespace {

// A fetch after shutdown still answers once, on the main thread.
void refuse(MainThreadDispatcher& dispatcher, UrlCache::Failed failed) {
    dispatcher.post([failed = std::move(failed)] {
        if (failed) failed(UrlError{"the network is shut down", 0});
    });
}

} // namespace

std::uint64_t UrlCache::fetchBytes(Request request, BytesDone done, Failed failed) {
    Impl& d = *impl_;
    if (d.shutDown) {
        refuse(*d.dispatcher, std::move(failed));
        return 0;
    }
    const std::uint64_t id = d.nextId++;
    d.pending[id] = {std::move(done), nullptr, std::move(failed)};
    {
        std::lock_guard lock(d.mutex);
        ++d.stats.requests;
        d.inbox.push_back({id, std::move(request), false});
    }
    curl_multi_wakeup(d.multi);
    return id;
}

std::uint64_t UrlCache::fetchImage(Request request, ImageDone done, Failed failed) {
    Impl& d = *impl_;
    if (d.shutDown) {
        refuse(*d.dispatcher, std::move(failed));
        return 0;
    }
    const std::uint64_t id = d.nextId++;
    d.pending[id] = {nullptr, std::move(done), std::move(failed)};
    {
        std::lock_guard lock(d.mutex);
        ++d.stats.requests;
        d.inbox.push_back({id, std::move(request), true});
    }
    curl_multi_wakeup(d.multi);
    return id;
}

void UrlCache::cancel(std::uint64_t id) {
    Impl& d = *impl_;
    auto it = d.pending.find(id);
    if (it == d.pending.end()) return; // answered, cancelled already, or never made
    d.pending.erase(it);
    if (d.shutDown) return;
    {
        std::lock_guard lock(d.mutex);
        ++d.stats.cancelled;
        d.cancelled.push_back(id);
    }
    curl_multi_wakeup(d.multi);
}

void UrlCache::Impl::complete(Result r) {
    auto it = pending.find(r.id);
    if (it == pending.end()) return; // dropped by shutdown
    Callbacks cb = std::move(it->second);
    pending.erase(it);
    if (!r.ok) {
        if (cb.failed) cb.failed(r.error);
    } else if (cb.image) {
        cb.image(std::move(r.image));
    } else if (cb.bytes) {
        cb.bytes(std::move(r.bytes));
    }
}

UrlCache::Stats UrlCache::stats() const {
    std::lock_guard lock(impl_->mutex);
    Stats s = impl_->stats;
    s.waiting = std::max(s.waiting, impl_->inbox.size());
    return s;
}

const UrlCache::Options& UrlCache::options() const {
    return impl_->options;
}

UrlCache* UrlCache::current() { return Current<UrlCache>::get(); }

} // namespace vb
