// The face of an extension's message class that the framework's message factory keeps.
// Every operation takes a first argument that is not read.
#pragma once

#include "platform/hostapi/IMessage.h"
#include "platform/hostapi/IMessageTextWriter.h"

struct IMsgIdMessageClassObject : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE GetId(long reserved, long* id) = 0;                              // 3
    virtual HRESULT STDMETHODCALLTYPE GetName(long reserved, BSTR* name) = 0;                          // 4
    virtual HRESULT STDMETHODCALLTYPE GetOwner(long reserved, BSTR* owner) = 0;                        // 5
    virtual HRESULT STDMETHODCALLTYPE GetDescription(long reserved, IAutoKVTString** description) = 0; // 6
    virtual HRESULT STDMETHODCALLTYPE GetTrue(long reserved, VARIANT_BOOL* value) = 0;                 // 7
    virtual HRESULT STDMETHODCALLTYPE GetFalse(long reserved, VARIANT_BOOL* value) = 0;                // 8
    virtual HRESULT STDMETHODCALLTYPE CreateMessage(long reserved, DISPPARAMS* params,
                                                    IMessage** message) = 0; // 9
    // Writes the text of a message (a null message: of one without parameters).
    virtual HRESULT STDMETHODCALLTYPE ReadMessage(long reserved, IMessage* message,
                                                  IMessageTextWriter* writer,
                                                  long flags) = 0; // 10
    virtual HRESULT STDMETHODCALLTYPE DefaultParameters(long reserved, IMessageTextWriter* writer,
                                                        long flags) = 0; // 11
    virtual HRESULT STDMETHODCALLTYPE Describe(long reserved, IMessageTextWriter* writer,
                                               long flags) = 0; // 12
};
NORVEX_HOSTAPI_IID(IMsgIdMessageClassObject, 0x24208AFF, 0x4019, 0x4929, 0x93, 0x06, 0x27, 0x2E, 0x1C, 0x49,
                   0x5F, 0x17)
