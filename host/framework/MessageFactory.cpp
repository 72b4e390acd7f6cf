/*
 * Keeps message classes in a locked list that callers walk by count and index.
 */
#include "host/framework/MessageFactory.h"

namespace Host {

void MessageFactory::Clear()
{
    // Declared before the lock so that it is destroyed after it: the classes are released with the
    // mutex free.
    std::vector<ComRef<IUnknown>> classes;
    std::lock_guard<std::mutex> hold(mLock);
    classes.swap(mClasses);
}

HRESULT MessageFactory::RegisterMessageClass(long, IUnknown* messageClass)
{
    if (!messageClass)
        return E_POINTER;
    std::lock_guard<std::mutex> hold(mLock);
    mClasses.emplace_back(messageClass);
    return S_OK;
}

HRESULT MessageFactory::GetMessageClassCount(long* count)
{
    if (!count)
        return E_POINTER;
    std::lock_guard<std::mutex> hold(mLock);
    *count = static_cast<long>(mClasses.size());
    return S_OK;
}

// Valid indexes run from 0 to count - 1: with two classes, 2 gives E_INVALIDARG and a null result.
HRESULT MessageFactory::GetMessageClass(long index, IUnknown** messageClass)
{
    if (!messageClass)
        return E_POINTER;
    *messageClass = nullptr;
    std::lock_guard<std::mutex> hold(mLock);
    if (index < 0 || static_cast<size_t>(index) >= mClasses.size())
        return E_INVALIDARG;
    mClasses[index].CopyTo(messageClass);
    return S_OK;
}

} // namespace Host
