// A node of a message-handler tree: documents, views and panes take messages through it.
#pragma once

#include "platform/hostapi/IMessage.h"

struct IMessageHandler : public IUnknown
{
    // Slot 3: non-zero when this handler or one of its children claimed the message.
    virtual HRESULT STDMETHODCALLTYPE HandleMessage(IMessage* message) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddChildHandler(IMessageHandler* child) = 0;    // 4
    virtual HRESULT STDMETHODCALLTYPE RemoveChildHandler(IMessageHandler* child) = 0; // 5
    virtual HRESULT STDMETHODCALLTYPE SetParent(IMessageHandler* parent) = 0;         // 6
    virtual HRESULT STDMETHODCALLTYPE GetRootHandler(IMessageHandler** root) = 0;     // 7
    // Slot 8: the message filter; the two further values are the framework's (the
    // stand-in passes 0 for both).
    virtual HRESULT STDMETHODCALLTYPE FilterMessage(IMessage* message, unsigned long value1,
                                                    unsigned long value2) = 0;
};
// The interface id is the stand-in's own.
NORVEX_HOSTAPI_IID(IMessageHandler, 0x694B2E6E, 0xBD9A, 0x44A5, 0x8A, 0xFD, 0x63, 0x80, 0x17, 0x95, 0x72,
                   0x80)
