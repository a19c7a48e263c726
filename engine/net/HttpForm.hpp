#pragma once
// The body of a POST: either multipart form data (HttpForm: text fields and
// raw byte parts with a file name) or bytes of one content type (HttpBody).
//
//   HttpForm form;
//   form.addField("score", "120");
//   form.addFile("picture", pngBytes, "castle.png");
//   HttpBody json{"application/json", R"({"events":[]})"};

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace vb {

struct HttpForm {
    struct Part {
        std::string name;
        std::vector<std::uint8_t> data;
        std::string fileName; // empty: a text field
    };
    std::vector<Part> parts;

    void addField(std::string name, const std::string& value) {
        parts.push_back({std::move(name), std::vector<std::uint8_t>(value.begin(), value.end()), {}});
    }
    void addFile(std::string name, std::vector<std::uint8_t> data, std::string fileName) {
        parts.push_back({std::move(name), std::move(data), std::move(fileName)});
    }
};

struct HttpBody {
    std::string contentType; // one header value: no line breaks
    std::string data;
};

using HttpPost = std::variant<HttpForm, HttpBody>;

} // namespace vb
