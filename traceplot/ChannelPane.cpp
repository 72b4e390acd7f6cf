/*
 * Runs one lane of a trace plot, with its drawers and up to two scale controls, axis 1 on the left
 * and axis 2 on the right. A change of scale comes in from a control, goes to the drawers and then
 * to the owner for repainting; units and data ranges are asked of the drawers and passed back
 * towards the controls. On screen an axis has one control, reached as both window and control,
 * while a print pane or a copied lane has no window. CreateAxisControls has to run before there is
 * a control to place or update, and most calls do without an owner or a control.
 */
#include "traceplot/ChannelPane.h"

#include "base/XKVT.h"
#include "graph/DragScaleFactory.h"
#include "hostclient/TypeIdClass.h"
#include "hostclient/TypeIds.h"
#include "platform/hostapi/IHostRecordData.h"

#include <limits>

namespace DrevikDraw {

namespace {

// GetDataRange starts from this value and its negative, and leaves them there when no drawer has
// an answer.
constexpr double kHuge = std::numeric_limits<double>::max();
// Stands for no limit in the ranges that come with the units.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Indexes 0, 1 and 8 have the factor 1 in the table below and change neither units nor ranges. An
// index outside the table counts as chosen here; what it yields is decided by UnitPrefixOfIndex.
bool PrefixChosen(int index)
{
    return index != 0 && index != 1 && index != 8;
}

// Asks the control for its second interface. The result is empty without a control or when the
// control does not offer it, so callers test it before use.
ComRef<IDragScaleTicks> RangeFaceOf(IDragScale* control)
{
    ComRef<IDragScaleTicks> range;
    if (control)
        control->QueryInterface(IID_IDragScaleTicks, range.OutVoid());
    return range;
}

} // namespace

// The factor turns a value in plain units into the prefixed one: index 7, milli, makes 0.005 into
// 5, and index 9, kilo, makes 2000 into 2.
AxisUnitPrefix UnitPrefixOfIndex(int index)
{
    // The position in the table is the index the lane keeps, so moving an entry would change the
    // meaning of indexes already set. 0xB5 is the micro sign.
    static constexpr AxisUnitPrefix kPrefixes[] = {
        {L'?', 1.0},  {0, 1.0},     {L'a', 1e18},  {L'f', 1e15},  {L'p', 1e12},
        {L'n', 1e9},  {0xB5, 1e6},  {L'm', 1e3},   {0, 1.0},      {L'k', 1e-3},
        {L'M', 1e-6}, {L'G', 1e-9}, {L'T', 1e-12}, {L'P', 1e-15}, {L'E', 1e-18},
    };
    if (index < 0 || index >= static_cast<int>(std::size(kPrefixes)))
        return {};
    return kPrefixes[index];
}

ChannelPane::ChannelPane(ChildPaneOwner* owner, int paneIndex, ULONG laneFlags, ULONG laneOptions)
    : ChildPaneBase(owner, paneIndex), mLaneFlags(laneFlags), mLaneOptions(laneOptions)
{
}

// Copies the settings and gives the new lane controls of its own where needed. Its window
// references are left unset, so the copy cannot move or disable the original's windows.
ChannelPane::ChannelPane(const ChannelPane& other)
    : ChildPaneBase(other), ChannelPaneInit(), mParentWindow(other.mParentWindow), mModule(other.mModule),
      mLaneFlags(other.mLaneFlags), mLaneOptions(other.mLaneOptions), mAxisMode(other.mAxisMode),
      mAxis1Channel(other.mAxis1Channel), mAxis2Channel(other.mAxis2Channel),
      mAxisOptions(other.mAxisOptions), mAxis1Prefix(other.mAxis1Prefix),
      mAxis1PrefixIndex(other.mAxis1PrefixIndex), mAxis2Prefix(other.mAxis2Prefix),
      mAxis2PrefixIndex(other.mAxis2PrefixIndex)
{
    // A windowed control belongs to the lane on screen: the copy gets a window-less copy of it.
    auto take = [](const ComRef<IDragScale>& window, const ComRef<IDragScale>& control,
                   ComRef<IDragScale>& out) {
        // A control without a window is shared by both lanes, as a counted reference, and not
        // cloned.
        if (window)
            window->CloneScaling(0, out.Out());
        else
            out = control;
    };
    take(other.mAxis1Window, other.mAxis1Control, mAxis1Control);
    take(other.mAxis2Window, other.mAxis2Control, mAxis2Control);
    // Asked of the copy's own control. Taking over the other lane's reference would send range
    // changes to the original.
    mAxis1Range = RangeFaceOf(mAxis1Control.Get());
}

// The range face, window and control of an axis can be references to one object, so the object
// goes when the last of them is released.
ChannelPane::~ChannelPane()
{
    mAxis1Range.Reset();
    mAxis1Window.Reset();
    mAxis2Window.Reset();
    mAxis1Control.Reset();
    mAxis2Control.Reset();
}

// A borrowed pointer, without an added reference. It is null for other axis numbers and for a lane
// without windows, which callers use to skip work meant for the screen.
IDragScale* ChannelPane::GetAxisWindow(int axis) const
{
    return axis == 1 ? mAxis1Window.Get() : axis == 2 ? mAxis2Window.Get() : nullptr;
}

// Unlike GetAxisWindow this also finds the window-less control of a print pane or a copied lane.
// The pointer is borrowed here too.
IDragScale* ChannelPane::GetControl(int axis) const
{
    return axis == 1 ? mAxis1Control.Get() : axis == 2 ? mAxis2Control.Get() : nullptr;
}

HRESULT ChannelPane::OnBeginDrag(int id, int value)
{
    if (mOwner)
        mOwner->SetAxisDragging(true, id, value);
    return S_OK;
}

HRESULT ChannelPane::OnEndDrag(int axis, int value, int extra)
{
    if (mOwner) {
        // The drag is ended before the change is announced, so whoever hears of the change no
        // longer finds the owner dragging.
        mOwner->SetAxisDragging(false, value, extra);
        mOwner->NotifyAxisChanged(mPaneIndex, axis, value, GetAxisWindow(axis));
    }
    return S_OK;
}

// Hands the new scale to the drawers and repaints if one of them took it. InvalidateDrawers calls
// it too, to send the present scale again.
HRESULT ChannelPane::OnScalingChanged(int axis, int info, const double* pair)
{
    return KVT::CallAtBoundary([&] {
        // Held until the lambda returns, over the drawers' updates and the calls to the owner.
        OwnerLock lock(mOwner);
        ComRef<IUnknown> control;
        // The owner returns a counted reference; adopting it releases it at the end without
        // counting it twice.
        if (mOwner)
            control = ComRef<IUnknown>::Adopt(mOwner->GetLaneAxisControl(mPaneIndex, axis));
        bool changed = false;
        // The call stands to the right of |=, so it is made for each drawer even after one has
        // reported a change. A short-circuiting || would leave the rest with the old scale.
        for (const HeldDrawer& held : mDrawers)
            changed |= held.drawer->SetAxisScale(axis, info, pair, control.Get()) == S_OK;
        if (changed) {
            InvalidateAllLayers();
            if (mOwner) {
                mOwner->FlushPendingUpdates();
                mOwner->InvalidateRect(mRect, false);
            }
        }
        // Told even when no drawer changed, unlike the repainting above.
        if (mOwner)
            mOwner->OnAxisScaleChanged();
        return S_OK;
    });
}

// The owner may carry out the command itself; if it does not, the command goes to the observers as
// an event. The axis window is refreshed in both cases.
HRESULT ChannelPane::OnAutoScale(int axis, int, int)
{
    return KVT::CallAtBoundary([&] {
        if (mOwner) {
            const LONGLONG key = mOwner->GetLaneChannelKey(mPaneIndex);
            if (!mOwner->HandleAxisCommand(key, axis)) {
                if (ISubject* subject = mOwner->GetSubject()) {
                    // The event carries the channel's index taken from the key, not the key
                    // itself.
                    AxisCommandEvent payload{DrawerChannelIndex(key), axis};
                    subject->Notify(TypeIdClass<&kHostDocEventGUID, kHostDocEventAxisCommand>::GetTypeId(),
                                    &payload);
                }
            }
        }
        IDragScale* window = GetAxisWindow(axis);
        // A lane without a window for this axis answers E_FAIL, even if the command was handled
        // above.
        return window ? window->Refresh() : E_FAIL;
    });
}

// Joins the drawers' ranges over the positions in view. The first value takes the larger and the
// second the smaller, so (5, -1) and (8, 0) give (8, -1). S_FALSE means that no drawer had an
// answer.
HRESULT ChannelPane::GetDataRange(int axis, double* range, short* unscaled)
{
    if (!range)
        return E_POINTER;
    return KVT::CallAtBoundary([&]() -> HRESULT {
        range[0] = kHuge;
        range[1] = -kHuge;
        // -1 is the COM form of true: the values count as unscaled until a drawer shows otherwise.
        if (unscaled)
            *unscaled = -1;
        LONGLONG first = 0, last = 0;
        const HRESULT hr = mOwner ? mOwner->GetVisiblePositionRange(&first, &last) : E_FAIL;
        if (FAILED(hr))
            return hr;
        bool answered = false;
        for (const HeldDrawer& held : mDrawers) {
            // Asked in axis mode 0 alone, and no longer once a drawer has turned the answer to 0.
            if (mAxisMode == 0 && unscaled && *unscaled) {
                double pair[2] = {1.0, 0.0};
                double ignored[2] = {kInfinity, -kInfinity};
                double factor = 1.0;
                held.drawer->GetUnitsEx(axis, kAllRecords, nullptr, nullptr, pair, ignored, &factor);
                // The pair is a factor and an offset, so 1 and 0 leave values as they are.
                if (pair[0] != 1.0 || pair[1] != 0.0)
                    *unscaled = 0;
            }
            double found[2] = {0, 0};
            if (held.drawer->GetDataRange(kDrawerRangeOfLane, axis, first, last, found) != S_OK)
                continue;
            // The first answer replaces the start values; compared with them, the maximum would
            // stay at the largest double.
            if (!answered) {
                range[0] = found[0];
                range[1] = found[1];
            } else {
                range[0] = std::max(range[0], found[0]);
                range[1] = std::min(range[1], found[1]);
            }
            answered = true;
        }
        if (mAxisMode != 0 && unscaled)
            *unscaled = 0;
        return answered ? S_OK : S_FALSE;
    });
}

// The caller owns the new lane. The result is set to null first and filled after the copy is
// complete, so a failure leaves null behind.
HRESULT ChannelPane::Clone(ChannelPane** clone)
{
    if (!clone)
        return E_POINTER;
    *clone = nullptr;
    return KVT::CallAtBoundary([&] {
        auto* copy = new ChannelPane(*this);
        *clone = copy;
        return S_OK;
    });
}

// Works on a copy, so mLaneOptions keeps its screen bits even when the owner is a print pane.
ULONG ChannelPane::ControlOptions() const
{
    ULONG options = mLaneOptions;
    if (mOwner && (mOwner->GetStyleFlags() & kOwnerStylePrintPane))
        options = (options & ~kOptionScreenOnly) | kOptionPrinted;
    return options;
}

HRESULT ChannelPane::CreateAxisControls(HWND parent, LONG_PTR module)
{
    return KVT::CallAtBoundary([&] {
        mParentWindow = parent;
        mModule = module;
        const ULONG options = ControlOptions();
        // A raised lane has its controls start 2 pixels further out; SetRect grows their height by
        // the same 2.
        const int offset = (mLaneOptions & kOptionRaised) ? -2 : 0;
        const bool print = mOwner && (mOwner->GetStyleFlags() & kOwnerStylePrintPane);
        // Makes one axis. Both references are dropped first, so a second call cannot leave an old
        // window beside a new control.
        auto make = [&](ULONG style, int kind, ComRef<IDragScale>& control, ComRef<IDragScale>& window) {
            control.Reset();
            window.Reset();
            if (print) {
                CreateDragScaleControl(control.Out(), offset, offset, static_cast<int>(style));
                return;
            }
            // Without a factory both references stay empty, and the method still returns S_OK;
            // later calls test for a control before using it.
            if (IDragScaleFactory* factory = GetDragScaleFactory())
                factory->CreateWindowed(parent, offset, offset, static_cast<int>(style), kind, window.Out());
            // On screen both names refer to the same object.
            control = window;
        };
        if (mLaneFlags & kLaneAxis1) {
            // The side is fixed by the axis: the right-hand bit is removed for axis 1 and added
            // for axis 2, whatever the lane's options say.
            make(options & ~kOptionRightHand, kKindLeft, mAxis1Control, mAxis1Window);
            mAxis1Range = RangeFaceOf(mAxis1Control.Get());
        }
        if (mLaneFlags & kLaneAxis2)
            make(options | kOptionRightHand, kKindRight, mAxis2Control, mAxis2Window);
        return S_OK;
    });
}

// Only windows are unadvised; a control without a window is passed over. The two arguments are not
// used.
HRESULT ChannelPane::DetachObservers(int, int)
{
    if (mAxis1Window)
        mAxis1Window->Unadvise(this);
    if (mAxis2Window)
        mAxis2Window->Unadvise(this);
    return S_OK;
}

HRESULT ChannelPane::SendAxisMessage(int, int, int)
{
    return E_FAIL;
}

HRESULT ChannelPane::GetLaneChannelText(int, KVT::String& text, int)
{
    // Emptied first, so a failure on the way does not leave the caller's old text in place.
    text = KVT::String();
    IRecordDataPixMap* map = mOwner ? mOwner->GetPixMap() : nullptr;
    if (!map)
        return E_FAIL;
    return KVT::CallAtBoundary([&]() -> HRESULT {
        // Goes from the pixel map to its data object, on to the channel's text source and from
        // there to the title. An absent link ends the search with E_FAIL.
        ComRef<IUnknown> object;
        ComRef<IHostRecordData> data;
        if (FAILED(map->GetDataObject(object.Out())) || !object ||
            FAILED(object->QueryInterface(IID_IHostRecordData, data.OutVoid())))
            return E_FAIL;
        const LONG channel = DrawerChannelIndex(mOwner->GetLaneChannelKey(mPaneIndex));
        ComRef<IHostTextSource> source;
        HRESULT hr = data->GetChannelText(0, kAllRecords, channel, source.Out());
        if (FAILED(hr) || !source)
            return E_FAIL;
        ComRef<IHostUnitText> title;
        hr = source->GetText(kHostTextTitle, title.Out());
        if (FAILED(hr) || !title)
            return E_FAIL;
        // The string is adopted before the result is tested, so one handed over together with a
        // failure is released as well.
        hr = title->GetText(text.PrepareBSTROut());
        text.AdoptBSTR();
        if (FAILED(hr))
            return hr;
        return S_OK;
    });
}

// Places the lane, then its axes beside it. The left axis ends at origin.x and is w1 wide; the
// right one starts after the lane's width and twice the gap.
void ChannelPane::SetRect(int paneValue, const OWL::TPoint& origin, const OWL::TRect& rect, int w1, int w2,
                          int g)
{
    ChildPaneBase::SetRect(paneValue, origin, rect);
    const int grow = (mLaneOptions & kOptionRaised) ? 2 : 0;
    const int top = origin.y + rect.top - grow;
    const int bottom = origin.y + rect.bottom + grow;
    for (const HeldDrawer& held : mDrawers)
        held.drawer->SetPaneRect(paneValue, &mRect);
    const RECT axis1{origin.x - w1, top, origin.x, bottom};
    // A fixed axis 1 keeps the bounds it has; axis 2 has no such flag.
    if (mAxis1Control && !(mLaneFlags & kLaneAxis1Fixed))
        mAxis1Control->SetBounds(&axis1);
    // With origin.x 40, a lane from 0 to 200 and a gap of 3 this is 200 + 6 + 40 - 0 = 246, so a
    // 30-pixel axis runs from 246 to 276.
    const int left2 = rect.right + 2 * g + origin.x - rect.left;
    const RECT axis2{left2, top, left2 + w2, bottom};
    if (mAxis2Control)
        mAxis2Control->SetBounds(&axis2);
}

// Reads the map of each control and sends it through OnScalingChanged as if the user had changed
// it, so the drawers have the current scale before the base class invalidates them.
HRESULT ChannelPane::InvalidateDrawers(ULONG what)
{
    for (int axis = 1; axis <= 2; ++axis) {
        IDragScale* control = GetControl(axis);
        if (!control)
            continue;
        int info = 0;
        double pair[2] = {1.0, 0.0};
        control->GetMap(&info, pair);
        OnScalingChanged(axis, info, pair);
    }
    return ChildPaneBase::InvalidateDrawers(what);
}

// Accepts versions up to its own. Version 2 still has data to skip; for other accepted versions
// the number is all that is read.
HRESULT ChannelPane::Load(IBinInStream* stream)
{
    if (!stream)
        return E_POINTER;
    return KVT::CallAtBoundary([&]() -> HRESULT {
        uint32_t version = 0;
        HRESULT hr = stream->ReadULong(&version);
        if (FAILED(hr))
            return hr;
        if (version > kStreamVersion)
            throw XKVT(KVT::kResultNewerVersion);
        if (version != 2)
            return S_OK;
        // Two optional ranges that later versions no longer keep.
        for (int i = 0; i < 2; ++i) {
            // A byte tells whether two 64-bit values follow, so each range takes 1 or 17 bytes.
            // They are read and dropped to leave the stream where the next reader expects it.
            uint8_t present = 0;
            if (FAILED(hr = stream->ReadByte(&present)))
                return hr;
            for (int k = 0; present && k < 2; ++k) {
                int64_t ignored = 0;
                if (FAILED(hr = stream->ReadLongLong(&ignored)))
                    return hr;
            }
        }
        return S_OK;
    });
}

HRESULT ChannelPane::Save(IBinOutStream* stream)
{
    if (!stream)
        return E_POINTER;
    const HRESULT hr = stream->WriteLong(static_cast<int32_t>(kStreamVersion));
    // Other success codes are turned into S_OK, so a caller may compare with that.
    return FAILED(hr) ? hr : S_OK;
}

// Adds a reference that the caller releases. An axis without a control still gives S_OK with a
// null pointer, so the pointer has to be tested.
HRESULT ChannelPane::GetAxisControl(int axis, IUnknown** control)
{
    if (!control)
        return E_POINTER;
    IDragScale* found = GetControl(axis);
    *control = found;
    if (found)
        found->AddRef();
    return S_OK;
}

bool ChannelPane::ShortUnitsForm() const
{
    return mAxisMode == 0 && mOwner && (mOwner->GetStyleFlags() & kOwnerStyleShortUnits);
}

// True when a drawer flags its units. Text, pair, range and channel come from the first drawer
// with a non-empty text, so units has to be empty on entry or nothing is filled in.
bool ChannelPane::GetAxisUnits(int axis, int mode, LONG record, KVT::String& units, double* pair,
                               LONGLONG* channel, double* range, double* factor)
{
    const bool shortForm = ShortUnitsForm();
    if (factor)
        *factor = 1.0;
    bool result = false;
    for (const HeldDrawer& held : mDrawers) {
        // Set before the question, because the drawer is to answer for this mode.
        held.drawer->SetAxisMode(mode);
        ComRef<IAutoKVTString> text;
        short flag = 0;
        double drawerPair[2] = {1.0, 0.0};
        double drawerRange[2] = {kInfinity, -kInfinity};
        double drawerFactor = 1.0;
        const HRESULT hr = shortForm ? held.drawer->GetUnits(axis, record, text.Out(), &flag)
                                     : held.drawer->GetUnitsEx(axis, record, text.Out(), &flag, drawerPair,
                                                               drawerRange, &drawerFactor);
        if (hr != S_OK)
            continue;
        result |= flag != 0;
        // Once a text is found, later drawers can still add their flag but no longer replace the
        // values.
        if (!units.IsEmpty())
            continue;
        units = text ? KVT::String(text.Get()) : KVT::String();
        if (pair) {
            pair[0] = drawerPair[0];
            pair[1] = drawerPair[1];
        }
        if (range) {
            range[0] = drawerRange[0];
            range[1] = drawerRange[1];
        }
        // The short form asks for no factor, so the 1.0 set at the start stands.
        if (factor && !shortForm)
            *factor = drawerFactor;
        if (channel)
            held.drawer->GetChannel(channel);
    }
    return result;
}

KVT::String ChannelPane::PrefixedUnits(const KVT::String& units, bool found, int prefixIndex,
                                       const AxisUnitPrefix& prefix) const
{
    // Tested before the prefix, so a single blank counts as no units and never becomes a letter
    // followed by a blank.
    if (units.Length() == 1 && units[0] == L' ')
        return KVT::String();
    if (!found || !PrefixChosen(prefixIndex) || units.IsEmpty() || !prefix.letter)
        return units;
    // With index 7 the units V become mV.
    return KVT::String(std::wstring(1, static_cast<wchar_t>(prefix.letter)) + units.ToWString());
}

// Searches the records from a to b for one axis. The result passed in is kept unless it is still
// kAllRecords, so a record found for axis 1 is not replaced by one for axis 2.
LONG ChannelPane::UpdateAxis(int axis, LONG a, LONG b, LONG result, KVT::String& units, double* pair,
                             double* range)
{
    const bool first = axis == 1;
    bool& found = first ? mAxis1Found : mAxis2Found;
    LONGLONG& channel = first ? mAxis1Channel : mAxis2Channel;
    // Axis 1 takes its units from the first record that has them, axis 2 from the last.
    const LONGLONG step = first ? 1 : -1;
    // The counter is wider than LONG, so stepping past the largest or smallest record number
    // cannot overflow and loop forever. For records 3 to 7 axis 1 starts at 3 and axis 2 at 7.
    for (LONGLONG r = first ? a : b; first ? r <= b : r >= a; r += step) {
        units = KVT::String();
        double factor = 1.0;
        if (GetAxisUnits(axis, mAxisMode, static_cast<LONG>(r), units, pair, &channel, range, &factor)) {
            found = true;
            if (result == kAllRecords)
                result = static_cast<LONG>(r);
            break;
        }
    }
    // Done after the search too when nothing was found; the units then come back without a prefix.
    units = PrefixedUnits(units, found, first ? mAxis1PrefixIndex : mAxis2PrefixIndex,
                          first ? mAxis1Prefix : mAxis2Prefix);
    return result;
}

// Looks up the units of both axes and hands them to the controls. Returns the record that supplied
// them, axis 1 before axis 2, or kAllRecords when neither found one.
LONG ChannelPane::UpdateAxisUnits(LONG a, LONG b)
{
    mAxis1Found = false;
    mAxis2Found = false;
    KVT::String units1, units2;
    double pair1[2] = {1.0, 0.0}, pair2[2] = {1.0, 0.0};
    double range1[2] = {kInfinity, -kInfinity}, range2[2] = {kInfinity, -kInfinity};
    // The sign bit of the options decides whether the controls are written. The search runs
    // regardless, so the channels and found flags are brought up to date either way.
    const bool update = mAxisOptions < 0;
    const bool offBetween =
        mOwner && (mOwner->GetLaneFlags() & kOwnerLaneAxis1OffBetween) && a == kAllRecords;
    // 0xFFFF as a short is -1, which stands for on; 0 is off.
    auto flagOf = [&](bool found) { return static_cast<short>(!found || offBetween ? 0 : 0xFFFF); };
    bool updated = false;

    LONG result = UpdateAxis(1, a, b, kAllRecords, units1, pair1, range1);
    if (mAxis1Control && update) {
        mAxis1Control->SetUnits(ShortUnitsForm() ? nullptr : pair1, units1.GetInterface());
        if (mAxis1Range) {
            // The two values change places, so the start values of plus and minus infinity arrive
            // as -infinity, +infinity.
            mAxis1Range->SetRangeBounds(0, range1[1], range1[0]);
            mAxis1Range->SetAxisMode(mAxisMode, nullptr, 0);
        }
        if (mAxis1Window) {
            if (!(mLaneFlags & kLaneKeepAxis1Enabled))
                mAxis1Window->Enable(mAxis1Found ? -1 : 0);
            mAxis1Window->SetFlag(0, flagOf(mAxis1Found), nullptr);
        }
        updated = true;
    }

    result = UpdateAxis(2, a, b, result, units2, pair2, range2);
    if (mAxis2Control && update) {
        mAxis2Control->SetUnits(nullptr, units2.GetInterface());
        if (ComRef<IDragScaleTicks> rangeFace = RangeFaceOf(mAxis2Control.Get()))
            rangeFace->SetRangeBounds(0, range2[1], range2[0]);
        if (mAxis2Window) {
            mAxis2Window->Enable(mAxis2Found ? -1 : 0);
            mAxis2Window->SetFlag(0, flagOf(mAxis2Found), nullptr);
        }
        updated = true;
    }
    // With no control written the observers are not told, even if units were found.
    if (updated)
        NotifyUnits(units1, units2);
    return result;
}

void ChannelPane::NotifyUnits(const KVT::String& units1, const KVT::String& units2)
{
    ISubject* subject = mOwner ? mOwner->GetSubject() : nullptr;
    if (!subject)
        return;
    // The family's index fills the high word and the event's number is added in the low word.
    const unsigned long family = static_cast<unsigned long>(TypeIndexClass<&kLaneAxisEventGUID>::GetIndex())
                                 << 16;
    LaneAxisUnitsEventEx payload{{mAxis1Found, mAxis2Found, units1.GetInterface(), units2.GetInterface()},
                                 -1};
    // The shorter event gets the inner part of the same payload. The strings in it are borrowed
    // from the caller and hold for the length of these calls.
    subject->Notify(family + kLaneAxisUnitsEvent, &payload.units);
    subject->Notify(family + kLaneAxisUnitsEventEx, &payload);
}

void ChannelPane::Invalidate()
{
    if (mOwner)
        mOwner->InvalidateRect(mRect, false);
}

// Keeps the prefix for later unit and range updates and gives the control its factor at once. The
// letter is not added to the text here; UpdateAxis does that.
HRESULT ChannelPane::SetAxisUnitPrefix(int axis, int index)
{
    IDragScale* control = GetControl(axis);
    if (!control)
        return E_FAIL;
    return KVT::CallAtBoundary([&] {
        const AxisUnitPrefix prefix = UnitPrefixOfIndex(index);
        // Stays as the text when the control returns no units of its own.
        KVT::String text(L"wib");
        ComRef<IAutoKVTString> current;
        if (SUCCEEDED(control->GetUnits(nullptr, current.Out())) && current)
            text = KVT::String(current.Get());
        (axis == 1 ? mAxis1Prefix : mAxis2Prefix) = prefix;
        (axis == 1 ? mAxis1PrefixIndex : mAxis2PrefixIndex) = index;
        const double pair[2] = {prefix.factor, 0.0};
        control->SetUnits(pair, text.GetInterface());
        Invalidate();
        return S_OK;
    });
}

// Takes (lower, upper) in plain units. A pair of equal values is refused, as it would leave a
// scale without height.
bool ChannelPane::SetAxisRange(int axis, const double* pair, bool adjust, bool force)
{
    if (!pair || pair[0] == pair[1] || (axis != 1 && axis != 2))
        return false;
    const int index = axis == 1 ? mAxis1PrefixIndex : mAxis2PrefixIndex;
    const double factor = PrefixChosen(index) ? UnitPrefixOfIndex(index).factor : 1.0;
    // Controls take ranges as (upper, lower).
    const double range[2] = {pair[1] * factor, pair[0] * factor};
    bool result = false;
    if (adjust) {
        IDragScale* window = GetAxisWindow(axis);
        result = window && SUCCEEDED(window->SetAutoScaleRange(range));
    }
    const ULONG pendingBit = axis == 1 ? 0x1u : 0x2u;
    if (force || (mPendingRanges & pendingBit)) {
        IDragScale* control = GetControl(axis);
        // Replaces the result of the auto-scale step when both steps run, so the return value
        // speaks for the last one made.
        result = control && SUCCEEDED(control->SetRange(range));
        // The pending bit is used up by one attempt, whether or not the control accepted the
        // range.
        mPendingRanges &= ~pendingBit;
    }
    return result;
}

} // namespace DrevikDraw
