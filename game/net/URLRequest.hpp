#pragma once
// URLRequest: one request to the content host or another server, built by the
// caller and handed to DataBroker once.
//
//   URLRequest req(contentHostUrl() + "/quillet/headimg_color/Home_3.png");
//   req.addParam("size", 380);
//   DataBroker::getTexture2D(req, onTexture, onError);
//   // fetched as .../Home_3.png?language=en&device=android&size=380
//
// Every request starts with two parameters, "language" (the system language's
// code) and "device" ("android"), which the content host expects; so an image
// URL as fetched, and as used for its cache entry, ends in those two pairs.
// Parameters keep the order they were added in; re-adding a key moves it to
// the end. The URL is written as given: keys and values are not
// percent-encoded, so they must be plain URL text.

#include "engine/net/HttpForm.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vb {

enum class REQ_METHOD { GET = 0, POST = 1 };

// Which store answers a request: none (always fetched), the file cache on
// disk, or the memory cache of this run.
enum class CacheType { None = 0, FILE = 1, MEMORY = 2 };

class URLRequest {
public:
    // A GET through the memory cache, with the two default parameters.
    explicit URLRequest(std::string path);
    // The same with the method set, and an empty form body.
    URLRequest(std::string path, REQ_METHOD method);

    // The address without query.
    std::string path;
    // Query parameters in order.
    std::vector<std::pair<std::string, std::string>> Params;
    // The POST body; none for a plain GET.
    std::optional<HttpForm> body;
    REQ_METHOD method = REQ_METHOD::GET;
    CacheType cacheType = CacheType::MEMORY;

    // Adds key=value at the end, removing an earlier entry of the key first.
    // Numbers are written as their decimal text (a double in its shortest
    // form that reads back exactly: 0.5, 1e-07).
    void addParam(const std::string& key, const std::string& value);
    void addParam(const std::string& key, int value);
    void addParam(const std::string& key, double value);
    // Replaces "page" and "step" with these values, "page" first.
    void AddPageAndStepParams(int page, int step);

    // A text field of the form body (made on first use).
    void addbody(const std::string& key, const std::string& value);
    void addbody(const std::string& key, int value);
    void addbody(const std::string& key, double value);
    // A raw byte part with a file name.
    void addbody(const std::string& key, std::vector<std::uint8_t> bytes, const std::string& fileName);

    // path, then "?" and the parameters as key=value joined by "&"; just path
    // when there are none.
    std::string getUrl() const;

private:
    void removeParam(const std::string& key);
};

} // namespace vb
