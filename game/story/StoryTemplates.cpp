/*
 * Teaches the scene-template loader to build three components from JSON: Story, ModeController and
 * PixelStoryLightFade. A factory refuses unknown members, reads its fields into locals, and adds
 * the component only once the reads have succeeded, so a bad field leaves the object without it.
 * Story also queues a later check that its mode paths lead to real mode objects.
 */
#include "game/story/StoryTemplates.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/render/SceneTemplate.hpp"
#include "game/story/ModeController.hpp"
#include "game/story/PixelStoryLightFade.hpp"
#include "game/story/Story.hpp"

#include <climits>
#include <string>

namespace vb {

void registerStoryTemplates() {
    using Context = SceneTemplate::Context;
    SceneTemplate::registerComponent("Story", [](GameObject& obj, const nlohmann::json& fields, Context& ctx) {
        if (!ctx.onlyMembers(fields, {"storyID", "storyName", "themeColor", "themeColor_End", "storyModes"}))
            return false;
        int id = 0;
        std::string name;
        glm::vec4 from{0.f, 0.f, 0.f, 0.f}, to{1.f, 1.f, 1.f, 1.f};
        std::vector<std::string> modes;
        // The reads are chained with ||, so the first one that fails ends the factory with false
        // and the later fields are not looked at.
        if (!ctx.read(fields, "storyID", id, 0, INT_MAX) || !ctx.read(fields, "storyName", name) ||
            !ctx.readColor(fields, "themeColor", from) || !ctx.readColor(fields, "themeColor_End", to) ||
            !ctx.read(fields, "storyModes", modes))
            return false;
        Story* story = obj.addComponent<Story>();
        story->storyID = id;
        story->storyName = name;
        story->themeColor = from;
        story->themeColor_End = to;
        story->storyModePaths = modes;
        GameObject* self = &obj;
        // Put off because the mode objects may not be built yet while this component is being
        // read. The paths are captured by value, since the locals are gone when the check runs.
        ctx.defer([self, modes](Context& c) {
            for (std::size_t i = 0; i < modes.size(); ++i) {
                GameObject* m = self->find(modes[i]);
                if (!m || !m->getComponent<ModeController>())
                    return c.fail("storyModes/" + std::to_string(i), "\"" + modes[i] + "\" names no object with a ModeController");
            }
            return true;
        });
        return true;
    });
    SceneTemplate::registerComponent("ModeController", [](GameObject& obj, const nlohmann::json& fields, Context& ctx) {
        // The empty list of allowed names means that a ModeController with any member at all is
        // refused.
        if (!ctx.onlyMembers(fields, {})) return false;
        obj.addComponent<ModeController>();
        return true;
    });
    SceneTemplate::registerComponent(
        "PixelStoryLightFade", [](GameObject& obj, const nlohmann::json& fields, Context& ctx) {
            float lo = 0.f, hi = 0.f;
            if (!ctx.onlyMembers(fields, {"minIntensity", "maxIntensity"}) ||
                !ctx.read(fields, "minIntensity", lo, 0.f, 100.f) || !ctx.read(fields, "maxIntensity", hi, 0.f, 100.f))
                return false;
            auto* fade = obj.addComponent<PixelStoryLightFade>();
            fade->minIntensity = lo;
            fade->maxIntensity = hi;
            return true;
        });
}

} // namespace vb
