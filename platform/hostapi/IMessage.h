// A framework message: an id of the type-id form, flags, the data its class defines, and
// the sender that stamps itself into it while it is on its way.
#pragma once

#include "platform/hostapi/IPersistObject.h"

#include <oaidl.h>

// Flag bit: handlers refuse a message that their own sender sent.
inline constexpr unsigned long kMessageNotToSender = 8;

struct IMessage : public IPersistObject
{
    virtual HRESULT STDMETHODCALLTYPE GetMessageId(unsigned long* id) = 0; // 6
    virtual HRESULT STDMETHODCALLTYPE GetFlags(unsigned long* flags) = 0;  // 7
    virtual HRESULT STDMETHODCALLTYPE Clone(IMessage** copy) = 0;          // 8
    virtual HRESULT STDMETHODCALLTYPE GetData(void** data) = 0;            // 9
    // The sender is an opaque identity (a message sender object), compared by address.
    virtual HRESULT STDMETHODCALLTYPE SetSender(void* sender) = 0;                  // 10
    virtual HRESULT STDMETHODCALLTYPE IsSender(void* sender, VARIANT_BOOL* is) = 0; // 11
};
NORVEX_HOSTAPI_IID(IMessage, 0x3621FA64, 0x9BD6, 0x4B74, 0x94, 0x56, 0xBB, 0x3B, 0x03, 0xA4, 0xBA, 0x19)
