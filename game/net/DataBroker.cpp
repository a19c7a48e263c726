/*
 * Picks the HttpRequest call that fits a URLRequest and moves the callbacks into it, so nothing is
 * kept here between calls. The request's method is looked at only for text; bytes and textures are
 * fetched by URL and cache type alone.
 */
#include "game/net/DataBroker.hpp"

namespace vb {

void DataBroker::getString(const URLRequest& request, HttpRequest::TextCallback onText,
                           HttpRequest::ErrorCallback onError) {
    if (request.method == REQ_METHOD::POST) {
        // A POST with no body still goes out, with an empty form.
        HttpRequest::Instance().WWWPostRequest(request.getUrl(), request.body ? *request.body : HttpForm{},
                                               std::move(onText), std::move(onError));
        return;
    }
    HttpRequest::Instance().RequestString(request.getUrl(), request.cacheType, std::move(onText),
                                          std::move(onError));
}

void DataBroker::getBytes(const URLRequest& request, std::function<void(HttpRequest::Bytes)> onBytes,
                          HttpRequest::ErrorCallback onError) {
    HttpRequest::Instance().RequestBytes(request.getUrl(), request.cacheType, std::move(onBytes),
                                         std::move(onError));
}

void DataBroker::getTexture2D(URLRequest& request, HttpRequest::TextureCallback onTexture,
                              HttpRequest::ErrorCallback onError) {
    // Written into the caller's own request, hence the non-const reference.
    request.cacheType = CacheType::FILE;
    HttpRequest::Instance().RequestTexture(request.getUrl(), request.cacheType, std::move(onTexture),
                                           std::move(onError));
}

} // namespace vb
