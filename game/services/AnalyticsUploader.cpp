#include "game/services/AnalyticsUploader.hpp"

#include "engine/core/Assert.hpp"
#include "game/services/AnalyticsQueue.hpp"

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <utility>

// Index:
//   --- Main thread ---   construction, enqueue, stop, stats
//   --- Worker ---        the loop, storing, the journal
//   --- Upload ---        batches, HTTP, retry waits

namespace vb {

namespace {

using Clock = std::chrono::steady_clock;

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

// curl_global_init is not safe to race with other threads using libcurl;
// run it once, from the thread that makes the first uploader.
void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::size_t discardBody(char*, std::size_t size, std::size_t n, void*) {
    return size * n;
}

} // namespace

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

AnalyticsUploader::AnalyticsUploader(Options options) : options_(std::move(options)) {
    if (options_.batchSize < 1) options_.batchSize = 1;
    if (options_.firstRetryWait.count() < 1) options_.firstRetryWait = std::chrono::milliseconds(1);
    if (options_.longestRetryWait < options_.firstRetryWait)
        options_.longestRetryWait = options_.firstRetryWait;

    queue_ =
        AnalyticsQueue::open(options_.database, options_.capacity,
                             [this](LogLevel level, std::string text) { report(level, std::move(text)); });
    if (!options_.journal.empty()) {
        journal_ = std::fopen(options_.journal.string().c_str(), "ab");
        if (!journal_)
            report(LogLevel::Warning,
                   fmt::format("analytics: cannot append to {}; events are not copied there",
                               options_.journal.string()));
    }
    if (!options_.endpoint.empty()) {
        // The address itself is not logged: it may carry a key.
        if (!isUploadUrl(options_.endpoint)) {
            report(LogLevel::Error, "analytics: analytics_endpoint must be an http:// or https:// address; "
                                    "events stay on this machine");
        } else {
            initCurlOnce();
            curl_ = curl_easy_init();
            if (!curl_)
                report(LogLevel::Error,
                       "analytics: no HTTP client could be made; events stay on this machine");
            uploading_ = curl_ != nullptr;
        }
    }
    {
        std::lock_guard lock(mutex_);
        publish();
    }
    worker_ = std::thread([this] { run(); });
}

AnalyticsUploader::~AnalyticsUploader() {
    stop();
    if (curl_) curl_easy_cleanup(static_cast<CURL*>(curl_));
    if (journal_) std::fclose(journal_);
}

void AnalyticsUploader::enqueue(std::string body) {
    VB_ASSERT(body.find('\n') == std::string::npos && "an analytics event is one line of JSON");
    {
        std::lock_guard lock(mutex_);
        if (stop_) return;
        inbox_.push_back(std::move(body));
    }
    wake_.notify_one();
}

void AnalyticsUploader::stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopped_) return;
        stopped_ = true;
        stop_ = true;
    }
    abort_ = true;
    wake_.notify_one();
    if (worker_.joinable()) worker_.join();
}

std::vector<LogLine> AnalyticsUploader::takeLogLines() {
    std::lock_guard lock(mutex_);
    return std::exchange(outbox_, {});
}

AnalyticsUploader::Stats AnalyticsUploader::stats() const {
    std::lock_guard lock(mutex_);
    Stats s = published_;
    s.queued += inbox_.size() + inFlight_;
    if (s.failures > 0) {
        const double left = std::chrono::duration<double>(nextAttempt_ - Clock::now()).count();
        s.retryIn = left > 0 ? left : 0;
    }
    return s;
}

void AnalyticsUploader::report(LogLevel level, std::string text) {
    std::lock_guard lock(mutex_);
    outbox_.push_back({level, std::move(text)});
}

void AnalyticsUploader::publish() {
    published_.queued = queue_->size();
    published_.droppedTotal = queue_->droppedTotal();
    published_.failures = failures_;
    published_.uploading = uploading_;
    published_.durable = !queue_->inMemory();
}

// --- Worker ---

void AnalyticsUploader::run() {
    std::vector<std::string> pending; // taken from the inbox, not yet stored
    std::unique_lock lock(mutex_);
    for (;;) {
        if (!inbox_.empty() && !stop_ && options_.storeDelay.count() > 0)
            wake_.wait_for(lock, options_.storeDelay, [this] { return stop_; });
        std::vector<std::string> taken = std::exchange(inbox_, {});
        inFlight_ = pending.size() + taken.size();
        const bool stopping = stop_;
        lock.unlock();

        writeJournal(taken);
        pending.insert(pending.end(), std::make_move_iterator(taken.begin()),
                       std::make_move_iterator(taken.end()));
        const bool stored = store(pending);
        const bool more = !stopping && stored && uploading_ && uploadDue();

        lock.lock();
        inFlight_ = pending.size();
        publish();
        if (stopping) break;
        if (stop_ || !inbox_.empty() || more) continue;
        auto woken = [this] { return stop_ || !inbox_.empty(); };
        const bool unsent = uploading_ && queue_->size() > 0;
        if (unsent && failures_ > 0)
            wake_.wait_until(lock, nextAttempt_, woken);
        else if (!stored || unsent) // the database was busy or failing: try again in a while
            wake_.wait_for(lock, options_.firstRetryWait, woken);
        else
            wake_.wait(lock, woken);
    }
    lock.unlock();
    if (!pending.empty())
        report(LogLevel::Error,
               fmt::format("analytics: {} events could not be stored before the game ended", pending.size()));
}

bool AnalyticsUploader::store(std::vector<std::string>& pending) {
    if (pending.empty()) return true;
    std::size_t dropped = 0;
    if (!queue_->append(pending, dropped)) {
        // Kept for the next round; a database that stays unusable must not
        // grow the memory without bound either.
        if (pending.size() > queue_->capacity()) {
            const std::size_t excess = pending.size() - queue_->capacity();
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
        const std::uint64_t total = queue_->droppedTotal();
        if (lastDropWarning_ == 0 || total / 1000 > lastDropWarning_ / 1000) {
            report(
                LogLevel::Warning,
                fmt::format(
                    "analytics: the event queue is full ({} events); dropped the oldest, {} dropped in all",
                    queue_->capacity(), total));
            lastDropWarning_ = total;
        }
    }
    return true;
}

void AnalyticsUploader::writeJournal(const std::vector<std::string>& lines) {
    if (!journal_ || lines.empty() || journalFailed_) return;
    bool ok = true;
    for (const std::string& line : lines) {
        ok = ok && std::fwrite(line.data(), 1, line.size(), journal_) == line.size();
        ok = ok && std::fputc('\n', journal_) != EOF;
    }
    ok = ok && std::fflush(journal_) == 0;
    if (!ok) {
        journalFailed_ = true;
        report(LogLevel::Warning,
               fmt::format("analytics: writing {} failed; events are no longer copied there",
                           options_.journal.string()));
    }
}

// --- Upload ---

bool AnalyticsUploader::uploadDue() {
    if (failures_ > 0 && Clock::now() < nextAttempt_) return false;
    const std::vector<AnalyticsQueue::Entry> batch = queue_->front(options_.batchSize);
    if (batch.empty()) return false;

    nlohmann::json events = nlohmann::json::array();
    for (const AnalyticsQueue::Entry& e : batch) {
        nlohmann::json event = nlohmann::json::parse(e.body, nullptr, false);
        if (!event.is_object()) {
            // Only this program writes the queue; a row that is not an object
            // was damaged on disk and can never be sent.
            report(LogLevel::Warning,
                   fmt::format("analytics: queued event {} is not a JSON object; dropped", e.id));
            continue;
        }
        event["seq"] = e.id;
        events.push_back(std::move(event));
    }
    const std::int64_t last = batch.back().id;
    if (events.empty()) return queue_->removeThrough(last) && queue_->size() > 0;

    const nlohmann::json payload = {{"app_id", options_.appId}, {"events", std::move(events)}};
    const std::size_t count = payload["events"].size();
    const Answer answer = post(payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    switch (answer.outcome) {
    case Outcome::Sent:
    case Outcome::Refused: {
        if (answer.outcome == Outcome::Refused)
            report(LogLevel::Warning,
                   fmt::format("analytics: the endpoint refused a batch of {} events (HTTP {}); dropped",
                               count, answer.status));
        failures_ = 0;
        const bool removed = queue_->removeThrough(last);
        std::lock_guard lock(mutex_);
        (answer.outcome == Outcome::Sent ? published_.sent : published_.refused) += count;
        return removed && queue_->size() > 0;
    }
    case Outcome::Retry: {
        ++failures_;
        auto wait = options_.firstRetryWait;
        for (std::uint64_t i = 1; i < failures_ && wait < options_.longestRetryWait; ++i)
            wait *= 2;
        wait = std::min(wait, options_.longestRetryWait);
        {
            std::lock_guard lock(mutex_);
            nextAttempt_ = Clock::now() + wait;
        }
        report(LogLevel::Warning,
               fmt::format("analytics: upload of {} events failed ({}); retrying in {} s", count,
                           answer.reason, std::chrono::duration<double>(wait).count()));
        return false;
    }
    case Outcome::Stopped:
        return false;
    }
    return false;
}

AnalyticsUploader::Answer AnalyticsUploader::post(const std::string& body) {
    CURL* curl = static_cast<CURL*>(curl_);
    curl_easy_reset(curl);
    char error[CURL_ERROR_SIZE] = {};
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Content-Type: application/json");
    headers = curl_slist_append(headers, "Expect:"); // send the body at once, no 100-continue round trip

    curl_easy_setopt(curl, CURLOPT_URL, options_.endpoint.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options_.connectTimeout.count()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(options_.transferTimeout.count()));
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "voxbloom/" VB_VERSION);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discardBody);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(
        curl, CURLOPT_XFERINFOFUNCTION,
        +[](void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) -> int {
            return static_cast<AnalyticsUploader*>(self)->abort_.load() ? 1 : 0;
        });

    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // The handle outlives this call; leave it no pointers into this frame.
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, nullptr);
    curl_slist_free_all(headers);

    if (rc == CURLE_ABORTED_BY_CALLBACK) return {Outcome::Stopped, 0, "stopped"};
    if (rc != CURLE_OK) return {Outcome::Retry, 0, error[0] ? error : curl_easy_strerror(rc)};
    if (status >= 200 && status < 300) return {Outcome::Sent, status, {}};
    // 408 and 429 are the server asking to come back later, not a verdict on the batch.
    if (status >= 400 && status < 500 && status != 408 && status != 429)
        return {Outcome::Refused, status, {}};
    return {Outcome::Retry, status, fmt::format("HTTP {}", status)};
}

} // namespace vb
