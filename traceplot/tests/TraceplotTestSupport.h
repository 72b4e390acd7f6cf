// Test doubles of the trace plotting tests: a recording drawer that paints simple pictures,
// a data pane owner with settable state, and a 32-bit picture to draw into.
#pragma once

#include "base/tests/support/WindowShot.h"
#include "host/com/ComObject.h"
#include "base/String.h"
#include "platform/hostapi/IDragScale.h"
#include "platform/hostapi/IHostDisplaySettings.h"
#include "platform/hostapi/IHostPropertyValues.h"
#include "platform/owl/DC.h"
#include "traceplot/ChildPaneOwner.h"
#include "traceplot/DrawerBase.h"
#include "traceplot/IDrawerDataPane.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace TraceplotTest {

// The arguments of one Draw call, with position and clip held by value, so an entry stays valid
// after the caller's structures are gone.
struct DrawCall
{
    int id;
    LONGLONG first;
    LONGLONG last;
    PixMapPosition position;
    int xOrigin;
    OWL::TRect clip;
    ULONG flags;
};

// What a test drawer paints: nothing, a grid, a trace or event markers.
enum class Picture {
    None,
    Grid,
    Trace,
    Events,
};

// A drawer whose answers are public fields a test sets and whose Draw first logs its arguments,
// then paints. Several drawers can write to one log, which then shows the order of calls across
// them; the id says who made each entry. The log belongs to the test and must outlive the drawer.
class TestDrawer : public DrevikDraw::DrawerBase
{
public:
    TestDrawer(int id, int typeCode, std::vector<DrawCall>* log = nullptr, Picture picture = Picture::None,
               LONGLONG channel = 0, LONGLONG secondChannel = kDrawerNoChannel)
        : DrawerBase(typeCode, channel, secondChannel), mId(id), mLog(log), mPicture(picture)
    {
    }

    ULONG drawFlags = 0;
    int leftMargin = 0;
    int rightMargin = 0;
    // By default the drawer reports no drawn extent. Set this to S_OK as well as drawnExtent,
    // because the extent is written only with that result.
    HRESULT drawnResult = S_FALSE;
    LONGLONG drawnExtent = 0;

    int GetId() const { return mId; }

    HRESULT STDMETHODCALLTYPE GetDrawExtent(LONG, ULONG* flags, int* left, int* right) override
    {
        *flags = drawFlags;
        *left = leftMargin;
        *right = rightMargin;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDrawnExtent(LONGLONG, LONGLONG, LONGLONG* extent) override
    {
        if (drawnResult == S_OK)
            *extent = drawnExtent;
        return drawnResult;
    }
    // The clip is read on each call and must not be null; the position is read only when there is
    // a log. The end pixel is logged but does not limit the painting, which fills the width of the
    // clip.
    HRESULT STDMETHODCALLTYPE Draw(HDC dc, LONGLONG first, LONGLONG last, const PixMapPosition* position,
                                   int xOrigin, const RECT* clip, ULONG flags, void*, const void*) override
    {
        if (mLog)
            mLog->push_back({mId, first, last, *position, xOrigin, *clip, flags});
        Paint(dc, first, xOrigin, *clip);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(ULONG, IDrevikRecordDrawer** clone) override
    {
        return CloneAs(*this, clone);
    }

private:
    // Each column's picture depends on its data pixel and not on its place on the screen. A
    // stretch that is scrolled or painted in pieces therefore joins up with its neighbours, and a
    // wrong origin shows as a break.
    void Paint(HDC hdc, LONGLONG first, int xOrigin, const OWL::TRect& clip) const
    {
        OWL::TDC dc(hdc);
        const OWL::TRect& pane = GetPaneRect();
        const int mid = (pane.top + pane.bottom) / 2;
        for (int x = clip.left; x < clip.right; ++x) {
            // With first 200 and xOrigin 10, column 15 shows pixel 205.
            const LONGLONG p = first + (x - xOrigin);
            switch (mPicture) {
            case Picture::Grid:
                // A vertical line at each multiple of 25 pixels, with a horizontal one through the
                // middle of the pane made from single pixels, one per column.
                if (p % 25 == 0)
                    dc.FillSolidRect(OWL::TRect(x, pane.top, x + 1, pane.bottom), RGB(200, 200, 200));
                dc.SetPixel(x, mid, RGB(200, 200, 200));
                break;
            case Picture::Trace: {
                // A sine with a period of about 75 pixels that swings a third of the pane's height
                // to either side of the middle.
                const int y = mid + static_cast<int>(std::lround(std::sin(static_cast<double>(p) / 12.0) *
                                                                 (pane.Height() / 3.0)));
                // Three rows high, so that the curve has no gaps where it is flat to moderately
                // steep.
                dc.FillSolidRect(OWL::TRect(x, y - 1, x + 1, y + 2), RGB(0, 0, 255));
                break;
            }
            case Picture::Events:
                // Markers three pixels wide around pixels 30, 90, 150 and so on. The remainder of
                // a negative pixel is zero or negative in C++, so none appear before pixel 0.
                if (p % 60 == 30)
                    dc.FillSolidRect(OWL::TRect(x - 1, pane.top + 4, x + 2, pane.top + 16), RGB(255, 0, 0));
                break;
            case Picture::None:
                break;
            }
        }
    }

    int mId;
    std::vector<DrawCall>* mLog;
    Picture mPicture;
};

// Answers come from the public fields. Invalidating and scrolling do nothing to a window: the
// rectangles and distances are collected in order, so a test can check what was asked for.
class FakeOwner : public DrevikDraw::ChildPaneOwner
{
public:
    bool offscreen = false;
    bool sampling = false;
    bool autoShowLatest = false;
    bool following = false;
    bool printStyle = false;
    bool showRecordNumbers = true;
    int sweepX = 0;
    LONGLONG rightEdge = 0;
    int width = 0;
    // Borrowed: the test keeps the map alive while the owner hands it out.
    IRecordDataPixMap* pixMap = nullptr;
    std::vector<OWL::TRect> invalidated;
    std::vector<std::pair<int, OWL::TRect>> scrolled;

    IDrawerDataPane* GetDrawerDataPane() override { return nullptr; }
    IRecordDataPixMap* GetPixMap() override { return pixMap; }
    bool UseOffscreen() override { return offscreen; }
    bool IsSampling() override { return sampling; }
    bool IsAutoShowLatest() override { return autoShowLatest; }
    bool IsFollowingLatest() override { return following; }
    int GetSweepX() override { return sweepX; }
    LONGLONG GetRightEdge() override { return rightEdge; }
    int GetWidth() override { return width; }
    int GetBorderWidth() override { return 1; }
    int GetLaneGap() override { return 1; }
    bool IsPrintStyle() override { return printStyle; }
    // 96 / 25.4, whatever DC is passed.
    double GetPixelsPerMmX(HDC) override { return 3.7795276158179276; }
    COLORREF AdjustColour(COLORREF colour) override { return colour; }
    void InvalidateRect(const OWL::TRect& rect, bool) override { invalidated.push_back(rect); }
    void ScrollWindow(int dx, const OWL::TRect& rect) override { scrolled.emplace_back(dx, rect); }
    bool ShowsRecordNumbers() override { return showRecordNumbers; }
};

// The pane services a drawer sees: settable answers, colours passed through unchanged.
class FakePane : public IDrawerDataPane
{
public:
    COLORREF background = RGB(255, 255, 255);
    bool printStyle = false;
    double deviceScale = 1.0;
    double pixelsPerMm = 96.0 / 25.4;
    int laneAxisMode = 0;
    LONGLONG laneChannel = 0;
    ULONG styleFlags = 0;

    // No reference is added for the pointer handed out, in keeping with AddRef and Release, which
    // count nothing. The pane can so be a local or a fixture member, and it must outlive whatever
    // holds it. An unknown id sets the output to null.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        *object = iid == IID_IUnknown || iid == IID_IDrawerDataPane ? this : nullptr;
        return *object ? S_OK : E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetPrintContext(LONG, void** context) override
    {
        *context = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPixelsPerMmX(LONG, HDC, double* pixels) override
    {
        *pixels = pixelsPerMm;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPixelsPerMmY(LONG, HDC, double* pixels) override
    {
        *pixels = pixelsPerMm;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDeviceScale(LONG, double* x, double* y) override
    {
        *x = *y = deviceScale;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsPrintStyle(LONG, short* print) override
    {
        // -1 is the COM value for true. The output may be null here, unlike those of the other
        // getters.
        if (print)
            *print = printStyle ? -1 : 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetLayerClip(LONG, int, int, const RECT*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetLayerValue(LONG, int, int, int) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetDataRect(int, RECT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invalidate(int, const RECT*) override { return S_OK; }
    bool STDMETHODCALLTYPE IsNotSampling() override { return true; }
    bool STDMETHODCALLTYPE IsNotFollowing() override { return true; }
    HRESULT STDMETHODCALLTYPE GetBackground(COLORREF* colour) override
    {
        *colour = background;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE AdjustColour(COLORREF colour, COLORREF* adjusted) override
    {
        *adjusted = colour;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetLaneChannel(int, LONG, LONGLONG* key) override
    {
        *key = laneChannel;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetLaneAxisControl(int, int, IUnknown** control) override
    {
        *control = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetLaneDataInfo(int, int, int, LONG, IAutoKVTString**, double*, LONGLONG*,
                                              double*, double*) override
    {
        // S_FALSE leaves all the outputs as they were, so the caller's own starting values stand.
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE GetLaneAxisMode(int, int* mode) override
    {
        *mode = laneAxisMode;
        return S_OK;
    }
    // Gives the same mode as GetLaneAxisMode, so the two answers cannot disagree in a test.
    HRESULT STDMETHODCALLTYPE GetPaneModes(int* mode, ULONG* flags) override
    {
        *mode = laneAxisMode;
        *flags = styleFlags;
        return S_OK;
    }
};

// The record types of an enhanced metafile, in order.
inline std::vector<DWORD> MetafileRecordTypes(HENHMETAFILE metafile)
{
    // With a null DC the metafile is only listed, not played. The callback gets the vector through
    // the LPARAM because a lambda that captures cannot be passed as a plain function pointer.
    std::vector<DWORD> types;
    ::EnumEnhMetaFile(
        nullptr, metafile,
        [](HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM data) -> int {
            reinterpret_cast<std::vector<DWORD>*>(data)->push_back(record->iType);
            // A non-zero result asks for the next record; zero would end the listing early.
            return 1;
        },
        &types, nullptr);
    return types;
}

// The styles of the pens an enhanced metafile makes.
inline std::vector<DWORD> MetafilePenStyles(HENHMETAFILE metafile)
{
    std::vector<DWORD> styles;
    ::EnumEnhMetaFile(
        nullptr, metafile,
        [](HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM data) -> int {
            auto* styles = reinterpret_cast<std::vector<DWORD>*>(data);
            // GDI writes pens in two record types with different layouts, depending on the call
            // that made them, so each is read through its own structure. The style of an extended
            // pen also holds its type, cap and join bits, so mask it before comparing it with a
            // plain line style.
            if (record->iType == EMR_EXTCREATEPEN)
                styles->push_back(reinterpret_cast<const EMREXTCREATEPEN*>(record)->elp.elpPenStyle);
            else if (record->iType == EMR_CREATEPEN)
                styles->push_back(reinterpret_cast<const EMRCREATEPEN*>(record)->lopn.lopnStyle);
            return 1;
        },
        &styles, nullptr);
    return styles;
}

// The background mode in force at each line an enhanced metafile draws, as its records set it
// (saved and restored with the DC's state); OPAQUE, a DC's own, until a record sets another.
inline std::vector<int> MetafileLineBackgrounds(HENHMETAFILE metafile)
{
    struct State
    {
        // The last entry is the mode in force; those before it belong to saved states. It starts
        // with one entry and is never emptied, so back() is valid at each record.
        std::vector<int> saved{OPAQUE};
        std::vector<int> atLines;
    } state;
    ::EnumEnhMetaFile(
        nullptr, metafile,
        [](HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM data) -> int {
            auto* s = reinterpret_cast<State*>(data);
            switch (record->iType) {
            case EMR_SETBKMODE:
                s->saved.back() = static_cast<int>(reinterpret_cast<const EMRSETBKMODE*>(record)->iMode);
                break;
            case EMR_SAVEDC:
                // Saving copies the current mode, so a later change alters only the copy and the
                // restore brings the old one back.
                s->saved.push_back(s->saved.back());
                break;
            case EMR_RESTOREDC: {
                // A negative level counts back from the latest save.
                const LONG level = reinterpret_cast<const EMRRESTOREDC*>(record)->iRelative;
                // With three entries, level -1 keeps two and level -5 keeps one. A positive level
                // names a save by its number: level 1 returns to the state before the first save,
                // which is one entry.
                const size_t keep = level < 0
                                        ? s->saved.size() - std::min<size_t>(-level, s->saved.size() - 1)
                                        : std::max<size_t>(static_cast<size_t>(level), 1);
                // The smaller of the two counts is used, so a restore to a level that was not
                // saved never adds entries.
                s->saved.resize(std::min(keep, s->saved.size()));
                break;
            }
            // Only LineTo records are counted; polylines and other shapes do not appear in the
            // result.
            case EMR_LINETO:
                s->atLines.push_back(s->saved.back());
                break;
            default:
                break;
            }
            return 1;
        },
        &state, nullptr);
    return state.atLines;
}

// A value axis that gives fixed tick rows and range limits.
class FakeTicks : public Host::ComObject<IDragScaleTicks>
{
public:
    std::vector<DragScaleTick> ticks;
    // Far outside ordinary values, so by default the limits restrict nothing.
    double upper = 1e300, lower = -1e300;

    HRESULT STDMETHODCALLTYPE GetTickCount(int* count) override
    {
        *count = static_cast<int>(ticks.size());
        return S_OK;
    }
    // Copies no more than the caller has room for and reports how many were written, which can be
    // fewer than GetTickCount gave.
    HRESULT STDMETHODCALLTYPE GetTicks(int capacity, DragScaleTick* out, int* written) override
    {
        *written = std::min(capacity, static_cast<int>(ticks.size()));
        std::copy_n(ticks.begin(), *written, out);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetRect(RECT*) override { return E_FAIL; }
    HRESULT STDMETHODCALLTYPE GetRangeLimits(double* u, double* l) override
    {
        *u = upper;
        *l = lower;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetRangeBounds(int, double, double) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetAxisMode(int, const double*, int) override { return S_OK; }
};

// Display settings with settable answers; every query answers `answer` and is logged.
class FakeDisplaySettings : public Host::ComObject<IHostDisplaySettings>
{
public:
    // The outputs are filled in even when this is a failure, so a test can show that a caller
    // ignores them then.
    HRESULT answer = S_OK;
    short gridShown = -1;
    COLORREF gridColour = RGB(0, 0, 0);
    int gridStyle = 0;
    short separators = -1;
    LONG traceStyle = 0;
    COLORREF traceColour = RGB(0, 0, 0);
    int penWidth = 1;
    // One text per query in the order asked, made of a word and the arguments, such as "pen 2".
    // Tests compare these texts literally, so a change of wording here breaks them.
    std::vector<std::string> asked;

    HRESULT STDMETHODCALLTYPE GetGrid(const void*, short* shown, COLORREF* colour, int* style) override
    {
        asked.push_back("grid");
        *shown = gridShown;
        *colour = gridColour;
        *style = gridStyle;
        return answer;
    }
    HRESULT STDMETHODCALLTYPE GetRecordSeparators(const void*, short* on) override
    {
        asked.push_back("separators");
        *on = separators;
        return answer;
    }
    // The same value is given for each kind; the kind shows only in the log.
    HRESULT STDMETHODCALLTYPE GetChannelValue(LONG kind, LONG channel, LONG* value) override
    {
        asked.push_back("value " + std::to_string(kind) + " " + std::to_string(channel));
        *value = traceStyle;
        return answer;
    }
    HRESULT STDMETHODCALLTYPE GetChannelColour(ULONG flags, LONGLONG key, COLORREF* colour) override
    {
        asked.push_back("colour " + std::to_string(flags) + " " + std::to_string(key));
        *colour = traceColour;
        return answer;
    }
    HRESULT STDMETHODCALLTYPE GetPenWidth(LONG channel, int* width) override
    {
        asked.push_back("pen " + std::to_string(channel));
        *width = penWidth;
        return answer;
    }
};

// A document's reference-level properties: one record per {key id, index} (index -1 for a
// plain key), a chosen failure per key, and a log of the keys read {id, channel, index}.
class FakePropertyValues : public Host::ComObject<IHostPropertyValues>
{
public:
    // Slot 2 answers index 2 and slot 1 answers the other indexes, including the -1 of a plain
    // key. The same holds for values, texts and prefixes; fills has a single answer.
    HostLevelLine lines[3] = {};
    HostLevelFills fills = {};
    double values[3] = {};
    std::wstring texts[3], prefixes[3];
    // Keyed by id and index without the channel, so a chosen failure holds for each channel.
    std::map<std::pair<unsigned long, long>, HRESULT> failures;
    std::vector<std::tuple<unsigned long, long, long>> reads;

    HRESULT STDMETHODCALLTYPE ReadValue(IHostPropertyKey* key, ULONG size, void* value) override
    {
        unsigned long id = 0;
        long channel = 0, index = 0;
        key->GetKey(&id, &channel, &index);
        // Logged before the failure is looked up, so reads that fail are in the log too.
        reads.emplace_back(id, channel, index);
        if (const auto failed = failures.find({id, index}); failed != failures.end())
            return failed->second;
        const size_t at = index == 2 ? 2 : 1;
        // The size has to match the structure of the key, or nothing is written and the read ends
        // with E_INVALIDARG. This keeps a write within the caller's buffer.
        if (id == kPropertyLevelLine && size == sizeof(HostLevelLine))
            *static_cast<HostLevelLine*>(value) = lines[at];
        else if (id == kPropertyLevelFills && size == sizeof(HostLevelFills))
            *static_cast<HostLevelFills*>(value) = fills;
        else if (id == kPropertyLevelValue && size == sizeof(HostLevelValue))
            *static_cast<HostLevelValue*>(value) = {values[at], KVT::String(texts[at]).GetInterfaceAddRef(),
                                                    KVT::String(prefixes[at]).GetInterfaceAddRef()};
        else
            return E_INVALIDARG;
        return S_OK;
    }
};

// Dark pixels (summed channels below 200) in a rectangle of a picture.
inline int DarkPixels(const TestSupport::WindowPicture& picture, int left, int top, int right, int bottom)
{
    int dark = 0;
    for (int x = left; x < right; ++x)
        for (int y = top; y < bottom; ++y) {
            const COLORREF c = picture.Pixel(x, y);
            // A comparison adds one or nothing. Grey 66 sums to 198 and counts as dark; pure blue
            // or red sums to 255 and does not, so coloured traces are left out.
            dark += GetRValue(c) + GetGValue(c) + GetBValue(c) < 200;
        }
    return dark;
}

// A picture with a memory DC over it, filled with one colour.
class Canvas
{
public:
    Canvas(int width, int height, COLORREF fill = RGB(255, 255, 255))
        : picture(width, height), mDc(::CreateCompatibleDC(nullptr)), dc(mDc.Get())
    {
        // A bitmap can be drawn to only while it is selected in a DC. The one it replaces is kept
        // for the destructor.
        mOriginal = ::SelectObject(mDc.Get(), picture.Bitmap());
        dc.FillSolidRect(OWL::TRect(0, 0, width, height), fill);
    }
    // Runs before the members are destroyed, so the picture's bitmap is out of the DC by the time
    // either is released.
    ~Canvas() { ::SelectObject(mDc.Get(), mOriginal); }

    // GDI may hold drawing calls back in a batch. The flush completes them, so the pixel read is
    // the one last drawn.
    COLORREF Pixel(int x, int y)
    {
        ::GdiFlush();
        return picture.Pixel(x, y);
    }

    TestSupport::WindowPicture picture;

private:
    OWL::TCreatedDCHandle mDc;
    HGDIOBJ mOriginal = nullptr;

public:
    // Declared after mDc because members are initialised in order of declaration and this one
    // wraps the handle that mDc holds. Moving it up to the other public member would read the
    // handle before it exists.
    OWL::TDC dc;
};

} // namespace TraceplotTest
