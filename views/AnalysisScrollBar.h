// The Analysis View's event scroll bar: one page per event, so that the thumb's position is the
// current event. Its actions move the document's current event; the arithmetic is in plain
// functions that tests call without a window.
#pragma once

#include "platform/owl/ScrollBar.h"

#include <cstdint>

namespace NX {

// The page of one event in a view w pixels wide: trunc((w / n) x n) in double precision; the
// range is n pages. 0 without events, and a page so small that n pages overflow the scroll
// bar's positions is cut to fit.
int EventPageSize(int width, uint64_t n);
// The event of a thumb position: position / page, at most n - 1 (a page of 1 lets the thumb
// reach n); -1 when the page is 0.
int64_t ThumbEvent(int64_t position, int page, uint64_t n);

enum class EventStep { LineUp, LineDown, PageUp, PageDown, Top, Bottom };
// The event a step leads to from k of n (n > 0).
uint64_t SteppedEvent(EventStep step, uint64_t k, uint64_t n);
// The scroll code that a navigation key stands for (page keys, Home, End, arrows); -1 for any
// other key.
int NavigationScrollCode(UINT key);

// What the scroll bar moves: the view's document.
class EventNavigator
{
public:
    virtual uint64_t EventCount() = 0;
    virtual uint64_t CurrentEvent() = 0;
    // The document's current event becomes n, its Table View row selected.
    virtual void MoveToEvent(uint64_t n) = 0;
    // At the end of a scroll: the current event's comment in the host's trace view.
    virtual void ShowCurrentComment() = 0;

protected:
    ~EventNavigator() = default;
};

class AnalysisScrollBar : public OWL::TScrollBar
{
public:
    static constexpr int kId = 100;

    AnalysisScrollBar(OWL::TWindow* parent, EventNavigator& navigator);

    void SBLineUp() override { Step(EventStep::LineUp); }
    void SBLineDown() override { Step(EventStep::LineDown); }
    void SBPageUp() override { Step(EventStep::PageUp); }
    void SBPageDown() override { Step(EventStep::PageDown); }
    void SBTop() override { Step(EventStep::Top); }
    void SBBottom() override { Step(EventStep::Bottom); }
    void SBThumbPosition(int position) override;
    void SBThumbTrack(int position) override;
    void SBEndScroll() override;

    // Follows every change of the current event, so that a thumb drag back to an event that
    // the keys left still moves.
    void SetLastIndex(int64_t index) { mLastIndex = index; }
    int64_t GetLastIndex() const { return mLastIndex; }
    bool IsTracking() const { return mTracking; }

private:
    void Step(EventStep step);
    // The event under the thumb position, moved to when it is not the last one; -1 when the
    // page is 0 or there are no events.
    int64_t MoveToThumb(int position);

    EventNavigator& mNavigator;
    int64_t mLastIndex = 0;
    bool mTracking = false;
};

} // namespace NX
