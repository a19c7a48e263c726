#pragma once
// A private, freshly made folder for one test, removed with everything in it
// when the test ends. Tests run as parallel processes, so a folder named after
// the clock or a seed can be shared by two of them; mkdtemp never is.
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace vb::testing {

class TempDir {
public:
    // In `base` when given (e.g. a memory file system, for tests that make
    // thousands of small databases), else in the system's temporary folder.
    explicit TempDir(const std::string& prefix = "vb-test", const std::filesystem::path& base = {}) {
        const std::filesystem::path in = base.empty() ? std::filesystem::temp_directory_path() : base;
        std::string tmpl = (in / (prefix + "-XXXXXX")).string();
        if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("cannot make a folder from " + tmpl);
        path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& p) const { return path_ / p; }

private:
    std::filesystem::path path_;
};

} // namespace vb::testing
