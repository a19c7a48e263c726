#pragma once
// JsonResp<T> / JsonListResp<T>: the envelopes a server's JSON replies come
// in, {"status": 0, "data": ..., "msg": "..."}.
//
//   DataBroker::getJson<JsonListResp<TopicInfo>>(req, [](JsonListResp<TopicInfo> r) {
//       if (r.status == 0) show(r.data);
//   }, onError);
//
// Missing members keep their defaults (status 0, an empty msg, a default
// data); a member of the wrong type is an error of the reply.

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>
#include <vector>

namespace vb {

template <class T> struct JsonResp {
    int status = 0;
    T data{};
    std::string msg;
};

template <class T> struct JsonListResp {
    int status = 0;
    std::vector<T> data;
    std::string msg;
};

namespace detail {
template <class R> void readEnvelope(const nlohmann::json& j, R& r) {
    if (!j.is_object()) throw std::invalid_argument("the reply is not a JSON object");
    if (auto it = j.find("status"); it != j.end()) it->get_to(r.status);
    if (auto it = j.find("data"); it != j.end() && !it->is_null()) it->get_to(r.data);
    if (auto it = j.find("msg"); it != j.end() && !it->is_null()) it->get_to(r.msg);
}
} // namespace detail

template <class T> void from_json(const nlohmann::json& j, JsonResp<T>& r) {
    detail::readEnvelope(j, r);
}
template <class T> void from_json(const nlohmann::json& j, JsonListResp<T>& r) {
    detail::readEnvelope(j, r);
}
template <class T> void to_json(nlohmann::json& j, const JsonResp<T>& r) {
    j = {{"status", r.status}, {"data", r.data}, {"msg", r.msg}};
}
template <class T> void to_json(nlohmann::json& j, const JsonListResp<T>& r) {
    j = {{"status", r.status}, {"data", r.data}, {"msg", r.msg}};
}

} // namespace vb
