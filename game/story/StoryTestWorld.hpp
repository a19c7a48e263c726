#pragma once
// StoryTestWorld: a test engine with one story diorama built in code the way
// a story template describes it: a pivot, the story root with Story, its
// diorama root (a mesh and a light), and one mode object per mode number,
// each with its anchor and one part (a 2-high voxel box). The hint manager
// sits on a 1080 × 1920 canvas with a hint template and a white cover; a
// camera looks at the diorama. The page is a recording StoryPageHost.
//
//   StoryTestWorld w({1, 2, 3});             // modes 0, 1, 2 (objects "1", "2", "3")
//   w.finish(0); w.reveal(0);                // stored keys as a played game leaves them
//   w.story->Show();
//   w.advance(1.5);
//
// Test code only.

#include "engine/core/GameObject.hpp"
#include "engine/core/Transform.hpp"
#include "engine/platform/KeyValueStore.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Light.hpp"
#include "engine/render/Mesh.hpp"
#include "engine/render/MeshRenderer.hpp"
#include "engine/runtime/Engine.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "game/services/StatisticsController.hpp"
#include "game/story/ClickShowManager.hpp"
#include "game/story/ModeController.hpp"
#include "game/story/StoreReview.hpp"
#include "game/story/Story.hpp"
#include "game/story/StoryPageHost.hpp"

#include <string>
#include <utility>
#include <vector>

namespace vb {

// The story page as the story sees it: every call recorded with its time.
struct RecordingPage : StoryPageHost {
    Engine* e = nullptr;
    bool opened = true;
    int currStory = 0;
    std::vector<std::pair<std::string, double>> calls;

    void note(std::string what) { calls.emplace_back(std::move(what), e->runtime.clock.time()); }
    bool isopened() const override { return opened; }
    void setIsopened(bool on) override {
        opened = on;
        note(on ? "open" : "lock");
    }
    void RefreshTip() override { note("RefreshTip"); }
    void FingerReturnPosition() override { note("FingerReturnPosition"); }
    void OnStoryFinishedEffEnd() override { note("OnStoryFinishedEffEnd"); }
    int CurrStoryID() const override { return currStory; }
    void OnFinishedOnStory(int storyId) override { note("OnFinishedOnStory " + std::to_string(storyId)); }

    // The time of the first call of that name, or -1.
    double when(const std::string& what) const {
        for (const auto& [name, t] : calls)
            if (name == what) return t;
        return -1;
    }
    int count(const std::string& what) const {
        int n = 0;
        for (const auto& [name, t] : calls) n += name == what;
        return n;
    }
};

// A rating dialog that keeps the answer callback for the test to answer.
struct RecordingReview : StoreReview {
    int shown = 0;
    std::function<void(Answer)> answer;
    void showDialog(std::function<void(Answer)> answered) override {
        ++shown;
        answer = std::move(answered);
    }
};

struct StoryTestWorld {
    Engine e = Engine::forTests();
    Scene& scene = e.runtime.scene;
    KeyValueStore& kv = *KeyValueStore::instance();
    RecordingPage page;
    RecordingReview review;
    GameObject* camera = nullptr;
    ClickShowManager* hints = nullptr;
    GameObject* pivot = nullptr;
    Story* story = nullptr;

    explicit StoryTestWorld(std::vector<int> modeNumbers, int storyId = 3) {
        page.e = &e;
        page.currStory = storyId;
        scene.createObject("services")->addComponent<StatisticsController>();
        camera = scene.createObject("camera");
        camera->addComponent<Camera>();
        camera->transform()->setPosition({0.f, 0.f, -40.f});
        buildOverlay();
        buildStory(std::move(modeNumbers), storyId);
        e.runtime.runFrame();
    }

    void buildOverlay() {
        GameObject* canvasObj = scene.createObject<RectTransform>("canvas");
        canvasObj->addComponent<Canvas>()->setScreenSize(Canvas::kReferenceSize);
        GameObject* overlay = scene.createObject<RectTransform>("story overlay", canvasObj);
        overlay->setActive(false); // references in place before it wakes
        GameObject* tip = scene.createObject<RectTransform>("tip", overlay);
        auto* rt = static_cast<RectTransform*>(tip->transform());
        rt->anchorMin = rt->anchorMax = {0.f, 0.f};
        tip->addComponent<Image>();
        tip->addComponent<Button>();
        GameObject* cover = scene.createObject<RectTransform>("switchBg", overlay);
        hints = overlay->addComponent<ClickShowManager>();
        hints->tipImage = tip;
        hints->switchBg = cover->addComponent<Image>();
        hints->clickFinishModeEff = scene.createObject("mode burst");
        hints->storyFinishedEff1 = scene.createObject("finish rays");
        hints->storyFinishedEff1->setActive(false);
        overlay->setActive(true);
    }

    void buildStory(std::vector<int> modeNumbers, int storyId) {
        pivot = scene.createObject("pivot");
        GameObject* root = scene.createObject("story_" + std::to_string(storyId), pivot);
        root->setActive(false); // as a template's copy: it wakes when first shown
        GameObject* diorama = scene.createObject("diorama", root);
        auto box = [] { return Mesh::makeCube(); }; // one unit high
        diorama->addComponent<MeshRenderer>()->mesh = box();
        scene.createObject("sun", diorama)->addComponent<Light>();
        story = root->addComponent<Story>();
        story->storyID = storyId;
        story->storyName = "Story " + std::to_string(storyId);
        float x = 0.f;
        for (int number : modeNumbers) {
            GameObject* mode = scene.createObject(std::to_string(number), diorama);
            mode->addComponent<ModeController>();
            GameObject* anchor = scene.createObject("anchor", mode);
            anchor->transform()->setLocalPosition({x, 1.f, 0.f});
            GameObject* part = scene.createObject("part", mode);
            part->transform()->setLocalPosition({x, 0.5f, 0.f});
            part->addComponent<MeshRenderer>()->mesh = box();
            story->storyModePaths.push_back("diorama/" + std::to_string(number));
            x += 2.f;
        }
        story->setHost(&page);
        story->setStoreReview(&review);
    }

    // --- Stored keys, as a played game leaves them ---
    void finish(int modeId) { kv.setInt(std::to_string(modeId) + "_status", 1); }
    void reveal(int modeId) { kv.setInt(std::to_string(modeId) + "_clickedShow", 1); }
    void finishAndRevealAllBut(int count, int keep) {
        for (int id = 0; id < count; ++id) {
            finish(id);
            if (id != keep) reveal(id);
        }
    }

    ModeController* mode(int modeId) const { return story->modeById(modeId); }
    Transform* anchor(int modeId) const { return mode(modeId)->gameObject()->child(0)->transform(); }

    double now() const { return e.runtime.clock.time(); }
    void advance(double seconds) {
        const double end = now() + seconds;
        while (now() + 1e-9 < end) e.runtime.runFrame();
    }
    // Runs frames until pred holds (at most `limit` seconds); the time it held, or -1.
    template <class P> double timeWhen(P pred, double limit = 10.0) {
        const double end = now() + limit;
        while (now() < end) {
            if (pred()) return now();
            e.runtime.runFrame();
        }
        return pred() ? now() : -1;
    }
};

inline std::vector<int> modeNumbers(int count) {
    std::vector<int> out;
    for (int i = 1; i <= count; ++i) out.push_back(i);
    return out;
}

} // namespace vb
