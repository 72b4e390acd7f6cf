#include "hostclient/HUXMessageHandler.h"

#include "platform/hostapi/ComRef.h"

#include <vector>

HUXMessageHandler::HUXMessageHandler()
{
    SetRoot(this, false);
}

HUXMessageHandler::~HUXMessageHandler()
{
    // A parent holds a reference on its children, so a dying handler has none left to tell.
    mParent = nullptr;
    CutFromTree();
    HUXMessageSender::Reset();
    mChildren.RemoveAll();
}

bool HUXMessageHandler::AcceptsMessage(IMessage* message)
{
    if (!message)
        return false;
    unsigned long flags = 0;
    message->GetFlags(&flags);
    if (!(flags & kMessageNotToSender))
        return true;
    VARIANT_BOOL isSender = VARIANT_FALSE;
    message->IsSender(SenderIdentity(), &isSender);
    return isSender == VARIANT_FALSE;
}

HRESULT HUXMessageHandler::FilterMessage(IMessage* message, unsigned long, unsigned long)
{
    return AcceptsMessage(message) ? S_OK : S_FALSE;
}

HRESULT HUXMessageHandler::HandleMessage(IMessage* message)
{
    if (!AcceptsMessage(message))
        return 0;
    return HandleMessageByChildren(message);
}

HRESULT HUXMessageHandler::HandleMessageByChildren(IMessage* message)
{
    // A handler may leave or join the tree while it takes the message: walk a copy that
    // keeps each child alive, and skip a child that has left before its turn, so that every
    // handler in the tree is offered the message once.
    const std::vector<ComRef<IMessageHandler>> children(mChildren.begin(), mChildren.end());
    HRESULT claimed = 0;
    for (size_t next = 0; next < children.size() && !claimed; ++next) {
        IMessageHandler* child = children[next].Get();
        if (child && mChildren.IndexOf(child) != InterfaceArray<IMessageHandler>::kNotFound)
            claimed = child->HandleMessage(message) != 0 ? 1 : 0;
    }
    return claimed;
}

HRESULT HUXMessageHandler::AddChildHandler(IMessageHandler* child)
{
    mChildren.Append(child);
    if (child)
        child->SetParent(this);
    return S_OK;
}

HRESULT HUXMessageHandler::RemoveChildHandler(IMessageHandler* child)
{
    if (!child)
        return S_FALSE;
    child->SetParent(nullptr);
    const uint32_t at = mChildren.IndexOf(child);
    if (at == InterfaceArray<IMessageHandler>::kNotFound)
        return E_FAIL;
    mChildren.RemoveAt(at);
    return S_OK;
}

HRESULT HUXMessageHandler::SetParent(IMessageHandler* parent)
{
    mParent = parent;
    if (!parent) {
        SetRoot(this, false);
        return S_OK;
    }
    ComRef<IMessageHandler> root;
    {
        const ComRef<IMessageHandler> held(parent);
        parent->GetRootHandler(root.Out());
    }
    // The parent already holds this handler; a reference on it would make a cycle of two.
    SetRoot(root.Get(), root.Get() != parent);
    return S_OK;
}

HRESULT HUXMessageHandler::GetRootHandler(IMessageHandler** root)
{
    if (!root)
        return S_OK;
    *root = mRoot;
    if (mRoot)
        mRoot->AddRef();
    return S_OK;
}

void HUXMessageHandler::CutFromTree()
{
    if (IMessageHandler* parent = mParent) {
        mParent = nullptr;
        parent->RemoveChildHandler(this);
    }
    for (IMessageHandler* child : mChildren)
        if (child)
            child->SetParent(nullptr);
    mChildren.RemoveAll();
}

void HUXMessageHandler::Reset()
{
    // The parent may hold the last reference to this handler.
    AddRef();
    CutFromTree();
    HUXMessageSender::Reset();
    Release();
}
