/*
 * Creates small key objects that carry an id, a channel and an index, and hands those three values
 * back through GetKey.
 */
#include "host/framework/PropertyKeyService.h"

#include <new>

namespace Host {

HRESULT PropertyKey::GetKey(unsigned long* id, long* channel, long* index)
{
    if (!id || !channel || !index)
        return E_POINTER;
    *id = mId;
    *channel = mChannel;
    *index = mIndex;
    return S_OK;
}

// A key without an index is an indexed key whose index is -1.
HRESULT PropertyKeyService::CreateKey(unsigned long id, long channel, long, IHostPropertyKey** key)
{
    return CreateIndexedKey(id, channel, -1, 0, key);
}

HRESULT PropertyKeyService::CreateIndexedKey(unsigned long id, long channel, long index, long,
                                             IHostPropertyKey** key)
{
    if (!key)
        return E_POINTER;
    *key = new (std::nothrow) PropertyKey(id, channel, index);
    // The nothrow new yields null when memory runs out, so no exception crosses the COM call.
    return *key ? S_OK : E_OUTOFMEMORY;
}

} // namespace Host
