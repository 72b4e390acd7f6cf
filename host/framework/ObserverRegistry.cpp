/*
 * Keeps one flat list of which observer listens to which subject and passes a subject's events on
 * to the matching observers. Both attach calls go through Add, the detach and drop calls erase
 * whatever entries match, and Notify works from a copy of the entries it found. One mutex guards
 * the list and the serial counter, and it is not held while an observer is being called.
 */
#include "host/framework/ObserverRegistry.h"

#include <algorithm>
#include <set>

namespace Host {

// A repeated registration adds no second entry: it replaces extra, keeps the old serial and
// answers S_FALSE. An all-events entry and a single-event entry of the same pair count as
// different, so both can stand side by side.
HRESULT ObserverRegistry::Add(ISubject* subject, IObserver* observer, bool allEvents, unsigned long eventId,
                              ULONG_PTR extra)
{
    if (!subject || !observer)
        return E_POINTER;
    std::lock_guard<std::mutex> hold(mLock);
    for (Registration& r : mRegistrations) {
        if (r.subject == subject && r.observer == observer && r.allEvents == allEvents &&
            (allEvents || r.eventId == eventId)) {
            r.extra = extra;
            return S_FALSE;
        }
    }
    mRegistrations.push_back(Registration{mNextSerial++, subject, observer, allEvents, eventId, extra});
    return S_OK;
}

// Takes mLock itself, and std::mutex is not recursive, so a caller must not hold the lock already.
bool ObserverRegistry::IsRegistered(unsigned long long serial) const
{
    std::lock_guard<std::mutex> hold(mLock);
    return std::any_of(mRegistrations.begin(), mRegistrations.end(),
                       [serial](const Registration& r) { return r.serial == serial; });
}

HRESULT ObserverRegistry::Attach(ISubject* subject, IObserver* observer)
{
    return Add(subject, observer, true, 0, 0);
}

HRESULT ObserverRegistry::AttachForEvent(ISubject* subject, IObserver* observer, unsigned long eventId,
                                         ULONG_PTR extra)
{
    return Add(subject, observer, false, eventId, extra);
}

// Removes the pair's all-events entry and its single-event entries together; S_FALSE means there
// was nothing to remove.
HRESULT ObserverRegistry::Detach(ISubject* subject, IObserver* observer)
{
    std::lock_guard<std::mutex> hold(mLock);
    const auto removed = std::erase_if(mRegistrations, [&](const Registration& r) {
        return r.subject == subject && r.observer == observer;
    });
    return removed ? S_OK : S_FALSE;
}

// Leaves an all-events entry of the pair alone, so such an observer still hears eventId
// afterwards.
HRESULT ObserverRegistry::DetachForEvent(ISubject* subject, IObserver* observer, unsigned long eventId)
{
    std::lock_guard<std::mutex> hold(mLock);
    const auto removed = std::erase_if(mRegistrations, [&](const Registration& r) {
        return r.subject == subject && r.observer == observer && !r.allEvents && r.eventId == eventId;
    });
    return removed ? S_OK : S_FALSE;
}

// Calls go out in the order of registration. An observer with both an all-events entry and one for
// eventId is called twice, each time with that entry's extra. One attached during the round waits
// for the next Notify.
HRESULT ObserverRegistry::Notify(ISubject* subject, unsigned long eventId, void* payload)
{
    if (!subject)
        return E_POINTER;
    std::vector<Registration> targets;
    {
        std::lock_guard<std::mutex> hold(mLock);
        for (const Registration& r : mRegistrations)
            if (r.subject == subject && (r.allEvents || r.eventId == eventId))
                targets.push_back(r);
    }
    // Called outside the lock, so that an observer may attach, detach or drop itself; one
    // that was dropped by an earlier call of this round is not called any more.
    for (const Registration& r : targets)
        if (IsRegistered(r.serial))
            r.observer->OnNotify(subject, eventId, r.extra, payload);
    return S_OK;
}

HRESULT ObserverRegistry::GetObserverCount(ISubject* subject, long* count)
{
    if (!count)
        return E_POINTER;
    std::lock_guard<std::mutex> hold(mLock);
    // The set counts an observer once however many entries it has: one all-events and two
    // single-event entries give 1.
    std::set<IObserver*> observers;
    for (const Registration& r : mRegistrations)
        if (r.subject == subject)
            observers.insert(r.observer);
    *count = static_cast<long>(observers.size());
    return S_OK;
}

HRESULT ObserverRegistry::DropSubject(ISubject* subject)
{
    std::lock_guard<std::mutex> hold(mLock);
    std::erase_if(mRegistrations, [&](const Registration& r) { return r.subject == subject; });
    return S_OK;
}

HRESULT ObserverRegistry::DropObserver(IObserver* observer)
{
    std::lock_guard<std::mutex> hold(mLock);
    std::erase_if(mRegistrations, [&](const Registration& r) { return r.observer == observer; });
    return S_OK;
}

} // namespace Host
