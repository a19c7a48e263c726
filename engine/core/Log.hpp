#pragma once
// Log: the game's log lines (info, warning, error), formatted with fmt.
//
//   Log::info("load model {0}", id);
//   Log::error("the mode {0} dose not exist in this story", modeId);
//
// Lines go to stderr (unless silenced), to a bounded buffer that the automation
// driver drains with `logs`, and to every active Log::Capture (tests).

#include <fmt/format.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vb {

enum class LogLevel { Info, Warning, Error };

const char* toString(LogLevel level);

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
public:
    template <class... A> static void info(fmt::format_string<A...> f, A&&... a) {
        write(LogLevel::Info, fmt::format(f, std::forward<A>(a)...));
    }
    template <class... A> static void warning(fmt::format_string<A...> f, A&&... a) {
        write(LogLevel::Warning, fmt::format(f, std::forward<A>(a)...));
    }
    template <class... A> static void error(fmt::format_string<A...> f, A&&... a) {
        write(LogLevel::Error, fmt::format(f, std::forward<A>(a)...));
    }
    // A text with {0}-style placeholders that is only known at run time
    // (translations, game format texts). A bad format logs the raw text.
    static std::string formatRuntime(std::string_view format, const std::vector<std::string>& args);

    static void write(LogLevel level, std::string text);

    // Whether lines are echoed to stderr (on by default; the driver keeps
    // stdout for its answers, so stderr is always safe).
    static void setEcho(bool on);
    // Only lines at or above this level are echoed to stderr.
    static void setEchoLevel(LogLevel level);

    // Lines since the last drain, oldest first; at most `bufferLimit` are kept.
    static std::vector<LogLine> drain();
    static constexpr std::size_t bufferLimit = 10000;

    // Collects every line written while it lives; used by tests.
    class Capture {
    public:
        Capture();
        ~Capture();
        Capture(const Capture&) = delete;
        Capture& operator=(const Capture&) = delete;
        const std::vector<LogLine>& lines() const { return lines_; }
        // True when some line of this level contains `needle`.
        bool contains(LogLevel level, std::string_view needle) const;
        std::size_t count(LogLevel level) const;
        void clear() { lines_.clear(); }

    private:
        friend class Log;
        std::vector<LogLine> lines_;
    };
};

} // namespace vb
