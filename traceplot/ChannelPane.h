// The child pane of one channel lane: besides its drawers it owns the lane's two value axes,
// the host's drag-scale controls at the lane's left (axis 1) and right (axis 2). It finds each
// axis's units from its drawers, puts an SI prefix in front, hands scale changes made on a
// control to every drawer and tells its data pane about axis events.
#pragma once

#include "base/String.h"
#include "platform/hostapi/IBinInStream.h"
#include "platform/hostapi/IBinOutStream.h"
#include "traceplot/ChildPaneBase.h"

namespace DrevikDraw {

class ChannelPaneInit
{
};

// {95CBE747-ACC3-465B-B822-537AAAFBB8C5}: events about the units of a lane's axes.
inline constexpr GUID kLaneAxisEventGUID = {
    0x95CBE747, 0xACC3, 0x465B, {0xB8, 0x22, 0x53, 0x7A, 0xAA, 0xFB, 0xB8, 0xC5}};
inline constexpr unsigned short kLaneAxisUnitsEvent = 1;
inline constexpr unsigned short kLaneAxisUnitsEventEx = 2;
// Host document event of an axis command on a lane.
inline constexpr unsigned short kHostDocEventAxisCommand = 47;

// Payload of kHostDocEventAxisCommand.
struct AxisCommandEvent
{
    int32_t channel;
    int32_t axis;
};

// Payloads of the lane axis events; the texts are borrowed.
struct LaneAxisUnitsEvent
{
    bool axis1Found;
    bool axis2Found;
    IAutoKVTString* axis1Units;
    IAutoKVTString* axis2Units;
};
struct LaneAxisUnitsEventEx
{
    LaneAxisUnitsEvent units;
    int64_t extra; // always -1
};

// An SI prefix of the axis units: its letter (0 for none) and the factor by which values in
// base units are multiplied for display.
struct AxisUnitPrefix
{
    int16_t letter = 0;
    double factor = 1.0;
};
// Index 0 and 1, 8 and every unknown index stand for no prefix.
AxisUnitPrefix UnitPrefixOfIndex(int index);

class ChannelPane : public ChildPaneBase, public ChannelPaneInit
{
public:
    // Lane flags.
    static constexpr ULONG kLaneAxis1 = 0x80000000u;
    static constexpr ULONG kLaneAxis2 = 0x40000000u;
    static constexpr ULONG kLaneKeepAxis1Enabled = 0x20000000u;
    static constexpr ULONG kLaneAxis1Fixed = 0x10000000u;
    // Lane options handed to the controls.
    static constexpr ULONG kOptionRaised = 0x4000u;
    static constexpr ULONG kOptionScreenOnly = 0x10u;
    static constexpr ULONG kOptionPrinted = 0x8u;
    static constexpr ULONG kOptionRightHand = 0x2u;
    // Axis options: bit 30, the axis scales itself to its channel's raw range.
    static constexpr int kAxisAutoScale = 0x40000000;
    // The kinds the factory gives the windowed controls.
    static constexpr int kKindLeft = 1;
    static constexpr int kKindRight = 2;
    // Records searched for units: the value for every record, and the answer of none.
    static constexpr LONG kAllRecords = 0x7FFFFFFE;
    static constexpr uint32_t kStreamVersion = 3;

    ChannelPane(ChildPaneOwner* owner, int paneIndex, ULONG laneFlags, ULONG laneOptions);
    ~ChannelPane() override;

    // IDragScaleObserver
    HRESULT STDMETHODCALLTYPE OnBeginDrag(int id, int value) override;
    HRESULT STDMETHODCALLTYPE OnEndDrag(int axis, int value, int extra) override;
    HRESULT STDMETHODCALLTYPE OnScalingChanged(int axis, int info, const double* pair) override;
    HRESULT STDMETHODCALLTYPE OnAutoScale(int axis, int ignored, int value) override;
    HRESULT STDMETHODCALLTYPE GetDataRange(int axis, double* range, short* unscaled) override;

    // A copy with one reference: windowed controls are copied, window-less ones shared.
    virtual HRESULT Clone(ChannelPane** clone);
    virtual HRESULT CreateAxisControls(HWND parent, LONG_PTR module);
    virtual HRESULT DetachObservers(int a, int b);
    // The data pane answers no message target, so there is nothing to send to.
    virtual HRESULT SendAxisMessage(int a, int b, int c);
    virtual HRESULT GetLaneChannelText(int ignored, KVT::String& text, int value);
    // The first record in [a, b] that gave units, or kAllRecords.
    virtual LONG UpdateAxisUnits(LONG a, LONG b);

    using ChildPaneBase::SetRect;
    // Lays the lane out and its axis controls beside it: w1 and w2 wide, g the lane gap.
    void SetRect(int paneValue, const OWL::TPoint& origin, const OWL::TRect& rect, int w1, int w2, int g);
    HRESULT InvalidateDrawers(ULONG what) override;
    HRESULT Load(IBinInStream* stream);
    HRESULT Save(IBinOutStream* stream);
    HRESULT GetAxisControl(int axis, IUnknown** control) override;

    bool GetAxisUnits(int axis, int mode, LONG record, KVT::String& units, double* pair, LONGLONG* channel,
                      double* range, double* factor);
    HRESULT SetAxisUnitPrefix(int axis, int index);
    bool SetAxisRange(int axis, const double* pair, bool adjust, bool force);

    void SetAxisMode(int mode) { mAxisMode = mode; }
    int GetAxisMode() const { return mAxisMode; }
    void SetAxisOptions(int options) { mAxisOptions = options; }
    int GetAxisOptions() const { return mAxisOptions; }
    LONGLONG GetAxisChannel(int axis) const { return axis == 2 ? mAxis2Channel : mAxis1Channel; }
    void SetAxisChannels(LONGLONG axis1, LONGLONG axis2)
    {
        mAxis1Channel = axis1;
        mAxis2Channel = axis2;
    }
    IDragScale* GetAxisWindow(int axis) const;
    IDragScale* GetControl(int axis) const;
    const AxisUnitPrefix& GetPrefix(int axis) const { return axis == 2 ? mAxis2Prefix : mAxis1Prefix; }
    bool AxisFound(int axis) const { return axis == 2 ? mAxis2Found : mAxis1Found; }

protected:
    ChannelPane(const ChannelPane& other);

private:
    ULONG ControlOptions() const;
    bool ShortUnitsForm() const;
    void Invalidate();
    // Gives a control the units text, with the prefix letter in front when one is chosen.
    KVT::String PrefixedUnits(const KVT::String& units, bool found, int prefixIndex,
                              const AxisUnitPrefix& prefix) const;
    LONG UpdateAxis(int axis, LONG a, LONG b, LONG result, KVT::String& units, double* pair, double* range);
    void NotifyUnits(const KVT::String& units1, const KVT::String& units2);

    HWND mParentWindow = nullptr;
    LONG_PTR mModule = 0;
    ULONG mLaneFlags;
    ULONG mLaneOptions;
    int mAxisMode = 0;
    LONGLONG mAxis1Channel = kDrawerNoChannel;
    LONGLONG mAxis2Channel = kDrawerNoChannel;
    int mAxisOptions = -1;
    AxisUnitPrefix mAxis1Prefix;
    int mAxis1PrefixIndex = 0;
    AxisUnitPrefix mAxis2Prefix;
    int mAxis2PrefixIndex = 0;
    ComRef<IDragScale> mAxis1Control, mAxis2Control;
    ComRef<IDragScale> mAxis1Window, mAxis2Window;
    ComRef<IDragScaleTicks> mAxis1Range;
};

} // namespace DrevikDraw
