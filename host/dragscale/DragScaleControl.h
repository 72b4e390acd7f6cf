// The stand-in host's drag-scale axis control: it keeps an axis's range, units, title,
// limits and bounds, chooses and draws its ticks, labels, unit and title at its bounds, and,
// when it has a window, lets the user drag the scale (left button) or stretch it (right
// button) and calls its observers about every change.
#pragma once

#include "host/app/ObjectWindowProc.h"
#include "host/com/ComObject.h"
#include "host/dragscale/AxisScale.h"
#include "platform/hostapi/IDragScale.h"

#include "base/String.h"
#include "platform/hostapi/ComRef.h"
#include "platform/owl/BufferedPaint.h"
#include "platform/owl/UniqueHandle.h"

#include <oleidl.h>

#include <vector>

namespace Host {

class DragScaleControl : public ComObject<IDragScale, IDragScaleTicks, IOleWindow>,
                         private OWL::TBufferedPaint
{
public:
    // offset is the first value the control was made with: a negative one says how far the
    // control reaches beyond the rows (columns) its axis stands for at both ends, as the
    // controls beside a raised lane do, and keeps that many pixels free at each end.
    DragScaleControl(int style, int id, int offset = 0);
    ~DragScaleControl() override;

    // Makes the control's child window of parent; false when it cannot be made.
    bool CreateWindowIn(HWND parent);
    HWND Window() const { return mWindow; }
    size_t ObserverCount() const { return mObservers.size(); }

    // IDragScale
    HRESULT STDMETHODCALLTYPE SetUnits(const double* conversion, IAutoKVTString* text) override;
    HRESULT STDMETHODCALLTYPE GetUnits(double* conversion, IAutoKVTString** text) override;
    HRESULT STDMETHODCALLTYPE SetRange(const double* range) override;
    HRESULT STDMETHODCALLTYPE GetRange(double* range) override;
    HRESULT STDMETHODCALLTYPE GetDataRange(double* range) override;
    HRESULT STDMETHODCALLTYPE SetBounds(const RECT* bounds) override;
    HRESULT STDMETHODCALLTYPE GetMap(int* info, double* map) override;
    HRESULT STDMETHODCALLTYPE GetLabelWidth(int labelSize, HDC dc, HDC dcThird, int* width) override;
    HRESULT STDMETHODCALLTYPE Measure(int code, HDC dc, int reserved, int* extent) override;
    HRESULT STDMETHODCALLTYPE GetTickSpacing(int* info, double* start, double* step) override;
    HRESULT STDMETHODCALLTYPE SetTitle(IAutoKVTString* title) override;
    HRESULT STDMETHODCALLTYPE SetOption(short on, int value) override;
    // Scales the axis to the data its observers have in view (they answer GetDataRange).
    HRESULT STDMETHODCALLTYPE Refresh() override;
    HRESULT STDMETHODCALLTYPE Enable(short on) override;
    HRESULT STDMETHODCALLTYPE SetFlag(int reserved, short value, IDragScale* self) override;
    HRESULT STDMETHODCALLTYPE SetScaleOption(int reserved, short option, int value, int reserved2) override;
    HRESULT STDMETHODCALLTYPE Draw(HDC dc, HDC attributeDc, int flags) override;
    HRESULT STDMETHODCALLTYPE Reserved20() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved21() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved22() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetAutoScaleRange(const double* range) override;
    HRESULT STDMETHODCALLTYPE Reserved24() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Advise(IDragScaleObserver* observer, void* context) override;
    HRESULT STDMETHODCALLTYPE Unadvise(IDragScaleObserver* observer) override;
    HRESULT STDMETHODCALLTYPE SetLimits(double upper, double lower) override;
    HRESULT STDMETHODCALLTYPE SetMinimumSpan(double span, double second) override;
    HRESULT STDMETHODCALLTYPE Reserved29() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved30() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved31() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetState(int* state) override;
    HRESULT STDMETHODCALLTYPE SetState(int state) override;
    HRESULT STDMETHODCALLTYPE CloneScaling(int reserved, IDragScale** clone) override;
    HRESULT STDMETHODCALLTYPE Reserved35() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ShowSecondary(short reserved, short on) override;
    bool IsSecondaryShown() const { return mSecondary; }
    // Switched off by its owner: nothing stands against the scale.
    bool IsOff() const { return mOff; }

    // IDragScaleTicks
    HRESULT STDMETHODCALLTYPE GetTickCount(int* count) override;
    HRESULT STDMETHODCALLTYPE GetTicks(int capacity, DragScaleTick* ticks, int* written) override;
    HRESULT STDMETHODCALLTYPE GetRect(RECT* rect) override;
    HRESULT STDMETHODCALLTYPE GetRangeLimits(double* upper, double* lower) override;
    HRESULT STDMETHODCALLTYPE SetRangeBounds(int reserved, double minimum, double maximum) override;
    HRESULT STDMETHODCALLTYPE SetAxisMode(int mode, const double* map, int paneHeight) override;

    // IOleWindow (answered only by a control with a window)
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override;
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

protected:
    void* FindInterface(REFIID iid) override;

private:
    struct Observer
    {
        ComRef<IDragScaleObserver> observer;
        void* context;
    };
    enum class DragKind { None, Move, Stretch };

    // Keeps the control alive while it answers.
    LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp);
    LRESULT OnMessage(UINT msg, WPARAM wp, LPARAM lp);
    void PaintBuffer(OWL::TDC& dc, const OWL::TRect& dirty) override;

    bool Vertical() const { return (mStyle & kDragScaleHorizontal) == 0; }
    // The pixels of the axis inside the bounds, between the insets at both ends, and the
    // first of them: ticks, labels and the map count from there.
    int Length() const;
    int Origin() const;
    // Shown units to pixels: what the ticks and a drag go by.
    AxisMap Map() const;
    // Values to pixels, through the units pair: what observers draw by.
    AxisMap ValueMap() const;
    // Ticks in shown units.
    AxisTicks DisplayTicks() const;
    // The labelled ticks and the minor ones between them, in shown units.
    std::vector<AxisMark> DisplayMarks() const;
    double ShownOfValue(double value) const;
    // The range of the data that an observer has in view, in shown units; false when none
    // answers.
    bool ObservedDataRange(double& upper, double& lower);
    void Repaint();
    double ValueOfShown(double shown) const { return shown / mConversion[0] - mConversion[1]; }
    std::wstring Caption() const;
    void DrawAxis(HDC dc, HDC attributeDc) const;
    int TextHeight(HDC dc) const;

    // Applies a range asked for from outside or by the user: false when it cannot be shown.
    bool TakeRange(double lower, double upper, bool keepInLimits);
    void Changed();
    void BeginDrag(DragKind kind, POINT at);
    void DragTo(POINT at);
    void EndDrag();
    void AutoScale();
    std::vector<Observer> ObserversNow() const { return mObservers; }

    int mStyle;
    int mId;
    int mInset;
    HWND mWindow = nullptr;
    ObjectWindowOwner mWindowOwner;
    RECT mBounds{0, 0, 0, 0};
    double mLower = 0.0, mUpper = 1.0;
    double mAutoLower = 0.0, mAutoUpper = 1.0;
    // Whether SetAutoScaleRange gave the range: until then the control knows no data of its own.
    bool mAutoGiven = false;
    double mLimitLower = -kAxisMaxMagnitude, mLimitUpper = kAxisMaxMagnitude;
    double mMinimumSpan = 0.0;
    double mConversion[2] = {1.0, 0.0};
    KVT::String mUnits;
    KVT::String mTitle;
    int mOption = 0;
    bool mOptionOn = false;
    int mState = 0; // as its owner wrote it, without the dragging bit
    bool mSecondary = false;
    bool mOff = false;
    std::vector<Observer> mObservers;
    DragKind mDrag = DragKind::None;
    OWL::TCaptureHandle mCapture; // while a drag lasts
    POINT mDragFrom{0, 0};
};

// The stand-in control behind an IDragScale, or null for anyone else's.
DragScaleControl* AsStandInDragScale(IDragScale* control);

} // namespace Host
