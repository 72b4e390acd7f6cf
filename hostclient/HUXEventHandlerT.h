// Event handling for classes that are host objects themselves (the document, the document
// class): command and observer faces, the event tables and the message-handler tree in one
// object. The class that derives from it supplies IUnknown.
#pragma once

#include "hostclient/HUXEventHandlerBase.h"
#include "hostclient/HUXMessageHandler.h"
#include "platform/hostapi/IHUXCommandHandler.h"

template <int N> class HUXEventHandlerT;

template <>
class HUXEventHandlerT<1>
    : public IHUXCommandHandler, public IObserver, public HUXEventHandlerBase, public HUXMessageHandler
{
public:
    // Makes sure the observer registry is reachable.
    HUXEventHandlerT();
    // Drops the observer face from the registry.
    ~HUXEventHandlerT() override;

    HRESULT STDMETHODCALLTYPE ExecuteCommand(unsigned long commandId) override;
    HRESULT STDMETHODCALLTYPE QueryCommand(unsigned long commandId, IHUXCommandState* state) override;
    HRESULT STDMETHODCALLTYPE OnCommandEvent(unsigned long commandId, unsigned long kind, void* argument,
                                             unsigned long value) override;

    HRESULT STDMETHODCALLTYPE RegisterWith(ISubject* subject) override;
    HRESULT STDMETHODCALLTYPE OnNotify(ISubject* subject, unsigned long eventId, ULONG_PTR extra,
                                       void* payload) override;

    // The message filter, then the table, then the children.
    HRESULT STDMETHODCALLTYPE HandleMessage(IMessage* message) override;
};
