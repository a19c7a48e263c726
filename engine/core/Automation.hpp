#pragma once
// Automation: what the game offers the automation driver. Game code registers
// its operations (`call`) and its controllers (`inspect`) as soon as they
// exist, and records the analytics events it logs (`events`).
//
//   Automation::addCall("PixelBuilderManager.GoToLevel", [](const json& args) {
//       PixelBuilderManager::Instance->GoToLevel(args.at(0).get<int>());
//       return json();
//   });
//   Automation::addInspect("PlayPanel", [] { return PlayPanel::Instance->inspect(); });
//   Automation::addInspectWithArgs("cell", [](const json& cmd) {   // {"cmd":"inspect","target":"cell","x":1,...}
//       return describeCell(cmd.at("x").get<int>(), cmd.at("y").get<int>(), cmd.at("z").get<int>());
//   });
//
// A call that throws (a missing or mistyped argument) is answered as an error.
// Numbers are read with intArg / floatArg (or toInt / toFloat for a property's
// value or a command's member), which throw, naming the argument, for a value
// that is not a number of the type's range, instead of converting it:
//
//   Automation::addCall("Finish.Show", [](const json& args) {
//       Finish::Instance->Show(Automation::intArg(args, 0), Automation::intArg(args, 1));
//       return json();
//   });

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vb {

class Automation {
public:
    using json = nlohmann::json;
    using Call = std::function<json(const json& args)>;
    using Inspect = std::function<json()>;

    // Registers (or replaces) an operation under its name.
    static void addCall(std::string name, Call fn);
    // A property read with no argument and written with one.
    static void addProperty(std::string name, std::function<json()> get, std::function<void(const json&)> set);
    static void addInspect(std::string name, Inspect fn);
    // An inspect target that reads members of the command itself (an index, a
    // position): it is given the whole inspect command. A throw (a missing or
    // mistyped member) is answered as an error. A name is either kind, not both:
    // registering one kind replaces the other.
    using InspectWithArgs = std::function<json(const json& cmd)>;
    static void addInspectWithArgs(std::string name, InspectWithArgs fn);
    // A driver command of the game's own (e.g. "ads"), answered at once; the
    // answer's fields are merged into {"ok":true}.
    using Command = std::function<json(const json& cmd)>;
    static void addCommand(std::string name, Command fn);
    static const Command* findCommand(std::string_view name);
    static void removeCommand(std::string_view name);
    static void removeCall(std::string_view name);
    static void removeInspect(std::string_view name);

    // The value as an int: a whole number within the int range (3 and 3.0).
    // Otherwise throws std::invalid_argument "WHAT must be a whole number...".
    static int toInt(const json& v, std::string_view what);
    // The value as a float: a finite number within the float range.
    static float toFloat(const json& v, std::string_view what);
    // args.at(index) read as above, named "argument N" (N from 1); a missing
    // argument throws too.
    static int intArg(const json& args, std::size_t index);
    static float floatArg(const json& args, std::size_t index);
    // An array of whole numbers.
    static std::vector<int> intListArg(const json& args, std::size_t index);

    static const Call* findCall(std::string_view name);
    static const Inspect* findInspect(std::string_view name);
    static const InspectWithArgs* findInspectWithArgs(std::string_view name);
    static std::vector<std::string> callNames();
    static std::vector<std::string> inspectNames();

    // Analytics events and user properties as the game logged them; the driver
    // drains them with `events`.
    static void recordEvent(std::string name, json params = json::object());
    static void recordUserProperty(std::string name, json value);
    static json drainEvents();
};

} // namespace vb
