// A set of bit positions handed between the host and its modules.
#pragma once

#include <windows.h>
#include <unknwn.h>

// {501AC953-8EB7-492C-9AF6-CCF432653B29}
inline constexpr IID IID_IKVTBitset = {
    0x501AC953, 0x8EB7, 0x492C, {0x9A, 0xF6, 0xCC, 0xF4, 0x32, 0x65, 0x3B, 0x29}};

struct IKVTBitset : public IUnknown
{
    // 1 for a representation with the shared word layout, which may be read directly.
    virtual int STDMETHODCALLTYPE GetKind() = 0;
    // Frees the object in the module that made it; E_FAIL while it is still referenced.
    virtual HRESULT STDMETHODCALLTYPE DeleteSelf() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetWordCount(int* count) = 0;
    // Copies min(word count, maxWords) words and the fill word; S_FALSE when words were left out.
    virtual HRESULT STDMETHODCALLTYPE CopyWords(int maxWords, void* dst, int* fill) = 0;
    virtual HRESULT STDMETHODCALLTYPE Clone(IKVTBitset** out) = 0;
};

__CRT_UUID_DECL(IKVTBitset, 0x501AC953, 0x8EB7, 0x492C, 0x9A, 0xF6, 0xCC, 0xF4, 0x32, 0x65, 0x3B, 0x29)
