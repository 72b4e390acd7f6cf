// A face of an object that someone else keeps alive (a site's object, the host's frame, an
// aggregate's part), kept without the reference that the query added: holding it would tie
// the holder and the object in a cycle.
#pragma once

#include "platform/hostapi/ComRef.h"

#include <unknwn.h>

// The iid face of object, or null; the reference the query took goes again before the return.
template <class I> I* QueryUnowned(IUnknown* object, const IID& iid)
{
    ComRef<I> found;
    if (!object || FAILED(object->QueryInterface(iid, found.OutVoid())) || !found)
        return nullptr;
    return found.Get();
}
