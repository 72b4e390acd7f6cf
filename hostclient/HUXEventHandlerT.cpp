/*
 * Routes the host's command and observer calls straight into the event tables, while a message the
 * tables leave unclaimed goes on to the child handlers.
 */
#include "hostclient/HUXEventHandlerT.h"

#include "hostclient/HostAccessors.h"

HUXEventHandlerT<1>::HUXEventHandlerT()
{
    ObserverRegistryOrNull();
}

HUXEventHandlerT<1>::~HUXEventHandlerT()
{
    // The cast yields the same IObserver pointer that RegisterWith hands out; without a registry
    // there is nothing to drop.
    if (IObserverRegistry* registry = ObserverRegistryOrNull())
        registry->DropObserver(static_cast<IObserver*>(this));
}

HRESULT HUXEventHandlerT<1>::ExecuteCommand(unsigned long commandId)
{
    return TableExecuteCommand(commandId);
}

HRESULT HUXEventHandlerT<1>::QueryCommand(unsigned long commandId, IHUXCommandState* state)
{
    return TableQueryCommand(commandId, state);
}

HRESULT HUXEventHandlerT<1>::OnCommandEvent(unsigned long commandId, unsigned long kind, void* argument,
                                            unsigned long value)
{
    return TableCommandEvent(commandId, kind, argument, value);
}

HRESULT HUXEventHandlerT<1>::RegisterWith(ISubject* subject)
{
    TableRegisterWith(static_cast<IObserver*>(this), subject);
    return S_OK;
}

HRESULT HUXEventHandlerT<1>::OnNotify(ISubject* subject, unsigned long eventId, ULONG_PTR, void* payload)
{
    return TableNotify(subject, eventId, payload);
}

HRESULT HUXEventHandlerT<1>::HandleMessage(IMessage* message)
{
    if (!AcceptsMessage(message))
        return 0;
    // Nonzero here means claimed, not failed: a handler returning 0 makes this 1, and the children
    // are then not offered the message.
    if (DispatchMessage(message))
        return 1;
    return HandleMessageByChildren(message);
}
