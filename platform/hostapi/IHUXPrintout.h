// Printouts that the host drives page by page: it asks the page count, gives the page
// rectangle and device contexts, and has each page drawn. The interface ids are the host's.
#pragma once

#include "platform/hostapi/HostApiIid.h"
#include "platform/hostapi/IKVTBitset.h"

#include <oaidl.h>

struct IHostDocument;

// What GetMode answers for every printout of the module.
inline constexpr LONG kHUXPrintoutMode = 3;

struct IHUXPrintout : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE GetMode(LONG* mode) = 0; // 3
    // Slot 4: frees a BSTR already in *title; null for an empty title.
    virtual HRESULT STDMETHODCALLTYPE GetTitle(BSTR* title) = 0;
    // Slot 5: the page rectangle, the context to draw on and the printer's context (or null).
    virtual HRESULT STDMETHODCALLTYPE SetDevices(const RECT* page, HDC target, HDC printer) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPageCount(LONG* count) = 0; // 6
    virtual HRESULT STDMETHODCALLTYPE Reserved7() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved8() = 0;
    // Slot 9: TRUE for a page index at or past the page count.
    virtual BOOL STDMETHODCALLTYPE IsPastLastPage(LONG page) = 0;
    // Slot 10: draws the page; pageInfo is the host's page description (its page rectangle).
    virtual HRESULT STDMETHODCALLTYPE PrintPage(LONG page, void* pageInfo) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved11() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved12() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved13() = 0;
    // Slot 14: the host document printed, with a reference.
    virtual HRESULT STDMETHODCALLTYPE GetDocument(IHostDocument** document) = 0;
};
NORVEX_HOSTAPI_IID(IHUXPrintout, 0x9C38A98B, 0x5B43, 0x4925, 0x9A, 0x54, 0x18, 0xC1, 0x1B, 0x6D, 0x95, 0x0A)

struct IHUXPrintoutEx : public IHUXPrintout
{
};
NORVEX_HOSTAPI_IID(IHUXPrintoutEx, 0x50D8931A, 0x629E, 0x4BCF, 0xB8, 0x6E, 0xFC, 0x8A, 0x13, 0x00, 0xA2, 0x38)

struct IHUXPrintoutType : public IUnknown
{
    // Slot 3: the pages to print (a copy is kept); an empty set prints every page.
    virtual HRESULT STDMETHODCALLTYPE SetPageSet(IKVTBitset* pages) = 0;
    virtual BOOL STDMETHODCALLTYPE IsPageExcluded(LONG page) = 0; // 4
    // Slot 5: flags = value | (flags & ~mask).
    virtual HRESULT STDMETHODCALLTYPE SetFlags(LONG value, LONG mask) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFlags(LONG* flags) = 0; // 6
};
NORVEX_HOSTAPI_IID(IHUXPrintoutType, 0x03E14A59, 0x8DA3, 0x4191, 0xBD, 0xFC, 0xC9, 0xEA, 0x34, 0x08, 0xD3,
                   0x3B)

// The host's print service (operation 20 of the host application or of the host document's
// part). Slots 3 and 5 are the host's; the interface id and the other slots are the stand-in's.
struct IHostPrintService : public IUnknown
{
    // Slot 3: prints the printout (options 1: with the host's print dialog).
    virtual HRESULT STDMETHODCALLTYPE Print(IHUXPrintout* printout, LONG options) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved4() = 0;
    // Slot 5: prints the printout at once.
    virtual HRESULT STDMETHODCALLTYPE PrintDirect(IHUXPrintout* printout) = 0;
};
NORVEX_HOSTAPI_IID(IHostPrintService, 0xE2A7C4D1, 0x6B58, 0x4A3F, 0x9C, 0x21, 0x7D, 0x0E, 0x3B, 0x86, 0xF4,
                   0x1A)
