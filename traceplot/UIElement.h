// The control interfaces through which a data pane sizes, places, enables and drives its
// companion windows: the scroll bar and the zoom control below the data, and the preview's
// control bar. Their windows fill them in.
#pragma once

#include "base/Rational.h"
#include "base/String.h"
#include "platform/owl/Rect.h"
#include "platform/owl/Size.h"

#include <unknwn.h>

namespace KVT {

class UIElement
{
public:
    virtual ~UIElement() = default;
};

} // namespace KVT

namespace DrevikDraw {

class DataPane;

class ControlBase : public KVT::UIElement
{
public:
    explicit ControlBase(DataPane* owner = nullptr) : mOwner(owner) {}

    // Places the control window (no repaint).
    virtual bool SetBounds(const OWL::TRect& bounds) = 0;
    virtual bool IsEnabled() = 0;
    // False when the control has no window.
    virtual bool Enable(bool enable) = 0;
    virtual bool QueryEnabled() { return IsEnabled(); }
    virtual bool ApplyEnabled(bool enable) { return Enable(enable); }

    DataPane* GetOwner() const { return mOwner; }

protected:
    DataPane* mOwner; // not owned; null: the control has no pane
};

class PreviewControl : public ControlBase
{
public:
    using ControlBase::ControlBase;
    virtual void GetDesiredSize(OWL::TSize& size) = 0;
    virtual void SetAvailableButtons(uint32_t mask) = 0;
    virtual void SelectFirstMode() = 0;
    // The pane lost its sampler while it showed sampled data (sampler is null).
    virtual void NoSampler(ULONG flags, IUnknown* sampler) = 0;
};

class ScrollBar : public ControlBase
{
public:
    using ControlBase::ControlBase;
    virtual int GetPosition() = 0;
    virtual void SetPosition(int position, bool redraw) = 0;
    virtual void GetScrollInfo(SCROLLINFO& info) = 0;
    virtual void SetScrollInfo(const SCROLLINFO& info, bool redraw) = 0;
    virtual int GetLineMagnitude() = 0;
    virtual int GetPageMagnitude() = 0;
    virtual void SetLineMagnitude(int magnitude) = 0;
    virtual void SetPageMagnitude(int magnitude) = 0;
    // Without erasing, when the window exists.
    virtual void Invalidate() = 0;
};

class ZoomControl : public ControlBase
{
public:
    using ControlBase::ControlBase;
    virtual KVT::String FormatRatio(const KVTRationalImp::rational& ratio) = 0;
    virtual void SetRatio(const KVTRationalImp::rational& ratio) = 0;
    // The height is that of the ratio button (0 without one).
    virtual void GetDesiredSize(OWL::TSize& size) = 0;
    virtual void SetRatioText(const KVT::String& text) = 0;
    virtual void SetAutoScaleTooltip(const KVT::String& text) = 0;
    virtual void SetFollowing(bool following) { SetSamplingIndicator(following); }
    virtual void SetSamplingIndicator(bool following) = 0;
    virtual KVTRationalImp::rational RatioForCommand(int command) = 0;
    // With erasing, when the window exists.
    virtual void Invalidate() = 0;
};

} // namespace DrevikDraw
