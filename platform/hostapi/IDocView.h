// The host's view interfaces: view classes, view objects, the client window a view puts in
// a host window, and the host's sites around them.
#pragma once

#include "platform/hostapi/IHUXClassObject.h"

// Framework messages that the host sends to its views' handlers (the active view's): copy,
// print, print with the page options, select all.
inline constexpr unsigned long kHostViewCopyMessage = 0x80010008;
inline constexpr unsigned long kHostViewPrintMessage = 0x8001000B;
inline constexpr unsigned long kHostViewPrint2Message = 0x8001000C;
inline constexpr unsigned long kHostViewSelectAllMessage = 0x8001000E;

struct IHUXCommandHandler;
struct IDocView;
struct IDocView2;

// An enumerator of interface ids.
struct IEnumInterface : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE Next(ULONG count, const GUID** ids, ULONG* fetched) = 0; // 3
    virtual HRESULT STDMETHODCALLTYPE Skip(ULONG count) = 0;                                   // 4
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;                                             // 5
    virtual HRESULT STDMETHODCALLTYPE Clone(IEnumInterface** copy) = 0;                        // 6
};
NORVEX_HOSTAPI_IID(IEnumInterface, 0x6B85F26E, 0x1331, 0x401C, 0x87, 0x1B, 0x5E, 0x69, 0x07, 0x8D, 0x25, 0x1C)

struct IViewClass : public IHUXClassObject
{
    virtual HRESULT STDMETHODCALLTYPE GetClassName(BSTR* name) = 0;            // 7, in/out
    virtual HRESULT STDMETHODCALLTYPE GetModuleHandle(HINSTANCE* module) = 0;  // 8
    virtual HRESULT STDMETHODCALLTYPE GetClassValue(unsigned long* value) = 0; // 9
};
NORVEX_HOSTAPI_IID(IViewClass, 0xF7B83C8E, 0xFF5F, 0x4412, 0x8C, 0x1A, 0xF2, 0x63, 0x37, 0xDF, 0xCD, 0x9B)

struct IDocViewClass : public IViewClass
{
    virtual HRESULT STDMETHODCALLTYPE InitCommands() = 0; // 10
    // Slot 11: a new view for the host's view site, with a reference.
    virtual HRESULT STDMETHODCALLTYPE CreateView(IUnknown* argument, IUnknown* viewSite, IDocView** view) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDocumentInterfaces(IEnumInterface** ids) = 0;            // 12
    virtual HRESULT STDMETHODCALLTYPE AddView(IDocView2* view) = 0;                               // 13
    virtual HRESULT STDMETHODCALLTYPE RemoveView(IDocView2* view) = 0;                            // 14
    virtual HRESULT STDMETHODCALLTYPE GetViewCount(ULONG_PTR argument, unsigned long* count) = 0; // 15
    virtual HRESULT STDMETHODCALLTYPE CreateCommands(IHUXCommandHandler* handler) = 0;            // 16
};
NORVEX_HOSTAPI_IID(IDocViewClass, 0x6FB9185A, 0xF9C9, 0x428B, 0xB6, 0x31, 0x94, 0xFA, 0xD3, 0x81, 0x13, 0x57)

struct IView : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE GetTitle(BSTR* title) = 0;       // 3, in/out
    virtual HRESULT STDMETHODCALLTYPE CanClose(VARIANT_BOOL* can) = 0; // 4
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;                     // 5
};
NORVEX_HOSTAPI_IID(IView, 0xE81002BA, 0x867B, 0x4582, 0x9E, 0x1F, 0x58, 0xFD, 0xAA, 0x1E, 0x9F, 0x5E)

struct IDocView : public IView
{
    virtual HRESULT STDMETHODCALLTYPE SetFlags(unsigned long flags) = 0;           // 6
    virtual HRESULT STDMETHODCALLTYPE GetFlags(unsigned long* flags) = 0;          // 7
    virtual HRESULT STDMETHODCALLTYPE GetViewId(ULONGLONG* id) = 0;                // 8
    virtual HRESULT STDMETHODCALLTYPE OnClosing() = 0;                             // 9
    virtual HRESULT STDMETHODCALLTYPE GetViewClass(IDocViewClass** viewClass) = 0; // 10
    virtual HRESULT STDMETHODCALLTYPE GetViewSite(IUnknown** viewSite) = 0;        // 11
    virtual HRESULT STDMETHODCALLTYPE GetExtension(IUnknown** extension) = 0;      // 12
};
NORVEX_HOSTAPI_IID(IDocView, 0x1DB641CB, 0x9E3F, 0x41F5, 0xB6, 0xB8, 0x2A, 0xE6, 0xEF, 0x4A, 0x91, 0x13)

struct IDocView2 : public IDocView
{
    virtual HRESULT STDMETHODCALLTYPE GetSecondValue(unsigned long* value) = 0; // 13
    virtual HRESULT STDMETHODCALLTYPE SetSecondValue(unsigned long value) = 0;  // 14
};
NORVEX_HOSTAPI_IID(IDocView2, 0x279D7191, 0x0948, 0x40F6, 0xB8, 0xE6, 0x52, 0x2B, 0x60, 0xB4, 0xC2, 0x00)

// The host part of a view class.
struct IViewClassSite : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE OnViewClosing(IDocView* view) = 0; // 3
    virtual HRESULT STDMETHODCALLTYPE Reserved4() = 0;
    virtual HRESULT STDMETHODCALLTYPE InitCommands() = 0; // 5
};
NORVEX_HOSTAPI_IID(IViewClassSite, 0x3A44BC1C, 0x555E, 0x439F, 0x8D, 0x9B, 0xCA, 0x52, 0x31, 0x77, 0x5F, 0xD4)

// The host view frame: the host's frame around a view.
struct IHostViewFrame : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE Reserved3() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved4() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved5() = 0;
    virtual HRESULT STDMETHODCALLTYPE CanPrint(short* can) = 0; // 6
    virtual HRESULT STDMETHODCALLTYPE OnViewMessage() = 0;      // 7
};
// The interface id is the stand-in's own.
NORVEX_HOSTAPI_IID(IHostViewFrame, 0x4C8E2A17, 0x5B93, 0x4E61, 0xA0, 0x4D, 0x1F, 0x86, 0x3B, 0xC2, 0x75, 0xE9)

// What a view site's slot 5 gives: the host's container of the view.
struct IHostViewContainer : public IUnknown
{
#define NORVEX_DOCVIEW_RESERVED(slot) virtual HRESULT STDMETHODCALLTYPE Reserved##slot() = 0;
    NORVEX_DOCVIEW_RESERVED(3)
    NORVEX_DOCVIEW_RESERVED(4)
    NORVEX_DOCVIEW_RESERVED(5)
    NORVEX_DOCVIEW_RESERVED(6)
    NORVEX_DOCVIEW_RESERVED(7)
    NORVEX_DOCVIEW_RESERVED(8)
    NORVEX_DOCVIEW_RESERVED(9)
    NORVEX_DOCVIEW_RESERVED(10)
    NORVEX_DOCVIEW_RESERVED(11)
    NORVEX_DOCVIEW_RESERVED(12)
    NORVEX_DOCVIEW_RESERVED(13)
    NORVEX_DOCVIEW_RESERVED(14)
    NORVEX_DOCVIEW_RESERVED(15)
    NORVEX_DOCVIEW_RESERVED(16)
    NORVEX_DOCVIEW_RESERVED(17)
    NORVEX_DOCVIEW_RESERVED(18)
    NORVEX_DOCVIEW_RESERVED(19)
    // Slot 20: the host view frame, with a reference.
    virtual HRESULT STDMETHODCALLTYPE GetViewFrame(IHostViewFrame** frame) = 0;
};
// The interface id is the stand-in's own.
NORVEX_HOSTAPI_IID(IHostViewContainer, 0x91D3F6A4, 0x2C58, 0x47B0, 0x86, 0x1E, 0xD7, 0x4A, 0x05, 0x9C, 0x3B,
                   0x62)

// The host object a view is made for.
struct IViewSite : public IUnknown
{
    NORVEX_DOCVIEW_RESERVED(3)
    NORVEX_DOCVIEW_RESERVED(4)
    virtual HRESULT STDMETHODCALLTYPE GetContainer(IHostViewContainer** container) = 0; // 5
    NORVEX_DOCVIEW_RESERVED(6)
    // Slot 7: the site's object, with a reference.
    virtual HRESULT STDMETHODCALLTYPE GetSiteObject(IUnknown** object) = 0;
    NORVEX_DOCVIEW_RESERVED(8)
    NORVEX_DOCVIEW_RESERVED(9)
    NORVEX_DOCVIEW_RESERVED(10)
    NORVEX_DOCVIEW_RESERVED(11)
    NORVEX_DOCVIEW_RESERVED(12)
    virtual HRESULT STDMETHODCALLTYPE CanCloseView(IDocView* view, VARIANT_BOOL* can) = 0; // 13
    NORVEX_DOCVIEW_RESERVED(14)
    virtual HRESULT STDMETHODCALLTYPE OnViewClosed(IDocView* view) = 0; // 15
    NORVEX_DOCVIEW_RESERVED(16)
    NORVEX_DOCVIEW_RESERVED(17)
    NORVEX_DOCVIEW_RESERVED(18)
    NORVEX_DOCVIEW_RESERVED(19)
    NORVEX_DOCVIEW_RESERVED(20)
    virtual HRESULT STDMETHODCALLTYPE OnViewClosing(IDocView* view) = 0; // 21
};
// The interface id is the stand-in's own.
NORVEX_HOSTAPI_IID(IViewSite, 0x5D27B9E0, 0x4A61, 0x4C3F, 0xB8, 0x92, 0x6E, 0x0F, 0x13, 0xD4, 0xA7, 0x58)

// The host window a view's client window lives in.
struct IHostWindowSite : public IUnknown
{
    NORVEX_DOCVIEW_RESERVED(3)
    virtual HRESULT STDMETHODCALLTYPE GetWindowHandle(HWND* window) = 0; // 4
    // Slot 5: asked before a view closes; anything but S_OK keeps it open.
    virtual HRESULT STDMETHODCALLTYPE OnViewClose() = 0;
#undef NORVEX_DOCVIEW_RESERVED
};
// The interface id is the stand-in's own.
NORVEX_HOSTAPI_IID(IHostWindowSite, 0xC3A0E85B, 0x7F12, 0x4D96, 0x9B, 0x24, 0x58, 0xE1, 0x0A, 0x6C, 0xF3,
                   0x47)

struct IClientWindow : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE Attach(IHostWindowSite* site, HWND* window) = 0; // 3
    virtual HRESULT STDMETHODCALLTYPE Detach() = 0;                                    // 4
    virtual HRESULT STDMETHODCALLTYPE Reserved5() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSite(IHostWindowSite** site) = 0; // 6
};
NORVEX_HOSTAPI_IID(IClientWindow, 0xDEEB8AF8, 0xCF5C, 0x450E, 0xBA, 0x78, 0x32, 0xB8, 0xD3, 0x9B, 0xF9, 0xE4)
