// A node of a message-handler tree. It offers each message to its children in order and is
// also the sender of its own messages. The object that derives from it supplies IUnknown.
#pragma once

#include "base/InterfaceArray.h"
#include "hostclient/HUXMessageSender.h"

class HUXMessageHandler : public IMessageHandler, public HUXMessageSender
{
public:
    // A new handler is its own root, without parent or children.
    HUXMessageHandler();
    ~HUXMessageHandler() override;

    HRESULT STDMETHODCALLTYPE HandleMessage(IMessage* message) override;
    HRESULT STDMETHODCALLTYPE AddChildHandler(IMessageHandler* child) override;
    HRESULT STDMETHODCALLTYPE RemoveChildHandler(IMessageHandler* child) override;
    HRESULT STDMETHODCALLTYPE SetParent(IMessageHandler* parent) override;
    HRESULT STDMETHODCALLTYPE GetRootHandler(IMessageHandler** root) override;
    // S_OK accepts; S_FALSE refuses a message with kMessageNotToSender that this handler sent.
    HRESULT STDMETHODCALLTYPE FilterMessage(IMessage* message, unsigned long value1,
                                            unsigned long value2) override;

    // Also leaves the tree: out of the parent's list, every child told it has no parent.
    void Reset() override;

    IMessageHandler* GetParent() const noexcept { return mParent; }
    uint32_t GetChildCount() const noexcept { return mChildren.GetCount(); }
    IMessageHandler* GetChild(uint32_t i) const noexcept { return mChildren.GetAt(i); }

protected:
    bool AcceptsMessage(IMessage* message);
    // Offers the message to the children, first child first; 1 when one claimed it.
    HRESULT HandleMessageByChildren(IMessage* message);

private:
    void CutFromTree();

    InterfaceArray<IMessageHandler> mChildren;
    IMessageHandler* mParent = nullptr;
};
