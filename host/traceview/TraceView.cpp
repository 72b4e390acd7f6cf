#include "host/traceview/TraceView.h"

#include "base/String.h"
#include "host/calc/FormulaSource.h"
#include "host/com/KVTText.h"
#include "platform/hostapi/IEnumEventEx.h"
#include "platform/hostapi/IHostDocumentInfo.h"
#include "platform/hostapi/IPODEventDrawClass.h"
#include "platform/owl/PaintDC.h"
#include "platform/owl/SavedDC.h"
#include "platform/owl/UniqueHandle.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Host {

// The vertical scale of a channel's band: its samples in view from lowest to highest.
struct BandScale
{
    float low = 0.0f;
    float high = 0.0f;
    bool any = false;
    int top = 0;
    int bottom = 0;
    int Y(float v) const
    {
        return bottom - static_cast<int>(std::lround((v - low) / (high - low) * (bottom - top)));
    }
};

namespace {

constexpr wchar_t kTraceViewClass[] = L"NorvexStandInTraceView";
constexpr COLORREF kAxisColour = RGB(96, 96, 96);
constexpr int32_t kMinSpan = 16;

// The events of one object's expression in a record; none when it gives no events.
void ReadObjectEvents(DataFile& file, Framework& framework, const Calc::HostObject& object, int channel,
                      int32_t record, std::vector<TraceMarker>& out)
{
    if (!object.HasExpression() || !object.Functions())
        return;
    const auto& records = file.GetRecording().records;
    if (record < 0 || static_cast<size_t>(record) >= records.size())
        return;
    auto source = ComRef<Calc::FormulaSource>::Adopt(
        new Calc::FormulaSource(static_cast<IHostDataFile*>(&file), object.Functions(), 0));
    KVT::String key(object.Key().c_str());
    if (source->SetArgumentText(key.GetInterface(), nullptr) != S_OK || !source->GivesEvents())
        return;
    const double secondsPerTick = records[static_cast<size_t>(record)]->secondsPerTick;
    if (FAILED(source->Initialise(record, 0, nullptr, nullptr, secondsPerTick, 0)))
        return;
    IEnumEventEx* events = source.Get();
    long size = 0;
    long drawType = 0;
    if (FAILED(events->GetEventSize(&size)) || size < 4 || size > 4096)
        return;
    events->GetEventDrawType(&drawType);
    ComRef<IPODEventDrawClass> drawClass;
    if (ComRef<IUnknown> found = framework.Objects().Find(static_cast<unsigned long>(drawType)))
        found->QueryInterface(IID_IPODEventDrawClass, drawClass.OutVoid());
    std::vector<unsigned char> buffer(static_cast<size_t>(size) * 64);
    long last = -1;
    // A stream that keeps answering without moving on is cut off, never looped on.
    for (int guard = 0; guard < 1000000; ++guard) {
        ULONG count = 0;
        long next = 0;
        const HRESULT hr =
            events->Next(static_cast<ULONG>(buffer.size()), kRecordEndOffset, buffer.data(), &count, &next);
        if (FAILED(hr))
            break;
        count = std::min<ULONG>(count, static_cast<ULONG>(buffer.size() / static_cast<size_t>(size)));
        for (ULONG i = 0; i < count; ++i) {
            const unsigned char* e = buffer.data() + static_cast<size_t>(size) * i;
            TraceMarker marker;
            marker.channel = channel;
            std::memcpy(&marker.tick, e, 4);
            marker.drawType = drawType;
            marker.colour = RGB(0, 0, 0);
            if (drawClass) {
                ULONG colour = 0;
                if (SUCCEEDED(drawClass->GetEventColour(0, e, &colour)))
                    marker.colour = colour;
                IAutoKVTString* text = nullptr;
                if (SUCCEEDED(drawClass->GetEventText(0, static_cast<IHostDataFile*>(&file), record, e,
                                                      secondsPerTick, &text)) &&
                    text) {
                    marker.text = TextOf(text);
                    text->Release();
                }
            }
            out.push_back(std::move(marker));
        }
        if (hr != S_OK || next == kRecordEndOffset || (count == 0 && next <= last))
            break;
        last = next;
    }
    source->ReleaseSources();
}

// The objects linked to a channel, by id.
std::vector<LONG> LinkedObjectIds(DataFile& file, int channel)
{
    std::vector<LONG> ids;
    const LONGLONG reference = MakeChannelReference(channel, kRefKindChannel);
    LONG count = 0;
    HostLinkRecord link = kPresetLinkRecord;
    file.GetObjects().GetLink(0, reference, 0, &link, &count);
    for (LONG i = 0; i < count; ++i) {
        link = kPresetLinkRecord;
        if (file.GetObjects().GetLink(0, reference, i, &link, &count) == S_OK)
            ids.push_back(ReferenceIndex(link.object));
    }
    return ids;
}

BandScale ScaleOf(const std::vector<float>& samples, int32_t start, int32_t end, const RECT& band)
{
    BandScale scale;
    for (int32_t t = start; t < end; ++t)
        if (std::isfinite(samples[static_cast<size_t>(t)])) {
            const float v = samples[static_cast<size_t>(t)];
            scale.low = scale.any ? std::min(scale.low, v) : v;
            scale.high = scale.any ? std::max(scale.high, v) : v;
            scale.any = true;
        }
    if (scale.high <= scale.low)
        scale.high = scale.low + 1e-9f;
    scale.top = band.top + kTraceMarkerHead + 14;
    scale.bottom = std::max<int>(band.bottom - 4, scale.top + 1);
    return scale;
}

} // namespace

int TickToX(const TraceLayout& layout, int32_t tick)
{
    const double span = std::max<int32_t>(layout.span, 1);
    return static_cast<int>(std::floor((static_cast<double>(tick) - layout.start) * layout.width / span));
}

int32_t XToTick(const TraceLayout& layout, int x)
{
    const double span = std::max<int32_t>(layout.span, 1);
    return layout.start + static_cast<int32_t>(std::floor(x * span / std::max(layout.width, 1)));
}

RECT ChannelBand(const TraceLayout& layout, int channel)
{
    const int channels = std::max(layout.channels, 1);
    const int plot = std::max(layout.height - kTraceAxisHeight, channels);
    return RECT{0, plot * channel / channels, layout.width, plot * (channel + 1) / channels};
}

int32_t ZoomedSpan(int32_t span, double factor, int32_t recordLength)
{
    const double zoomed = std::round(span * factor);
    const int32_t most = std::max(recordLength, kMinSpan);
    return static_cast<int32_t>(std::clamp(zoomed, static_cast<double>(kMinSpan), static_cast<double>(most)));
}

int32_t StartShowing(int32_t tick, int32_t span, int32_t recordLength, bool centre)
{
    const int64_t wanted = centre ? static_cast<int64_t>(tick) - span / 2 : tick;
    const int64_t last = std::max<int64_t>(static_cast<int64_t>(recordLength) - span, 0);
    return static_cast<int32_t>(std::clamp<int64_t>(wanted, 0, last));
}

std::vector<TraceMarker> ReadLinkedEvents(DataFile& file, Framework& framework, int32_t record)
{
    std::vector<TraceMarker> markers;
    const int channels = static_cast<int>(file.GetRecording().channels.size());
    for (int channel = 0; channel < channels; ++channel)
        for (LONG id : LinkedObjectIds(file, channel))
            if (const ComRef<Calc::HostObject> object = file.GetObjects().Find(id))
                ReadObjectEvents(file, framework, *object.Get(), channel, record, markers);
    std::stable_sort(markers.begin(), markers.end(),
                     [](const TraceMarker& a, const TraceMarker& b) { return a.tick < b.tick; });
    return markers;
}

TraceView::TraceView(HWND parent, DataDocument& document, Framework& framework)
    : mDocument(document), mFramework(framework)
{
    static const bool registered = [] {
        WNDCLASSW wc{};
        wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
        wc.lpfnWndProc = &TraceView::Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = kTraceViewClass;
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES}; // the hint's tooltip
        InitCommonControlsEx(&controls);
        return RegisterClassW(&wc) != 0;
    }();
    (void)registered;
    // The data file outlives its views: the provider reads its recording without owning it.
    mProvider =
        ComRef<TracePositionProvider>::Adopt(new TracePositionProvider(std::shared_ptr<const Recording>(
            std::shared_ptr<const Recording>(), &document.File().GetRecording())));
    mSpan = std::max(RecordLength(), kMinSpan);
    mWindow = CreateWindowExW(WS_EX_CLIENTEDGE, kTraceViewClass, L"", WS_CHILD | WS_VISIBLE | WS_HSCROLL, 0,
                              0, 100, 100, parent, nullptr, GetModuleHandleW(nullptr), this);
    // The hint of the marker under the pointer, placed by the view as the pointer moves.
    mTip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                           CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, mWindow, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
    if (mTip) {
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        tool.uFlags = TTF_IDISHWND | TTF_TRACK | TTF_ABSOLUTE;
        tool.hwnd = mWindow;
        tool.uId = reinterpret_cast<UINT_PTR>(mWindow);
        tool.lpszText = const_cast<wchar_t*>(L"");
        SendMessageW(mTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    UpdateScrollBar();
}

TraceView::~TraceView()
{
    ClearComment();
    if (mTip)
        DestroyWindow(mTip);
    if (mWindow) {
        SetWindowLongPtrW(mWindow, GWLP_USERDATA, 0);
        DestroyWindow(mWindow);
    }
}

int32_t TraceView::RecordLength() const
{
    const auto& records = mDocument.File().GetRecording().records;
    if (mRecord < 0 || static_cast<size_t>(mRecord) >= records.size())
        return 0;
    return records[static_cast<size_t>(mRecord)]->LengthTicks();
}

void TraceView::SetRecord(int32_t record)
{
    const auto count = static_cast<int32_t>(mDocument.File().GetRecording().records.size());
    if (count == 0)
        return;
    mRecord = std::clamp(record, 0, count - 1);
    SetRange(mStart, mSpan);
}

void TraceView::SetRange(int32_t start, int32_t span)
{
    const int32_t length = RecordLength();
    mSpan = ZoomedSpan(span, 1.0, length);
    mStart = StartShowing(start, mSpan, length, false);
    UpdateScrollBar();
    InvalidateRect(mWindow, nullptr, FALSE);
}

void TraceView::Zoom(double factor)
{
    const int32_t middle = mStart + mSpan / 2;
    const int32_t span = ZoomedSpan(mSpan, factor, RecordLength());
    SetRange(StartShowing(middle, span, RecordLength(), true), span);
}

void TraceView::ShowTime(double seconds, bool centre)
{
    const auto& records = mDocument.File().GetRecording().records;
    if (records.empty() || !std::isfinite(seconds))
        return;
    // The last record that starts at or before the time.
    size_t record = 0;
    for (size_t r = 0; r < records.size(); ++r)
        if (records[r]->startTime <= seconds)
            record = r;
    const Host::Record& r = *records[record];
    const double ticks = r.secondsPerTick > 0.0 ? (seconds - r.startTime) / r.secondsPerTick : 0.0;
    const auto tick =
        static_cast<int32_t>(std::clamp(std::round(ticks), 0.0, static_cast<double>(INT32_MAX)));
    mRecord = static_cast<int32_t>(record);
    SetRange(StartShowing(tick, mSpan, RecordLength(), centre), mSpan);
}

TraceLayout TraceView::Layout() const
{
    RECT client{};
    GetClientRect(mWindow, &client);
    TraceLayout layout;
    layout.width = client.right;
    layout.height = client.bottom;
    layout.channels = std::max<int>(1, static_cast<int>(mDocument.File().GetRecording().channels.size()));
    layout.start = mStart;
    layout.span = mSpan;
    return layout;
}

std::wstring TraceView::LinkSignature() const
{
    DataFile& file = mDocument.File();
    std::wstring signature = std::to_wstring(mRecord);
    const int channels = static_cast<int>(file.GetRecording().channels.size());
    for (int channel = 0; channel < channels; ++channel)
        for (LONG id : LinkedObjectIds(file, channel)) {
            signature += L'|' + std::to_wstring(channel) + L':' + std::to_wstring(id);
            if (const ComRef<Calc::HostObject> object = file.GetObjects().Find(id))
                signature += L'=' + object->Expression();
        }
    return signature;
}

const std::vector<TraceMarker>& TraceView::Markers()
{
    const std::wstring signature = LinkSignature();
    if (signature != mMarkersRead) {
        mMarkers = ReadLinkedEvents(mDocument.File(), mFramework, mRecord);
        mMarkersRead = signature;
        // A comment of an event that is gone goes with it.
        LONG tick = 0, channel = 0;
        if (mComment && SUCCEEDED(mComment->GetTickOffset(&tick)) &&
            SUCCEEDED(mComment->GetChannel(&channel)) && mProvider->GetViewRecord() == mRecord &&
            std::none_of(mMarkers.begin(), mMarkers.end(),
                         [&](const TraceMarker& m) { return m.tick == tick && m.channel == channel; }))
            ClearComment();
    }
    return mMarkers;
}

void TraceView::ShowComment(IDrevikComment* comment)
{
    ClearComment();
    const auto& records = mDocument.File().GetRecording().records;
    // Where it stands, read before the view's provider is attached: tick low, record high.
    LONGLONG position = 0;
    if (!comment || FAILED(comment->GetTickPosition(&position)))
        return;
    const LONG record = HostPositionRecord(position);
    const LONG tick = HostPositionTick(position);
    if (record < 0 || static_cast<size_t>(record) >= records.size())
        return;
    if (record != mRecord)
        SetRecord(record);
    if (tick < mStart || tick >= mStart + mSpan)
        SetRange(StartShowing(tick, mSpan, RecordLength(), true), mSpan);
    mProvider->SetView(record, 0);
    comment->SetPositionProvider(mProvider.Get());
    mComment = ComRef<IDrevikComment>(comment);
    // Drawn before its popup opens over the view.
    InvalidateRect(mWindow, nullptr, FALSE);
    UpdateWindow(mWindow);
    CommentDrawInfo info{};
    if (!ShownCommentPlace(info))
        return;
    double seconds = 0.0;
    wchar_t time[48] = L"";
    if (SUCCEEDED(mDocument.File().GetTimeOfPosition(MakeHostPosition(record, tick), &seconds)))
        swprintf(time, 48, L"%.6g s", seconds);
    const KVT::String timeText(time);
    ICommentPopupWindow* popup = nullptr;
    if (SUCCEEDED(comment->ShowPopupAtMarker(mWindow, &info, timeText.GetInterface(), &popup, 0)))
        mPopup = ComRef<ICommentPopupWindow>::Adopt(popup);
}

void TraceView::ClearComment()
{
    mPopup.Reset(); // its last reference closes it
    if (mComment)
        mComment->SetPositionProvider(nullptr);
    mComment.Reset();
    if (mWindow)
        InvalidateRect(mWindow, nullptr, FALSE);
}

bool TraceView::ShownCommentPlace(CommentDrawInfo& info) const
{
    LONG tick = 0, channel = 0;
    if (!mComment || mProvider->GetViewRecord() != mRecord || FAILED(mComment->GetTickOffset(&tick)) ||
        FAILED(mComment->GetChannel(&channel)) || tick < mStart || tick >= mStart + mSpan)
        return false;
    const TraceLayout layout = Layout();
    const auto& records = mDocument.File().GetRecording().records;
    if (channel < 0 || channel >= layout.channels || static_cast<size_t>(mRecord) >= records.size())
        return false;
    const RECT band = ChannelBand(layout, channel);
    info = CommentDrawInfo{};
    info.size = sizeof info;
    info.x = TickToX(layout, tick);
    info.topY = band.top + kTraceMarkerHead + kTraceCommentGap;
    info.traceY = band.bottom;
    const Host::Record& record = *records[static_cast<size_t>(mRecord)];
    if (static_cast<size_t>(channel) < record.samples.size()) {
        const std::vector<float>& samples = record.samples[static_cast<size_t>(channel)];
        const int32_t end = std::min<int32_t>(mStart + mSpan, static_cast<int32_t>(samples.size()));
        if (tick < end && std::isfinite(samples[static_cast<size_t>(tick)]))
            info.traceY = ScaleOf(samples, mStart, end, band).Y(samples[static_cast<size_t>(tick)]);
    }
    return true;
}

void TraceView::ShowHintTip(const std::wstring& text, POINT at)
{
    if (!mTip)
        return;
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = mWindow;
    tool.uId = reinterpret_cast<UINT_PTR>(mWindow);
    if (text.empty()) {
        SendMessageW(mTip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
        mTipText.clear();
        return;
    }
    if (text != mTipText) {
        mTipText = text;
        tool.lpszText = mTipText.data();
        SendMessageW(mTip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    // Below and right of the pointer, where it hides neither the marker nor its head.
    ClientToScreen(mWindow, &at);
    SendMessageW(mTip, TTM_TRACKPOSITION, 0, MAKELPARAM(at.x + 12, at.y + 18));
    SendMessageW(mTip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
}

int TraceView::MarkerX(const TraceMarker& marker) const
{
    if (marker.tick < mStart || marker.tick >= mStart + mSpan)
        return -1;
    return TickToX(Layout(), marker.tick);
}

void TraceView::Refresh()
{
    mMarkersRead.clear();
    SetRange(mStart, mSpan);
}

void TraceView::UpdateScrollBar()
{
    if (!mWindow)
        return;
    SCROLLINFO info{sizeof info,
                    SIF_ALL | SIF_DISABLENOSCROLL,
                    0,
                    std::max(RecordLength() - 1, 0),
                    static_cast<UINT>(mSpan),
                    mStart,
                    0};
    SetScrollInfo(mWindow, SB_HORZ, &info, TRUE);
}

void TraceView::Scroll(int code)
{
    SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(mWindow, SB_HORZ, &info);
    int32_t start = mStart;
    switch (code) {
    case SB_LINELEFT:
        start -= std::max(mSpan / 20, 1);
        break;
    case SB_LINERIGHT:
        start += std::max(mSpan / 20, 1);
        break;
    case SB_PAGELEFT:
        start -= mSpan;
        break;
    case SB_PAGERIGHT:
        start += mSpan;
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        start = info.nTrackPos;
        break;
    case SB_LEFT:
        start = 0;
        break;
    case SB_RIGHT:
        start = RecordLength();
        break;
    default:
        return;
    }
    SetRange(start, mSpan);
}

const TraceMarker* TraceView::MarkerAt(int x, int y)
{
    const TraceLayout layout = Layout();
    const TraceMarker* best = nullptr;
    int bestDistance = 4; // pixels either side of the line
    for (const TraceMarker& marker : Markers()) {
        const int mx = MarkerX(marker);
        const RECT band = ChannelBand(layout, marker.channel);
        if (mx < 0 || y < band.top || y >= band.bottom)
            continue;
        const int distance = std::abs(mx - x);
        if (distance <= bestDistance) {
            best = &marker;
            bestDistance = distance;
        }
    }
    return best;
}

bool TraceView::BandScaleOf(int channel, BandScale& scale) const
{
    const auto& records = mDocument.File().GetRecording().records;
    if (records.empty() || channel < 0)
        return false;
    const Host::Record& record = *records[static_cast<size_t>(mRecord)];
    if (static_cast<size_t>(channel) >= record.samples.size())
        return false;
    const std::vector<float>& samples = record.samples[static_cast<size_t>(channel)];
    const int32_t end = std::min<int32_t>(mStart + mSpan, static_cast<int32_t>(samples.size()));
    scale = ScaleOf(samples, mStart, end, ChannelBand(Layout(), channel));
    return scale.any;
}

int TraceView::ValueRow(int channel, float value) const
{
    BandScale scale;
    if (!std::isfinite(value) || !BandScaleOf(channel, scale))
        return -1;
    return scale.Y(value);
}

int TraceView::MarkerValueRow(const TraceMarker& marker) const
{
    const auto& records = mDocument.File().GetRecording().records;
    if (records.empty() || marker.channel < 0)
        return -1;
    const Host::Record& record = *records[static_cast<size_t>(mRecord)];
    if (static_cast<size_t>(marker.channel) >= record.samples.size())
        return -1;
    const std::vector<float>& samples = record.samples[static_cast<size_t>(marker.channel)];
    if (marker.tick < 0 || static_cast<size_t>(marker.tick) >= samples.size())
        return -1;
    return ValueRow(marker.channel, samples[static_cast<size_t>(marker.tick)]);
}

void TraceView::Paint(HDC dc, const RECT& client)
{
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    const TraceLayout layout = Layout();
    const Recording& recording = mDocument.File().GetRecording();
    const auto& records = recording.records;
    if (records.empty() || layout.width <= 0)
        return;
    const Host::Record& record = *records[static_cast<size_t>(mRecord)];
    // Pens outlive the saved-DC scope that selects them.
    const OWL::TGdiHandle<HPEN> tracePen(CreatePen(PS_SOLID, 1, kTraceLineColour));
    const OWL::TGdiHandle<HPEN> axisPen(CreatePen(PS_SOLID, 1, kAxisColour));
    const OWL::TSavedDC saved(dc);
    SetBkMode(dc, TRANSPARENT);
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    for (size_t c = 0; c < recording.channels.size() && c < record.samples.size(); ++c) {
        const RECT band = ChannelBand(layout, static_cast<int>(c));
        SelectObject(dc, axisPen.Get());
        MoveToEx(dc, 0, band.bottom - 1, nullptr);
        LineTo(dc, layout.width, band.bottom - 1);
        const std::wstring title = recording.channels[c].title;
        SetTextColor(dc, kAxisColour);
        TextOutW(dc, 4, band.top + 2, title.c_str(), static_cast<int>(title.size()));
    }
    // The markers: a line down the channel's band behind the trace, so that the trace shows
    // whole at its peaks, and a head at the band's top above it.
    for (const TraceMarker& marker : Markers()) {
        const int x = MarkerX(marker);
        if (x < 0)
            continue;
        const RECT band = ChannelBand(layout, marker.channel);
        const OWL::TGdiHandle<HPEN> pen(CreatePen(PS_SOLID, 1, marker.colour));
        const OWL::TGdiHandle<HBRUSH> brush(CreateSolidBrush(marker.colour));
        const OWL::TSavedDC markerScope(dc);
        SelectObject(dc, pen.Get());
        SelectObject(dc, brush.Get());
        MoveToEx(dc, x, band.top + kTraceMarkerHead, nullptr);
        LineTo(dc, x, band.bottom - 1);
        const POINT head[3] = {{x - kTraceMarkerHead / 2 - 1, band.top + 1},
                               {x + kTraceMarkerHead / 2 + 1, band.top + 1},
                               {x, band.top + kTraceMarkerHead}};
        Polygon(dc, head, 3);
    }
    SelectObject(dc, tracePen.Get());
    for (size_t c = 0; c < recording.channels.size() && c < record.samples.size(); ++c) {
        const std::vector<float>& samples = record.samples[c];
        const int32_t end = std::min<int32_t>(mStart + mSpan, static_cast<int32_t>(samples.size()));
        BandScale scale;
        if (!BandScaleOf(static_cast<int>(c), scale))
            continue;
        if (mSpan < layout.width) {
            // Fewer samples than pixels: a line from sample to sample.
            bool drawing = false;
            for (int32_t t = mStart; t < end; ++t) {
                const float v = samples[static_cast<size_t>(t)];
                if (!std::isfinite(v)) {
                    drawing = false;
                    continue;
                }
                const int x = TickToX(layout, t), y = scale.Y(v);
                drawing ? LineTo(dc, x, y) : MoveToEx(dc, x, y, nullptr);
                drawing = true;
            }
        } else {
            // One vertical stroke per pixel column: its lowest to highest sample, from the last
            // one of the column before, so that steep edges stay joined.
            for (int x = 0; x < layout.width; ++x) {
                const int32_t from = std::max(XToTick(layout, x), mStart);
                const int32_t to = std::min(std::max(XToTick(layout, x + 1), from + 1), end);
                if (from >= end)
                    break;
                float lo = samples[static_cast<size_t>(from)], hi = lo;
                for (int32_t t = std::max(from - 1, mStart); t < to; ++t) {
                    const float v = samples[static_cast<size_t>(t)];
                    if (std::isfinite(v)) {
                        lo = std::min(lo, v);
                        hi = std::max(hi, v);
                    }
                }
                if (!std::isfinite(lo))
                    continue;
                MoveToEx(dc, x, scale.Y(hi), nullptr);
                LineTo(dc, x, scale.Y(lo) + 1);
            }
        }
    }
    // The comment the document sent, drawn by itself over the markers.
    if (CommentDrawInfo info{}; ShownCommentPlace(info))
        mComment->Draw(dc, dc, &info);
    // The time axis: seconds from the record's start.
    const RECT axis{0, layout.height - kTraceAxisHeight, layout.width, layout.height};
    FillRect(dc, &axis, GetSysColorBrush(COLOR_BTNFACE));
    SelectObject(dc, axisPen.Get());
    SetTextColor(dc, RGB(0, 0, 0));
    const double seconds = mSpan * record.secondsPerTick;
    double step = std::pow(10.0, std::floor(std::log10(std::max(seconds, 1e-9) / 5.0)));
    while (seconds / step > 10.0)
        step *= 2.0;
    if (record.secondsPerTick > 0.0) {
        const double first = std::ceil(mStart * record.secondsPerTick / step) * step;
        for (double t = first; t < (mStart + mSpan) * record.secondsPerTick; t += step) {
            const int x = TickToX(layout, static_cast<int32_t>(std::lround(t / record.secondsPerTick)));
            MoveToEx(dc, x, axis.top, nullptr);
            LineTo(dc, x, axis.top + 5);
            wchar_t label[32];
            swprintf(label, 32, L"%g s", t);
            TextOutW(dc, x + 2, axis.top + 5, label, static_cast<int>(wcslen(label)));
        }
    }
}

void TraceView::PaintBuffered(HDC target)
{
    RECT client{};
    GetClientRect(mWindow, &client);
    // Drawn off screen, then one copy; the bitmap outlives the scope that selects it.
    const OWL::TCreatedDCHandle memory(CreateCompatibleDC(target));
    const OWL::TGdiHandle<HBITMAP> bitmap(
        CreateCompatibleBitmap(target, std::max<int>(client.right, 1), std::max<int>(client.bottom, 1)));
    if (!memory || !bitmap)
        return;
    const OWL::TSavedDC saved(memory.Get());
    SelectObject(memory.Get(), bitmap.Get());
    Paint(memory.Get(), client);
    BitBlt(target, 0, 0, client.right, client.bottom, memory.Get(), 0, 0, SRCCOPY);
}

LRESULT CALLBACK TraceView::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* view = static_cast<TraceView*>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
        view->mWindow = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view));
    }
    auto* view = reinterpret_cast<TraceView*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return view ? view->Handle(message, wParam, lParam) : DefWindowProcW(window, message, wParam, lParam);
}

LRESULT TraceView::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        const OWL::TPaintDC dc(mWindow);
        PaintBuffered(dc);
        return 0;
    }
    case WM_PRINTCLIENT:
        PaintBuffered(reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_HSCROLL:
        Scroll(LOWORD(wParam));
        return 0;
    case WM_SIZE:
        InvalidateRect(mWindow, nullptr, FALSE);
        return 0;
    case WM_MOUSEMOVE: {
        const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        const TraceMarker* marker = MarkerAt(at.x, at.y);
        const std::wstring hint = marker ? marker->text : std::wstring();
        ShowHintTip(hint, at);
        if (!hint.empty()) {
            TRACKMOUSEEVENT leave{sizeof leave, TME_LEAVE, mWindow, 0};
            TrackMouseEvent(&leave);
        }
        if (mOnHint)
            mOnHint(hint);
        return 0;
    }
    case WM_MOUSELEAVE:
        ShowHintTip(std::wstring(), POINT{});
        return 0;
    case WM_LBUTTONDOWN: {
        SetFocus(mWindow);
        const TraceMarker* marker = MarkerAt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        if (marker && mOnMarker) {
            const TraceMarker clicked = *marker; // the handler may re-read the markers
            mOnMarker(clicked);
        }
        return 0;
    }
    case WM_KEYDOWN:
        switch (wParam) {
        case VK_LEFT:
            Scroll(SB_LINELEFT);
            return 0;
        case VK_RIGHT:
            Scroll(SB_LINERIGHT);
            return 0;
        case VK_PRIOR:
            Scroll(SB_PAGELEFT);
            return 0;
        case VK_NEXT:
            Scroll(SB_PAGERIGHT);
            return 0;
        case VK_ADD:
        case VK_OEM_PLUS:
            Zoom(0.5);
            return 0;
        case VK_SUBTRACT:
        case VK_OEM_MINUS:
            Zoom(2.0);
            return 0;
        default:
            break;
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(mWindow, message, wParam, lParam);
}

} // namespace Host
