/*
 * Turns scroll actions into moves of the navigator's current event and converts between event
 * indexes and scroll positions. Line, page and end steps count from the navigator's current event,
 * while thumb actions divide the position by the bar's page size. The bar's page must therefore
 * come from EventPageSize, with a range of n pages.
 */
#include "views/AnalysisScrollBar.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace NX {

int EventPageSize(int width, uint64_t n)
{
    if (n == 0 || width <= 0)
        return 0;
    const double events = static_cast<double>(n);
    // With 10,000,000 events in 800 pixels the range would be about 8e9, so the page is cut to
    // trunc(214.7) = 214. Above INT_MAX events it becomes 0.
    double page = std::trunc(static_cast<double>(width) / events * events);
    // n pages must be scroll bar positions.
    if (page * events > INT_MAX)
        page = std::trunc(INT_MAX / events);
    return static_cast<int>(page);
}

int64_t ThumbEvent(int64_t position, int page, uint64_t n)
{
    if (page <= 0 || n == 0 || position < 0)
        return -1;
    const int64_t index = position / page;
    // With 3 events and a page of 800, position 1700 gives event 2, and 2400 gives 3, cut to 2.
    return index > static_cast<int64_t>(n - 1) ? static_cast<int64_t>(n - 1) : index;
}

uint64_t SteppedEvent(EventStep step, uint64_t k, uint64_t n)
{
    // With n = 0 this would wrap to the largest uint64_t; Step returns before calling in that
    // case.
    const uint64_t last = n - 1;
    switch (step) {
    case EventStep::LineUp:
        return std::min(k > 0 ? k - 1 : 0, last);
    case EventStep::LineDown:
        return std::min(k + 1, last);
    case EventStep::PageUp:
        return std::min(k >= 2 ? k - 2 : 0, last);
    case EventStep::PageDown:
        return std::min(k + 2, last);
    case EventStep::Top:
        return 0;
    case EventStep::Bottom:
        return last;
    }
    return k;
}

int NavigationScrollCode(UINT key)
{
    switch (key) {
    case VK_PRIOR:
        return SB_PAGEUP;
    case VK_NEXT:
        return SB_PAGEDOWN;
    case VK_END:
        return SB_BOTTOM;
    case VK_HOME:
        return SB_TOP;
    case VK_LEFT:
    case VK_UP:
        return SB_LINEUP;
    case VK_RIGHT:
    case VK_DOWN:
        return SB_LINEDOWN;
    default:
        return -1;
    }
}

AnalysisScrollBar::AnalysisScrollBar(OWL::TWindow* parent, EventNavigator& navigator)
    : OWL::TScrollBar(parent, kId, 0, 0, 0, 0, true), mNavigator(navigator)
{
}

void AnalysisScrollBar::Step(EventStep step)
{
    const uint64_t n = mNavigator.EventCount();
    if (n == 0)
        return;
    const uint64_t k = mNavigator.CurrentEvent();
    const uint64_t next = SteppedEvent(step, k, n);
    if (next != k)
        mNavigator.MoveToEvent(next);
}

int64_t AnalysisScrollBar::MoveToThumb(int position)
{
    const uint64_t n = mNavigator.EventCount();
    const int64_t index = ThumbEvent(position, static_cast<int>(GetPageSize()), n);
    if (index < 0)
        return -1;
    // Further drag messages within the same event's page don't repeat the move.
    if (index != mLastIndex) {
        mLastIndex = index;
        mNavigator.MoveToEvent(static_cast<uint64_t>(index));
    }
    return index;
}

void AnalysisScrollBar::SBThumbPosition(int position)
{
    const int64_t index = MoveToThumb(position);
    // Snaps the thumb to the start of its event: with a page of 800, 1700 becomes 1600.
    if (index >= 0)
        SetPosition(static_cast<int>(index * static_cast<int64_t>(GetPageSize())));
}

void AnalysisScrollBar::SBThumbTrack(int position)
{
    // Set before the move, so that AnalysisView::UpdateView leaves the thumb alone during the
    // drag.
    mTracking = true;
    // The thumb stays where the mouse has it.
    MoveToThumb(position);
}

void AnalysisScrollBar::SBEndScroll()
{
    if (mNavigator.EventCount() > 0)
        mNavigator.ShowCurrentComment();
    mTracking = false;
}

} // namespace NX
