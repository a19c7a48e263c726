/*
 * Puts the game's request calls on top of the engine's UrlCache. Byte, text and plain GET or POST
 * requests go through fetchBytes; textures use fetchImage, so that decoding is done before the
 * reply gets here. Both routes first ask for the current cache and, if there is none, post an
 * error to the main thread instead. RequestTextures is built from single RequestTexture calls
 * whose answers are gathered in one shared batch.
 */
#include "game/net/HttpRequest.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Utf8.hpp"
#include "engine/platform/MainThreadDispatcher.hpp"
#include "engine/render/Texture.hpp"
#include "engine/runtime/Engine.hpp"

#include <utility>

namespace vb {

using json = nlohmann::json;

namespace {

// Answers an error on the main thread when no URL cache runs; the request
// cannot even be queued then.
void failWithoutNetwork(HttpRequest::ErrorCallback onError) {
    // Without a dispatcher there is no later frame to answer on, so neither callback runs and the
    // warning is the only trace.
    auto jobs = MainThreadDispatcher::current();
    if (!jobs) {
        Log::warning("a network request was dropped: no frame loop runs to answer it");
        return;
    }
    // Posted rather than called, so the caller never sees its error callback run inside the
    // request itself.
    jobs->post([onError = std::move(onError)] {
        if (onError) onError(UrlError{"the network is not running", 0});
    });
}

} // namespace

UrlCache::Store storeOf(CacheType cacheType) {
    switch (cacheType) {
    case CacheType::FILE:
        return UrlCache::Store::File;
    case CacheType::MEMORY:
        return UrlCache::Store::Memory;
    case CacheType::None:
        break;
    }
    // Outside the switch, so that a value that is none of the three cases also ends up uncached.
    return UrlCache::Store::None;
}

HttpRequest& HttpRequest::Instance() { return Engine::current().service<HttpRequest>(); }

std::shared_ptr<Texture> HttpRequest::makeTexture(const DecodedImage& image, std::string& error) {
    auto texture = Texture::fromPixels(image.width, image.height, image.rgba, error);
    if (!texture) return nullptr;
    texture->setFilter(Texture::Filter::Nearest); // point filtering, hence no mipmaps
    texture->setWrap(Texture::Wrap::Clamp);
    return texture;
}

namespace {

// A reply's body as text: UTF-8, a malformed byte shown as U+FFFD.
std::string textOf(const HttpRequest::Bytes& bytes) {
    return utf8::replaceMalformed({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

} // namespace

void HttpRequest::fetchBytes(UrlCache::Request request, std::function<void(Bytes)> onBytes,
                             ErrorCallback onError) {
    UrlCache* net = UrlCache::current();
    if (!net) return failWithoutNetwork(std::move(onError));
    net->fetchBytes(std::move(request), std::move(onBytes), std::move(onError));
}

void HttpRequest::RequestBytes(const std::string& url, CacheType cacheType,
                               std::function<void(Bytes)> onBytes, ErrorCallback onError) {
    fetchBytes({.url = url, .store = storeOf(cacheType)}, std::move(onBytes), std::move(onError));
}

void HttpRequest::RequestTexture(const std::string& url, CacheType cacheType, TextureCallback onTexture,
                                 ErrorCallback onError) {
    UrlCache* net = UrlCache::current();
    if (!net) return failWithoutNetwork(std::move(onError));
    // Decoding runs on the network's worker; only the texture is made here.
    auto failed = std::make_shared<ErrorCallback>(std::move(onError));
    // Either callback may have to report an error, refused pixels in the first and a failed fetch
    // in the second, so they share the one moved-in onError through a pointer.
    net->fetchImage(
        {.url = url, .store = storeOf(cacheType)},
        [onTexture = std::move(onTexture), failed](DecodedImage image) {
            std::string error;
            auto texture = makeTexture(image, error);
            if (!texture) {
                if (*failed) (*failed)(UrlError{error, 0});
                return;
            }
            if (onTexture) onTexture(std::move(texture));
        },
        [failed](const UrlError& e) {
            if (*failed) (*failed)(e);
        });
}

void HttpRequest::RequestString(const std::string& url, CacheType cacheType, TextCallback onText,
                                ErrorCallback onError) {
    RequestBytes(
        url, cacheType,
        [onText = std::move(onText)](Bytes bytes) {
            if (onText) onText(textOf(bytes));
        },
        std::move(onError));
}

void HttpRequest::RequestTextures(const std::vector<std::string>& urls, CacheType,
                                  std::function<void(std::vector<std::shared_ptr<Texture>>)> onTextures,
                                  ErrorCallback onError) {
    // Shared by the callbacks of one batch, which keep it alive until the last of them is gone. It
    // needs no lock, since the answers all come on the main thread.
    struct Batch {
        std::vector<std::shared_ptr<Texture>> textures;
        std::size_t left = 0;
        bool failed = false;
        std::function<void(std::vector<std::shared_ptr<Texture>>)> onTextures;
        ErrorCallback onError;
        // Runs once per URL, whether it succeeded or not. With three URLs of which the second
        // fails, left goes 3, 2, 1, 0, and only the last step answers, with the error. The count
        // is unsigned, so a call after it reached 0 would wrap it round.
        void oneDone() {
            if (--left > 0) return;
            if (failed) {
                if (onError) onError(UrlError{"one of the pictures could not be fetched", 0});
            } else if (onTextures) {
                // The last use of the batch's textures, so they can be moved out.
                onTextures(std::move(textures));
            }
        }
    };
    auto batch = std::make_shared<Batch>();
    // One slot per URL from the start, so that answers may arrive in any order and still land at
    // their own index.
    batch->textures.resize(urls.size());
    batch->left = urls.size();
    batch->onTextures = std::move(onTextures);
    batch->onError = std::move(onError);
    // With no URLs no callback would ever run oneDone, so the batch has to be answered here.
    if (urls.empty()) {
        // Nothing to wait for, still answered on a later frame.
        if (auto jobs = MainThreadDispatcher::current())
            jobs->post([batch] {
                if (batch->onTextures) batch->onTextures({});
            });
        return;
    }
    for (std::size_t i = 0; i < urls.size(); ++i) {
        RequestTexture(
            urls[i], CacheType::None,
            [batch, i](std::shared_ptr<Texture> t) {
                batch->textures[i] = std::move(t);
                batch->oneDone();
            },
            [batch](const UrlError&) {
                // Only the flag is kept, not the error, and the batch still waits for the
                // remaining answers.
                batch->failed = true;
                batch->oneDone();
            });
    }
}

void HttpRequest::WWWGetRequest(const std::string& url, TextCallback onText, ErrorCallback onError) {
    // Calls fetchBytes directly because RequestBytes has no way to set acceptAny2xx; a 204
    // succeeds here but is an error through RequestString.
    fetchBytes(
        {.url = url, .store = UrlCache::Store::None, .acceptAny2xx = true},
        [onText = std::move(onText)](Bytes bytes) {
            if (onText) onText(textOf(bytes));
        },
        std::move(onError));
}

void HttpRequest::WWWPostRequest(const std::string& url, const HttpForm& form, TextCallback onText,
                                 ErrorCallback onError) {
    fetchBytes(
        {.url = url, .store = UrlCache::Store::None, .post = form, .acceptAny2xx = true},
        [onText = std::move(onText)](Bytes bytes) {
            if (onText) onText(textOf(bytes));
        },
        std::move(onError));
}

json HttpRequest::inspectState() const {
    const UrlCache* net = UrlCache::current();
    // Without a cache the running key is the only one, so a reader must not count on the counters
    // being there.
    if (!net) return {{"running", false}};
    const UrlCache::Stats s = net->stats();
    // A cache that was shut down still reports its counters, with running false.
    return {{"running", !net->isShutDown()},
            {"requests", s.requests},
            {"memoryHits", s.memoryHits},
            {"fileHits", s.fileHits},
            {"localReads", s.localReads},
            {"transfers", s.transfers},
            {"succeeded", s.succeeded},
            {"failed", s.failed},
            {"stored", s.stored},
            {"active", s.active},
            {"waiting", s.waiting},
            {"memoryEntries", s.memoryEntries},
            {"memoryBytes", s.memoryBytes}};
}

void HttpRequest::registerAutomation() {
    // Instance is looked up at each inspection rather than captured, so the entry holds no pointer
    // to a particular fetcher.
    Automation::addInspect("HttpRequest", [] { return Instance().inspectState(); });
}

} // namespace vb
