// Extension of the storages of the host's compound files (slots 18 to 20
// follow the IStorage slots).
#pragma once

#include <windows.h>
#include <objidl.h>

// {368C6EC8-2B60-49B5-8D89-04D9E2E697DD}
inline constexpr IID IID_IKVTStorage = {
    0x368C6EC8, 0x2B60, 0x49B5, {0x8D, 0x89, 0x04, 0xD9, 0xE2, 0xE6, 0x97, 0xDD}};

struct IKVTStorage : public IStorage
{
    // *info = 0, then the lock bytes' extended information; S_FALSE when the
    // file has none.
    virtual HRESULT STDMETHODCALLTYPE GetExtendedInfo(int* info, void* reserved) = 0; // 18
    // The file's lock bytes with a reference (when out is given); S_FALSE when there are none.
    virtual HRESULT STDMETHODCALLTYPE GetLockBytes(ILockBytes** out) = 0; // 19
    virtual int STDMETHODCALLTYPE SetExtendedOption(int value) = 0;       // 20
};

__CRT_UUID_DECL(IKVTStorage, 0x368C6EC8, 0x2B60, 0x49B5, 0x8D, 0x89, 0x04, 0xD9, 0xE2, 0xE6, 0x97, 0xDD)
