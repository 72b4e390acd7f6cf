// Delivers a framework message to a target handler.
#pragma once

#include "platform/hostapi/IMessageHandler.h"

struct IMessageDispatcher : public IUnknown
{
    // Slot 3: hands the message to the target's HandleMessage and returns its answer.
    virtual HRESULT STDMETHODCALLTYPE SendMessage(IMessage* message, IMessageHandler* target) = 0;
};
NORVEX_HOSTAPI_IID(IMessageDispatcher, 0x125F14F7, 0xB7EE, 0x4AAF, 0x94, 0xF9, 0xCC, 0xC2, 0xD5, 0x23, 0xB7,
                   0x98)
