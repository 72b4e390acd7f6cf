// The framework's subject/observer registry. It holds no references: subjects and
// observers drop themselves when they die.
#pragma once

#include "host/com/ComObject.h"
#include "platform/hostapi/IObserverRegistry.h"

#include <mutex>
#include <vector>

namespace Host {

// Every method that touches the list takes mLock for itself, so observers can call back into the
// registry from OnNotify.
class ObserverRegistry : public ComPart<IObserverRegistry>
{
public:
    explicit ObserverRegistry(IUnknown& owner) : ComPart(owner) {}

    HRESULT STDMETHODCALLTYPE Attach(ISubject* subject, IObserver* observer) override;
    HRESULT STDMETHODCALLTYPE Detach(ISubject* subject, IObserver* observer) override;
    HRESULT STDMETHODCALLTYPE Notify(ISubject* subject, unsigned long eventId, void* payload) override;
    HRESULT STDMETHODCALLTYPE DetachForEvent(ISubject* subject, IObserver* observer,
                                             unsigned long eventId) override;
    HRESULT STDMETHODCALLTYPE GetObserverCount(ISubject* subject, long* count) override;
    HRESULT STDMETHODCALLTYPE AttachForEvent(ISubject* subject, IObserver* observer, unsigned long eventId,
                                             ULONG_PTR extra) override;
    HRESULT STDMETHODCALLTYPE DropSubject(ISubject* subject) override;
    HRESULT STDMETHODCALLTYPE DropObserver(IObserver* observer) override;

private:
    // One attachment. Notify copies these by value, so a change to the list during a round does
    // not disturb the copies it walks.
    struct Registration
    {
        unsigned long long serial; // tells a registration from a later one at the same address
        ISubject* subject;
        IObserver* observer;
        // When true, eventId is stored as 0 and not compared.
        bool allEvents;
        unsigned long eventId;
        // Handed back unchanged to the observer with each notification.
        ULONG_PTR extra;
    };

    HRESULT Add(ISubject* subject, IObserver* observer, bool allEvents, unsigned long eventId,
                ULONG_PTR extra);
    bool IsRegistered(unsigned long long serial) const;

    // Guards mRegistrations and mNextSerial; mutable because the const IsRegistered locks it too.
    mutable std::mutex mLock;
    std::vector<Registration> mRegistrations;
    // Only counts up and is not reused after a removal, which is what lets IsRegistered tell old
    // entries from new.
    unsigned long long mNextSerial = 1;
};

} // namespace Host
