/*
 * Passes a message through the framework's dispatcher to a given target or, without one, to the
 * sender's root. SetRoot decides whether the root is counted or only pointed at, and Send stamps
 * the sender's identity on the message just for the length of the dispatch. SendMessageById builds
 * a message from a key and hands it to the virtual Send, so an override there applies to it too.
 */
#include "hostclient/HUXMessageSender.h"

#include "base/XKVT.h"
#include "hostclient/FrameworkServiceAccessor.h"
#include "hostclient/HostAccessors.h"

#include <utility>

HUXMessageSender::~HUXMessageSender()
{
    // Qualified, so that this class's Reset runs: the subclass part is already gone.
    HUXMessageSender::Reset();
}

void HUXMessageSender::SetRoot(IMessageHandler* root, bool holdReference)
{
    // The old root goes last, when the new one is in place.
    const ComRef<IMessageHandler> old = std::move(mRootRef);
    if (holdReference && root)
        mRootRef = ComRef<IMessageHandler>(root);
    mRoot = root;
}

void HUXMessageSender::Reset()
{
    SetRoot(nullptr, false);
}

HRESULT HUXMessageSender::Send(IMessageHandler* target, IMessage* message)
{
    if (!mEnabled || !message)
        return E_FAIL;
    if (!target)
        target = mRoot;
    if (!target)
        return E_FAIL;

    const ComRef<IMessage> held(message);
    HRESULT result = E_FAIL;
    IMessageDispatcher* dispatcher = nullptr;
    try {
        dispatcher = MessageDispatcherAccessor::Get();
    } catch (...) {
        dispatcher = nullptr;
    }
    if (dispatcher) {
        message->SetSender(SenderIdentity());
        try {
            result = dispatcher->SendMessage(message, target);
        } catch (...) {
            // The stamp is a bare pointer to this sender, so it must not outlive the dispatch,
            // even when a handler throws.
            message->SetSender(nullptr);
            throw;
        }
        message->SetSender(nullptr);
    }
    return result;
}

HRESULT SendMessageById(HUXMessageSender& sender, IMessageHandler* target, const HUXMessageKey& key,
                        unsigned long extraFlags)
{
    IMessageService* service = MessageServiceAccessor::Get();
    if (!service)
        return E_FAIL;
    ComRef<IMessage> message;
    // The data of the message's class follows the key.
    void* data = const_cast<HUXMessageKey*>(&key + 1);
    // The key must head a larger block: after its two 32-bit words, data points 8 bytes past its
    // start.
    const HRESULT made = service->CreateMessage(key.id, key.flags | extraFlags, 0, 0, data, message.Out());
    if (!message)
        return FAILED(made) ? made : E_FAIL;
    return sender.Send(target, message.Get());
}
