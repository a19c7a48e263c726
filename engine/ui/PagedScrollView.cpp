/*
 * Turns the scroll view beside it into a pager by listening to its drag events and moving its
 * content. A drag or moveToPage opens a page change through beginChange, a tween or a direct jump
 * carries the content to the page, and settle closes the change. moving_ spans all of that, so a
 * move that interrupts another joins the change already open and raises no second start.
 * lateUpdate lays the pages out again when the viewport's size or the number of pages differs from
 * the last layout.
 */
#include "engine/ui/PagedScrollView.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/tween/TweenManager.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/ScrollRect.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace vb {

// Pages are laid out from the content's left edge, and the content's
// anchored x runs from 0 (page 0 in view) to -(pages - 1) × page width, as
// ScrollRect keeps it.

ScrollRect* PagedScrollView::scroll() const {
    return gameObject()->getComponent<ScrollRect>();
}

RectTransform* PagedScrollView::content() const {
    const ScrollRect* s = scroll();
    return s ? s->content.get() : nullptr;
}

float PagedScrollView::pageWidth() const {
    const ScrollRect* s = scroll();
    const RectTransform* v =
        s ? (s->viewport.get() ? s->viewport.get() : dynamic_cast<RectTransform*>(transform())) : nullptr;
    return v ? v->rect().width : 0.f;
}

int PagedScrollView::pageCount() const {
    const RectTransform* c = content();
    if (!c) return 0;
    // Counts by the same test as layOut, active and with a RectTransform, so page numbers match
    // the positions given there.
    int n = 0;
    for (const auto& child : c->gameObject()->children())
        if (child->activeSelf() && dynamic_cast<const RectTransform*>(child->transform())) ++n;
    return n;
}

void PagedScrollView::awake() {
    ScrollRect* s = scroll();
    if (!s) {
        Log::error("the paging view '{}' needs a ScrollRect on its object", gameObject()->name());
        return;
    }
    s->horizontal = true;
    s->vertical = false;
    // Registered with `this` as owner, which is how onDestroy takes the handlers off again.
    s->onBeginDrag.add(
        [this] {
            dragging_ = true;
            // A drag takes over from a move under way: the change goes on.
            move_.kill();
            if (!moving_) beginChange(current_);
        },
        this);
    s->onEndDrag.add(
        [this] {
            dragging_ = false;
            moveToPage(snapTarget(current_), snapSeconds);
        },
        this);
}

void PagedScrollView::onDestroy() {
    // The tween's completion calls settle on this object, so it must not outlive it.
    move_.kill();
    if (ScrollRect* s = scroll()) {
        s->onBeginDrag.removeOwner(this);
        s->onEndDrag.removeOwner(this);
    }
}

int PagedScrollView::snapTarget(int fromPage) const {
    const RectTransform* c = content();
    const float w = pageWidth();
    const int n = pageCount();
    if (!c || w <= 0.f || n == 0) return 0;
    // With pages 600 wide, from page 0: x = -100 gives 0.167, past 0.15, and although that rounds
    // to 0 the max turns one page. x = -1000 gives 1.67 and goes to page 2. x = -80 gives 0.133
    // and stays.
    const float at = -c->anchoredPosition().x / w; // in pages
    int to = fromPage;
    if (at > fromPage + flickFraction)
        to = std::max(fromPage + 1, static_cast<int>(std::lround(at)));
    else if (at < fromPage - flickFraction)
        to = std::min(fromPage - 1, static_cast<int>(std::lround(at)));
    return std::clamp(to, 0, n - 1);
}

void PagedScrollView::beginChange(int to) {
    moving_ = true;
    onPageChangeStart(to);
}

void PagedScrollView::settle(int page) {
    move_ = Tween();
    current_ = page;
    if (!moving_) return;
    // Cleared before the event, so a handler that calls moveToPage opens a new change of its own.
    moving_ = false;
    onPageChangeEnd(page);
}

void PagedScrollView::moveToPage(int index, float seconds) {
    RectTransform* c = content();
    const int n = pageCount();
    if (!c || n == 0) return;
    const int page = std::clamp(index, 0, n - 1);
    move_.kill();
    if (!moving_) beginChange(page);
    const float x = -static_cast<float>(page) * pageWidth();
    if (seconds <= 0.f) {
        c->setAnchoredPosition({x, c->anchoredPosition().y});
        settle(page);
        return;
    }
    // The content may be destroyed while the tween runs; the Ref then gives null and both
    // callbacks do nothing with it.
    Ref<RectTransform> target = c;
    move_ = tweenTo<float>(
                this,
                [target] {
                    const RectTransform* t = target.get();
                    return t ? t->anchoredPosition().x : 0.f;
                },
                [target](float v) {
                    if (RectTransform* t = target.get()) t->setAnchoredPosition({v, t->anchoredPosition().y});
                },
                x, seconds)
                .ease(Ease::OutCubic)
                .onComplete([this, page] { settle(page); });
}

void PagedScrollView::layOut() {
    RectTransform* c = content();
    const float w = pageWidth();
    if (!c || w <= 0.f) return;
    const ScrollRect* s = scroll();
    const RectTransform* v =
        s->viewport.get() ? s->viewport.get() : dynamic_cast<RectTransform*>(transform());
    const float h = v->rect().height;
    int i = 0;
    for (const auto& child : c->gameObject()->children()) {
        auto* page = dynamic_cast<RectTransform*>(child->transform());
        if (!page || !child->activeSelf()) continue;
        // Anchor and pivot both sit at the middle of the left edge, so page i's x is simply i × w.
        page->anchorMin = {0.f, 0.5f};
        page->anchorMax = {0.f, 0.5f};
        page->pivot = {0.f, 0.5f};
        page->setSizeDelta({w, h});
        page->setAnchoredPosition({static_cast<float>(i) * w, 0.f});
        ++i;
    }
    // The content spans the pages, from the viewport's upper left corner.
    c->anchorMin = {0.f, 1.f};
    c->anchorMax = {0.f, 1.f};
    c->pivot = {0.f, 1.f};
    // At least one page wide, even when there are no pages.
    c->setSizeDelta({static_cast<float>(std::max(i, 1)) * w, h});
    // During a change the drag or the tween owns the position. At rest the current page is put
    // back in view: page 2 goes from -1200 to -1000 when the width shrinks from 600 to 500. The
    // inner max keeps the clamp's upper bound from falling below 0 without pages.
    if (!moving_)
        c->setAnchoredPosition({-static_cast<float>(std::clamp(current_, 0, std::max(i - 1, 0))) * w, 0.f});
}

void PagedScrollView::lateUpdate() {
    const RectTransform* c = content();
    if (!c) return;
    const ScrollRect* s = scroll();
    const RectTransform* v =
        s->viewport.get() ? s->viewport.get() : dynamic_cast<RectTransform*>(transform());
    const glm::vec2 size = v->rect().size();
    const int pages = pageCount();
    // The remembered size and count start at -1, which no real layout matches, so the first pass
    // always gets through.
    if (size == laidOutFor_ && pages == laidOutPages_) return;
    laidOutFor_ = size;
    laidOutPages_ = pages;
    layOut();
}

void PagedScrollView::inspect(nlohmann::json& out) const {
    Component::inspect(out);
    out["currentPage"] = current_;
    out["pageCount"] = pageCount();
    out["pageWidth"] = pageWidth();
    out["moving"] = moving_;
    out["dragging"] = dragging_;
}

} // namespace vb
