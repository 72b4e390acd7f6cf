// A framework whose answers the tests choose: preset type indices and failures, counted
// calls. It is registered for the whole test process, before the first accessor call.
#pragma once

#include "host/com/ComObject.h"
#include "platform/hostapi/IObjectFactory.h"
#include "platform/hostapi/ITypeRegistry.h"
#include "platform/hostapi/IUnitTestRegistry.h"

#include <map>
#include <utility>

namespace HostClientTests {

// Keys the maps by the raw bytes of a GUID. All sixteen bytes take part, so two keys are
// equivalent just when the GUIDs are equal; the order itself has no meaning.
struct GuidLess
{
    bool operator()(const GUID& a, const GUID& b) const { return memcmp(&a, &b, sizeof(GUID)) < 0; }
};

// One object answers for both interfaces. A test fills the maps, runs code that calls the
// framework, then reads the counters. Entries and counts stay until something clears them, so a
// test that depends on exact counts has to clear or compare against earlier values.
class FakeFramework : public Host::ComObject<IObjectFactory, ITypeRegistry>
{
public:
    // The index and result GetTypeIndex gives for a GUID (unknown GUIDs: 0x0042, S_OK).
    std::map<GUID, std::pair<unsigned short, HRESULT>, GuidLess> indices;
    // Counts GetTypeIndex calls for each GUID, failed ones included; an entry starts at 0 on first
    // use.
    std::map<GUID, int, GuidLess> indexCalls;
    std::map<unsigned long, IUnknown*> objects; // not owned
    std::map<unsigned long, int> getObjectCalls;

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown*, unsigned long, REFIID, void** object) override
    {
        // The comma clears the out pointer first and then yields the error as the return value.
        return *object = nullptr, E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE RegisterService(unsigned long, IUnknown*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetObject(unsigned long id, REFIID iid, void** object) override
    {
        // Counted before the lookup, so requests for unknown ids show up too.
        ++getObjectCalls[id];
        *object = nullptr;
        const auto found = objects.find(id);
        // QueryInterface adds the reference that the caller must release. On a miss the pointer
        // stays null from the line above.
        return found == objects.end() ? REGDB_E_CLASSNOTREG : found->second->QueryInterface(iid, object);
    }
    HRESULT STDMETHODCALLTYPE RegisterClassObject(IUnknown*) override { return E_NOTIMPL; }

    HRESULT STDMETHODCALLTYPE GetTypeIndex(const GUID* type, unsigned short* index) override
    {
        ++indexCalls[*type];
        const auto found = indices.find(*type);
        if (found == indices.end())
            return *index = 0x0042, S_OK;
        // A preset failure leaves the caller's index untouched, as distinct from the unknown GUID
        // above, which writes 0x0042 and succeeds.
        if (SUCCEEDED(found->second.second))
            *index = found->second.first;
        return found->second.second;
    }
    HRESULT STDMETHODCALLTYPE GetTypeGuid(unsigned short, GUID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIdText(long, unsigned long, BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIdFromText(long, BSTR, unsigned long*) override { return E_NOTIMPL; }
};

class FakeTestRegistry : public Host::ComObject<IUnitTestRegistry>
{
public:
    HRESULT STDMETHODCALLTYPE RegisterTest(IUnknown*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetTestCount(long* count) override { return *count = 0, S_OK; }
    HRESULT STDMETHODCALLTYPE GetTest(long, IUnknown** test) override
    {
        return *test = nullptr, E_INVALIDARG;
    }
};

// The registered fakes.
FakeFramework& TheFramework();
FakeTestRegistry& TheTestRegistry();

} // namespace HostClientTests
