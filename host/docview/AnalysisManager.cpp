/*
 * Hands out client ids from 1 upward and files under each client what it reports: persistent
 * objects, a count of changes and regions. Calls that take an id look the client up first; an
 * unknown one gets E_INVALIDARG, except in SetActive, which ignores it. Traffic the other way runs
 * through Fire, which notifies the subject given at construction.
 */
#include "host/docview/AnalysisManager.h"

#include <algorithm>
#include <cstdint>

namespace Host {

namespace {

std::wstring TextOf(BSTR text)
{
    // The length comes from the BSTR's own prefix, so embedded null characters survive.
    return text ? std::wstring(text, SysStringLen(text)) : std::wstring();
}

bool SameObject(IUnknown* object, IUnknown* identity)
{
    // Only IUnknown pointers identify a COM object; its other interface pointers may differ.
    ComRef<IUnknown> own;
    return object && SUCCEEDED(object->QueryInterface(IID_IUnknown, own.OutVoid())) && own.Get() == identity;
}

} // namespace

AnalysisManager::Client* AnalysisManager::Find(LONG id)
{
    // The result points into the vector, so it must not be kept across RegisterClient, whose
    // push_back may move the clients.
    const auto found =
        std::find_if(mClients.begin(), mClients.end(), [id](const Client& c) { return c.id == id; });
    return found == mClients.end() ? nullptr : &*found;
}

void AnalysisManager::SetActive(LONG id, bool active)
{
    if (Client* client = Find(id))
        client->active = active;
}

void AnalysisManager::DropObjectsOf(IUnknown* identity)
{
    for (Client& client : mClients)
        std::erase_if(client.persistent,
                      [&](const Persistent& p) { return SameObject(p.object.Get(), identity); });
}

HRESULT AnalysisManager::Fire(unsigned short event, ULONG value)
{
    // The value travels as the event's payload; the clients read it during the call. It is
    // widened, so that an observer that keeps a 64-bit payload reads no byte beyond it.
    std::uint64_t payload = value;
    // Type index 3 and event 5 give 0x00030005. The payload lives on this stack frame, so
    // observers must copy it.
    return mEvents.Notify(static_cast<unsigned long>(mTypeIndex) << 16 | event, &payload);
}

HRESULT AnalysisManager::RegisterClient(BSTR name, BSTR key, LONG* id)
{
    if (!id)
        return E_POINTER;
    // Names and keys are not compared: registering the same pair twice gives two clients.
    mClients.push_back(Client{mNextId, TextOf(name), TextOf(key)});
    *id = mNextId++;
    return S_OK;
}

HRESULT AnalysisManager::AddPersistent(LONG id, LONG index, IPersistStreamInit* object, short loaded)
{
    Client* client = Find(id);
    if (!client)
        return E_INVALIDARG;
    if (!object)
        return E_POINTER;
    client->persistent.push_back(Persistent{index, ComRef<IPersistStreamInit>(object), loaded});
    return S_OK;
}

HRESULT AnalysisManager::QueryClient(LONG id, short* active)
{
    if (!active)
        return E_POINTER;
    // An unknown id still writes VARIANT_FALSE before the error is returned.
    const Client* client = Find(id);
    *active = client && client->active ? VARIANT_TRUE : VARIANT_FALSE;
    return client ? S_OK : E_INVALIDARG;
}

HRESULT AnalysisManager::NotifyModified(LONG id)
{
    Client* client = Find(id);
    if (!client)
        return E_INVALIDARG;
    ++client->modified;
    return S_OK;
}

HRESULT AnalysisManager::SetRegion(LONG id, ULONG value, LONGLONG start, LONGLONG end)
{
    Client* client = Find(id);
    if (!client)
        return E_INVALIDARG;
    client->regions.push_back(Region{value, start, end});
    return S_OK;
}

} // namespace Host
