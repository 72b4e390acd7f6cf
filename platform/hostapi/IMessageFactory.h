// The framework's registry of message classes, in which every extension registers the
// messages (commands) it can receive.
#pragma once

#include "platform/hostapi/HostApiIid.h"

struct IMessageFactory : public IUnknown
{
    // Slot 3: flags is 0; the class object is the extension's IMsgIdMessageClassObject.
    virtual HRESULT STDMETHODCALLTYPE RegisterMessageClass(long flags, IUnknown* messageClass) = 0;
    // Slots 4 and 5 (chosen by the stand-in): the number of registered classes and one of
    // them, in order of registration, with a reference.
    virtual HRESULT STDMETHODCALLTYPE GetMessageClassCount(long* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMessageClass(long index, IUnknown** messageClass) = 0;
};
NORVEX_HOSTAPI_IID(IMessageFactory, 0xB611745F, 0x7235, 0x4A3F, 0x9B, 0xCC, 0x9F, 0xE5, 0x4D, 0x0F, 0x7C,
                   0xD2)
