#pragma once
// ScrollRect: a viewport that shows part of a larger content rectangle and
// clips the rest. normalizedPosition is (0, 0) at the content's lower left and
// (1, 1) at its upper right edge in view. A drag that starts on it scrolls it
// (the EventSystem calls scrollBy with the finger's movement) and raises
// onBeginDrag and onEndDrag around the drag; paging views snap on the end.
// scrollToShow brings an element of the content into view. The content is
// put back inside its bounds when the view or the content changes size (a
// resized window), checked every lateUpdate.

#include "engine/core/Component.hpp"
#include "engine/core/Event.hpp"
#include "engine/core/Object.hpp"

#include <glm/glm.hpp>

namespace vb {

class RectTransform;

class ScrollRect : public Component {
public:
    Ref<RectTransform> content;
    Ref<RectTransform> viewport; // empty: this object's own rectangle
    bool horizontal = true;
    bool vertical = true;
    // A content that fits the viewport along an axis that scrolls has what it
    // holds (the unscaled rectangles of its active children) centred in the
    // viewport rather than kept at its start: a short strip of pins sits in
    // the middle of a wide window, whatever margins the content keeps.
    bool centerWhenSmaller = false;
    Event<> onBeginDrag;
    Event<> onEndDrag;

    glm::vec2 normalizedPosition() const;
    void setNormalizedPosition(glm::vec2 p);
    // Moves the content by a drag in reference units, kept inside its bounds.
    void scrollBy(glm::vec2 delta);
    // Moves the content the least (along the axes that scroll) that puts
    // `element`, an object under the content, inside the viewport with
    // `margin` units to spare at its edges, as far as the bounds allow.
    void scrollToShow(const RectTransform& element, float margin = 0.f);
    // How much of the content lies beyond the viewport's edges, in reference
    // units: x left, y right, z below, w above (0 where nothing does).
    glm::vec4 overflow() const;

    void inspect(nlohmann::json& out) const override;
    const char* typeName() const override { return "ScrollRect"; }

protected:
    void lateUpdate() override;

private:
    RectTransform* view() const;
    // How far the content can move on each axis (0 where it fits).
    glm::vec2 range() const;
    // The sizes and the centring the content was last kept in bounds for.
    glm::vec4 laidOutFor_{-1.f};
    bool laidOutCentred_ = false;
};

} // namespace vb
