#pragma once
// UrlOpener: opens an address with the system (the browser or the mail
// program), through SDL_OpenURL, never a shell. Only "https:" and "mailto:"
// addresses are opened; anything else (file:, javascript:, a store app's own
// scheme, a text with spaces or control characters) is refused with a log
// line and nothing happens.
//
//   UrlOpener::open("mailto:support@voxbloom.invalid");   // true: handed to the system
//
// A test installs a fake opener to see what would be opened:
//
//   std::vector<std::string> opened;
//   UrlOpener::Fake fake([&](const std::string& url) { opened.push_back(url); });

#include <functional>
#include <string>
#include <string_view>

namespace vb {

class UrlOpener {
public:
    using Opener = std::function<void(const std::string& url)>;

    // Whether an address may be opened: "https://" followed by a host, or
    // "mailto:" followed by an address; no spaces or control characters.
    static bool allowed(std::string_view url);
    // Opens an allowed address; false (logged) for a refused one or when the
    // system cannot open it.
    static bool open(const std::string& url);

    // While it lives, opened addresses go to its function instead of the
    // system (the checks still apply). Fakes nest.
    class Fake {
    public:
        explicit Fake(Opener fn);
        ~Fake();
        Fake(const Fake&) = delete;
        Fake& operator=(const Fake&) = delete;

    private:
        friend class UrlOpener;
        Opener fn_;
        Fake* previous_;
    };

private:
    static Fake*& installed();
    friend class Fake;
};

} // namespace vb
