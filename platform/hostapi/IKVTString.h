// COM face of the host's string objects. The host and every module exchange texts as
// IAutoKVTString pointers; each such object also answers the IKVTString slots below, in
// this order (the three IUnknown operations are slots 0 to 2).
#pragma once

#include <windows.h>
#include <oaidl.h>
#include <unknwn.h>

// {508D542E-C1EB-43A0-90BC-FAAABC38AFB4}
inline constexpr IID IID_IAutoKVTString = {
    0x508D542E, 0xC1EB, 0x43A0, {0x90, 0xBC, 0xFA, 0xAA, 0xBC, 0x38, 0xAF, 0xB4}};
// {A4750FDF-DEAA-4F3B-8A2B-50846929736C}
inline constexpr IID IID_IKVTString = {
    0xA4750FDF, 0xDEAA, 0x4F3B, {0x8A, 0x2B, 0x50, 0x84, 0x69, 0x29, 0x73, 0x6C}};

// Base handle type of every string object; it adds no slots of its own.
struct IAutoKVTString : public IUnknown
{
};

struct IKVTString : public IAutoKVTString
{
    virtual HRESULT STDMETHODCALLTYPE SetFromBSTR(BSTR text) = 0;                          // 3
    virtual HRESULT STDMETHODCALLTYPE GetBSTR(BSTR* text) = 0;                             // 4
    virtual HRESULT STDMETHODCALLTYPE IsEmpty(VARIANT_BOOL* empty) = 0;                    // 5
    virtual HRESULT STDMETHODCALLTYPE GetLength(int* length) = 0;                          // 6
    virtual HRESULT STDMETHODCALLTYPE IsEqual(IKVTString* other, VARIANT_BOOL* equal) = 0; // 7
    virtual HRESULT STDMETHODCALLTYPE IsShared(VARIANT_BOOL* shared) = 0;                  // 8
    virtual int STDMETHODCALLTYPE GetKind() = 0;                                           // 9
    virtual HRESULT STDMETHODCALLTYPE CopyText(int byteCount, void* dst) = 0;              // 10
    virtual HRESULT STDMETHODCALLTYPE GetLengthAndCharSize(int* chars, int* charSize) = 0; // 11
    virtual HRESULT STDMETHODCALLTYPE GetCapacity(int* capacity) = 0;                      // 12
    virtual HRESULT STDMETHODCALLTYPE CreateNew(unsigned n, IKVTString** out) = 0;         // 13
    virtual HRESULT STDMETHODCALLTYPE GetVariant(VARIANT* value) = 0;                      // 14
    virtual int STDMETHODCALLTYPE Length() = 0;                                            // 15
    virtual void STDMETHODCALLTYPE DeleteSelf() = 0;                                       // 16
    virtual HRESULT STDMETHODCALLTYPE Reserved() = 0;                                      // 17
    virtual const wchar_t* STDMETHODCALLTYPE GetText() = 0;                                // 18
};

// Kind reported by every string object with the shared header layout, whichever module made it.
inline constexpr int kNativeStringKind = 9;

__CRT_UUID_DECL(IAutoKVTString, 0x508D542E, 0xC1EB, 0x43A0, 0x90, 0xBC, 0xFA, 0xAA, 0xBC, 0x38, 0xAF, 0xB4)
__CRT_UUID_DECL(IKVTString, 0xA4750FDF, 0xDEAA, 0x4F3B, 0x8A, 0x2B, 0x50, 0x84, 0x69, 0x29, 0x73, 0x6C)
