#include "game/services/AnalyticsUploader.hpp"

#include "engine/core/Assert.hpp"
#include "engine/net/UrlCache.hpp"
#include "engine/platform/MainThreadDispatcher.hpp"
#include "engine/platform/WorkQueue.hpp"
#include "game/services/AnalyticsQueue.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <mutex>
#include <utility>

// Index:
//   --- State ---         who touches what
//   --- Main thread ---   construction, enqueue, stop, stats, the transfers
//   --- Storing ---       the inbox into the queue and the journal (work queue)
//   --- Upload ---        batches, answers, retry waits (work queue)

namespace vb {

namespace {

using Clock = std::chrono::steady_clock;

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

} // namespace

// --- State ---

struct AnalyticsUploader::Impl : std::enable_shared_from_this<AnalyticsUploader::Impl> {
    enum class Outcome { Sent, Refused, Retry };
    struct Answer {
        Outcome outcome;
        long status = 0;    // HTTP status, 0 when none came
        std::string reason; // what went wrong, for the log
    };
    // The batch with the network.
    struct Batch {
        std::int64_t last = 0; // the queue id of its newest event
        std::size_t count = 0;
    };

    explicit Impl(Options o) : options(std::move(o)) {}
    ~Impl();

    void report(LogLevel level, std::string text);
    void publish(); // copies the queue's counters for stats(); mutex held

    // Main thread.
    void startTransfer(std::string payload, Batch batch);
    void transferDone(Answer answer, Batch batch);

    // Work queue.
    void scheduleStore(std::chrono::milliseconds delay);
    void storeInbox();
    bool store();
    void writeJournal(const std::vector<std::string>& lines);
    void sendNext();
    void answered(const Answer& answer, Batch batch);

    Options options;
    bool uploading = false;
    std::shared_ptr<MainThreadDispatcher> dispatcher;

    // Work queue only (and the constructor and destructor, before and after it runs).
    std::unique_ptr<AnalyticsQueue> queue;
    std::FILE* journal = nullptr;
    bool journalFailed = false;
    std::vector<std::string> pending; // taken from the inbox, not stored yet
    std::uint64_t failures = 0;
    std::uint64_t lastDropWarning = 0;
    bool sending = false;       // a batch is with the network
    bool sendScheduled = false; // a sendNext is waiting in the work queue

    // Main thread only.
    std::uint64_t transfer = 0; // the URL cache's id of the batch in flight, 0: none
    UrlCache* transferCache = nullptr;
    bool stopped = false;

    mutable std::mutex mutex; // guards everything below
    std::vector<std::string> inbox;
    std::size_t inFlight = 0; // taken from the inbox, not stored yet
    bool storeScheduled = false;
    bool stopping = false;
    Clock::time_point nextAttempt{};
    std::vector<LogLine> outbox;
    Stats published;

    // Last, so that it stops (its jobs use everything above) before the rest goes.
    WorkQueue work{"analytics"};
};

AnalyticsUploader::Impl::~Impl() {
    work.stop();
    if (journal) std::fclose(journal);
}

void AnalyticsUploader::Impl::report(LogLevel level, std::string text) {
    std::lock_guard lock(mutex);
    outbox.push_back({level, std::move(text)});
}

void AnalyticsUploader::Impl::publish() {
    published.queued = queue->size();
    published.droppedTotal = queue->droppedTotal();
    published.failures = failures;
    published.uploading = uploading;
    published.durable = !queue->inMemory();
}

// --- Main thread ---

bool AnalyticsUploader::isUploadUrl(std::string_view url) {
    for (std::string_view scheme : {"http://", "https://"}) {
        if (!startsWithNoCase(url, scheme)) continue;
        const std::string_view rest = url.substr(scheme.size());
        return !rest.empty() && rest.front() != '/' &&
               rest.find_first_of(" \t\r\n") == std::string_view::npos;
    }
    return false;
}

AnalyticsUploader::AnalyticsUploader(Options options) : impl_(std::make_shared<Impl>(std::move(options))) {
    Impl& d = *impl_;
    Options& o = d.options;
    if (o.batchSize < 1) o.batchSize = 1;
    if (o.firstRetryWait.count() < 1) o.firstRetryWait = std::chrono::milliseconds(1);
    if (o.longestRetryWait < o.firstRetryWait) o.longestRetryWait = o.firstRetryWait;

    d.queue = AnalyticsQueue::open(
        o.database, o.capacity, [&d](LogLevel level, std::string text) { d.report(level, std::move(text)); });
    if (!o.journal.empty()) {
        d.journal = std::fopen(o.journal.string().c_str(), "ab");
        if (!d.journal)
            d.report(LogLevel::Warning,
                     fmt::format("analytics: cannot append to {}; events are not copied there",
                                 o.journal.string()));
    }
    if (!o.endpoint.empty()) {
        d.dispatcher = o.dispatcher ? o.dispatcher : MainThreadDispatcher::current();
        // The address itself is not logged: it may carry a key.
        if (!isUploadUrl(o.endpoint))
            d.report(LogLevel::Error, "analytics: analytics_endpoint must be an http:// or https:// address; "
                                      "events stay on this machine");
        else if (!d.dispatcher)
            d.report(LogLevel::Error,
                     "analytics: uploads need a running frame loop; events stay on this machine");
        else
            d.uploading = true;
    }
    {
        std::lock_guard lock(d.mutex);
        d.publish();
    }
    if (d.uploading) d.work.post([&d] { d.sendNext(); });
}

AnalyticsUploader::~AnalyticsUploader() {
    stop();
}

void AnalyticsUploader::enqueue(std::string body) {
    VB_ASSERT(body.find('\n') == std::string::npos && "an analytics event is one line of JSON");
    Impl& d = *impl_;
    bool schedule = false;
    {
        std::lock_guard lock(d.mutex);
        if (d.stopping) return;
        d.inbox.push_back(std::move(body));
        schedule = !std::exchange(d.storeScheduled, true);
    }
    if (schedule) d.work.postAfter(d.options.storeDelay, [&d] { d.storeInbox(); });
}

void AnalyticsUploader::stop() {
    Impl& d = *impl_;
    if (d.stopped) return;
    d.stopped = true;
    {
        std::lock_guard lock(d.mutex);
        d.stopping = true;
    }
    // The batch in flight stays queued: it goes again next run.
    if (d.transfer && d.transferCache == UrlCache::current()) d.transferCache->cancel(d.transfer);
    d.transfer = 0;
    d.transferCache = nullptr;
    // The last store runs now; retries and sends meant for later are dropped.
    d.work.post([&d] {
        d.storeInbox();
        if (!d.pending.empty())
            d.report(LogLevel::Error,
                     fmt::format("analytics: {} events could not be stored before the game ended",
                                 d.pending.size()));
    });
    d.work.stop();
}

std::vector<LogLine> AnalyticsUploader::takeLogLines() {
    std::lock_guard lock(impl_->mutex);
    return std::exchange(impl_->outbox, {});
}

AnalyticsUploader::Stats AnalyticsUploader::stats() const {
    const Impl& d = *impl_;
    std::lock_guard lock(d.mutex);
    Stats s = d.published;
    s.queued += d.inbox.size() + d.inFlight;
    if (s.failures > 0) {
        const double left = std::chrono::duration<double>(d.nextAttempt - Clock::now()).count();
        s.retryIn = left > 0 ? left : 0;
    }
    return s;
}

// A batch from the work queue goes to the network; its answer comes back here
// and goes on to the work queue.
void AnalyticsUploader::Impl::startTransfer(std::string payload, Batch batch) {
    if (stopped) return;
    UrlCache* net = UrlCache::current();
    if (!net || net->isShutDown())
        return transferDone({Outcome::Retry, 0, "the network is not running"}, batch);
    std::weak_ptr<Impl> weak = weak_from_this();
    transferCache = net;
    transfer = net->fetchBytes(
        {.url = options.endpoint,
         .store = UrlCache::Store::None,
         .post = HttpBody{"application/json", std::move(payload)},
         .acceptAny2xx = true,
         .followRedirects = false},
        [weak, batch](std::vector<std::uint8_t>) {
            if (auto self = weak.lock()) self->transferDone({Outcome::Sent, 200, {}}, batch);
        },
        [weak, batch](const UrlError& e) {
            auto self = weak.lock();
            if (!self) return;
            // 408 and 429 are the server asking to come back later, not a
            // verdict on the batch; a 2xx whose reply broke off is retried too.
            if (e.status >= 400 && e.status < 500 && e.status != 408 && e.status != 429)
                return self->transferDone({Outcome::Refused, e.status, {}}, batch);
            const bool noVerdict = e.status == 0 || e.status / 100 == 2;
            self->transferDone(
                {Outcome::Retry, e.status, noVerdict ? e.message : fmt::format("HTTP {}", e.status)}, batch);
        });
}

void AnalyticsUploader::Impl::transferDone(Answer answer, Batch batch) {
    transfer = 0;
    transferCache = nullptr;
    work.post([this, answer = std::move(answer), batch] { answered(answer, batch); });
}

// --- Storing ---

void AnalyticsUploader::Impl::scheduleStore(std::chrono::milliseconds delay) {
    bool schedule = false;
    {
        std::lock_guard lock(mutex);
        schedule = !std::exchange(storeScheduled, true);
    }
    if (schedule) work.postAfter(delay, [this] { storeInbox(); });
}

void AnalyticsUploader::Impl::storeInbox() {
    std::vector<std::string> taken;
    {
        std::lock_guard lock(mutex);
        taken = std::exchange(inbox, {});
        storeScheduled = false;
        inFlight = pending.size() + taken.size();
    }
    writeJournal(taken);
    pending.insert(pending.end(), std::make_move_iterator(taken.begin()),
                   std::make_move_iterator(taken.end()));
    const bool stored = store();
    bool stopped;
    {
        std::lock_guard lock(mutex);
        inFlight = pending.size();
        publish();
        stopped = stopping;
    }
    if (stopped) return;
    // The database was busy or failing: try again in a while.
    if (!stored) scheduleStore(options.firstRetryWait);
    sendNext();
}

bool AnalyticsUploader::Impl::store() {
    if (pending.empty()) return true;
    std::size_t dropped = 0;
    if (!queue->append(pending, dropped)) {
        // Kept for the next round; a database that stays unusable must not
        // grow the memory without bound either.
        if (pending.size() > queue->capacity()) {
            const std::size_t excess = pending.size() - queue->capacity();
            pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(excess));
            report(LogLevel::Warning,
                   fmt::format(
                       "analytics: the event queue cannot be written; dropped the {} oldest waiting events",
                       excess));
        }
        return false;
    }
    pending.clear();
    if (dropped > 0) {
        // One line for the first drop of a run and then per thousand, so that
        // a full queue (uploads off or failing for a long time) does not flood the log.
        const std::uint64_t total = queue->droppedTotal();
        if (lastDropWarning == 0 || total / 1000 > lastDropWarning / 1000) {
            report(
                LogLevel::Warning,
                fmt::format(
                    "analytics: the event queue is full ({} events); dropped the oldest, {} dropped in all",
                    queue->capacity(), total));
            lastDropWarning = total;
        }
    }
    return true;
}

void AnalyticsUploader::Impl::writeJournal(const std::vector<std::string>& lines) {
    if (!journal || lines.empty() || journalFailed) return;
    bool ok = true;
    for (const std::string& line : lines) {
        ok = ok && std::fwrite(line.data(), 1, line.size(), journal) == line.size();
        ok = ok && std::fputc('\n', journal) != EOF;
    }
    ok = ok && std::fflush(journal) == 0;
    if (!ok) {
        journalFailed = true;
        report(LogLevel::Warning,
               fmt::format("analytics: writing {} failed; events are no longer copied there",
                           options.journal.string()));
    }
}

// --- Upload ---

// Sends the oldest batch when none is with the network and no retry wait is
// running; after a failure, comes back when the wait is over.
void AnalyticsUploader::Impl::sendNext() {
    if (!uploading || sending || sendScheduled) return;
    Clock::time_point retryAt;
    {
        std::lock_guard lock(mutex);
        if (stopping) return;
        retryAt = nextAttempt;
    }
    if (failures > 0 && Clock::now() < retryAt) {
        sendScheduled = true;
        work.postAt(retryAt, [this] {
            sendScheduled = false;
            sendNext();
        });
        return;
    }
    for (;;) {
        const std::vector<AnalyticsQueue::Entry> batch = queue->front(options.batchSize);
        if (batch.empty()) return;
        nlohmann::json events = nlohmann::json::array();
        for (const AnalyticsQueue::Entry& e : batch) {
            nlohmann::json event = nlohmann::json::parse(e.body, nullptr, false);
            if (!event.is_object()) {
                // Only this program writes the queue; a row that is not an
                // object was damaged on disk and can never be sent.
                report(LogLevel::Warning,
                       fmt::format("analytics: queued event {} is not a JSON object; dropped", e.id));
                continue;
            }
            event["seq"] = e.id;
            events.push_back(std::move(event));
        }
        const Batch sent{batch.back().id, events.size()};
        if (events.empty()) {
            const bool removed = queue->removeThrough(sent.last);
            {
                std::lock_guard lock(mutex);
                publish();
            }
            if (removed) continue;
            sendScheduled = true;
            work.postAfter(options.firstRetryWait, [this] {
                sendScheduled = false;
                sendNext();
            });
            return;
        }
        const nlohmann::json payload = {{"app_id", options.appId}, {"events", std::move(events)}};
        std::string text = payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        sending = true;
        // The main thread starts the transfer; a gone uploader or a closed
        // dispatcher (the game is ending) sends nothing more this run.
        dispatcher->post([weak = weak_from_this(), text = std::move(text), sent]() mutable {
            if (auto self = weak.lock()) self->startTransfer(std::move(text), sent);
        });
        return;
    }
}

void AnalyticsUploader::Impl::answered(const Answer& answer, Batch batch) {
    sending = false;
    switch (answer.outcome) {
    case Outcome::Sent:
    case Outcome::Refused: {
        if (answer.outcome == Outcome::Refused)
            report(LogLevel::Warning,
                   fmt::format("analytics: the endpoint refused a batch of {} events (HTTP {}); dropped",
                               batch.count, answer.status));
        failures = 0;
        const bool removed = queue->removeThrough(batch.last);
        {
            std::lock_guard lock(mutex);
            (answer.outcome == Outcome::Sent ? published.sent : published.refused) += batch.count;
            publish();
        }
        if (removed) return sendNext();
        // Not removed (the database was busy): the same batch goes again in a while.
        sendScheduled = true;
        work.postAfter(options.firstRetryWait, [this] {
            sendScheduled = false;
            sendNext();
        });
        return;
    }
    case Outcome::Retry: {
        ++failures;
        auto wait = options.firstRetryWait;
        for (std::uint64_t i = 1; i < failures && wait < options.longestRetryWait; ++i)
            wait *= 2;
        wait = std::min(wait, options.longestRetryWait);
        {
            std::lock_guard lock(mutex);
            nextAttempt = Clock::now() + wait;
            publish();
        }
        report(LogLevel::Warning,
               fmt::format("analytics: upload of {} events failed ({}); retrying in {} s", batch.count,
                           answer.reason, std::chrono::duration<double>(wait).count()));
        return sendNext();
    }
    }
}

} // namespace vb
