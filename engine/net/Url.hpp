#pragma once
// Url: the few address facts the network layer decides on, read with the same
// parser that libcurl connects with, so what is checked is what is fetched.
//
//   UrlInfo u;
//   std::string error;
//   if (!parseUrl("https://cdn.example.org/a.png?x=1", u, error)) ...   // u.scheme "https", u.host
//   "cdn.example.org" fileUrlOf("/opt/voxbloom/assets");                                  //
//   "file:///opt/voxbloom/assets" auto p = pathOfFileUrl("file:///opt/voxbloom/assets/a%20b.png?x=1", error);
//   // "/opt/voxbloom/assets/a b.png" isReservedInvalidHost("eventlog.voxbloom.invalid");                 //
//   true: never looked up

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vb {

struct UrlInfo {
    std::string scheme; // lower case: "http", "https", "file", ...
    std::string host;   // lower case, without brackets, port or user; "" for most file URLs
};

// Splits an absolute URL. False with a reason for text that is not one (no
// scheme, spaces, control characters, a bad port...).
bool parseUrl(std::string_view url, UrlInfo& out, std::string& error);

// Names under the reserved top-level domain "invalid" never exist; they are
// answered at once as unknown hosts instead of being asked of a name server
// (the built-in placeholder hosts use it).
bool isReservedInvalidHost(std::string_view host);

// Percent-encodes every byte but the unreserved ones (A-Z a-z 0-9 - . _ ~),
// for a query key or value.
std::string percentEncode(std::string_view text);

// The file:// URL of an absolute path, every byte of it but '/' and the
// unreserved ones percent-encoded.
std::string fileUrlOf(const std::filesystem::path& absolutePath);

// The local path a file:// URL names (query and fragment ignored, percent
// escapes decoded). nullopt with a reason for another scheme, a host other
// than none or "localhost", a relative path, "." or ".." segments, or a NUL.
std::optional<std::filesystem::path> pathOfFileUrl(std::string_view url, std::string& error);

} // namespace vb
