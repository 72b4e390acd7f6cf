#include "host/framework/MessageDispatcher.h"

#include "platform/hostapi/ComRef.h"

namespace Host {

HRESULT MessageDispatcher::SendMessage(IMessage* message, IMessageHandler* target)
{
    if (!message || !target)
        return E_POINTER;
    // Both stay alive for the whole delivery, whatever the handlers do with them.
    const ComRef<IMessage> heldMessage(message);
    const ComRef<IMessageHandler> heldTarget(target);
    return target->HandleMessage(message);
}

} // namespace Host
