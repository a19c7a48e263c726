#pragma once
// HttpRequest: the game's fetcher. Every call answers once, on the main
// thread, at the start of a later frame: the result to the first callback or
// an error to the second, never both and never inside the call.
//
//   HttpRequest::Instance().RequestTexture(url, CacheType::FILE,
//       [view](std::shared_ptr<Texture> t) { if (view) view->texture = t; },
//       [url](const UrlError& e) { Log::warning("{0}: {1}", url, e.message); });
//
// Underneath is the engine's UrlCache (UrlCache::current(), which the app
// starts with Engine::startNetwork). It holds the two stores the game fetches through: the file
// cache (on disk, kept across launches) and the memory cache (this run). A
// fetch succeeds on a complete reply with status 200 or 304, and its body is
// the result; anything else, including a picture that does not decode as PNG
// or JPEG, is an error carrying a readable message. With no UrlCache running
// (tests of other parts, a tool) every request fails with "the network is not
// running".
//
// Driver: `inspect` "HttpRequest" (the cache counters: requests, memoryHits,
// fileHits, transfers, succeeded, failed, stored, active, waiting,
// memoryEntries, memoryBytes, running).

#include "engine/net/HttpForm.hpp"
#include "engine/net/UrlCache.hpp"
#include "game/net/URLRequest.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vb {

class Texture;

class HttpRequest {
public:
    using Bytes = std::vector<std::uint8_t>;
    using ErrorCallback = std::function<void(const UrlError&)>;
    using TextureCallback = std::function<void(std::shared_ptr<Texture>)>;
    using TextCallback = std::function<void(std::string)>;

    // The running engine's fetcher (Engine::service), made on first use.
    static HttpRequest& Instance();

    // MEMORY through the memory cache, FILE through the file cache, None a
    // plain GET past both.
    void RequestBytes(const std::string& url, CacheType cacheType, std::function<void(Bytes)> onBytes,
                      ErrorCallback onError);
    // The bytes decoded as PNG or JPEG into a new texture: RGBA, 32 bits a
    // pixel, no mipmaps, point filtering, clamped at the edges.
    void RequestTexture(const std::string& url, CacheType cacheType, TextureCallback onTexture,
                        ErrorCallback onError);
    // The bytes as UTF-8 text (a malformed sequence becomes U+FFFD).
    void RequestString(const std::string& url, CacheType cacheType, TextCallback onText,
                       ErrorCallback onError);
    // Plain GETs of every URL at once (the cache type is not used: a batch is
    // always fetched). Once all have answered: one texture per URL, in the
    // order of urls, or, if any failed, one error that does not name the cause.
    void RequestTextures(const std::vector<std::string>& urls, CacheType cacheType,
                         std::function<void(std::vector<std::shared_ptr<Texture>>)> onTextures,
                         ErrorCallback onError);
    // An uncached GET or POST whose reply text is wanted; any 2xx is success.
    void WWWGetRequest(const std::string& url, TextCallback onText, ErrorCallback onError);
    void WWWPostRequest(const std::string& url, const HttpForm& form, TextCallback onText,
                        ErrorCallback onError);

    // A texture from decoded pixels, made the way RequestTexture makes them;
    // null with error when the pixels are refused.
    static std::shared_ptr<Texture> makeTexture(const DecodedImage& image, std::string& error);

    static void registerAutomation();
    nlohmann::json inspectState() const;

private:
    void fetchBytes(UrlCache::Request request, std::function<void(Bytes)> onBytes, ErrorCallback onError);
};

// The store of the engine's URL cache that a cache type names.
UrlCache::Store storeOf(CacheType cacheType);

} // namespace vb
