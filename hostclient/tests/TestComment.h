// A concrete event comment for the tests, and a position provider whose answers they set.
#pragma once

#include "host/com/ComObject.h"
#include "hostclient/EventCommentBase.h"
#include "platform/hostapi/ComRef.h"

namespace HostClientTests {

// Supplies a minimal comment and a position source for tests of the event comment code.
// TestComment answers the type and drawing queries with a fixed type id and takes the colour from
// the state of its base. FakePositionProvider answers each query from a public field read at call
// time, so a test can change a position between calls.
class TestComment : public EventCommentBase
{
public:
    static constexpr LONG kCommentType = 0x00420012;

    TestComment(LONG drawType, LONG channel) : EventCommentBase(drawType, channel) {}

    // A new comment with one reference for the caller.
    static TestComment* Make(LONG drawType = 0, LONG channel = 0)
    {
        return ComRef<TestComment>::Adopt(new TestComment(drawType, channel)).Detach();
    }

    HRESULT STDMETHODCALLTYPE Reserved23() override { return E_FAIL; }
    HRESULT STDMETHODCALLTYPE GetCommentType(LONG* typeId) override
    {
        // The type pointer may be null here, whereas GetDrawInfo needs all three of its pointers.
        if (typeId)
            *typeId = kCommentType;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDrawInfo(LONG* typeId, LONG* colour, LONG* reserved) override
    {
        *typeId = kCommentType;
        *colour = static_cast<LONG>(mFillColour);
        *reserved = 0;
        return S_OK;
    }
};

class FakePositionProvider : public Host::ComObject<ICommentPositionProvider>
{
public:
    // The defaults all differ, so a value taken from the wrong query shows up in a test.
    LONG absoluteRecord = 7;
    LONG baseTick = 1000;
    LONG record = 3;
    // This is 2 to the power 32, just past the 32-bit range; cut down to a LONG it would become 0.
    LONGLONG wideBase = 0x100000000LL;

    HRESULT STDMETHODCALLTYPE GetAbsoluteRecord(LONG* out) override { return *out = absoluteRecord, S_OK; }
    HRESULT STDMETHODCALLTYPE GetBaseTick(LONG* out) override { return *out = baseTick, S_OK; }
    HRESULT STDMETHODCALLTYPE GetRecord(LONG* out) override { return *out = record, S_OK; }
    HRESULT STDMETHODCALLTYPE GetWideBase(LONGLONG* out) override { return *out = wideBase, S_OK; }
};

} // namespace HostClientTests
