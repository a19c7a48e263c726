/*
 * Collects the query parameters and form body of one request and writes its address. The number
 * overloads turn their value into text and pass it to the string overload, so replacing a key and
 * creating the body on first use work the same for them. getUrl builds the text anew on each call
 * and changes nothing.
 */
#include "game/net/URLRequest.hpp"

#include "game/common/LanguageHelper.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace vb {

URLRequest::URLRequest(std::string p) : path(std::move(p)) {
    Params.emplace_back("language", LanguageHelper::GetLocaleCodeSystemLanguage());
    Params.emplace_back("device", "android");
}

// The body is made whatever m is, so even a GET built this way carries an empty form.
URLRequest::URLRequest(std::string p, REQ_METHOD m) : URLRequest(std::move(p)) {
    method = m;
    body.emplace();
}

void URLRequest::removeParam(const std::string& key) {
    Params.erase(
        std::remove_if(Params.begin(), Params.end(), [&](const auto& kv) { return kv.first == key; }),
        Params.end());
}

void URLRequest::addParam(const std::string& key, const std::string& value) {
    removeParam(key);
    Params.emplace_back(key, value);
}
void URLRequest::addParam(const std::string& key, int value) {
    addParam(key, std::to_string(value));
}
// std::to_string would write six fixed decimals and turn 1e-7 into "0.000000"; fmt gives "1e-07".
void URLRequest::addParam(const std::string& key, double value) {
    addParam(key, fmt::format("{}", value));
}

void URLRequest::AddPageAndStepParams(int page, int step) {
    removeParam("page");
    removeParam("step");
    addParam("page", page);
    addParam("step", step);
}

void URLRequest::addbody(const std::string& key, const std::string& value) {
    if (!body) body.emplace();
    body->addField(key, value);
}
void URLRequest::addbody(const std::string& key, int value) {
    addbody(key, std::to_string(value));
}
void URLRequest::addbody(const std::string& key, double value) {
    addbody(key, fmt::format("{}", value));
}
void URLRequest::addbody(const std::string& key, std::vector<std::uint8_t> bytes,
                         const std::string& fileName) {
    if (!body) body.emplace();
    body->addFile(key, std::move(bytes), fileName);
}

std::string URLRequest::getUrl() const {
    if (Params.empty()) return path;
    std::string url = path + "?";
    for (std::size_t i = 0; i < Params.size(); ++i) {
        if (i > 0) url += "&";
        url += Params[i].first + "=" + Params[i].second;
    }
    return url;
}

} // namespace vb
