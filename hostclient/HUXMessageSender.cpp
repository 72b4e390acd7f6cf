#include "hostclient/HUXMessageSender.h"

#include "base/XKVT.h"
#include "hostclient/FrameworkServiceAccessor.h"
#include "hostclient/HostAccessors.h"

HUXMessageSender::~HUXMessageSender()
{
    HUXMessageSender::Reset();
}

void HUXMessageSender::SetRoot(IMessageHandler* root, bool holdReference)
{
    IMessageHandler* old = mRootRef;
    mRootRef = nullptr;
    if (holdReference && root) {
        root->AddRef();
        mRootRef = root;
    }
    mRoot = root;
    if (old)
        old->Release();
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

    message->AddRef();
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
            message->SetSender(nullptr);
            message->Release();
            throw;
        }
        message->SetSender(nullptr);
    }
    message->Release();
    return result;
}

HRESULT SendMessageById(HUXMessageSender& sender, IMessageHandler* target, const HUXMessageKey& key,
                        unsigned long extraFlags)
{
    IMessageService* service = MessageServiceAccessor::Get();
    if (!service)
        return E_FAIL;
    IMessage* message = nullptr;
    // The data of the message's class follows the key.
    void* data = const_cast<HUXMessageKey*>(&key + 1);
    const HRESULT made = service->CreateMessage(key.id, key.flags | extraFlags, 0, 0, data, &message);
    if (!message)
        return FAILED(made) ? made : E_FAIL;
    HRESULT result = E_FAIL;
    try {
        result = sender.Send(target, message);
    } catch (...) {
        message->Release();
        throw;
    }
    message->Release();
    return result;
}
