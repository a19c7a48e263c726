/*
 * Holds the process-wide tables through which an automation driver reaches the program by name:
 * calls, inspectors and commands, plus queues of recorded events and user properties. Code
 * registers functions under a name, and the find methods return pointers to the stored functions
 * or null. The argument helpers turn JSON into C++ values and throw std::invalid_argument with a
 * readable message when a value does not fit. Nothing here takes a lock, so access from several
 * threads must be serialized by the callers.
 */
#include "engine/core/Automation.hpp"

#include "engine/core/JsonInput.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <map>
#include <stdexcept>

namespace vb {

namespace {
// The transparent std::less<> lets the maps be searched with a string_view without building a
// std::string for each lookup.
struct Registry {
    std::map<std::string, Automation::Call, std::less<>> calls;
    std::map<std::string, Automation::Inspect, std::less<>> inspects;
    std::map<std::string, Automation::InspectWithArgs, std::less<>> inspectsWithArgs;
    std::map<std::string, Automation::Command, std::less<>> commands;
    Automation::json events = Automation::json::array();
    Automation::json properties = Automation::json::array();
};
Registry& reg() {
    // Built on first use, so registration also works from static initializers in other source
    // files, whatever order they run in.
    static Registry r;
    return r;
}
// The driver drains these; a run without a driver must not grow without bound.
constexpr std::size_t kMaxRecorded = 10000;
} // namespace

// Adding a name that exists replaces its function.
void Automation::addCall(std::string name, Call fn) { reg().calls[std::move(name)] = std::move(fn); }

int Automation::toInt(const json& v, std::string_view what) {
    if (const std::optional<long long> n = JsonInput::whole(v, INT_MIN, INT_MAX)) return static_cast<int>(*n);
    // The message quotes at most 40 characters of the value, so a huge argument cannot flood it.
    throw std::invalid_argument(fmt::format("{} must be a whole number from {} to {}, not {}", what, INT_MIN, INT_MAX,
                                            v.dump().substr(0, 40)));
}

float Automation::toFloat(const json& v, std::string_view what) {
    // Limiting the double to the float range first keeps the narrowing cast defined.
    if (const std::optional<double> x = JsonInput::number(v, -FLT_MAX, FLT_MAX)) return static_cast<float>(*x);
    throw std::invalid_argument(fmt::format("{} must be a number within the float range, not {}", what,
                                            v.dump().substr(0, 40)));
}

namespace {
// The index counts from 0 but messages count from 1: index 0 on an empty array reports "argument 1
// is missing". The result refers into args and lives no longer than it.
const Automation::json& argumentAt(const Automation::json& args, std::size_t index) {
    if (!args.is_array() || index >= args.size())
        throw std::invalid_argument(fmt::format("argument {} is missing", index + 1));
    return args[index];
}
} // namespace

int Automation::intArg(const json& args, std::size_t index) {
    return toInt(argumentAt(args, index), fmt::format("argument {}", index + 1));
}

float Automation::floatArg(const json& args, std::size_t index) {
    return toFloat(argumentAt(args, index), fmt::format("argument {}", index + 1));
}

// One bad item rejects the whole list. For [4, "x"] as the first argument, the error names item 2
// of argument 1.
std::vector<int> Automation::intListArg(const json& args, std::size_t index) {
    const json& list = argumentAt(args, index);
    if (!list.is_array()) throw std::invalid_argument(fmt::format("argument {} must be a list of whole numbers", index + 1));
    std::vector<int> out;
    out.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i)
        out.push_back(toInt(list[i], fmt::format("item {} of argument {}", i + 1, index + 1)));
    return out;
}

// Registers a property as an ordinary call: without arguments it reads, with one it writes.
// Arguments after the first are ignored, and args that are not an array count as a read.
void Automation::addProperty(std::string name, std::function<json()> get, std::function<void(const json&)> set) {
    addCall(std::move(name), [get = std::move(get), set = std::move(set)](const json& args) -> json {
        if (args.is_array() && !args.empty()) {
            set(args.at(0));
            // Reading back after the write reports the value the property really holds, which
            // matters when the setter adjusts it.
            return get();
        }
        return get();
    });
}

void Automation::addInspect(std::string name, Inspect fn) {
    // Clearing the name from both inspector maps first keeps it in at most one of them, so
    // inspectNames() lists it once. It has to come before the name is moved from.
    removeInspect(name);
    reg().inspects[std::move(name)] = std::move(fn);
}

void Automation::addInspectWithArgs(std::string name, InspectWithArgs fn) {
    removeInspect(name);
    reg().inspectsWithArgs[std::move(name)] = std::move(fn);
}

void Automation::addCommand(std::string name, Command fn) { reg().commands[std::move(name)] = std::move(fn); }

// The pointer stays valid while other names come and go, because std::map does not move its
// elements. Removing this name leaves it dangling.
const Automation::Command* Automation::findCommand(std::string_view name) {
    auto it = reg().commands.find(name);
    return it == reg().commands.end() ? nullptr : &it->second;
}

void Automation::removeCommand(std::string_view name) {
    // Erasing through the iterator avoids building a string from the view; an unknown name is
    // ignored.
    auto it = reg().commands.find(name);
    if (it != reg().commands.end()) reg().commands.erase(it);
}

void Automation::removeCall(std::string_view name) {
    auto it = reg().calls.find(name);
    if (it != reg().calls.end()) reg().calls.erase(it);
}

void Automation::removeInspect(std::string_view name) {
    auto it = reg().inspects.find(name);
    if (it != reg().inspects.end()) reg().inspects.erase(it);
    auto with = reg().inspectsWithArgs.find(name);
    if (with != reg().inspectsWithArgs.end()) reg().inspectsWithArgs.erase(with);
}

const Automation::Call* Automation::findCall(std::string_view name) {
    auto it = reg().calls.find(name);
    return it == reg().calls.end() ? nullptr : &it->second;
}

// Finds plain inspectors only; one registered with arguments needs findInspectWithArgs().
const Automation::Inspect* Automation::findInspect(std::string_view name) {
    auto it = reg().inspects.find(name);
    return it == reg().inspects.end() ? nullptr : &it->second;
}

const Automation::InspectWithArgs* Automation::findInspectWithArgs(std::string_view name) {
    auto it = reg().inspectsWithArgs.find(name);
    return it == reg().inspectsWithArgs.end() ? nullptr : &it->second;
}

std::vector<std::string> Automation::callNames() {
    std::vector<std::string> out;
    for (const auto& [k, v] : reg().calls) out.push_back(k);
    return out;
}

std::vector<std::string> Automation::inspectNames() {
    std::vector<std::string> out;
    for (const auto& [k, v] : reg().inspects) out.push_back(k);
    for (const auto& [k, v] : reg().inspectsWithArgs) out.push_back(k);
    // Each map yields its names in order, but the two runs are joined end to end and need sorting
    // together.
    std::sort(out.begin(), out.end());
    return out;
}

void Automation::recordEvent(std::string name, json params) {
    auto& ev = reg().events;
    // At the limit the oldest entry makes room, so the newest 10000 remain.
    if (ev.size() >= kMaxRecorded) ev.erase(ev.begin());
    ev.push_back({{"name", std::move(name)}, {"params", std::move(params)}});
}

void Automation::recordUserProperty(std::string name, json value) {
    auto& p = reg().properties;
    if (p.size() >= kMaxRecorded) p.erase(p.begin());
    p.push_back({{"name", std::move(name)}, {"value", std::move(value)}});
}

Automation::json Automation::drainEvents() {
    json out = {{"events", std::move(reg().events)}, {"userProperties", std::move(reg().properties)}};
    // A moved-from json value is null, so both queues become empty arrays again; otherwise a drain
    // with nothing recorded would return null instead of a list.
    reg().events = json::array();
    reg().properties = json::array();
    return out;
}

} // namespace vb
