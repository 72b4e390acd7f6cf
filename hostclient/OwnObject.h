// Objects of the module's own classes that come back through the host (its child data, the
// channel calculation's settings): each such class answers QueryInterface for a private IID
// of its own (kOwnIid) with the object itself. Only that answer makes an object one of ours;
// an object that another module or the host made answers E_NOINTERFACE and is never cast.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include "platform/hostapi/ComRef.h"

// The object as T when it is one of T's, without a reference for the caller (the caller's own
// reference to object keeps it alive); null otherwise.
template <class T> T* OwnObject(IUnknown* object)
{
    if (!object)
        return nullptr;
    void* self = nullptr;
    if (FAILED(object->QueryInterface(T::kOwnIid, &self)) || !self)
        return nullptr;
    const auto own = ComRef<T>::Adopt(static_cast<T*>(self));
    return own.Get();
}
