#include "host/traceview/TraceView.h"

#include "base/ScopeExit.h"
#include "base/String.h"
#include "host/data/Progress.h"
#include "host/app/ObjectWindowProc.h"
#include "host/calc/FormulaSource.h"
#include "host/com/KVTText.h"
#include "platform/hostapi/IEnumEventEx.h"
#include "platform/hostapi/IHostDocumentInfo.h"
#include "platform/hostapi/IKeptEvents.h"
#include "platform/hostapi/IPODEventDrawClass.h"
#include "platform/owl/SavedDC.h"
#include "platform/owl/UniqueHandle.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace Host {

namespace {

constexpr wchar_t kTraceViewClass[] = L"NorvexStandInTraceView";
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

} // namespace

class MarkerEvents
{
public:
    MarkerEvents(DataFile& file, ComRef<IPODEventDrawClass> drawClass, int32_t record, long size,
                 double secondsPerTick)
        : mFile(file), mDrawClass(std::move(drawClass)), mRecord(record), mSize(size),
          mSecondsPerTick(secondsPerTick)
    {
    }

    size_t Add(const unsigned char* event)
    {
        mBytes.insert(mBytes.end(), event, event + mSize);
        return mBytes.size() / static_cast<size_t>(mSize) - 1;
    }

    std::wstring Text(size_t event) const
    {
        ComRef<IAutoKVTString> text;
        if (!mDrawClass || (event + 1) * static_cast<size_t>(mSize) > mBytes.size() ||
            FAILED(mDrawClass->GetEventText(0, static_cast<IHostDataFile*>(&mFile), mRecord,
                                            mBytes.data() + event * static_cast<size_t>(mSize),
                                            mSecondsPerTick, text.Out())) ||
            !text)
            return {};
        return TextOf(text.Get());
    }

private:
    DataFile& mFile; // outlives its views and their markers
    ComRef<IPODEventDrawClass> mDrawClass;
    int32_t mRecord;
    long mSize;
    double mSecondsPerTick;
    std::vector<unsigned char> mBytes;
};

std::wstring TraceMarker::Text() const
{
    return events ? events->Text(event) : std::wstring();
}

namespace {

// Turns the events of one object's stream into markers of a channel.
class MarkerMaker
{
public:
    MarkerMaker(DataFile& file, Framework& framework, int channel, int32_t record, long size, long drawType)
        : mChannel(channel), mSize(size), mDrawType(drawType)
    {
        ComRef<IPODEventDrawClass> drawClass;
        if (ComRef<IUnknown> found = framework.Objects().Find(static_cast<unsigned long>(drawType)))
            found->QueryInterface(IID_IPODEventDrawClass, drawClass.OutVoid());
        mDrawClass = drawClass;
        mEvents = std::make_shared<MarkerEvents>(
            file, std::move(drawClass), record, size,
            file.GetRecording().records[static_cast<size_t>(record)]->secondsPerTick);
    }

    // count events of the size in bytes; those at ticks [from, to) become markers.
    void Add(const unsigned char* bytes, ULONG count, int32_t from, int32_t to, std::vector<TraceMarker>& out)
    {
        for (ULONG i = 0; i < count; ++i) {
            const unsigned char* e = bytes + static_cast<size_t>(mSize) * i;
            TraceMarker marker;
            marker.channel = mChannel;
            std::memcpy(&marker.tick, e, 4);
            if (marker.tick < from || marker.tick >= to)
                continue;
            marker.drawType = mDrawType;
            marker.colour = RGB(0, 0, 0);
            if (mDrawClass) {
                ULONG colour = 0;
                if (SUCCEEDED(mDrawClass->GetEventColour(0, e, &colour)))
                    marker.colour = colour;
                marker.events = mEvents;
                marker.event = mEvents->Add(e);
            }
            out.push_back(std::move(marker));
        }
    }

private:
    int mChannel;
    long mSize;
    long mDrawType;
    ComRef<IPODEventDrawClass> mDrawClass;
    std::shared_ptr<MarkerEvents> mEvents;
};

// The events of text in a record that the data file's child data keep (a run walked the record
// whole through it), as markers; false when none keep them in the stream's event size.
bool ReadKeptEvents(DataFile& file, const KVT::String& text, int32_t record, long size, MarkerMaker& maker,
                    std::vector<TraceMarker>& out)
{
    ChildDataList& children = file.GetChildData();
    LONG childCount = 0;
    children.GetCount(&childCount);
    const int32_t length = file.GetRecording().records[static_cast<size_t>(record)]->LengthTicks();
    for (LONG i = 0; i < childCount; ++i) {
        ComRef<IUnknown> child;
        ComRef<IKeptEvents> kept;
        ULONG count = 0;
        LONG keptSize = 0;
        if (FAILED(children.GetChild(i, child.Out())) || !child ||
            FAILED(child->QueryInterface(IID_IKeptEvents, kept.OutVoid())) ||
            kept->FindKeptEvents(text.GetInterface(), record, length, &count, &keptSize) != S_OK ||
            keptSize != size)
            continue;
        std::vector<unsigned char> buffer(static_cast<size_t>(size) * 256);
        const size_t before = out.size();
        for (ULONG first = 0; first < count;) {
            ULONG got = 0;
            if (kept->ReadKeptEvents(text.GetInterface(), record, first, static_cast<ULONG>(buffer.size()),
                                     buffer.data(), &got) != S_OK ||
                got == 0) {
                out.resize(before); // no longer kept: read through the chain after all
                return false;
            }
            maker.Add(buffer.data(), got, 0, length, out);
            first += got;
        }
        return true;
    }
    return false;
}

// The events of one object's expression in ticks [from, to) of a record: those the file's child
// data keep of a run that walked the record whole, else read through the expression's chain,
// under the progress display open on the thread. The tick before which every event is in: to,
// or less when the person watching stopped the read (what the stopped stream gave after the
// stop is not taken: the reads it made were cut short).
int32_t ReadObjectEvents(DataFile& file, Framework& framework, const Calc::HostObject& object, int channel,
                         int32_t record, int32_t from, int32_t to, std::vector<TraceMarker>& out)
{
    if (!object.HasExpression() || !object.Functions())
        return to;
    const auto& records = file.GetRecording().records;
    if (record < 0 || static_cast<size_t>(record) >= records.size() || from >= to)
        return to;
    auto source = ComRef<Calc::FormulaSource>::Adopt(
        new Calc::FormulaSource(static_cast<IHostDataFile*>(&file), object.Functions(), 0));
    KVT::String key(object.Key().c_str());
    if (source->SetArgumentText(key.GetInterface(), nullptr) != S_OK || !source->GivesEvents())
        return to;
    IEnumEventEx* events = source.Get();
    long size = 0;
    long drawType = 0;
    if (FAILED(events->GetEventSize(&size)) || size < 4 || size > 4096)
        return to;
    events->GetEventDrawType(&drawType);
    MarkerMaker maker(file, framework, channel, record, size, drawType);
    const int32_t length = records[static_cast<size_t>(record)]->LengthTicks();
    // A record the run walked whole: its own events, not read a second time.
    if (from == 0 && to == length && ReadKeptEvents(file, key, record, size, maker, out))
        return to;
    const double secondsPerTick = records[static_cast<size_t>(record)]->secondsPerTick;
    if (FAILED(source->Initialise(record, 0, nullptr, nullptr, secondsPerTick, 0)))
        return to;
    const KVT::ScopeExit release([&]() noexcept { source->ReleaseSources(); });
    // From inside the record as the run starts there.
    if (from > 0)
        events->Find(0, from, 0, from + 1);
    const long end = to >= length ? kRecordEndOffset : to;
    std::vector<unsigned char> buffer(static_cast<size_t>(size) * 64);
    int32_t reached = from;
    ProgressPhase phase(L"the events", static_cast<int64_t>(to) - from);
    // A stream that keeps answering without moving on is cut off, never looped on.
    for (int guard = 0; guard < 1000000; ++guard) {
        ULONG count = 0;
        long next = 0;
        const HRESULT hr = events->Next(static_cast<ULONG>(buffer.size()), end, buffer.data(), &count, &next);
        // A stop heard inside the call cut its reads short: what it gave is not the record's.
        if (Progress::ReadsCutOnThread())
            return reached;
        if (FAILED(hr))
            break;
        count = std::min<ULONG>(count, static_cast<ULONG>(buffer.size() / static_cast<size_t>(size)));
        maker.Add(buffer.data(), count, from, to, out);
        const bool atEnd = hr != S_OK || next == kRecordEndOffset || next >= to;
        if (atEnd || (count == 0 && next <= reached))
            break;
        reached = static_cast<int32_t>(next);
        if (phase.At(static_cast<int64_t>(reached) - from))
            return reached;
    }
    return to;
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

int32_t ReadLinkedEvents(DataFile& file, Framework& framework, int32_t record, int32_t from, int32_t to,
                         std::vector<TraceMarker>& out)
{
    const size_t before = out.size();
    int32_t reached = to;
    const int channels = static_cast<int>(file.GetRecording().channels.size());
    for (int channel = 0; channel < channels && reached == to; ++channel)
        for (LONG id : LinkedObjectIds(file, channel))
            if (const ComRef<Calc::HostObject> object = file.GetObjects().Find(id)) {
                reached = ReadObjectEvents(file, framework, *object.Get(), channel, record, from, to, out);
                if (reached < to)
                    break; // stopped: the objects after it are not read
            }
    // Every object's events are in before the tick the stop left; what one got past it is not.
    out.erase(std::remove_if(out.begin() + static_cast<std::ptrdiff_t>(before), out.end(),
                             [reached](const TraceMarker& m) { return m.tick >= reached; }),
              out.end());
    std::stable_sort(out.begin() + static_cast<std::ptrdiff_t>(before), out.end(),
                     [](const TraceMarker& a, const TraceMarker& b) { return a.tick < b.tick; });
    return reached;
}

std::vector<TraceMarker> ReadLinkedEvents(DataFile& file, Framework& framework, int32_t record)
{
    std::vector<TraceMarker> markers;
    const auto& records = file.GetRecording().records;
    if (record >= 0 && static_cast<size_t>(record) < records.size())
        ReadLinkedEvents(file, framework, record, 0, records[static_cast<size_t>(record)]->LengthTicks(),
                         markers);
    return markers;
}

TraceView::TraceView(HWND parent, DataDocument& document, Framework& framework)
    : mDocument(document), mFramework(framework)
{
    static const bool registered = [] {
        WNDCLASSW wc{};
        wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
        wc.lpfnWndProc =
            &ObjectWindowProc<TraceView, &TraceView::mWindow, &TraceView::mWindowOwner, &TraceView::Handle>;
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
    mSpan = std::max(RecordLength(), kMinTraceSpan);
    mWindow = CreateWindowExW(WS_EX_CLIENTEDGE, kTraceViewClass, L"", WS_CHILD | WS_VISIBLE | WS_HSCROLL, 0,
                              0, 100, 100, parent, nullptr, GetModuleHandleW(nullptr), this);
    // The hint of the marker under the pointer, placed by the view as the pointer moves.
    mTip.Reset(CreateWindowExW(
        WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, mWindow, nullptr, GetModuleHandleW(nullptr), nullptr));
    if (mTip) {
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        tool.uFlags = TTF_IDISHWND | TTF_TRACK | TTF_ABSOLUTE;
        tool.hwnd = mWindow;
        tool.uId = reinterpret_cast<UINT_PTR>(mWindow);
        tool.lpszText = const_cast<wchar_t*>(L"");
        SendMessageW(mTip.Get(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    UpdateScrollBar();
}

TraceView::~TraceView()
{
    ClearComment();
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
    // A stopped read of the markers goes on for what the moved view shows.
    mReadHeld = mPaused = false;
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
    // While they are read (the windows answering meanwhile), a paint draws those read so far.
    if (mReadingMarkers)
        return mMarkers;
    const std::wstring signature = LinkSignature();
    // Inside a run (a paint its window routed) they wait, as a computed channel's values do:
    // the read of a long record's events there would hold every window until it is through.
    // Those read before are out of date: none are drawn meanwhile.
    if (Progress::OpenOnThread()) {
        if (signature != mMarkersRead) {
            mMarkers.clear();
            mMarkersRead.clear();
            mMarkersCover.clear();
        }
        if ((signature != mMarkersRead || !UnreadInView().empty()) && mWindow)
            mValuesPutOff = SetTimer(mWindow, kCalculatedLaterTimer, kCalculatedLaterMs, nullptr) != 0;
        return mMarkers;
    }
    if (signature != mMarkersRead) {
        mMarkers.clear();
        mMarkersCover.clear();
        mMarkersRead = signature;
        mReadHeld = mPaused = false;
        // Without a linked object there is nothing to read, and no event for a comment.
        if (signature.find(L'|') == std::wstring::npos) {
            mMarkersCover.push_back({0, RecordLength()});
            DropCommentOfGoneEvent(mMarkersCover.back());
        }
    }
    // A read the person stopped stays as it is until they move the view.
    for (int pass = 0; pass < 8 && !mReadHeld; ++pass) {
        const std::vector<TickSpan> unread = UnreadInView();
        if (unread.empty())
            break;
        // The first read takes the whole record: one pass over its samples gives every event.
        const TickSpan span = mMarkersCover.empty() ? TickSpan{0, RecordLength()} : unread.front();
        if (!ReadMarkers(span, signature))
            break;
    }
    return mMarkers;
}

bool TraceView::ReadMarkers(TickSpan span, const std::wstring& signature)
{
    std::vector<TraceMarker> read;
    int32_t reached = span.from;
    {
        mReadingMarkers = true;
        const KVT::ScopeExit done([this]() noexcept { mReadingMarkers = false; });
        const auto readSpan = [&] {
            reached = ReadLinkedEvents(mDocument.File(), mFramework, mRecord, span.from, span.to, read);
        };
        if (mLongRead)
            mLongRead(readSpan);
        else
            readSpan();
    }
    const bool paused = std::exchange(mPauseAsked, false);
    // The links or the record changed while they were read: read again at the next paint.
    if (LinkSignature() != signature || mMarkersRead != signature) {
        mMarkersRead.clear();
        InvalidateRect(mWindow, nullptr, FALSE);
        return false;
    }
    // What was read replaces what stood in its ticks.
    const TickSpan got{span.from, reached};
    mMarkers.erase(
        std::remove_if(mMarkers.begin(), mMarkers.end(),
                       [&](const TraceMarker& m) { return m.tick >= got.from && m.tick < got.to; }),
        mMarkers.end());
    mMarkers.insert(mMarkers.end(), std::make_move_iterator(read.begin()),
                    std::make_move_iterator(read.end()));
    std::stable_sort(mMarkers.begin(), mMarkers.end(),
                     [](const TraceMarker& a, const TraceMarker& b) { return a.tick < b.tick; });
    if (got.to > got.from)
        mMarkersCover = AddSpan(mMarkersCover, got);
    if (reached < span.to) {
        // Stopped: the rest is read when the view moves (or, paused for a command, once the
        // command is through); until then the trace says it is not read.
        mReadHeld = true;
        mPaused = paused;
        InvalidateRect(mWindow, nullptr, FALSE);
        return false;
    }
    DropCommentOfGoneEvent(got);
    return true;
}

void TraceView::DropCommentOfGoneEvent(TickSpan read)
{
    LONG tick = 0, channel = 0;
    if (mComment && SUCCEEDED(mComment->GetTickOffset(&tick)) && SUCCEEDED(mComment->GetChannel(&channel)) &&
        mProvider->GetViewRecord() == mRecord && tick >= read.from && tick < read.to &&
        std::none_of(mMarkers.begin(), mMarkers.end(),
                     [&](const TraceMarker& m) { return m.tick == tick && m.channel == channel; }))
        ClearComment();
}

void TraceView::ResumeReads()
{
    if (std::exchange(mValuesPaused, false) && mValuesHeld) {
        mValuesHeld = false;
        InvalidateRect(mWindow, nullptr, FALSE);
    }
    if (!std::exchange(mPaused, false) || !mReadHeld)
        return;
    mReadHeld = false;
    InvalidateRect(mWindow, nullptr, FALSE);
}

std::vector<int> TraceView::LinkedChannels() const
{
    std::vector<int> channels;
    DataFile& file = mDocument.File();
    const int count = static_cast<int>(file.GetRecording().channels.size());
    for (int channel = 0; channel < count; ++channel)
        if (!LinkedObjectIds(file, channel).empty())
            channels.push_back(channel);
    return channels;
}

std::vector<TickSpan> TraceView::UnreadInView() const
{
    const int32_t end = std::min(mStart + mSpan, RecordLength());
    return MissingSpans(mMarkersCover, TickSpan{mStart, end});
}

std::vector<TickSpan> TraceView::UnreadMarkers() const
{
    if (mMarkersRead.empty() || mMarkersRead != LinkSignature())
        return {};
    return UnreadInView();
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
        SendMessageW(mTip.Get(), TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
        mTipText.clear();
        return;
    }
    if (text != mTipText) {
        mTipText = text;
        tool.lpszText = mTipText.data();
        SendMessageW(mTip.Get(), TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    // Below and right of the pointer, where it hides neither the marker nor its head.
    ClientToScreen(mWindow, &at);
    SendMessageW(mTip.Get(), TTM_TRACKPOSITION, 0, MAKELPARAM(at.x + 12, at.y + 18));
    SendMessageW(mTip.Get(), TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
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
    mMarkersCover.clear();
    mComputed.clear();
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
    mCapture.Reset();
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

void TraceView::ReportHint(const std::wstring& hint)
{
    // Only a change is told: a move with nothing to say must not wipe what the status bar says.
    if (hint == mReportedHint)
        return;
    mReportedHint = hint;
    if (mOnHint)
        mOnHint(hint);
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
    case WM_TIMER:
        // Values put off while a run went on: drawn once it is through.
        if (wParam == kCalculatedLaterTimer && !Progress::OpenOnThread()) {
            KillTimer(mWindow, kCalculatedLaterTimer);
            mValuesPutOff = false;
            InvalidateRect(mWindow, nullptr, FALSE);
        }
        return 0;
    case WM_DESTROY:
        // Destroyed with the top-level window, which owns the tooltip too: it goes with it.
        (void)mTip.Release();
        break;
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
        const std::wstring hint = marker ? marker->Text() : std::wstring();
        ShowHintTip(hint, at);
        if (!hint.empty()) {
            TRACKMOUSEEVENT leave{sizeof leave, TME_LEAVE, mWindow, 0};
            TrackMouseEvent(&leave);
        }
        ReportHint(hint);
        return 0;
    }
    case WM_MOUSELEAVE:
        ShowHintTip(std::wstring(), POINT{});
        ReportHint(std::wstring());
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
            OWL::TakeCapture(mCapture, mWindow);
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
