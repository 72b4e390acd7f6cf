// Commands (menu and toolbar items) reach documents, views and panes through this face.
#pragma once

#include "platform/hostapi/IHUXCommandState.h"

struct IHUXCommandHandler : public IUnknown
{
    // S_OK when a handler ran, S_FALSE when the command has none.
    virtual HRESULT STDMETHODCALLTYPE ExecuteCommand(unsigned long commandId) = 0;                        // 3
    virtual HRESULT STDMETHODCALLTYPE QueryCommand(unsigned long commandId, IHUXCommandState* state) = 0; // 4
    // A command event of a kind the host names; argument and value go to the entry's dispatcher.
    virtual HRESULT STDMETHODCALLTYPE OnCommandEvent(unsigned long commandId, unsigned long kind,
                                                     void* argument,
                                                     unsigned long value) = 0; // 5
};
// The interface id is the stand-in's own.
NORVEX_HOSTAPI_IID(IHUXCommandHandler, 0x8C2F4E19, 0x6B3A, 0x4D57, 0xB0, 0x2E, 0x91, 0x4A, 0xC7, 0x53, 0x6D,
                   0x08)
