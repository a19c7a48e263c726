/*
 * Splits, tests and builds addresses, leaving the grammar to libcurl's URL API. parseUrl and
 * pathOfFileUrl both begin in parse, which gives an owned handle or an error text, and then copy
 * single parts out of that handle through getPart. percentEncode and fileUrlOf go the other way,
 * byte by byte and without libcurl. Nothing is kept from one call to the next.
 */
#include "engine/net/Url.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace vb {

namespace {

struct UrlHandleDeleter {
    void operator()(CURLU* h) const { curl_url_cleanup(h); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlHandleDeleter>;

struct CurlFree {
    void operator()(char* p) const { curl_free(p); }
};

std::string lower(std::string s) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char above 0x7F can be.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// One part of a parsed URL; empty when the URL has none.
bool getPart(CURLU* h, CURLUPart part, unsigned flags, std::string& out, CURLUcode& rc) {
    char* raw = nullptr;
    rc = curl_url_get(h, part, &raw, flags);
    // Owned before rc is looked at, so libcurl's string is freed on every way out.
    std::unique_ptr<char, CurlFree> owned(raw);
    // out keeps its old value here; rc lets the caller tell a part that is absent from a real
    // failure.
    if (rc != CURLUE_OK) return false;
    out = raw ? raw : "";
    return true;
}

bool unreserved(unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

UrlHandle parse(std::string_view url, std::string& error) {
    // c_str() below would end at the first NUL, and the rest of the address would be dropped
    // without an error.
    if (url.find('\0') != std::string_view::npos) {
        error = "the address holds a NUL byte";
        return nullptr;
    }
    UrlHandle h(curl_url());
    if (!h) {
        error = "out of memory";
        return nullptr;
    }
    const std::string text(url);
    // Only absolute URLs of a scheme we name; no guessing of "http://".
    const CURLUcode rc = curl_url_set(h.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME);
    if (rc != CURLUE_OK) {
        error = fmt::format("not a valid address: {}", curl_url_strerror(rc));
        return nullptr;
    }
    return h;
}

} // namespace

// out is written only after every check has passed, so a failed call leaves it as it was.
bool parseUrl(std::string_view url, UrlInfo& out, std::string& error) {
    UrlHandle h = parse(url, error);
    if (!h) return false;
    CURLUcode rc;
    std::string scheme, host;
    if (!getPart(h.get(), CURLUPART_SCHEME, 0, scheme, rc)) {
        error = fmt::format("the address has no scheme: {}", curl_url_strerror(rc));
        return false;
    }
    if (!getPart(h.get(), CURLUPART_HOST, 0, host, rc)) {
        if (rc != CURLUE_NO_HOST) {
            error = fmt::format("the address has no readable host: {}", curl_url_strerror(rc));
            return false;
        }
        host.clear();
    }
    // An IPv6 host comes with its brackets: "[::1]" has 5 characters, so substr(1, 3) leaves
    // "::1".
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    out.scheme = lower(std::move(scheme));
    out.host = lower(std::move(host));
    return true;
}

bool isReservedInvalidHost(std::string_view host) {
    while (!host.empty() && host.back() == '.')
        host.remove_suffix(1);
    constexpr std::string_view tld = "invalid";
    if (host.size() < tld.size()) return false;
    const std::string tail = lower(std::string(host.substr(host.size() - tld.size())));
    if (tail != tld) return false;
    // The tail must be a whole label. "a.invalid" has 9 characters, so index 9 - 7 - 1 = 1 is the
    // dot: true. "xinvalid" has 'x' at index 0: false. The size test comes first because for a
    // bare "invalid" the index would wrap below zero.
    return host.size() == tld.size() || host[host.size() - tld.size() - 1] == '.';
}

std::string percentEncode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (unreserved(c))
            out.push_back(ch);
        else
            out += fmt::format("%{:02X}", c);
    }
    return out;
}

std::string fileUrlOf(const std::filesystem::path& absolutePath) {
    std::string out = "file://";
    for (char ch : absolutePath.generic_string()) {
        const auto c = static_cast<unsigned char>(ch);
        if (unreserved(c) || c == '/')
            out.push_back(ch);
        else
            out += fmt::format("%{:02X}", c);
    }
    return out;
}

std::optional<std::filesystem::path> pathOfFileUrl(std::string_view url, std::string& error) {
    UrlHandle h = parse(url, error);
    if (!h) return std::nullopt;
    CURLUcode rc;
    std::string scheme, host, path;
    if (!getPart(h.get(), CURLUPART_SCHEME, 0, scheme, rc) || lower(scheme) != "file") {
        error = "not a file:// address";
        return std::nullopt;
    }
    if (getPart(h.get(), CURLUPART_HOST, 0, host, rc) && !host.empty() && lower(host) != "localhost") {
        error = fmt::format("a file:// address on another machine ({})", host);
        return std::nullopt;
    }
    // Decoding refuses control characters (a NUL among them).
    if (!getPart(h.get(), CURLUPART_PATH, CURLU_URLDECODE, path, rc)) {
        error = fmt::format("the path cannot be decoded: {}", curl_url_strerror(rc));
        return std::nullopt;
    }
    if (path.empty() || path.front() != '/') {
        error = "the path is not absolute";
        return std::nullopt;
    }
    if (path.find('\0') != std::string::npos) {
        error = "the path holds a NUL byte";
        return std::nullopt;
    }
    // Tested after decoding, when an escaped slash has become a separator: "/a/..%2Fb" is
    // "/a/../b" by now and is refused.
    for (const auto& part : std::filesystem::path(path)) {
        if (part == "." || part == "..") {
            error = "the path has \".\" or \"..\" segments";
            return std::nullopt;
        }
    }
    return std::filesystem::path(path);
}

} // namespace vb
