/*
 * Sends each log line to stderr, to the live captures and to a bounded buffer. The static
 * functions share one LogState: write fills it, drain empties its buffer, and each Capture
 * registers itself there for its lifetime. No lock guards that state, so calls must not overlap
 * across threads.
 */
#include "engine/core/Log.hpp"

#include "engine/core/Assert.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fmt/args.h>
#include <deque>

namespace vb {

namespace {
struct LogState {
    bool echo = true;
    LogLevel echoLevel = LogLevel::Info;
    std::deque<LogLine> buffer;
    std::vector<Log::Capture*> captures;
};
// Created on first use, so logging works even from the constructors of other static objects.
LogState& state() {
    static LogState s;
    return s;
}
} // namespace

const char* toString(LogLevel level) {
    switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    }
    return "info";
}

void Log::write(LogLevel level, std::string text) {
    LogState& s = state();
    // The comparison relies on LogLevel being declared from least to most severe.
    if (s.echo && level >= s.echoLevel) std::fprintf(stderr, "[%s] %s\n", toString(level), text.c_str());
    // Captures get copies first, because the next step moves the text away.
    for (Capture* c : s.captures) c->lines_.push_back({level, text});
    s.buffer.push_back({level, std::move(text)});
    // Each write adds one line, so dropping the oldest one is enough to keep the limit.
    if (s.buffer.size() > bufferLimit) s.buffer.pop_front();
}

std::string Log::formatRuntime(std::string_view format, const std::vector<std::string>& args) {
    fmt::dynamic_format_arg_store<fmt::format_context> store;
    for (const std::string& a : args) store.push_back(a);
    // Arguments are all strings: "{1}" with one argument, or a number format such as "{0:d}",
    // throws and gives back the raw format.
    try {
        return fmt::vformat(format, store);
    } catch (const fmt::format_error&) {
        return std::string(format);
    }
}

void Log::setEcho(bool on) { state().echo = on; }
void Log::setEchoLevel(LogLevel level) { state().echoLevel = level; }

std::vector<LogLine> Log::drain() {
    LogState& s = state();
    std::vector<LogLine> out(std::make_move_iterator(s.buffer.begin()), std::make_move_iterator(s.buffer.end()));
    s.buffer.clear();
    return out;
}

Log::Capture::Capture() { state().captures.push_back(this); }
Log::Capture::~Capture() {
    auto& c = state().captures;
    // Removed by address wherever it stands, so captures may end in any order; staying listed
    // would leave write with a dangling pointer.
    c.erase(std::remove(c.begin(), c.end(), this), c.end());
}

bool Log::Capture::contains(LogLevel level, std::string_view needle) const {
    return std::any_of(lines_.begin(), lines_.end(), [&](const LogLine& l) {
        return l.level == level && l.text.find(needle) != std::string::npos;
    });
}

std::size_t Log::Capture::count(LogLevel level) const {
    return static_cast<std::size_t>(
        std::count_if(lines_.begin(), lines_.end(), [&](const LogLine& l) { return l.level == level; }));
}

namespace detail {
// Prints straight to stderr rather than through Log, so neither the echo setting nor the level can
// hide the message before the abort.
void assertFailed(const char* expr, const char* file, int line) {
    std::fprintf(stderr, "assertion failed: %s (%s:%d)\n", expr, file, line);
    std::fflush(stderr);
    std::abort();
}
} // namespace detail

} // namespace vb
