#pragma once
// PagedScrollView: a horizontal ScrollRect whose content is a row of pages,
// each one viewport wide. It sits beside the ScrollRect on the same object,
// lays the content's active children out as pages (one viewport wide and
// high, side by side; again whenever the viewport changes size), and when a
// drag ends it snaps to a page: the neighbour in the drag's direction once
// the drag has gone past flickFraction of a page, else the page it started
// from.
//
//   auto* pager = obj->addComponent<PagedScrollView>();   // after the ScrollRect
//   pager->onPageChangeStart.add([&](int to) { isMoveing = true; });
//   pager->onPageChangeEnd.add([&](int at) { isMoveing = false; });
//   pager->moveToPage(pager->currentPage() + 1, 0.3f);
//
// A page change starts when a drag begins or moveToPage is called while the
// view rests, and ends when the content has come to rest on a page; the two
// events come in pairs. currentPage is the page the view last rested on.

#include "engine/core/Component.hpp"
#include "engine/core/Event.hpp"
#include "engine/core/Object.hpp"
#include "engine/tween/Tween.hpp"

namespace vb {

class RectTransform;
class ScrollRect;

class PagedScrollView : public Component {
public:
    // Argument: the page the change goes to (a drag: the page it started on).
    Event<int> onPageChangeStart;
    // Argument: the page the view rests on now.
    Event<int> onPageChangeEnd;
    // How long the snap after a drag takes.
    float snapSeconds = 0.25f;
    // How far (in pages) a drag must go for the snap to turn the page.
    float flickFraction = 0.15f;

    int currentPage() const { return current_; }
    int pageCount() const;
    // The viewport's width in reference units.
    float pageWidth() const;
    // A page change is under way (a drag, a snap or a move).
    bool moving() const { return moving_; }
    // Moves the content to the page (clamped to the pages there are) in
    // `seconds` (0: at once), with an out-cubic easing.
    void moveToPage(int index, float seconds);
    // The page a drag that has moved the content to where it is now would
    // snap to, from the page it started on.
    int snapTarget(int fromPage) const;

    ScrollRect* scroll() const;

    void inspect(nlohmann::json& out) const override;
    const char* typeName() const override { return "PagedScrollView"; }

protected:
    void awake() override;
    void lateUpdate() override;
    void onDestroy() override;

private:
    RectTransform* content() const;
    void layOut();
    void beginChange(int to);
    void settle(int page);

    int current_ = 0;
    bool moving_ = false;
    bool dragging_ = false;
    Tween move_;
    glm::vec2 laidOutFor_{-1.f};
    int laidOutPages_ = -1;
};

} // namespace vb
