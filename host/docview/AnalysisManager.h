// The stand-in host's analysis manager of a data document: it keeps the extensions that
// registered as clients, the objects they handed it, their changes and the regions they
// reported, and tells them through its events (type index of kHostChildObjectGUID << 16, plus
// 5, 6 or 7) when to discard or restore their analysis or to report their region.
#pragma once

#include "host/com/ComObject.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IAnalysisManager.h"
#include "platform/hostapi/ISubject.h"

#include <string>
#include <vector>

namespace Host {

class AnalysisManager : public ComObject<IAnalysisManager>
{
public:
    struct Persistent
    {
        LONG index;
        ComRef<IPersistStreamInit> object;
        short loaded;
    };
    struct Region
    {
        ULONG value;
        LONGLONG start;
        LONGLONG end;
    };
    struct Client
    {
        LONG id;
        std::wstring name;
        std::wstring key;
        bool active = true;
        int modified = 0;
        std::vector<Persistent> persistent;
        std::vector<Region> regions;
    };

    // events: the subject whose observers hear the manager's events (the data document,
    // which owns the manager); typeIndex: the index of the manager's type.
    AnalysisManager(ISubject& events, unsigned short typeIndex) : mEvents(events), mTypeIndex(typeIndex) {}

    const std::vector<Client>& Clients() const { return mClients; }
    // The client's answer to QueryClient from now on.
    void SetActive(LONG id, bool active);
    // Drops what the manager keeps of an object (by identity): the document went.
    void DropObjectsOf(IUnknown* identity);

    // The manager's events to its clients, with the value they carry.
    HRESULT Discard(ULONG value) { return Fire(kManagerEventDiscard, value); }
    HRESULT Restore(ULONG value) { return Fire(kManagerEventRestore, value); }
    HRESULT ReportRegion(ULONG value) { return Fire(kManagerEventReportRegion, value); }

    HRESULT STDMETHODCALLTYPE RegisterClient(BSTR name, BSTR key, LONG* id) override;
    HRESULT STDMETHODCALLTYPE AddPersistent(LONG id, LONG index, IPersistStreamInit* object,
                                            short loaded) override;
    HRESULT STDMETHODCALLTYPE QueryClient(LONG id, short* active) override;
    HRESULT STDMETHODCALLTYPE NotifyModified(LONG id) override;
    HRESULT STDMETHODCALLTYPE SetRegion(LONG id, ULONG value, LONGLONG start, LONGLONG end) override;

private:
    Client* Find(LONG id);
    HRESULT Fire(unsigned short event, ULONG value);

    ISubject& mEvents;
    unsigned short mTypeIndex;
    std::vector<Client> mClients;
    LONG mNextId = 1;
};

} // namespace Host
