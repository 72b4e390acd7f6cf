/*
 * Answers queries about one trace marker from the stored marker and record number, with no other
 * state. The single-value getters reject a null pointer with E_POINTER, whereas GetComment treats
 * each output as optional and skips the null ones. The secondary key and label flags are
 * constantly 0.
 */
#include "host/traceview/MarkerComment.h"

#include "base/String.h"

namespace Host {

LONGLONG MarkerComment::Position() const
{
    // Both halves go through ULONG so that a negative record cannot sign-extend over the tick in
    // the high half. Tick 5 in record 2 gives 5 * 2^32 + 2 = 21474836482.
    return static_cast<LONGLONG>(static_cast<ULONGLONG>(static_cast<ULONG>(mMarker.tick)) << 32 |
                                 static_cast<ULONG>(mRecord));
}

HRESULT MarkerComment::GetComment(LONGLONG* position, LONG* channel, LONG* secondaryKey,
                                  IAutoKVTString** text)
{
    if (position)
        *position = Position();
    if (channel)
        *channel = mMarker.channel;
    if (secondaryKey)
        *secondaryKey = 0;
    if (text) {
        *text = KVT::String(mMarker.Text()).GetInterfaceAddRef();
    }
    return S_OK;
}

HRESULT MarkerComment::GetTickPosition(LONGLONG* position)
{
    if (!position)
        return E_POINTER;
    *position = Position();
    return S_OK;
}

HRESULT MarkerComment::GetTickOffset(LONG* tick)
{
    if (!tick)
        return E_POINTER;
    *tick = mMarker.tick;
    return S_OK;
}

HRESULT MarkerComment::GetDrawType(LONG* drawType)
{
    if (!drawType)
        return E_POINTER;
    *drawType = mMarker.drawType;
    return S_OK;
}

HRESULT MarkerComment::GetChannel(LONG* channel)
{
    if (!channel)
        return E_POINTER;
    *channel = mMarker.channel;
    return S_OK;
}

HRESULT MarkerComment::GetSecondaryKey(LONG* key)
{
    if (!key)
        return E_POINTER;
    *key = 0;
    return S_OK;
}

HRESULT MarkerComment::GetPositionProvider(ICommentPositionProvider** provider)
{
    if (!provider)
        return E_POINTER;
    *provider = nullptr;
    // S_FALSE still passes SUCCEEDED, so callers must test the pointer.
    return S_FALSE;
}

HRESULT MarkerComment::GetWideTick(LONGLONG* tick)
{
    if (!tick)
        return E_POINTER;
    *tick = mMarker.tick;
    return S_OK;
}

HRESULT MarkerComment::GetLabelFlags(LONG* flags)
{
    if (!flags)
        return E_POINTER;
    *flags = 0;
    return S_OK;
}

} // namespace Host
