/*
 * Carries out what comments have in common: their place in a record, their order among each other,
 * their popup and their flash. The record comes from the position provider while one is attached
 * and from the stored field otherwise; the tick offset belongs to the comment itself. Two faces
 * read this same state: the first reports record and offset packed in 64 bits, the second a single
 * tick counted from the provider's base. Comparing goes through the interface, so both sides are
 * read in the same way. Exceptions are caught in the methods that set text, compare, open popups
 * or flash, and become result codes or a log entry.
 */
#include "hostclient/DrevikCommentBase.h"

#include "hostclient/CommentFlash.h"
#include "hostclient/CommentPopup.h"
#include "platform/hostapi/ComRef.h"
#include "platform/owl/UniqueHandle.h"
#include "platform/owl/Window.h"

#include <algorithm>
#include <atomic>

namespace {

// Shared by all comments of the process, hence atomic. A flash loads it once at its start, so an
// exchange during a flash takes effect with the next one.
std::atomic<DrevikCommentBase::SleepFunction> gFlashSleep{[](DWORD ms) { ::Sleep(ms); }};

// The keys comments are ordered by, read through the other comment's interface so that it
// may be any implementation.
struct CommentKeys
{
    // Record and offset are held unsigned, so a record of -1 becomes 4294967295 and sorts behind
    // every real record.
    ULONG record = 0;
    ULONG tickOffset = 0;
    LONG secondaryKey = 0;
    ULONG drawType = 0;
    LONG channel = 0;
    KVT::String text;
};

// The results of the calls are not looked at: a key the other comment does not deliver keeps its
// starting value and takes part in the comparison with that.
CommentKeys ReadKeys(IDrevikCommentEx* comment)
{
    CommentKeys keys;
    LONGLONG position = 0;
    LONG drawType = 0;
    {
        // The block ends the out parameter's life before keys is used any further.
        KVT::StringOutParam text(keys.text);
        comment->GetComment(&position, &keys.channel, &keys.secondaryKey, text.Out());
    }
    comment->GetDrawType(&drawType);
    keys.record = static_cast<ULONG>(static_cast<ULONGLONG>(position)); // the low half
    keys.tickOffset = static_cast<ULONG>(static_cast<ULONGLONG>(position) >> 32);
    keys.drawType = static_cast<ULONG>(drawType);
    return keys;
}

// Tick sums wrap as the host's 32-bit arithmetic does.
LONG AddTicks(LONG a, LONG b)
{
    // Adding as unsigned avoids the undefined overflow of signed numbers: 2147483647 + 1 gives
    // -2147483648.
    return static_cast<LONG>(static_cast<ULONG>(a) + static_cast<ULONG>(b));
}

// -1, 0 or 1 as a is smaller, equal or larger.
template <class T> int Order(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// The first key that differs decides, in the sequence record, tick offset, secondary key, draw
// type, channel, text. A comment in record 2 at offset 900 thus comes before one in record 3 at
// offset 10. Secondary key and channel compare signed, so negative values come first there.
int CompareKeys(const CommentKeys& a, const CommentKeys& b)
{
    if (int c = Order(a.record, b.record))
        return c;
    if (int c = Order(a.tickOffset, b.tickOffset))
        return c;
    if (int c = Order(a.secondaryKey, b.secondaryKey))
        return c;
    if (int c = Order(a.drawType, b.drawType))
        return c;
    if (int c = Order(a.channel, b.channel))
        return c;
    // Reached only when the five numeric keys tie, so most comparisons of comments at different
    // places cost no text comparison.
    return a.text.Compare(b.text) < 0 ? -1 : (a.text.Compare(b.text) > 0 ? 1 : 0);
}

} // namespace

DrevikCommentBase::DrevikCommentBase(LONG drawType, LONG channel) : mDrawType(drawType), mChannel(channel)
{
    // Made with its maker's reference, which the maker adopts.
    InternalAddRef();
}

DrevikCommentBase::~DrevikCommentBase() = default;

DrevikCommentBase::SleepFunction DrevikCommentBase::SetFlashSleep(SleepFunction sleep)
{
    return gFlashSleep.exchange(sleep);
}

HRESULT DrevikCommentBase::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    // IUnknown is answered with the first face whichever face is asked, because COM identifies an
    // object by that one pointer. The class has two IUnknown bases, so the cast must name one of
    // them.
    if (iid == IID_IUnknown || iid == IID_IDrevikCommentEx || iid == IID_IDrevikComment)
        *object = static_cast<IDrevikCommentEx*>(this);
    else if (iid == IID_IKVTComment)
        *object = static_cast<IKVTComment*>(this);
    else
        return *object = nullptr, E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG DrevikCommentBase::AddRef()
{
    return InternalAddRef();
}

ULONG DrevikCommentBase::Release()
{
    return ReleaseHeapObject();
}

// Starts from -1, so a provider that writes nothing yields record -1 and not the stored mRecord.
LONG DrevikCommentBase::CurrentRecord() const
{
    if (!mPositionProvider)
        return mRecord;
    LONG record = -1;
    mPositionProvider->GetRecord(&record);
    return record;
}

LONGLONG DrevikCommentBase::RecordFirstPosition() const
{
    // Both halves pass through ULONG before they are widened. Offset 2 in record 5 gives
    // 0x0000000200000005; with record -1 the low half is 0xFFFFFFFF, and without the cast its sign
    // would spread over the offset. ReadKeys takes the halves apart in the same layout.
    return static_cast<LONGLONG>((static_cast<ULONGLONG>(static_cast<ULONG>(mTickOffset)) << 32) |
                                 static_cast<ULONG>(CurrentRecord()));
}

HRESULT DrevikCommentBase::GetComment(LONGLONG* position, LONG* channel, LONG* secondaryKey,
                                      IAutoKVTString** text)
{
    // Every out pointer is optional, so a caller can ask for one value alone.
    if (position)
        *position = RecordFirstPosition();
    if (channel)
        *channel = mChannel;
    if (secondaryKey)
        *secondaryKey = mSecondaryKey;
    if (text)
        *text = mText.GetInterfaceAddRef();
    return S_OK;
}

HRESULT DrevikCommentBase::GetTickPosition(LONGLONG* position)
{
    if (!position)
        return E_POINTER;
    *position = MakeHostPosition(CurrentRecord(), mTickOffset);
    return S_OK;
}

HRESULT DrevikCommentBase::GetTickOffset(LONG* tick)
{
    if (!tick)
        return E_POINTER;
    *tick = mTickOffset;
    return S_OK;
}

HRESULT DrevikCommentBase::GetDrawType(LONG* drawType)
{
    if (!drawType)
        return E_POINTER;
    *drawType = mDrawType;
    return S_OK;
}

// Shared with the second face, which ignores a null out pointer.
HRESULT DrevikCommentBase::GetChannel(LONG* channel)
{
    if (channel)
        *channel = mChannel;
    return S_OK;
}

HRESULT DrevikCommentBase::ShowPopupAtMarker(HWND window, const CommentDrawInfo* info,
                                             IAutoKVTString* timeText, ICommentPopupWindow** popup,
                                             LONG unused)
{
    if (!info)
        return E_POINTER;
    // The anchor is a square of 10 pixels at a fixed height, with its left edge on the marker. For
    // x = 200 it spans 200 to 210, and ShowCommentPopup places the popup's anchor point at (205,
    // 10).
    const RECT anchor{info->x, 10, info->x + 10, 20};
    return ShowCommentPopup(window, info, timeText, popup, unused, &anchor);
}

HRESULT DrevikCommentBase::GetSecondaryKey(LONG* key)
{
    if (key)
        *key = mSecondaryKey;
    return S_OK;
}

HRESULT DrevikCommentBase::SetSecondaryKey(LONG key)
{
    mSecondaryKey = key;
    return S_OK;
}

HRESULT DrevikCommentBase::SetChannel(LONG channel)
{
    mChannel = channel;
    return S_OK;
}

HRESULT DrevikCommentBase::GetRecordTick(LONGLONG* position)
{
    if (!position)
        return E_POINTER;
    *position = RecordFirstPosition();
    return S_OK;
}

// The pointer is stored without a reference, so whoever attaches a provider must detach it with
// null before it goes away. Replacing one provider by another leaves mRecord as it was.
HRESULT DrevikCommentBase::SetPositionProvider(ICommentPositionProvider* provider)
{
    if (provider) {
        mPositionProvider = provider;
        return S_OK;
    }
    // Detaching keeps the comment in the record the provider placed it in.
    if (mPositionProvider) {
        LONG record = -1;
        // The provider is called once more here, so it must still be alive when it is detached.
        mPositionProvider->GetRecord(&record);
        mRecord = record;
    }
    mPositionProvider = nullptr;
    return S_OK;
}

HRESULT DrevikCommentBase::GetPositionProvider(ICommentPositionProvider** provider)
{
    if (!provider)
        return E_POINTER;
    *provider = mPositionProvider;
    if (!mPositionProvider)
        return S_FALSE;
    // The caller gets a reference of its own to release, although the comment holds none.
    mPositionProvider->AddRef();
    return S_OK;
}

HRESULT DrevikCommentBase::GetWideTick(LONGLONG* tick)
{
    if (!tick)
        return E_POINTER;
    // The wide base is the provider's alone.
    if (!mPositionProvider)
        return E_FAIL;
    LONGLONG base = 0;
    // Summed in 64 bits, so this position does not wrap as the 32-bit sums of AddTicks do.
    mPositionProvider->GetWideBase(&base);
    *tick = base + static_cast<LONGLONG>(mTickOffset);
    return S_OK;
}

HRESULT DrevikCommentBase::SetText(IAutoKVTString* text)
{
    // An exception must not cross the COM boundary; whatever is thrown here is reported as lack of
    // memory.
    try {
        mText.AssignInterface(text);
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

HRESULT DrevikCommentBase::IsLess(IDrevikCommentEx* other)
{
    if (!other)
        return E_POINTER;
    try {
        // Both answers are success codes, so callers must compare with S_OK; SUCCEEDED would also
        // accept "not less".
        return CompareKeys(ReadKeys(this), ReadKeys(other)) < 0 ? S_OK : S_FALSE;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT DrevikCommentBase::IsEqual(IDrevikCommentEx* other)
{
    if (!other)
        return E_POINTER;
    if (other == static_cast<IDrevikCommentEx*>(this))
        return S_OK;
    try {
        const CommentKeys a = ReadKeys(this);
        const CommentKeys b = ReadKeys(other);
        // Uses the same six keys as the ordering, so two comments are equal exactly when neither
        // is less. Texts that share one buffer are recognised by address and need no comparison.
        const bool same = a.record == b.record && a.tickOffset == b.tickOffset && a.channel == b.channel &&
                          a.secondaryKey == b.secondaryKey && a.drawType == b.drawType &&
                          (a.text.CStr() == b.text.CStr() || a.text.Compare(b.text) == 0);
        return same ? S_OK : S_FALSE;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT DrevikCommentBase::GetEventTag(LONG* tick)
{
    // Without a provider there is no base to count from, so the tick becomes -1 and the call
    // fails, even though the offset is known.
    if (!mPositionProvider) {
        if (tick)
            *tick = -1;
        return E_FAIL;
    }
    LONG base = 0;
    mPositionProvider->GetBaseTick(&base);
    if (tick)
        *tick = AddTicks(base, mTickOffset);
    return S_OK;
}

HRESULT DrevikCommentBase::SetTickOffset(LONG tick)
{
    mTickOffset = tick;
    return S_OK;
}

HRESULT DrevikCommentBase::GetAbsolutePosition(LONGLONG* position)
{
    // Tested before the out pointer, so a comment without a provider fails here even when no value
    // is asked for.
    if (!mPositionProvider)
        return E_FAIL;
    if (!position)
        return S_OK; // an out value not asked for is skipped
    // Stays the host's "no position" record if the provider does not fill it in.
    LONG record = kHostNoPosition.record;
    LONG base = 0;
    mPositionProvider->GetAbsoluteRecord(&record);
    mPositionProvider->GetBaseTick(&base);
    *position = MakeHostPosition(record, AddTicks(base, mTickOffset));
    return S_OK;
}

HRESULT DrevikCommentBase::ShowCommentPopup(HWND window, const CommentDrawInfo*, IAutoKVTString* timeText,
                                            ICommentPopupWindow** popup, LONG, const RECT* anchorRect)
{
    // Here and on the failures below, the caller's popup pointer is left untouched.
    if (mLabelFlags & kCommentNoPopup)
        return S_FALSE;
    if (!anchorRect)
        return E_POINTER;
    try {
        // Middle of the anchor's upper edge, in client coordinates. Without a window it is not
        // converted and must already be in screen coordinates.
        POINT anchor{(anchorRect->left + anchorRect->right) / 2, anchorRect->top};
        if (window)
            ::ClientToScreen(window, &anchor);
        OWL::TWindow* parent = OWL::GetWindowPtr(window);
        ComRef<IDrevikCommentEx> self(this); // kept alive while the popup is made
        // A popup nobody asked to keep goes again at once, as face lets go.
        const auto face = ComRef<CommentPopup>::Adopt(
            new CommentPopup(parent, anchor, this, timeText, anchorRect->bottom - anchorRect->top));
        if (popup)
            face.CopyTo(popup);
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT DrevikCommentBase::FlashRectangle(HWND window, const RECT* from, const RECT* to, ULONG durationMs)
{
    return AnimateFlash(window, CommentFlash::kModeRectangle, from, to, durationMs);
}

HRESULT DrevikCommentBase::FlashEllipse(HWND window, const RECT* from, const RECT* to, ULONG durationMs)
{
    return AnimateFlash(window, CommentFlash::kModeEllipse, from, to, durationMs);
}

// Runs synchronously: the calling thread is held for 50 ms plus one step per frame. A hidden or
// minimised window is no error, there is just nothing to show.
HRESULT DrevikCommentBase::AnimateFlash(HWND window, LONG mode, const RECT* from, const RECT* to,
                                        ULONG durationMs)
{
    if (!from || !to)
        return E_POINTER;
    if (!::IsWindowVisible(window) || ::IsIconic(window))
        return S_OK;
    const SleepFunction sleep = gFlashSleep.load();
    // Time for one frame: 500 ms gives 50 ms, and durations below 10 ms give 0.
    const DWORD step = durationMs / 10;
    ::GdiFlush();
    sleep(50);

    // Drawn on the window DC of the nearest sizable frame, so the flash may reach over the
    // frame's border.
    HWND frame = nullptr;
    // The search starts at the window itself, so a sizable window is its own frame. If none is
    // found, the flash is skipped.
    for (HWND h = window; h; h = ::GetParent(h)) {
        WINDOWINFO info{};
        info.cbSize = sizeof(info);
        if (!::GetWindowInfo(h, &info))
            break;
        if (info.dwStyle & WS_THICKFRAME) {
            frame = h;
            break;
        }
    }
    // The frame can be a different window from the one tested above, so it is tested again.
    if (!frame || !::IsWindowVisible(frame) || ::IsIconic(frame))
        return S_OK;

    const OWL::TWindowDCHandle dc(::GetWindowDC(frame));
    if (!dc)
        return S_OK;
    try {
        RECT frameRect{};
        ::GetWindowRect(frame, &frameRect);
        POINT clientOrigin{0, 0};
        ::ClientToScreen(frame, &clientOrigin);
        // Shift from the window's client coordinates to the frame's window DC, whose origin is the
        // outer corner of the border. With the window at (20, 30) in the frame's client area, that
        // area at screen (108, 131) and the frame at (100, 100), the shift is (28, 61).
        POINT offset{0, 0};
        ::MapWindowPoints(window, frame, &offset, 1);
        offset.x += clientOrigin.x - frameRect.left;
        offset.y += clientOrigin.y - frameRect.top;

        CommentFlash::Painter painter(dc.Get(), mode, *from, *to, offset);
        for (int i = 0; i < CommentFlash::kFrameCount; ++i) {
            // GDI batches its calls, so the frame is flushed before the wait; otherwise it might
            // not be seen until the wait is over.
            painter.Draw(i);
            ::GdiFlush();
            sleep(step);
            painter.Erase(i);
            ::GdiFlush();
        }
    } catch (...) {
        // A failed flash is logged and still reported as S_OK.
        OWL::LogCaught("Flashing a comment");
    }
    return S_OK;
}

// The second face's form. Its tick is the provider's base plus the offset, for example 1000 + 25 =
// 1025, and -1 without a provider, where the first face still gives a position from the stored
// record.
HRESULT DrevikCommentBase::GetComment(LONG* tick, LONG* channel, LONG* secondaryKey, IAutoKVTString** text)
{
    if (tick) {
        *tick = -1;
        if (mPositionProvider) {
            LONG base = 0;
            mPositionProvider->GetBaseTick(&base);
            *tick = AddTicks(base, mTickOffset);
        }
    }
    if (channel)
        *channel = mChannel;
    if (secondaryKey)
        *secondaryKey = mSecondaryKey;
    if (text)
        *text = mText.GetInterfaceAddRef();
    return S_OK;
}
