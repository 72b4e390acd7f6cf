// Extension of the lock bytes under the host's compound files (slots 10 to 12
// follow the ILockBytes slots).
#pragma once

#include <windows.h>
#include <objidl.h>

// {011771D0-FB64-4FEF-AF57-DC4CC7EC017E}
inline constexpr IID IID_IKVTLockBytes = {
    0x011771D0, 0xFB64, 0x4FEF, {0xAF, 0x57, 0xDC, 0x4C, 0xC7, 0xEC, 0x01, 0x7E}};

struct IKVTLockBytes : public ILockBytes
{
    // The file's bytes mapped into memory, or null when it offers no mapping.
    virtual void* STDMETHODCALLTYPE GetMappedAddress() = 0; // 10
    // Extended information; *info = 0 when there is none.
    virtual HRESULT STDMETHODCALLTYPE GetExtendedInfo(int* info, void* reserved) = 0; // 11
    virtual int STDMETHODCALLTYPE SetExtendedOption(int value) = 0;                   // 12
};

__CRT_UUID_DECL(IKVTLockBytes, 0x011771D0, 0xFB64, 0x4FEF, 0xAF, 0x57, 0xDC, 0x4C, 0xC7, 0xEC, 0x01, 0x7E)
