/*
 * Implements a message as a plain record of id, flags, data pointer and sender, where the getters
 * refuse a null out pointer.
 */
#include "host/framework/Message.h"

#include <new>

namespace Host {

void* Message::FindInterface(REFIID iid)
{
    if (iid == IID_IPersistObject)
        return static_cast<IPersistObject*>(this);
    return ComObject::FindInterface(iid);
}

// The class id is the message id as a signed long, so an id of 0x80000007 reads as -2147483641.
HRESULT Message::GetClassId(long* classId)
{
    if (!classId)
        return E_POINTER;
    *classId = static_cast<long>(mId);
    return S_OK;
}

HRESULT Message::GetMessageId(unsigned long* id)
{
    if (!id)
        return E_POINTER;
    *id = mId;
    return S_OK;
}

HRESULT Message::GetFlags(unsigned long* flags)
{
    if (!flags)
        return E_POINTER;
    *flags = mFlags;
    return S_OK;
}

HRESULT Message::Clone(IMessage** copy)
{
    if (!copy)
        return E_POINTER;
    auto* made = new (std::nothrow) Message(mId, mFlags, mValue, mData);
    if (!made)
        return E_OUTOFMEMORY;
    // The constructor takes no sender, so it is copied here; the data pointer is shared with the
    // copy, not duplicated.
    made->mSender = mSender;
    *copy = made;
    return S_OK;
}

HRESULT Message::GetData(void** data)
{
    if (!data)
        return E_POINTER;
    *data = mData;
    return S_OK;
}

HRESULT Message::SetSender(void* sender)
{
    mSender = sender;
    return S_OK;
}

// A null sender never matches, even while no sender has been set.
HRESULT Message::IsSender(void* sender, VARIANT_BOOL* is)
{
    if (!is)
        return E_POINTER;
    *is = (sender && sender == mSender) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

} // namespace Host
