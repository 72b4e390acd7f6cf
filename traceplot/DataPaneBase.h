// The state of a data pane: how it draws, where its window and lanes are, its horizontal scale
// and position, and what it knows of the host's sampling. The faces of the pane work on it.
#pragma once

#include "base/Bitset.h"
#include "base/Rational.h"
#include "platform/owl/Rect.h"
#include "traceplot/AssignableArray.h"
#include "traceplot/TimeTickPlan.h"

namespace DrevikDraw {

// Style flags of a data pane.
inline constexpr ULONG kPaneIgnoreOnline = 0x00040000u;
inline constexpr ULONG kPaneNoControls = 0x00080000u; // and the time scale collapsed
inline constexpr ULONG kPanePrint = 0x00800000u;
inline constexpr ULONG kPaneNoObjectRefresh = 0x20000000u;
inline constexpr ULONG kPaneNoRangeWhileSampling = 0x40000000u;
// Lane flags: the view does not start following the latest data when sampling starts.
inline constexpr ULONG kPaneLaneNoFollow = 0x08000000u;
// controlOptions: room at the right for the preview control bar.
inline constexpr LONG kPaneControlPreviewBar = 0x40000000;
// Update flags: bit 31 also marks a changed layout.
inline constexpr ULONG kPaneUpdateLayout = 0x80000000u;
inline constexpr ULONG kPaneUpdateAll = 0xFF000000u;
// After a new data source: everything, with the two low bits the drawers are told as well.
inline constexpr ULONG kPaneUpdateNewSource = kPaneUpdateAll | 0x3u;
// What a pane starts with: the axis controls' options handed to each new lane (raised, and
// the controls' own bits), both axis controls on each lane, and the owner's style bit 31,
// which nothing here reads.
inline constexpr ULONG kPaneDefaultLaneOptions = 0x26F30u;
inline constexpr ULONG kPaneDefaultLaneFlags = 0xC0000000u;
inline constexpr ULONG kPaneDefaultStyle = 0x80000000u;

// Told when the host starts (true) and stops (false) sampling into the pane.
class DataPaneOwnerNotify
{
public:
    virtual void OnSamplingChanged(bool sampling) = 0;

protected:
    ~DataPaneOwnerNotify() = default;
};

class DataPaneBase
{
public:
    void SetOwnerNotify(DataPaneOwnerNotify* notify) { mOwnerNotify = notify; }

protected:
    DataPaneBase() = default;
    ~DataPaneBase() = default;

    ULONG mDrawFlags = 0;
    short mAxisDragging = 0;
    HWND mWindow = nullptr;
    HWND mParentWindow = nullptr;
    int mScrollMode = 0;
    LONG mControlOptions = 0;
    ULONG mLaneOptions = kPaneDefaultLaneOptions;
    int mAxisLabelSize = 10;
    int mLeftAxisWidth = 0;
    int mRightAxisWidth = 0;
    OWL::TRect mBounds;
    int mOriginX = 0, mOriginY = 0;
    int mWidth = 0, mHeight = 0;
    LONGLONG mExtentAtStart = 0;
    KVTRationalImp::rational mScale{10, 1};
    int mSweepX = 0;
    int mPixelsPerScrollUnit = 1;
    ULONG mLaneFlags = kPaneDefaultLaneFlags;
    TimeTickPlan mTimeLabelState;
    KVT::Bitset mAxis1RefreshLanes;
    KVT::Bitset mAxis2RefreshLanes;
    ULONG mPendingUpdates = 0;
    int mMinLeftAxisWidth = 0;
    int mMinRightAxisWidth = 0;
    int mCommentMarkSize[2] = {-1, -1};
    short mSampling = 0;
    short mOffscreenEnabled = 0;
    LONG mCurrentRecord = 0;
    short mRecordContinues = 0;
    DWORD mLastObjectRefresh = 0;
    ULONG mStyleFlags = kPaneDefaultStyle;
    LONG mOnlineDrawOptions = 0;
    int mNewLaneAxisMode = 0;
    AssignableArrayInit<int, 1> mLaneTops;
    AssignableArrayInit<int, 1> mLaneHeights;
    COLORREF mBackground = RGB(255, 255, 255);
    bool mInRecord = false;
    bool mScrolling = false;
    bool mFollowLatest = (kPaneDefaultLaneFlags & kPaneLaneNoFollow) == 0;
    bool mAutoShowLatest = false;
    bool mPaintEnabled = true;
    bool mFirstDataPending = true;
    bool mLayoutPending = false;
    DataPaneOwnerNotify* mOwnerNotify = nullptr;
    LONGLONG mRightEdge = 0;
};

// Marks panes made as copies of another (nothing in this module copies one).
class DataPaneInitOnCopy
{
};

} // namespace DrevikDraw
