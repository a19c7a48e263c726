#pragma once
// DataBroker: turns a URLRequest into bytes, text, a texture or a JSON record.
// Stateless; every answer comes on the main thread like HttpRequest's.
//
//   URLRequest req(contentHostUrl() + "/quillet/topics.json");
//   DataBroker::getJson<JsonListResp<TopicInfo>>(req,
//       [](JsonListResp<TopicInfo> topics) { ... },
//       [](const UrlError& e) { Log::warning("topics: {0}", e.message); });
//
// A POST goes out uncached with its form body; anything else is fetched
// through the request's cache type. Pictures always go through the file
// cache, whatever the request says, so a thumbnail fetched once shows
// offline.

#include "game/net/HttpRequest.hpp"
#include "game/net/URLRequest.hpp"

#include <nlohmann/json.hpp>

#include <exception>
#include <functional>
#include <memory>
#include <string>

namespace vb {

class DataBroker {
public:
    DataBroker() = delete;

    static void getString(const URLRequest& request, HttpRequest::TextCallback onText,
                          HttpRequest::ErrorCallback onError);
    // The reply text read as JSON into T (nlohmann's from_json for T). Text
    // that is not JSON, or not a T, goes to onError with the reader's reason.
    template <class T>
    static void getJson(const URLRequest& request, std::function<void(T)> onObject,
                        HttpRequest::ErrorCallback onError);
    static void getBytes(const URLRequest& request, std::function<void(HttpRequest::Bytes)> onBytes,
                         HttpRequest::ErrorCallback onError);
    // Sets the request's cache type to FILE, then fetches it as a texture.
    static void getTexture2D(URLRequest& request, HttpRequest::TextureCallback onTexture,
                             HttpRequest::ErrorCallback onError);
};

template <class T>
void DataBroker::getJson(const URLRequest& request, std::function<void(T)> onObject,
                         HttpRequest::ErrorCallback onError) {
    auto failed = std::make_shared<HttpRequest::ErrorCallback>(std::move(onError));
    getString(
        request,
        [onObject = std::move(onObject), failed](std::string text) {
            T object{};
            try {
                object = nlohmann::json::parse(text).get<T>();
            } catch (const std::exception& e) {
                if (*failed)
                    (*failed)(UrlError{std::string("the reply is not the JSON expected: ") + e.what(), 0});
                return;
            }
            if (onObject) onObject(std::move(object));
        },
        [failed](const UrlError& e) {
            if (*failed) (*failed)(e);
        });
}

} // namespace vb
