#pragma once
// TutorVideoController: the three-page tutorial pager. It finds the paging
// scroll view among its children when it wakes and follows its page
// changes: isMoveing is true from a change's start to its end.
//
//   TutorVideoController::Instance->OnNextClick();   // the pager's "next" button
//
// "Next" does nothing while a page change runs; on the third page (index 2)
// it clears isMoveing and hides the pager; on the others it moves to the
// next page in kMoveSeconds, taps ignored until it arrives.
//
// Driver: `inspect` "TutorVideoController"; `call`
// "TutorVideoController.OnNextClick" and "TutorVideoController.Show".

#include "engine/core/Component.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/SingleInstance.hpp"

#include <nlohmann/json.hpp>

namespace vb {

class PagedScrollView;

class TutorVideoController : public Component, public SingleInstance<TutorVideoController> {
public:
    static constexpr float kMoveSeconds = 0.3f;
    static constexpr int kLastPage = 2;

    bool isMoveing = false;
    Ref<PagedScrollView> scroll;

    void OnNextClick();
    // Shows the pager on its first page.
    void Show();

    nlohmann::json inspectState() const;
    const char* typeName() const override { return "TutorVideoController"; }

protected:
    void awake() override;
    void onDestroy() override;
};

} // namespace vb
