#include "engine/platform/Paths.hpp"

#include "engine/core/Current.hpp"
#include "engine/core/Log.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace vb {

namespace fs = std::filesystem;

namespace {

constexpr const char* kAppFolder = "voxbloom";

// An environment value that names an absolute folder. The XDG rules say a
// relative value is invalid and must be ignored, and empty means unset.
std::optional<fs::path> absoluteEnv(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    fs::path p(value);
    if (!p.is_absolute()) return std::nullopt;
    return p;
}

fs::path homeFolder() {
    if (auto home = absoluteEnv("HOME")) return *home;
    // HOME can be missing under some service managers; the password database
    // still knows where the user lives.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        return fs::path(found->pw_dir);
    }
    std::error_code ec;
    fs::path cwd = fs::current_path(ec);
    Log::warning("no home folder known (HOME is not set); keeping game files under {0}", cwd.string());
    return cwd;
}

fs::path xdgFolder(const char* variable, const fs::path& fallbackUnderHome) {
    if (auto base = absoluteEnv(variable)) return *base / kAppFolder;
    return homeFolder() / fallbackUnderHome / kAppFolder;
}

bool ensureFolder(const char* role, const fs::path& folder, std::string& error) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        error = fmt::format("cannot create the {0} folder {1}: {2}", role, folder.string(), ec.message());
        return false;
    }
    // Not every standard library reports an error when a plain file already
    // holds the name, so ask again.
    if (!fs::is_directory(folder, ec)) {
        error = fmt::format("cannot use the {0} folder {1}: it exists and is not a folder", role,
                            folder.string());
        return false;
    }
    return true;
}

} // namespace

Paths Paths::fromEnvironment(const std::optional<fs::path>& dataDir) {
    Paths p;
    if (dataDir && !dataDir->empty()) {
        std::error_code ec;
        fs::path root = fs::absolute(*dataDir, ec);
        if (ec) root = *dataDir;
        root = root.lexically_normal();
        p.data = root;
        p.config = root / "config";
        p.cache = root / "cache";
        p.pictures = root / "pictures";
        return p;
    }
    if (dataDir) Log::warning("--data-dir is empty; using the usual game folders");
    p.data = xdgFolder("XDG_DATA_HOME", fs::path(".local") / "share");
    p.config = xdgFolder("XDG_CONFIG_HOME", ".config");
    p.cache = xdgFolder("XDG_CACHE_HOME", ".cache");
    // The user's pictures folder is only known when the session says where it
    // is; the data folder keeps them otherwise.
    if (auto pictures = absoluteEnv("XDG_PICTURES_DIR"))
        p.pictures = *pictures / "Voxbloom";
    else
        p.pictures = p.data / "pictures";
    return p;
}

bool Paths::ensureWritable(std::string& error) const {
    if (!ensureFolder("data", data, error)) return false;
    if (!ensureFolder("config", config, error)) return false;
    if (!ensureFolder("cache", cache, error)) return false;

    // A folder can exist and still refuse writes (read-only mount, wrong owner).
    // Finding that out now beats losing the first saved value later.
    fs::path probe = data / fmt::format(".write-probe-{0}", static_cast<long>(::getpid()));
    int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = fmt::format("cannot write in the data folder {0}: {1}", data.string(), std::strerror(errno));
        return false;
    }
    const char byte = 'v';
    bool wrote = ::write(fd, &byte, 1) == 1;
    int writeErrno = errno;
    ::close(fd);
    std::error_code ec;
    fs::remove(probe, ec);
    if (!wrote) {
        error =
            fmt::format("cannot write in the data folder {0}: {1}", data.string(), std::strerror(writeErrno));
        return false;
    }
    return true;
}

const Paths& Paths::current() {
    const Paths* p = Current<const Paths>::get();
    VB_ASSERT(p && "no Paths: the Engine (engine/runtime) holds them; a test makes one with Engine::forTests()");
    return *p;
}

} // namespace vb
