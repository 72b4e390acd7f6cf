// The host's sample enumerator over one channel of one record: reads samples as floats,
// moves by a signed number of samples and tells its position (a tick of the record).
#pragma once

#include "platform/hostapi/KVTEventTypeInfo.h"

#include <windows.h>
#include <unknwn.h>

// {F3555F6D-75FF-4368-8AD2-C854A41BDF6C}
inline constexpr IID IID_IEnumFloatEx =
    {0xF3555F6D, 0x75FF, 0x4368, {0x8A, 0xD2, 0xC8, 0x54, 0xA4, 0x1B, 0xDF, 0x6C}};

struct IEnumFloatEx : public IUnknown
{
    // Slot 3: reads up to count samples from the position on; S_OK when more may come (also
    // with fewer than count, or none, while the record still grows), S_FALSE at the end.
    virtual HRESULT STDMETHODCALLTYPE Next(ULONG count, float* buffer, ULONG* read) = 0;
    // Slot 4: moves by count samples (negative: backwards); S_FALSE when clipped to the record.
    virtual HRESULT STDMETHODCALLTYPE Skip(long count) = 0;
    // Slot 5: back to the first sample of the record.
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    // Slot 6: an independent enumerator at the same position.
    virtual HRESULT STDMETHODCALLTYPE Clone(IEnumFloatEx** copy) = 0;
    // Slot 7: the tick that the next read starts at.
    virtual HRESULT STDMETHODCALLTYPE GetPosition(long* tick) = 0;
    // Slot 8: the type information of the channel's samples.
    virtual HRESULT STDMETHODCALLTYPE GetEventTypeInfo(KVTEventTypeInfo* info) = 0;
};

__CRT_UUID_DECL(IEnumFloatEx, 0xF3555F6D, 0x75FF, 0x4368, 0x8A, 0xD2, 0xC8, 0x54, 0xA4, 0x1B, 0xDF, 0x6C)
