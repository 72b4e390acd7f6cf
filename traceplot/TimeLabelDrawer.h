// The only drawer of the time scale: the white band, the minor and long ticks, the time
// labels and the record numbers.
#pragma once

#include "traceplot/DrawerBase.h"
#include "traceplot/TimeTickPlan.h"

namespace DrevikDraw {

class TimeScale;

class TimeLabelDrawer : public DrawerBase
{
public:
    static constexpr int kTypeCode = 1;
    // Drawing stops here even when the right end is not met.
    static constexpr int kMaxTicks = 1000000;
    // Pixels kept free between two labels, and between a label and a record's number.
    static constexpr int kLabelGap = 2;

    explicit TimeLabelDrawer(TimeScale* owner);

    HRESULT STDMETHODCALLTYPE GetDrawExtent(LONG ignored, ULONG* flags, int* left, int* right) override;
    HRESULT STDMETHODCALLTYPE Draw(HDC dc, LONGLONG first, LONGLONG last, const PixMapPosition* position,
                                   int xOrigin, const RECT* clip, ULONG flags, void* context,
                                   const void* extra) override;
    HRESULT STDMETHODCALLTYPE Clone(ULONG flags, IDrevikRecordDrawer** clone) override;

    TimeTickPlan& Plan() { return mPlan; }
    TimeScale* Owner() const { return mOwner; }

    // The extent the labels need at both sides, from a DC given for measuring.
    HRESULT GetDrawExtentOn(HDC dc, ULONG* flags, int* left, int* right);

    TimeLabelDrawer(const TimeLabelDrawer& other);

private:
    double VerticalScale() const;
    void DrawAxis(HDC dc, LONGLONG first, LONGLONG last, const PixMapPosition& position, int xOrigin,
                  const RECT& clip, const TimeTickPlan* state);

    TimeTickPlan mPlan;
    TimeScale* mOwner; // not counted; null in a clone
};

} // namespace DrevikDraw
