#pragma once
// HttpForm: the body of a POST, as multipart form data: text fields and raw
// byte parts with a file name.
//
//   HttpForm form;
//   form.addField("score", "120");
//   form.addFile("picture", pngBytes, "castle.png");

#include <cstdint>
#include <string>
#include <utility>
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

} // namespace vb
