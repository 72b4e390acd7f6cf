// The host's trace view: the channels of one record of a data document against a time axis,
// scrolled and zoomed along it, with the events of the formula objects linked to each channel
// marked in the colour and with the text of their event-draw class (the text as the hint of the
// marker under the pointer), and the comment the document last sent, with its popup.
#pragma once

#include "host/app/ObjectWindowProc.h"
#include "host/chancalc/ComputedValues.h"
#include "host/chancalc/HostCalculation.h"
#include "host/data/DataDocument.h"
#include "host/framework/Framework.h"
#include "host/traceview/TracePositionProvider.h"
#include "host/traceview/TraceScale.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IDrevikComment.h"
#include "platform/owl/BufferedPaint.h"
#include "platform/owl/UniqueHandle.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Host {

inline constexpr COLORREF kTraceLineColour = RGB(0, 0, 160); // the channels' traces
inline constexpr COLORREF kTraceAxisColour = RGB(96, 96, 96);
inline constexpr COLORREF kTraceSelectionColour = RGB(204, 228, 247);
// A value beyond its channel's axis: drawn at the edge in this colour, with an arrowhead of
// this width pointing off the axis.
inline constexpr COLORREF kTraceOutOfScaleColour = RGB(208, 0, 0);
inline constexpr int kTraceOutOfScaleMark = 6;
inline constexpr int kTraceCommentGap = 4;        // from the marker's head down to a shown comment
inline constexpr int kTraceMarkerClearance = 3;   // a marker's line ends this far above the trace
inline constexpr int kTraceMarkerLineSpacing = 8; // markers closer on average show their heads only
// Ticks whose markers are not read: their heads' strip hatched in this colour, and a word; ticks
// whose computed values are not read: the channel's band hatched so, and a word.
inline constexpr COLORREF kTraceUnreadColour = RGB(150, 150, 150);
inline constexpr wchar_t kTraceUnreadText[] = L"events not read";
inline constexpr wchar_t kTraceUnreadValuesText[] = L"values not read";

// One labelled tick of a channel's value axis: the value in the channel's shown unit, its row.
struct ValueTick
{
    double value = 0.0;
    int row = 0;
    std::wstring text;
};

// The events one read of a stream gave, as the stream gave them: a marker's text is asked of
// the event-draw class when it is shown (a hint, a comment), not for each of a long record's
// events as they are read.
class MarkerEvents;

// One event of a linked object.
struct TraceMarker
{
    int channel = 0;
    int32_t tick = 0;
    COLORREF colour = 0;
    LONG drawType = 0;
    std::shared_ptr<const MarkerEvents> events; // where its event is kept, and which it is
    size_t event = 0;

    // The text of its event-draw class; empty without one.
    std::wstring Text() const;
};

// The events of the objects linked to each channel, in one record, as the host evaluates them.
std::vector<TraceMarker> ReadLinkedEvents(DataFile& file, Framework& framework, int32_t record);
// The same in ticks [from, to) of the record, added to out in tick order, under the progress
// display open on the thread: the tick before which every event is in (to, or less when the
// person watching stopped the read).
int32_t ReadLinkedEvents(DataFile& file, Framework& framework, int32_t record, int32_t from, int32_t to,
                         std::vector<TraceMarker>& out);

class TraceView : private OWL::TBufferedPaint
{
public:
    // onHint: the text of the marker under the pointer (empty when none); onMarker: a click on one.
    TraceView(HWND parent, DataDocument& document, Framework& framework);
    ~TraceView();
    TraceView(const TraceView&) = delete;
    TraceView& operator=(const TraceView&) = delete;

    HWND Window() const { return mWindow; }
    // onRecord: the record in view changed.
    void SetRecordHandler(std::function<void()> onRecord) { mOnRecord = std::move(onRecord); }
    void SetHintHandler(std::function<void(const std::wstring&)> onHint) { mOnHint = std::move(onHint); }
    // A computed channel's values, or the markers, were put off while a display was open, to be
    // read once it has closed.
    bool ValuesPutOff() const { return mValuesPutOff; }
    // Runs a long read of the markers (the events of a long record) in a way that lets the
    // windows answer meanwhile; without it they are read as they are.
    void SetLongRead(std::function<void(const std::function<void()>&)> around)
    {
        mLongRead = std::move(around);
    }
    void SetMarkerClickHandler(std::function<void(const TraceMarker&)> onMarker)
    {
        mOnMarker = std::move(onMarker);
    }

    int32_t Record() const { return mRecord; }
    int32_t Start() const { return mStart; }
    int32_t Span() const { return mSpan; }
    int32_t RecordLength() const;
    int32_t RecordCount() const;
    void SetRecord(int32_t record);
    void SetRange(int32_t start, int32_t span);
    void Zoom(double factor);
    // Shows the time (seconds, as the data file gives positions); centre: in the middle.
    void ShowTime(double seconds, bool centre);
    TraceLayout Layout() const;
    // The markers of the record in view, re-read when the linked objects changed: those of a
    // record the last run walked whole are the run's own; the rest are read through the
    // objects' chains, for what the view shows that is not read yet.
    const std::vector<TraceMarker>& Markers();
    // The ticks in view whose markers are not read (a read stopped, or going on): the trace
    // says so there. Empty when every marker in view is read.
    std::vector<TickSpan> UnreadMarkers() const;
    // The markers are being read (the windows answering meanwhile).
    bool ReadingMarkers() const { return mReadingMarkers; }
    // A computed channel's values are being read (the windows answering meanwhile).
    bool ReadingValues() const { return mReadingValues; }
    bool Reading() const { return mReadingMarkers || mReadingValues; }
    // The read going on (of the markers or of a computed channel's values) is stopped for a
    // command that waits for it: what it leaves is read once ResumeReads says the command is
    // through, not only when the view next moves.
    void PauseReads() { mPauseAsked = Reading(); }
    void ResumeReads();
    // The x of a marker's line; -1 outside the view.
    int MarkerX(const TraceMarker& marker) const;
    // The row at which a value of a channel is drawn in the view (a value beyond the axis at
    // the edge it passed); -1 when none is.
    int ValueRow(int channel, float value) const;
    // The vertical scale of a channel: the same for every record of the channel's unit and at
    // every position, so that scrolling, zooming or another record never rescales it, and a
    // record of noise shows as the small thing it is beside the records with events. False
    // when the channel has no value.
    bool BandScaleOf(int channel, BandScale& scale) const;
    // The labelled ticks of a channel's value axis, and its unit as shown ("mV").
    std::vector<ValueTick> ValueTicks(int channel) const;
    std::wstring ValueUnit(int channel) const;
    // The part of the record in view that the host's selection holds; false when none.
    bool SelectedTicks(int32_t& from, int32_t& to) const;
    // Brings the host's selection into view when it changed since the view last showed it.
    void ShowSelection();
    // The calculation that gives a channel its values while it computes; null for a channel that
    // shows its recorded samples.
    HostCalculation* CalculationOf(int channel) const;
    // The recorded samples of a channel in the record in view; null for a computed channel and
    // where it has none.
    const std::vector<float>* SamplesOf(int channel) const;
    // A computed channel's values in the record in view, as far as they are read: those kept are
    // taken at once (a record the last run walked whole has the run's own), the rest read, the
    // windows answering meanwhile, where the view shows them; a read stopped is read on once the
    // view moves. Null for a recorded channel and while none are read.
    const ComputedValues* ValuesOf(int channel) const;
    // The ticks in view whose values of a computed channel are not read; empty when every one is.
    std::vector<TickSpan> UnreadValues(int channel) const;
    // A channel's value at a tick of the record in view (NaN where it has none).
    double ValueAt(int channel, int32_t tick) const;
    // The row of the sample at a marker's tick: where the trace peaks at the marker.
    int MarkerValueRow(const TraceMarker& marker) const;
    // Forgets the markers read and repaints.
    void Refresh();

    // Shows a comment the document sent: moved into view, drawn by the comment itself at its
    // tick in its channel's band (ticks counted in the view's record through the view's
    // position provider), and its popup opened. It replaces the comment shown before.
    void ShowComment(IDrevikComment* comment);
    // Takes the shown comment and its popup away.
    void ClearComment();
    // Closes the popup; the comment stays drawn.
    void ClosePopup();
    IDrevikComment* ShownComment() const { return mComment.Get(); }
    ICommentPopupWindow* ShownPopup() const { return mPopup.Get(); }
    // Where the shown comment is drawn; false when there is none or it is out of view.
    bool ShownCommentPlace(CommentDrawInfo& info) const;
    // The tooltip that shows the hint text of the marker under the pointer.
    HWND HintTip() const { return mTip.Get(); }

private:
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void PaintBuffer(OWL::TDC& dc, const OWL::TRect& dirty) override;
    // The whole view, on the background of its class.
    void Paint(HDC dc);
    void PaintValueAxes(HDC dc, const TraceLayout& layout);
    void PaintMarkers(HDC dc, const TraceLayout& layout);
    void PaintTraces(HDC dc, const TraceLayout& layout);
    void PaintTimeAxis(HDC dc, const TraceLayout& layout);
    // The highest row of a channel's trace drawn at a column; -1 where none is drawn.
    int TraceTopAt(int channel, int x) const;
    // The value axis of a channel in its shown unit, and the factor from samples to it.
    bool AxisOf(int channel, ValueAxis& axis, double& factor) const;
    // The lowest and highest sample value of the channel over its records of a unit (SI).
    bool ChannelRange(int channel, const std::wstring& unit, double& low, double& high) const;
    // Moves the popup below its marker when it would stand over the main window's menu bar,
    // and keeps it inside the view (and so inside the main window).
    void KeepPopupInView(const CommentDrawInfo& info);
    // The popup's time of a position: seconds, and the record when there are several.
    std::wstring PopupTimeText(LONG record, LONG tick);
    void EndDrag(int x);
    void UpdateScrollBar();
    void Scroll(int code);
    const TraceMarker* MarkerAt(int x, int y);
    void ShowHintTip(const std::wstring& text, POINT at);
    // Tells the hint handler the marker text under the pointer when it changed (empty: none).
    void ReportHint(const std::wstring& hint);
    std::wstring LinkSignature() const;
    // Reads the markers of span; false when the read did not get through it.
    bool ReadMarkers(TickSpan span, const std::wstring& signature);
    std::vector<TickSpan> UnreadInView() const;
    // A comment of an event that is not among the markers read in span goes with it.
    void DropCommentOfGoneEvent(TickSpan read);
    // The channels that objects are linked to (whose markers are read).
    std::vector<int> LinkedChannels() const;
    // The words over the ticks in view whose markers are not read.
    void PaintUnreadMarkers(HDC dc, const TraceLayout& layout);
    // A computed channel's band hatched over the ticks in view whose values are not read.
    void PaintUnreadValues(HDC dc, const TraceLayout& layout);
    // The view stands where a read of the values was stopped.
    bool ValuesHeld() const;

    HWND mWindow = nullptr;
    ObjectWindowOwner mWindowOwner;
    DataDocument& mDocument;
    Framework& mFramework;
    int32_t mRecord = 0;
    int32_t mStart = 0;
    int32_t mSpan = 1;
    std::vector<TraceMarker> mMarkers;
    std::wstring mMarkersRead;           // the links and record the markers were read for
    std::vector<TickSpan> mMarkersCover; // the ticks they were read for, in order
    bool mReadingMarkers = false;
    bool mReadHeld = false;           // a read was stopped: no more until the view moves (or it resumes)
    mutable bool mPauseAsked = false; // the read going on stops for a command
    bool mPaused = false;             // it stopped so: it goes on when told
    std::function<void(const std::function<void()>&)> mLongRead;
    std::function<void(const std::wstring&)> mOnHint;
    std::wstring mReportedHint;
    std::function<void(const TraceMarker&)> mOnMarker;
    std::function<void()> mOnRecord;
    // The range of each channel's values, kept until its samples or unit change.
    struct RangeCache
    {
        std::wstring unit;
        size_t samples = 0;
        double low = 0.0;
        double high = 0.0;
        bool any = false;
    };
    mutable std::vector<RangeCache> mRanges;
    // The values of a computed channel in a record as they change, taken for the calculation's
    // output (a new analysis or new settings give it a new one) until the view is refreshed.
    struct ComputedShown
    {
        uint64_t calculation = 0; // its serial number
        int outputs = -1;         // the outputs it had made
        int32_t record = -1;
        std::shared_ptr<const ComputedValues> values;
        bool failed = false; // the calculation gave none: not asked again until a refresh
    };
    mutable std::vector<ComputedShown> mComputed;
    mutable bool mReadingValues = false;
    // Where the view stood when a read of the values stopped: nothing more is read while it
    // stands there (unless the read was stopped for a command, which resumes it).
    struct ViewAt
    {
        int32_t record = -1;
        int32_t start = 0;
        int32_t span = 0;
        bool operator==(const ViewAt&) const = default;
    };
    mutable ViewAt mValuesHeldAt;
    mutable bool mValuesHeld = false;
    mutable bool mValuesPaused = false; // held for a command: read on once it is through
    // The last stop of a read the view has held at: a read stopped elsewhere (a new channel's
    // scaling) holds the view once, as if its own had stopped there.
    struct StopAt
    {
        uint64_t calculation = 0;
        int32_t record = -1;
        int32_t readTo = -1;
        bool operator==(const StopAt&) const = default;
    };
    mutable StopAt mStopHeld;
    // A computed channel's values put off while a display was open are looked for again this
    // often, until it has closed.
    static constexpr UINT_PTR kCalculatedLaterTimer = 1;
    static constexpr UINT kCalculatedLaterMs = 100;
    mutable bool mValuesPutOff = false;
    // The lowest and highest sample of each block of kEnvelopeBlock of a recorded channel's
    // samples in the record shown: a column over thousands of samples reads its blocks, so that
    // a paint of a long record costs its columns, not its samples.
    static constexpr int32_t kEnvelopeBlock = 256;
    struct Envelope
    {
        int32_t record = -1;
        const float* samples = nullptr;
        size_t count = 0;
        std::vector<float> low, high; // NaN for a block without a number
    };
    mutable std::vector<Envelope> mEnvelopes; // by channel
    // The envelope of a channel's samples, made when they are not those it was made of.
    const Envelope& EnvelopeOf(int channel, const std::vector<float>& samples) const;
    // A drag along the trace: the tick it started at, while the button is down.
    bool mDragging = false;
    OWL::TCaptureHandle mCapture; // while a selection is dragged
    int32_t mDragFrom = 0;
    int32_t mDragTo = 0;
    int mDragX = 0;
    // The host's selection the view last brought into view.
    HostPosition mShownSelection{-1, -1};
    HostPosition mShownSelectionEnd{-1, -1};
    // The comment shown, attached to the provider while it is shown, and its popup.
    ComRef<TracePositionProvider> mProvider;
    ComRef<IDrevikComment> mComment;
    ComRef<ICommentPopupWindow> mPopup;
    OWL::TWindowHandle mTip; // destroyed before the view
    std::wstring mTipText;
};

} // namespace Host
