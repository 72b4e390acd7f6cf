#include "host/framework/MessageDispatcher.h"

#include <wrl/client.h>

namespace Host {

HRESULT MessageDispatcher::SendMessage(IMessage* message, IMessageHandler* target)
{
    if (!message || !target)
        return E_POINTER;
    // Both stay alive for the whole delivery, whatever the handlers do with them.
    const Microsoft::WRL::ComPtr<IMessage> heldMessage(message);
    const Microsoft::WRL::ComPtr<IMessageHandler> heldTarget(target);
    return target->HandleMessage(message);
}

} // namespace Host
