#include "host/traceview/TraceView.h"

#include "base/String.h"
#include "host/app/ObjectWindowProc.h"
#include "host/calc/FormulaSource.h"
#include "host/com/KVTText.h"
#include "platform/hostapi/IEnumEventEx.h"
#include "platform/hostapi/IHostDocumentInfo.h"
#include "platform/hostapi/IPODEventDrawClass.h"
#include "platform/owl/SavedDC.h"
#include "platform/owl/UniqueHandle.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace Host {

int BandScale::Y(double v) const
{
    const double span = high > low ? high - low : 1.0;
    const double row = bottom - (v - low) / span * (bottom - top);
    return static_cast<int>(std::lround(std::clamp(row, -16000.0, 16000.0)));
}

namespace {

constexpr wchar_t kTraceViewClass[] = L"NorvexStandInTraceView";
constexpr int32_t kMinSpan = 16;
// Posted to the view: a click somewhere on the thread's windows closes the popup.
constexpr UINT kWmClosePopup = WM_APP + 7;
// A drag shorter than this is a click.
constexpr int kDragPixels = 3;

// While a popup is open, a click anywhere on this thread's windows (the popup itself takes
// none: it is disabled) tells its trace view to close it.
OWL::THookHandle gPopupClickHook;
HWND gPopupView = nullptr;

LRESULT CALLBACK PopupClickHook(int code, WPARAM wParam, LPARAM lParam) noexcept
{
    if (code == HC_ACTION && gPopupView &&
        (wParam == WM_LBUTTONDOWN || wParam == WM_RBUTTONDOWN || wParam == WM_NCLBUTTONDOWN ||
         wParam == WM_NCRBUTTONDOWN))
        PostMessageW(gPopupView, kWmClosePopup, 0, 0);
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// The popup a comment opened on this thread; null when none is shown.
struct PopupSearch
{
    HWND found = nullptr;
};

BOOL CALLBACK FindCommentPopup(HWND window, LPARAM data) noexcept
{
    wchar_t name[32] = {};
    GetClassNameW(window, name, 32);
    if (lstrcmpW(name, L"CommentPopup") == 0 && IsWindowVisible(window)) {
        reinterpret_cast<PopupSearch*>(data)->found = window;
        return FALSE;
    }
    return TRUE;
}

// The labels of an axis: as many decimals as its step needs, no "-0".
std::wstring AxisLabel(double value, int decimals)
{
    wchar_t text[48] = {};
    swprintf(text, 48, L"%.*f", decimals, std::fabs(value) < 1e-12 ? 0.0 : value);
    return text;
}

// Powers of ten of a unit's prefix: a shown value is the sample times 10^-exponent.
double ShownFactor(const UnitText& unit)
{
    return std::pow(10.0, -unit.GetExponent());
}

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
                ComRef<IAutoKVTString> text;
                if (SUCCEEDED(drawClass->GetEventText(0, static_cast<IHostDataFile*>(&file), record, e,
                                                      secondsPerTick, text.Out())) &&
                    text)
                    marker.text = TextOf(text.Get());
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

} // namespace

int TickToX(const TraceLayout& layout, int32_t tick)
{
    const double span = std::max<int32_t>(layout.span, 1);
    return layout.left +
           static_cast<int>(std::floor((static_cast<double>(tick) - layout.start) * layout.width / span));
}

int32_t XToTick(const TraceLayout& layout, int x)
{
    const double span = std::max<int32_t>(layout.span, 1);
    return layout.start +
           static_cast<int32_t>(std::floor((x - layout.left) * span / std::max(layout.width, 1)));
}

RECT ChannelBand(const TraceLayout& layout, int channel)
{
    const int channels = std::max(layout.channels, 1);
    const int plot = std::max(layout.height - kTraceAxisHeight, channels);
    return RECT{layout.left, plot * channel / channels, layout.left + layout.width,
                plot * (channel + 1) / channels};
}

ValueAxis NiceValueAxis(double low, double high)
{
    ValueAxis axis;
    if (!std::isfinite(low) || !std::isfinite(high))
        return axis;
    if (high < low)
        std::swap(low, high);
    // A flat channel: one unit either side of its value.
    if (high - low <= 1e-9 * std::max(1.0, std::fabs(high))) {
        low -= 1.0;
        high += 1.0;
    }
    const double rough = (high - low) / 5.0;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power;
    for (double factor : {1.0, 2.0, 5.0, 10.0})
        if (power * factor >= rough) {
            step = power * factor;
            break;
        }
    axis.step = step;
    axis.low = std::floor(low / step + 1e-9) * step;
    axis.high = std::ceil(high / step - 1e-9) * step;
    axis.decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
    return axis;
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
        wc.lpfnWndProc = &ObjectWindowProc<TraceView, &TraceView::mWindow, &TraceView::Handle>;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)); // the buffer's background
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

int32_t TraceView::RecordCount() const
{
    return static_cast<int32_t>(mDocument.File().GetRecording().records.size());
}

void TraceView::SetRecord(int32_t record)
{
    const int32_t count = RecordCount();
    if (count == 0)
        return;
    const int32_t before = mRecord;
    mRecord = std::clamp(record, 0, count - 1);
    SetRange(mStart, mSpan);
    if (mRecord != before && mOnRecord)
        mOnRecord();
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
    SetRecord(static_cast<int32_t>(record));
    SetRange(StartShowing(tick, mSpan, RecordLength(), centre), mSpan);
}

TraceLayout TraceView::Layout() const
{
    RECT client{};
    GetClientRect(mWindow, &client);
    TraceLayout layout;
    layout.left = std::min<int>(kTraceValueAxisWidth, std::max<int>(client.right - 1, 0));
    layout.width = std::max<int>(client.right - layout.left, 0);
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
    const KVT::String timeText(PopupTimeText(record, tick).c_str());
    ICommentPopupWindow* popup = nullptr;
    if (FAILED(comment->ShowPopupAtMarker(mWindow, &info, timeText.GetInterface(), &popup, 0)) || !popup)
        return;
    mPopup = ComRef<ICommentPopupWindow>::Adopt(popup);
    KeepPopupInView(info);
    if (!gPopupClickHook) {
        gPopupClickHook.Reset(SetWindowsHookExW(WH_MOUSE, &PopupClickHook, nullptr, GetCurrentThreadId()));
        gPopupView = mWindow;
    }
}

std::wstring TraceView::PopupTimeText(LONG record, LONG tick)
{
    double seconds = 0.0;
    wchar_t time[48] = L"";
    if (SUCCEEDED(mDocument.File().GetTimeOfPosition(MakeHostPosition(record, tick), &seconds)))
        swprintf(time, 48, L"%.6g s", seconds);
    // With several records the same time stands in each: the record says which.
    if (RecordCount() > 1)
        return time + std::wstring(L", record ") + std::to_wstring(record + 1);
    return time;
}

void TraceView::KeepPopupInView(const CommentDrawInfo& info)
{
    PopupSearch search;
    EnumThreadWindows(GetCurrentThreadId(), &FindCommentPopup, reinterpret_cast<LPARAM>(&search));
    if (!search.found)
        return;
    RECT popup{};
    GetWindowRect(search.found, &popup);
    const int width = popup.right - popup.left, height = popup.bottom - popup.top;
    RECT view{};
    GetClientRect(mWindow, &view);
    MapWindowPoints(mWindow, nullptr, reinterpret_cast<POINT*>(&view), 2);
    // Above the view it would hide the menus: below the marker instead (its height as the
    // comment draws it, from the view's resolution), as the popup itself goes below where the
    // screen leaves no room above.
    POINT at{popup.left, popup.top};
    if (popup.top < view.top) {
        const OWL::TWindowDCHandle screen(GetDC(mWindow));
        const int dpi = screen ? GetDeviceCaps(screen.Get(), LOGPIXELSX) : 96;
        const int a = static_cast<int>(3.0 * std::max(1.0, dpi / 96.0));
        POINT below{info.x, info.topY + 2 * a + 1};
        ClientToScreen(mWindow, &below);
        at.y = below.y;
    }
    // It belongs to the trace: inside the view (and so inside the main window) where it
    // fits, its left edge kept when it does not.
    at.x = std::max<LONG>(std::min<LONG>(at.x, view.right - width), view.left);
    at.y = std::max<LONG>(std::min<LONG>(at.y, view.bottom - height), view.top);
    SetWindowPos(search.found, nullptr, at.x, at.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

void TraceView::ClosePopup()
{
    mPopup.Reset(); // its last reference closes it
    if (gPopupClickHook && gPopupView == mWindow) {
        gPopupClickHook.Reset();
        gPopupView = nullptr;
    }
}

void TraceView::ClearComment()
{
    ClosePopup();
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
    BandScale scale;
    if (static_cast<size_t>(channel) < record.samples.size() && BandScaleOf(channel, scale)) {
        const std::vector<float>& samples = record.samples[static_cast<size_t>(channel)];
        if (static_cast<size_t>(tick) < samples.size() && std::isfinite(samples[static_cast<size_t>(tick)]))
            info.traceY = scale.Y(samples[static_cast<size_t>(tick)]);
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

bool TraceView::SelectedTicks(int32_t& from, int32_t& to) const
{
    if (mDragging) {
        from = std::min(mDragFrom, mDragTo);
        to = std::max(mDragFrom, mDragTo);
        return to > from;
    }
    HostPosition start{0, 0}, end{0, 0};
    if (mDocument.GetSelectionObjectImpl().GetSelection(0, &start, &end) != S_OK || mRecord < start.record ||
        mRecord > end.record)
        return false;
    from = start.record == mRecord ? start.tick : 0;
    to = end.record == mRecord ? end.tick : RecordLength();
    return to > from;
}

void TraceView::ShowSelection()
{
    HostPosition start{0, 0}, end{0, 0};
    if (mDocument.GetSelectionObjectImpl().GetSelection(0, &start, &end) != S_OK) {
        mShownSelection = mShownSelectionEnd = HostPosition{-1, -1};
        InvalidateRect(mWindow, nullptr, FALSE);
        return;
    }
    const bool same = start.record == mShownSelection.record && start.tick == mShownSelection.tick &&
                      end.record == mShownSelectionEnd.record && end.tick == mShownSelectionEnd.tick;
    mShownSelection = start;
    mShownSelectionEnd = end;
    if (same || start.record < 0 || start.record >= RecordCount()) {
        InvalidateRect(mWindow, nullptr, FALSE);
        return;
    }
    SetRecord(start.record);
    const int32_t first = start.tick;
    const int32_t last = end.record == start.record ? static_cast<int32_t>(end.tick) : RecordLength();
    if (first < mStart || last > mStart + mSpan) {
        // The whole selection when it fits the record, with a little room either side.
        const int32_t span = std::max(mSpan, last - first + (last - first) / 10);
        SetRange(StartShowing(first - (span - (last - first)) / 2, span, RecordLength(), false), span);
    }
    InvalidateRect(mWindow, nullptr, FALSE);
}

void TraceView::EndDrag(int x)
{
    mDragging = false;
    ReleaseCapture();
    Selection& selection = mDocument.GetSelectionObjectImpl();
    if (std::abs(x - mDragX) < kDragPixels) {
        // A click: the selection goes.
        selection.Clear();
    } else {
        const HostPosition start{std::min(mDragFrom, mDragTo), mRecord};
        const HostPosition end{std::max(mDragFrom, mDragTo), mRecord};
        selection.SetSelection(0, &start, &end);
    }
    // What the user selected is in view already.
    selection.GetSelection(0, &mShownSelection, &mShownSelectionEnd);
    if (selection.HasSelection() != S_OK)
        mShownSelection = mShownSelectionEnd = HostPosition{-1, -1};
    InvalidateRect(mWindow, nullptr, FALSE);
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

bool TraceView::ChannelRange(int channel, const std::wstring& unit, double& low, double& high) const
{
    const Recording& recording = mDocument.File().GetRecording();
    if (channel < 0 || static_cast<size_t>(channel) >= recording.channels.size())
        return false;
    if (mRanges.size() < recording.channels.size())
        mRanges.resize(recording.channels.size());
    size_t samples = 0;
    for (const RecordPtr& record : recording.records)
        if (static_cast<size_t>(channel) < record->samples.size())
            samples += record->samples[static_cast<size_t>(channel)].size();
    RangeCache& cache = mRanges[static_cast<size_t>(channel)];
    if (cache.unit != unit || cache.samples != samples) {
        cache = RangeCache{unit, samples, 0.0, 0.0, false};
        for (const RecordPtr& record : recording.records) {
            if (static_cast<size_t>(channel) >= record->samples.size() ||
                recording.ChannelUnit(static_cast<size_t>(channel), record.get()).GetText() != unit)
                continue;
            for (float v : record->samples[static_cast<size_t>(channel)])
                if (std::isfinite(v)) {
                    cache.low = cache.any ? std::min<double>(cache.low, v) : v;
                    cache.high = cache.any ? std::max<double>(cache.high, v) : v;
                    cache.any = true;
                }
        }
    }
    low = cache.low;
    high = cache.high;
    return cache.any;
}

bool TraceView::AxisOf(int channel, ValueAxis& axis, double& factor) const
{
    const Recording& recording = mDocument.File().GetRecording();
    if (recording.records.empty() || channel < 0 ||
        static_cast<size_t>(channel) >= recording.channels.size() ||
        static_cast<size_t>(mRecord) >= recording.records.size())
        return false;
    const UnitText& unit = recording.ChannelUnit(static_cast<size_t>(channel),
                                                 recording.records[static_cast<size_t>(mRecord)].get());
    double low = 0.0, high = 0.0;
    if (!ChannelRange(channel, unit.GetText(), low, high))
        return false;
    factor = ShownFactor(unit);
    axis = NiceValueAxis(low * factor, high * factor);
    return true;
}

bool TraceView::BandScaleOf(int channel, BandScale& scale) const
{
    ValueAxis axis;
    double factor = 1.0;
    if (!AxisOf(channel, axis, factor))
        return false;
    const RECT band = ChannelBand(Layout(), channel);
    scale.low = axis.low / factor;
    scale.high = axis.high / factor;
    scale.top = band.top + kTraceMarkerHead + 14;
    scale.bottom = std::max<int>(band.bottom - 4, scale.top + 1);
    return true;
}

std::wstring TraceView::ValueUnit(int channel) const
{
    const Recording& recording = mDocument.File().GetRecording();
    if (channel < 0 || static_cast<size_t>(channel) >= recording.channels.size())
        return {};
    const Host::Record* record = static_cast<size_t>(mRecord) < recording.records.size()
                                     ? recording.records[static_cast<size_t>(mRecord)].get()
                                     : nullptr;
    return recording.ChannelUnit(static_cast<size_t>(channel), record).GetText();
}

std::vector<ValueTick> TraceView::ValueTicks(int channel) const
{
    std::vector<ValueTick> ticks;
    ValueAxis axis;
    double factor = 1.0;
    BandScale scale;
    if (!AxisOf(channel, axis, factor) || !BandScaleOf(channel, scale))
        return ticks;
    // Every step when the band is tall enough for its labels, else every second or fifth.
    const int steps = std::max(1, static_cast<int>(std::lround((axis.high - axis.low) / axis.step)));
    int every = 1;
    while (every < steps && (scale.bottom - scale.top) * every / steps < 14)
        every = every == 1 ? 2 : every * 5 / 2;
    for (int i = 0; i <= steps; i += every) {
        const double value = axis.low + i * axis.step;
        ticks.push_back({value, scale.Y(value / factor), AxisLabel(value, axis.decimals)});
    }
    return ticks;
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

int TraceView::TraceTopAt(int channel, int x) const
{
    const TraceLayout layout = Layout();
    const auto& records = mDocument.File().GetRecording().records;
    BandScale scale;
    if (static_cast<size_t>(mRecord) >= records.size() || !BandScaleOf(channel, scale))
        return -1;
    const Host::Record& record = *records[static_cast<size_t>(mRecord)];
    if (static_cast<size_t>(channel) >= record.samples.size())
        return -1;
    const std::vector<float>& samples = record.samples[static_cast<size_t>(channel)];
    const int32_t end = std::min<int32_t>(mStart + mSpan, static_cast<int32_t>(samples.size()));
    // The ticks the trace draws in the column, with the one before it that its stroke joins.
    const int32_t from = std::max(XToTick(layout, x), mStart);
    const int32_t to = std::min(std::max(XToTick(layout, x + 1), from + 1), end);
    double high = -std::numeric_limits<double>::infinity();
    for (int32_t t = std::max(from - 1, mStart); t < to; ++t)
        if (std::isfinite(samples[static_cast<size_t>(t)]))
            high = std::max<double>(high, samples[static_cast<size_t>(t)]);
    return std::isfinite(high) ? scale.Y(high) : -1;
}

void TraceView::PaintValueAxes(HDC dc, const TraceLayout& layout)
{
    const Recording& recording = mDocument.File().GetRecording();
    const OWL::TGdiHandle<HPEN> axisPen(CreatePen(PS_SOLID, 1, kTraceAxisColour));
    const OWL::TSavedDC saved(dc);
    SelectObject(dc, axisPen.Get());
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    for (int c = 0; c < static_cast<int>(recording.channels.size()); ++c) {
        BandScale scale;
        if (!BandScaleOf(c, scale))
            continue;
        const RECT band = ChannelBand(layout, c);
        const int x = layout.left - 1;
        MoveToEx(dc, x, scale.top, nullptr);
        LineTo(dc, x, scale.bottom + 1);
        SetTextAlign(dc, TA_RIGHT | TA_TOP);
        for (const ValueTick& tick : ValueTicks(c)) {
            MoveToEx(dc, x - 4, tick.row, nullptr);
            LineTo(dc, x, tick.row);
            TextOutW(dc, x - 6, tick.row - 6, tick.text.c_str(), static_cast<int>(tick.text.size()));
        }
        // The channel's title and unit above its axis.
        const std::wstring unit = ValueUnit(c);
        const std::wstring title = recording.channels[static_cast<size_t>(c)].title +
                                   (unit.empty() ? std::wstring() : L" (" + unit + L")");
        SetTextAlign(dc, TA_LEFT | TA_TOP);
        TextOutW(dc, 2, band.top + 1, title.c_str(), static_cast<int>(title.size()));
    }
}

void TraceView::PaintMarkers(HDC dc, const TraceLayout& layout)
{
    // A head at the band's top, and a line down to just above the trace at its event, so that
    // they never cover the trace. Where they stand closer than a few pixels on average, the
    // heads alone: a forest of lines would hide what lies between them.
    const std::vector<TraceMarker>& markers = Markers();
    const auto inView = std::count_if(markers.begin(), markers.end(),
                                      [this](const TraceMarker& m) { return MarkerX(m) >= 0; });
    const bool lines = inView == 0 || layout.width / inView >= kTraceMarkerLineSpacing;
    for (const TraceMarker& marker : markers) {
        const int x = MarkerX(marker);
        if (x < 0)
            continue;
        const RECT band = ChannelBand(layout, marker.channel);
        const OWL::TGdiHandle<HPEN> pen(CreatePen(PS_SOLID, 1, marker.colour));
        const OWL::TGdiHandle<HBRUSH> brush(CreateSolidBrush(marker.colour));
        const OWL::TSavedDC markerScope(dc);
        SelectObject(dc, pen.Get());
        SelectObject(dc, brush.Get());
        const int top = lines ? TraceTopAt(marker.channel, x) : -1;
        const int lineEnd = top < 0 ? band.bottom - 1 : top - kTraceMarkerClearance;
        if (lines && lineEnd > band.top + kTraceMarkerHead) {
            MoveToEx(dc, x, band.top + kTraceMarkerHead, nullptr);
            LineTo(dc, x, lineEnd);
        }
        const POINT head[3] = {{x - kTraceMarkerHead / 2 - 1, band.top + 1},
                               {x + kTraceMarkerHead / 2 + 1, band.top + 1},
                               {x, band.top + kTraceMarkerHead}};
        Polygon(dc, head, 3);
    }
}

void TraceView::PaintTraces(HDC dc, const TraceLayout& layout)
{
    const Recording& recording = mDocument.File().GetRecording();
    const Host::Record& record = *recording.records[static_cast<size_t>(mRecord)];
    const OWL::TGdiHandle<HPEN> tracePen(CreatePen(PS_SOLID, 1, kTraceLineColour));
    const OWL::TSavedDC saved(dc);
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
            continue;
        }
        // One vertical stroke per pixel column: its lowest to highest sample, from the last
        // one of the column before, so that steep edges stay joined.
        for (int x = layout.left; x < layout.left + layout.width; ++x) {
            const int32_t from = std::max(XToTick(layout, x), mStart);
            const int32_t to = std::min(std::max(XToTick(layout, x + 1), from + 1), end);
            if (from >= end)
                break;
            double lo = std::numeric_limits<double>::infinity(), hi = -lo;
            for (int32_t t = std::max(from - 1, mStart); t < to; ++t) {
                const float v = samples[static_cast<size_t>(t)];
                if (std::isfinite(v)) {
                    lo = std::min<double>(lo, v);
                    hi = std::max<double>(hi, v);
                }
            }
            if (!std::isfinite(lo))
                continue;
            MoveToEx(dc, x, scale.Y(hi), nullptr);
            LineTo(dc, x, scale.Y(lo) + 1);
        }
    }
}

void TraceView::PaintTimeAxis(HDC dc, const TraceLayout& layout)
{
    const Host::Record& record = *mDocument.File().GetRecording().records[static_cast<size_t>(mRecord)];
    const OWL::TGdiHandle<HPEN> axisPen(CreatePen(PS_SOLID, 1, kTraceAxisColour));
    const OWL::TSavedDC saved(dc);
    const RECT axis{0, layout.height - kTraceAxisHeight, layout.left + layout.width, layout.height};
    FillRect(dc, &axis, GetSysColorBrush(COLOR_BTNFACE));
    SelectObject(dc, axisPen.Get());
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    // Seconds from the record's start.
    const double seconds = mSpan * record.secondsPerTick;
    double step = std::pow(10.0, std::floor(std::log10(std::max(seconds, 1e-9) / 5.0)));
    while (seconds / step > 10.0)
        step *= 2.0;
    if (record.secondsPerTick <= 0.0)
        return;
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

void TraceView::Paint(HDC dc)
{
    const TraceLayout layout = Layout();
    const Recording& recording = mDocument.File().GetRecording();
    if (recording.records.empty() || layout.width <= 0 ||
        static_cast<size_t>(mRecord) >= recording.records.size())
        return;
    // The selection behind everything.
    if (int32_t from = 0, to = 0; SelectedTicks(from, to)) {
        const int left = std::max(TickToX(layout, std::max(from, mStart)), layout.left);
        const int right = std::min(TickToX(layout, std::min(to, mStart + mSpan)), layout.left + layout.width);
        if (right > left) {
            const RECT area{left, 0, std::max(right, left + 1), layout.height - kTraceAxisHeight};
            const OWL::TGdiHandle<HBRUSH> brush(CreateSolidBrush(kTraceSelectionColour));
            FillRect(dc, &area, brush.Get());
        }
    }
    {
        const OWL::TGdiHandle<HPEN> axisPen(CreatePen(PS_SOLID, 1, kTraceAxisColour));
        const OWL::TSavedDC saved(dc);
        SelectObject(dc, axisPen.Get());
        for (int c = 0; c < layout.channels; ++c) {
            const RECT band = ChannelBand(layout, c);
            MoveToEx(dc, layout.left, band.bottom - 1, nullptr);
            LineTo(dc, layout.left + layout.width, band.bottom - 1);
        }
    }
    PaintValueAxes(dc, layout);
    PaintMarkers(dc, layout);
    PaintTraces(dc, layout);
    // The comment the document sent, drawn by itself over the markers.
    if (CommentDrawInfo info{}; ShownCommentPlace(info))
        mComment->Draw(dc, dc, &info);
    PaintTimeAxis(dc, layout);
}

void TraceView::PaintBuffer(OWL::TDC& dc, const OWL::TRect&)
{
    Paint(dc);
}

LRESULT TraceView::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (LRESULT painted = 0; HandlePaintMessage(mWindow, message, wParam, lParam, painted))
        return painted;
    switch (message) {
    case WM_HSCROLL:
        Scroll(LOWORD(wParam));
        return 0;
    case WM_SIZE:
        InvalidateRect(mWindow, nullptr, FALSE);
        return 0;
    case kWmClosePopup:
        ClosePopup();
        return 0;
    case WM_MOUSEMOVE: {
        const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (mDragging) {
            const TraceLayout layout = Layout();
            mDragTo =
                std::clamp(XToTick(layout, std::clamp<int>(at.x, layout.left, layout.left + layout.width)), 0,
                           RecordLength());
            InvalidateRect(mWindow, nullptr, FALSE);
            return 0;
        }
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
        ClosePopup();
        const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (const TraceMarker* marker = MarkerAt(at.x, at.y)) {
            if (mOnMarker) {
                const TraceMarker clicked = *marker; // the handler may re-read the markers
                mOnMarker(clicked);
            }
            return 0;
        }
        // Elsewhere on the trace a drag selects, a click lets the selection go.
        const TraceLayout layout = Layout();
        if (at.x >= layout.left && at.y < layout.height - kTraceAxisHeight && RecordLength() > 0) {
            mDragging = true;
            mDragX = at.x;
            mDragFrom = mDragTo = std::clamp(XToTick(layout, at.x), 0, RecordLength());
            SetCapture(mWindow);
        }
        return 0;
    }
    case WM_LBUTTONUP:
        if (mDragging)
            EndDrag(GET_X_LPARAM(lParam));
        return 0;
    case WM_CAPTURECHANGED:
        if (mDragging && reinterpret_cast<HWND>(lParam) != mWindow) {
            mDragging = false;
            InvalidateRect(mWindow, nullptr, FALSE);
        }
        return 0;
    case WM_RBUTTONDOWN:
        ClosePopup();
        return 0;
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
        case VK_ESCAPE:
            ClosePopup();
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
