// A subject of the observer mechanism. It keeps no observers itself: every operation goes
// to the framework's observer registry, keyed on this object's identity.
#pragma once

#include "platform/hostapi/IObserverRegistry.h"

// Supplies no IUnknown: the object that derives from it does.
class HUXSubject : public ISubject
{
public:
    HUXSubject() = default;
    HUXSubject(const HUXSubject&) = delete;
    HUXSubject& operator=(const HUXSubject&) = delete;
    // Drops every registration of this subject.
    virtual ~HUXSubject();

    HRESULT STDMETHODCALLTYPE Notify(unsigned long eventId, void* payload) override;
    HRESULT STDMETHODCALLTYPE Attach(IObserver* observer) override;
    HRESULT STDMETHODCALLTYPE Detach(IObserver* observer) override;
    HRESULT STDMETHODCALLTYPE AttachForEvent(IObserver* observer, unsigned long eventId,
                                             ULONG_PTR value) override;
};
