// fuzz_driver: one line of the automation driver's input, as a hostile
// script would send it. Whatever the line, the driver answers it exactly once
// with a JSON object whose "ok" is true or false, is idle afterwards, and a
// frames command still runs after it.

#include "app/driver/Driver.hpp"
#include "engine/runtime/Engine.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void expect(bool ok) {
    if (!ok) std::abort();
}

void expectOneAnswer(const std::vector<std::string>& answers) {
    expect(answers.size() == 1);
    const nlohmann::json a = nlohmann::json::parse(answers[0], nullptr, false);
    expect(a.is_object() && a.contains("ok") && a["ok"].is_boolean());
    if (!a["ok"].get<bool>()) expect(a.contains("error") && a["error"].is_string());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string line(reinterpret_cast<const char*>(data), size);
    // One command is one line: the reader splits the input at newlines.
    if (line.find('\n') != std::string::npos) return 0;
    if (line.find_first_not_of(" \t\r") == std::string::npos) return 0; // blank lines get no answer

    vb::Engine engine = vb::Engine::forTests(); // a fresh one per line: nothing carries over
    vb::Runtime& rt = engine.runtime;
    std::vector<std::string> answers;
    vb::Driver driver(rt, [&](const std::string& a) { answers.push_back(a); });
    driver.runToCompletion(line);
    if (rt.quitRequested()) {
        expect(answers.size() == 1 && driver.quitAsked());
        return 0;
    }
    expectOneAnswer(answers);
    expect(!driver.busy());

    answers.clear();
    driver.runToCompletion(R"({"cmd":"frames","n":1})");
    expectOneAnswer(answers);
    expect(nlohmann::json::parse(answers[0])["ok"].get<bool>());
    return 0;
}
