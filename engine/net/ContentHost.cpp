/*
 * Picks the base address for content: the configured host without trailing slashes or, when
 * nothing remains of it, a file address of the assets folder.
 */
#include "engine/net/ContentHost.hpp"

#include "engine/net/Url.hpp"
#include "engine/platform/Resources.hpp"
#include "engine/platform/Settings.hpp"

namespace vb {

std::string contentHostUrl(const std::string& setting, const std::filesystem::path& assetsRoot) {
    std::string host = setting;
    while (!host.empty() && host.back() == '/')
        host.pop_back();
    // A setting of only slashes is empty by now and falls back to the folder too.
    if (!host.empty()) return host;
    if (assetsRoot.empty()) return {};
    std::error_code ec;
    std::filesystem::path root = std::filesystem::absolute(assetsRoot, ec);
    if (ec) root = assetsRoot;
    std::string url = fileUrlOf(root.lexically_normal());
    while (url.size() > 8 && url.back() == '/')
        url.pop_back(); // keep "file:///"
    return url;
}

std::string contentHostUrl() {
    const Resources* res = Resources::current();
    return contentHostUrl(Settings::current().contentHost(), res ? res->root() : std::filesystem::path());
}

} // namespace vb
