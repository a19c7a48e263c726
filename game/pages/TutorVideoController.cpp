/*
 * Steps a tutorial pager forward one page per click and exposes it to the automation driver. awake
 * claims the single instance, finds the pager and subscribes to its page events; those callbacks
 * maintain the flag that OnNextClick checks, and onDestroy unsubscribes them. Show rewinds the
 * pager for another run.
 */
#include "game/pages/TutorVideoController.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/ui/PagedScrollView.hpp"

namespace vb {

namespace {
// Searches depth first: the object's own component wins, then the first match in child order; null
// when the subtree has none.
PagedScrollView* findPager(GameObject* obj) {
    if (auto* p = obj->getComponent<PagedScrollView>()) return p;
    for (const auto& child : obj->children())
        if (PagedScrollView* p = findPager(child.get())) return p;
    return nullptr;
}
} // namespace

void TutorVideoController::awake() {
    if (!claimInstance(this)) return;
    scroll = findPager(gameObject());
    if (PagedScrollView* pager = scroll.get()) {
        pager->onPageChangeStart.add([this](int) { isMoveing = true; }, this);
        pager->onPageChangeEnd.add([this](int) { isMoveing = false; }, this);
    } else {
        Log::error("the tutorial pager '{}' has no paging scroll view", gameObject()->name());
    }
    using json = nlohmann::json;
    // The driver's lambdas capture nothing and look up Instance on each call, so without a
    // controller inspecting yields null and the calls throw.
    Automation::addInspect("TutorVideoController",
                           [] { return Instance ? Instance->inspectState() : json(nullptr); });
    Automation::addCall("TutorVideoController.OnNextClick", [](const json&) {
        if (!Instance) throw std::runtime_error("there is no tutorial pager");
        Instance->OnNextClick();
        return Instance->inspectState();
    });
    Automation::addCall("TutorVideoController.Show", [](const json&) {
        if (!Instance) throw std::runtime_error("there is no tutorial pager");
        Instance->Show();
        return Instance->inspectState();
    });
}

void TutorVideoController::onDestroy() {
    // The callbacks hold a raw this; left subscribed, they would write to a destroyed controller
    // on the next page change.
    if (PagedScrollView* pager = scroll.get()) {
        pager->onPageChangeStart.removeOwner(this);
        pager->onPageChangeEnd.removeOwner(this);
    }
}

void TutorVideoController::OnNextClick() {
    PagedScrollView* pager = scroll.get();
    if (!pager || isMoveing) return;
    if (pager->currentPage() >= kLastPage) {
        isMoveing = false;
        gameObject()->setActive(false);
        return;
    }
    // To the next page (isMoveing is set by the change's start and cleared by its end).
    pager->moveToPage(pager->currentPage() + 1, kMoveSeconds);
}

void TutorVideoController::Show() {
    // Cleared here because a flag left true by a change that never finished would make OnNextClick
    // ignore every click.
    isMoveing = false;
    gameObject()->setActive(true);
    if (PagedScrollView* pager = scroll.get()) pager->moveToPage(0, 0.f);
}

nlohmann::json TutorVideoController::inspectState() const {
    const PagedScrollView* pager = scroll.get();
    return {{"shown", gameObject()->activeInHierarchy()},
            {"isMoveing", isMoveing},
            {"currentPage", pager ? pager->currentPage() : -1},
            {"pageCount", pager ? pager->pageCount() : 0}};
}

} // namespace vb
