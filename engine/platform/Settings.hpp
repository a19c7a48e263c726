#pragma once
// Settings: where the game talks to and a few fixed ids, from built-in
// defaults, then voxbloom.toml, then command-line flags (last one wins).
//
//   Settings s = Settings::defaults();
//   std::string error;
//   if (!s.loadFile(paths.config / Settings::kFileName, error)) Log::error("{0}", error);
//   for (auto& [key, value] : cli.overrides) s.set(key, value);   // --set content_host=...
//   Engine engine({.paths = paths, .settings = std::move(s), ...});   // the engine keeps them
//   ... Settings::current().contentHost() ...
//
// The file is a flat TOML table:
//
//   content_host = "https://cdn.example.invalid/voxbloom"
//   scramble_key = 0x5A
//   ad_video_seconds = 5
//
// Every key is a string except scramble_key, an integer 0..255, and the
// durations (ad_video_seconds, ad_ready_delay_seconds), numbers of seconds
// from 0 to kMaxSeconds written as an integer or a float. window is a string
// "WIDTHxHEIGHT" in pixels, each side from kMinWindowSide to kMaxWindowSide.
// The file is read only when it is a regular file of at most
// FileRead::kSettingsBytes (1 MB).

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vb {

// The byte model files are scrambled with unless a setting says otherwise. The
// content pipeline scrambles with the same setting, so both ends agree.
inline constexpr int kDefaultScrambleKey = 0x5A;

class Settings {
public:
    // Name of the settings file inside the config folder.
    static constexpr std::string_view kFileName = "voxbloom.toml";

    // The longest duration a setting may give, in seconds (an hour).
    static constexpr double kMaxSeconds = 3600;

    // The window's sides, in pixels: a small phone's width up to a large
    // desktop screen's.
    static constexpr int kMinWindowSide = 240;
    static constexpr int kMaxWindowSide = 4096;
    struct WindowSize {
        int width = 540;
        int height = 960;
        bool operator==(const WindowSize&) const = default;
    };
    // "540x960" (or "540X960"): two decimal numbers without signs or spaces;
    // nullopt for anything else, a side out of range included.
    static std::optional<WindowSize> parseWindowSize(std::string_view text);

    // Every key a file or a flag may set, in a fixed order (for help texts).
    static std::span<const std::string_view> keys();

    // The built-in values: no content host (thumbnails shipped with the game),
    // analytics upload off, placeholder hosts that resolve nowhere.
    static Settings defaults();

    // Applies the keys of a TOML file on top of the current values. A missing
    // file is normal (returns true, nothing changes). A file that does not
    // parse, or holds a value of the wrong type or range, returns false with
    // "FILE:LINE: reason" in error and changes nothing; so does one that is no
    // regular file or is larger than 1 MB ("FILE: reason"). Unknown keys are ignored
    // with a warning naming the key and the file.
    bool loadFile(const std::filesystem::path& file, std::string& error);
    // The same for the text of such a file; name stands for the file in errors.
    bool loadText(std::string_view text, std::string_view name, std::string& error);

    // A command-line override. False with a warning for an unknown key, false
    // with an error for a scramble_key that is not an integer 0..255 (decimal
    // or 0x hex), a duration that is not a decimal number from 0 to
    // kMaxSeconds or a window that parseWindowSize refuses; the value is kept
    // unchanged then.
    bool set(std::string_view key, std::string value);

    // The value of a key as text (scramble_key in decimal, durations in the
    // shortest form that reads back exactly, the window as "540x960"). Unknown key: empty with a warning.
    std::string get(std::string_view key) const;

    // Base address of downloadable thumbnails and content; empty means the
    // copies shipped in assets/ are used.
    const std::string& contentHost() const { return contentHost_; }
    const std::string& eventLogHost() const { return eventLogHost_; }
    // Fetched to tell whether the network is reachable (answers 204).
    const std::string& probeUrl() const { return probeUrl_; }
    const std::string& appId() const { return appId_; }
    const std::string& supportMail() const { return supportMail_; }
    const std::string& storeUrlAndroid() const { return storeUrlAndroid_; }
    const std::string& storeUrlIos() const { return storeUrlIos_; }
    // The app's id in the store: its review page is store_url_ios/<id>.
    const std::string& storeAppId() const { return storeAppId_; }
    // Where analytics batches are uploaded; empty means analytics stay local.
    const std::string& analyticsEndpoint() const { return analyticsEndpoint_; }
    // 0..255.
    int scrambleKey() const { return scrambleKey_; }
    // How long the desktop reward video plays before it pays, in seconds.
    float adVideoSeconds() const { return adVideoSeconds_; }
    // How long a placement waits after its video closed before the next one
    // is ready, in seconds.
    float adReadyDelaySeconds() const { return adReadyDelaySeconds_; }

    // The size the window opens at (portrait 540 × 960 unless set).
    WindowSize window() const { return window_; }

    // The running engine's settings; the built-in defaults() when no engine
    // runs (tools, benchmarks).
    static const Settings& current();

private:
    struct Key;
    static const Key* findKey(std::string_view name);

    std::string contentHost_;
    std::string eventLogHost_;
    std::string probeUrl_;
    std::string appId_;
    std::string supportMail_;
    std::string storeUrlAndroid_;
    std::string storeUrlIos_;
    std::string storeAppId_;
    std::string analyticsEndpoint_;
    int scrambleKey_ = kDefaultScrambleKey;
    float adVideoSeconds_ = 5.f;
    float adReadyDelaySeconds_ = 3.f;
    WindowSize window_;
};

} // namespace vb
