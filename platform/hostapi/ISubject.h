// The two halves of the observer mechanism. A subject keeps no observers itself: it
// forwards to the framework's observer registry, which calls IObserver::OnNotify.
#pragma once

#include "platform/hostapi/HostApiIid.h"

struct IObserver;

struct ISubject : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE Notify(unsigned long eventId, void* payload) = 0; // 3
    virtual HRESULT STDMETHODCALLTYPE Attach(IObserver* observer) = 0;                  // 4
    virtual HRESULT STDMETHODCALLTYPE Detach(IObserver* observer) = 0;                  // 5
    virtual HRESULT STDMETHODCALLTYPE AttachForEvent(IObserver* observer, unsigned long eventId,
                                                     ULONG_PTR value) = 0; // 6
};
NORVEX_HOSTAPI_IID(ISubject, 0x6AC6C340, 0x048C, 0x43CB, 0xA6, 0x0E, 0xBD, 0x27, 0x6B, 0xAD, 0xFC, 0x3A)

struct IObserver : public IUnknown
{
    // Slot 3: the observer attaches itself to the subject for the events it handles.
    virtual HRESULT STDMETHODCALLTYPE RegisterWith(ISubject* subject) = 0;
    // Slot 4: extra is the value given at AttachForEvent (0 for a plain Attach).
    virtual HRESULT STDMETHODCALLTYPE OnNotify(ISubject* subject, unsigned long eventId, ULONG_PTR extra,
                                               void* payload) = 0;
};
// The interface id is the stand-in's own.
NORVEX_HOSTAPI_IID(IObserver, 0x1F8C4C6D, 0x7D7A, 0x451A, 0x95, 0x61, 0xE7, 0x00, 0x6D, 0x7E, 0x3A, 0x9E)
