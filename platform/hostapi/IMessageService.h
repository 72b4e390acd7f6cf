// Makes framework message objects (service 0x80000007 of the object factory).
#pragma once

#include "platform/hostapi/IMessage.h"

struct IMessageService : public IUnknown
{
    // Slot 3: a new message of id with flags. value is a pointer-wide payload or 0, reserved
    // is 0; data is the message's data record or null. The stand-in message keeps the data
    // pointer as given (GetData answers it): the record must outlive the message's use, as
    // it does for a message that is made, sent and released in one call.
    virtual HRESULT STDMETHODCALLTYPE CreateMessage(unsigned long id, unsigned long flags, ULONG_PTR value,
                                                    unsigned long reserved, void* data,
                                                    IMessage** message) = 0;
};
NORVEX_HOSTAPI_IID(IMessageService, 0xFF145FC2, 0x77F9, 0x4322, 0xA4, 0x47, 0xB8, 0x12, 0x76, 0x8B, 0x95,
                   0xC9)
