// The framework's subject/observer registry.
#pragma once

#include "platform/hostapi/ISubject.h"

struct IObserverRegistry : public IUnknown
{
    // Attach: the observer hears every event of the subject (extra value 0).
    virtual HRESULT STDMETHODCALLTYPE Attach(ISubject* subject, IObserver* observer) = 0; // 3
    // Detach: drops every registration of the observer with the subject.
    virtual HRESULT STDMETHODCALLTYPE Detach(ISubject* subject, IObserver* observer) = 0; // 4
    // Notify: calls every observer registered for the event, in order of registration.
    virtual HRESULT STDMETHODCALLTYPE Notify(ISubject* subject, unsigned long eventId,
                                             void* payload) = 0; // 5
    // Slots 6 and 7 (chosen by the stand-in, the module does not call them).
    virtual HRESULT STDMETHODCALLTYPE DetachForEvent(ISubject* subject, IObserver* observer,
                                                     unsigned long eventId) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetObserverCount(ISubject* subject, long* count) = 0;
    // AttachForEvent: the observer hears one event id; extra comes back in OnNotify.
    virtual HRESULT STDMETHODCALLTYPE AttachForEvent(ISubject* subject, IObserver* observer,
                                                     unsigned long eventId, ULONG_PTR extra) = 0; // 8
    virtual HRESULT STDMETHODCALLTYPE DropSubject(ISubject* subject) = 0;                         // 9
    virtual HRESULT STDMETHODCALLTYPE DropObserver(IObserver* observer) = 0;                      // 10
};
NORVEX_HOSTAPI_IID(IObserverRegistry, 0x9BF9D679, 0xD50A, 0x4D04, 0xA7, 0xE8, 0x37, 0xB9, 0x64, 0x32, 0xBF,
                   0x45)
