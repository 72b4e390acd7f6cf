// Extension of the streams of the host's compound files (slots 14 to 16
// follow the IStream slots).
#pragma once

#include <windows.h>
#include <objidl.h>

// {325EAF15-3340-443F-879E-FED95750F9BE}
inline constexpr IID IID_IKVTStream = {
    0x325EAF15, 0x3340, 0x443F, {0x87, 0x9E, 0xFE, 0xD9, 0x57, 0x50, 0xF9, 0xBE}};

struct IKVTStream : public IStream
{
    // *out = the stream's bytes from offset in memory when the file is mapped;
    // S_FALSE (and null) when it is not.
    virtual HRESULT STDMETHODCALLTYPE GetDirectPointer(ULARGE_INTEGER offset, ULONG count,
                                                       void** out) = 0;               // 14
    virtual HRESULT STDMETHODCALLTYPE GetExtendedInfo(int* info, void* reserved) = 0; // 15
    virtual HRESULT STDMETHODCALLTYPE GetLockBytes(ILockBytes** out) = 0;             // 16
};

__CRT_UUID_DECL(IKVTStream, 0x325EAF15, 0x3340, 0x443F, 0x87, 0x9E, 0xFE, 0xD9, 0x57, 0x50, 0xF9, 0xBE)
