#pragma once
// AnalyticsUploader: takes analytics events from the main thread, keeps them
// in the durable AnalyticsQueue, copies them to a JSON-lines file and uploads
// them in batches to the analytics endpoint.
//
//   AnalyticsUploader up({.database = kv->file(), .journal = data / "analytics.jsonl",
//                         .endpoint = settings.analyticsEndpoint(), .appId = settings.appId()});
//   up.enqueue(R"({"type":"event","name":"game_start","params":{"stage":"castle_3"}})");
//   ...each frame: for (auto& line : up.takeLogLines()) Log::write(line.level, line.text);
//
// Threads. The queue, the journal and the batches are the work of an engine
// WorkQueue ("analytics"); the transfers are the URL cache's (UrlCache::
// current(), looked up for each batch), whose answers come back on the main
// thread through the dispatcher and are handed to the work queue. enqueue()
// only moves the text into an in-memory inbox under a mutex that no I/O is
// done under, so the frame never waits for SQLite, the disk or the network.
// Measured (release, 3 runs of 5000 events 0.3 ms apart, a key-value write
// every 50 events, other builds running on the machine), microseconds on the
// calling thread:
//                                             p50      p99        p99.9      max
//   enqueue (this hand-off, worker storing)   2.8-3.9  9.4-13.9   17-33      24-128
//   one INSERT committed on the calling
//   thread (WAL, NORMAL), a worker removing
//   sent batches every 5 ms                   12-23    1100-1170  1300-3300  3200-8300
// The insert's p99 is SQLite's busy handler sleeping a millisecond whenever
// another connection holds the write lock; a frame cannot afford that, so
// the main thread only hands over.
//
// Sharing the file has the same cost the other way: a key-value write on the
// main thread that meets one of the queue's transactions waits about a
// millisecond. Games write their store right after logging ("obtain_coin",
// then the coins), and events stored at once were stored just then. So new
// events wait storeDelay (20 ms) in memory and the events of a frame are
// stored together, out of step with the game's own writes. Measured, an
// event every 50 ms and a key-value write 150 µs after each: that write's
// p99 went from 570-1160 µs (stored at once) to 47-54 µs (storeDelay 20 ms).
// The price: a crash within 20 ms of an event loses it. The transactions
// stay short and none is open during a transfer.
//
// Upload. With an http:// or https:// endpoint, the oldest events, at most
// batchSize at a time, are posted one batch at a time as
//   {"app_id": APP, "events": [{"seq": ID, ...the event...}, ...]}
// with "seq" the event's queue id, the same on every retry and across
// restarts so that the server can drop a copy it has seen. A batch leaves the
// queue only once the server answered: 2xx (sent) or 4xx (refused: dropped
// with a warning). Network errors, 5xx, 408, 429 and any other answer are
// retried after firstRetryWait, doubling up to longestRetryWait; the wait
// starts again after an answer. The URL cache's limits (timeouts, stalls,
// reply size) apply; TLS peers are verified, redirects are not followed,
// other schemes are refused. Without a running URL cache a batch counts as a
// network error. A crash between the server's answer and the removal can
// send a batch twice (the "seq" tells).
//
// The log lines of the queue's work (and of opening the queue) wait in an
// outbox until the main thread takes them, as Log is main-thread only.

#include "engine/core/Log.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vb {

class MainThreadDispatcher;

class AnalyticsUploader {
public:
    struct Options {
        std::filesystem::path database; // the queue's SQLite file; empty: in memory
        std::filesystem::path journal;  // the JSON-lines copy; empty: none
        std::string endpoint;           // empty: nothing is uploaded
        std::string appId;
        std::size_t capacity = 10000;
        std::size_t batchSize = 30;
        // How long new events wait in memory before they are stored, so that
        // the events of a frame share one transaction (see Threads).
        std::chrono::milliseconds storeDelay{20};
        std::chrono::milliseconds firstRetryWait{1000};
        std::chrono::milliseconds longestRetryWait{5 * 60 * 1000};
        // Where the answers of the uploads arrive; null: the running
        // Runtime's. Uploads need one.
        std::shared_ptr<MainThreadDispatcher> dispatcher;
    };

    struct Stats {
        std::size_t queued = 0;         // enqueued and not yet sent or dropped
        std::uint64_t sent = 0;         // accepted by the endpoint in this run
        std::uint64_t refused = 0;      // dropped after a 4xx answer in this run
        std::uint64_t droppedTotal = 0; // dropped because the queue was full, in all runs
        std::uint64_t failures = 0;     // failed attempts since the last answer
        bool uploading = false;         // an endpoint is configured and accepted
        bool durable = false;           // the queue survives a restart
        double retryIn = 0;             // seconds until the next attempt after a failure
    };

    // Opens the queue and the journal (on the calling thread) and starts the
    // uploads at once with what earlier runs left queued. Main thread.
    explicit AnalyticsUploader(Options options);
    // stop().
    ~AnalyticsUploader();
    AnalyticsUploader(const AnalyticsUploader&) = delete;
    AnalyticsUploader& operator=(const AnalyticsUploader&) = delete;

    // One event as one line of JSON text (no newline). Any thread; never
    // blocks on I/O. Ignored after stop().
    void enqueue(std::string body);

    // Stores what is still in the inbox, ends a transfer in progress (it is
    // retried next run) and stops the work queue; within about a second. Log
    // lines can still be taken afterwards. Idempotent; main thread.
    void stop();

    // The log lines waiting since the last call, oldest first. The caller
    // writes them to the log on the main thread.
    std::vector<LogLine> takeLogLines();

    Stats stats() const;

    // An endpoint the uploader accepts: http:// or https:// and a host.
    static bool isUploadUrl(std::string_view url);

private:
    struct Impl;
    std::shared_ptr<Impl> impl_; // shared: answers of the network hold it weakly
};

} // namespace vb
