// The host application object and its property store.
#pragma once

#include "platform/hostapi/HostApiIid.h"

#include <oaidl.h>

struct IAutoKVTString; // platform/hostapi/IKVTString.h

// Property store of the host application. Only slot 16 is fixed; the stand-in defines
// the others, and reserves those it has no use for (they answer E_NOTIMPL).
struct IHostPropertyStore : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE SetBool(IAutoKVTString* key, unsigned char value) = 0; // 3
    virtual HRESULT STDMETHODCALLTYPE GetInt(IAutoKVTString* key, long* value) = 0;          // 4
    virtual HRESULT STDMETHODCALLTYPE SetInt(IAutoKVTString* key, long value) = 0;           // 5
    virtual HRESULT STDMETHODCALLTYPE GetDouble(IAutoKVTString* key, double* value) = 0;     // 6
    virtual HRESULT STDMETHODCALLTYPE SetDouble(IAutoKVTString* key, double value) = 0;      // 7
    virtual HRESULT STDMETHODCALLTYPE GetText(IAutoKVTString* key, BSTR* value) = 0;         // 8
    virtual HRESULT STDMETHODCALLTYPE SetText(IAutoKVTString* key, BSTR value) = 0;          // 9
    virtual HRESULT STDMETHODCALLTYPE HasKey(IAutoKVTString* key) = 0;    // 10, S_OK or S_FALSE
    virtual HRESULT STDMETHODCALLTYPE RemoveKey(IAutoKVTString* key) = 0; // 11
    virtual HRESULT STDMETHODCALLTYPE Reserved12() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved13() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved14() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved15() = 0;
    // Slot 16: the boolean property of the key. value is preset by the caller and left as
    // it is when the store has no such key (the answer is then S_FALSE).
    virtual HRESULT STDMETHODCALLTYPE GetBool(IAutoKVTString* key, unsigned char* value) = 0;
};
// The interface id is the stand-in's own.
NORVEX_HOSTAPI_IID(IHostPropertyStore, 0xBB100FC1, 0x0605, 0x4F97, 0x99, 0x9D, 0xCB, 0xE9, 0x39, 0x7A, 0xA0,
                   0xBA)

// Key of the host application's visibility in its property store.
inline constexpr const wchar_t* kHostApplicationVisibleKey = L"kvt\\application\\visible";

// Only slot 20 (the print service) is fixed; the stand-in defines the others and reserves
// those it has no use for (they answer E_NOTIMPL).
struct IHostApplication : public IUnknown
{
    // Slot 3: the user-interface language; its low byte is the primary language.
    virtual HRESULT STDMETHODCALLTYPE GetLanguageId(unsigned long* language) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMainWindow(HWND* window) = 0; // 4
    // Slot 5: the host's pair of caption flags; a non-zero first flag means the host
    // keeps its caption to itself.
    virtual HRESULT STDMETHODCALLTYPE GetCaptionFlags(long* first, long* second) = 0;
    // Slot 6: an extension's build caption; reserved is 0.
    virtual HRESULT STDMETHODCALLTYPE SetCaption(long reserved, const wchar_t* caption) = 0;
    // Slot 7: opens help file helpKey at the topic context (null for its contents).
    virtual HRESULT STDMETHODCALLTYPE ShowHelp(const wchar_t* context, const wchar_t* helpKey) = 0;
    // Slot 8: a message box owned by the host; result receives the button (IDOK, ...).
    virtual HRESULT STDMETHODCALLTYPE MessageBox(HWND owner, const wchar_t* text, const wchar_t* caption,
                                                 unsigned int type, int* result) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPropertyStore(IHostPropertyStore** store) = 0; // 9
    virtual HRESULT STDMETHODCALLTYPE Reserved10() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved11() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved12() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved13() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved14() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved15() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved16() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved17() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved18() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved19() = 0;
    // Slot 20: the host print service, with a reference.
    virtual HRESULT STDMETHODCALLTYPE GetPrintService(IUnknown** service) = 0;
};
NORVEX_HOSTAPI_IID(IHostApplication, 0x065777A9, 0x4C85, 0x4D61, 0xB6, 0x63, 0x2D, 0xED, 0x28, 0xEB, 0x80,
                   0x7E)
