// Sends framework messages through the framework's dispatcher, stamping itself into each
// message while it is on its way so that a handler can refuse what its own sender sent.
#pragma once

#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IMessageHandler.h"

#include <cstdint>

class HUXMessageSender
{
public:
    HUXMessageSender() = default;
    HUXMessageSender(const HUXMessageSender&) = delete;
    HUXMessageSender& operator=(const HUXMessageSender&) = delete;
    virtual ~HUXMessageSender();

    // E_FAIL when disabled or when the dispatcher cannot be reached (the message is then
    // not stamped); otherwise the dispatcher's result. A null target sends to the root.
    virtual HRESULT Send(IMessageHandler* target, IMessage* message);
    // Drops the root reference and clears the root.
    virtual void Reset();

    bool IsEnabled() const noexcept { return mEnabled; }
    void SetEnabled(bool enabled) noexcept { mEnabled = enabled; }
    IMessageHandler* GetRoot() const noexcept { return mRoot; }
    bool HoldsRootReference() const noexcept { return static_cast<bool>(mRootRef); }

    // The identity with which messages are stamped.
    void* SenderIdentity() noexcept { return static_cast<HUXMessageSender*>(this); }

protected:
    // Makes root this sender's root; holds a reference on it when holdReference is set.
    void SetRoot(IMessageHandler* root, bool holdReference);

    IMessageHandler* mRoot = nullptr;
    ComRef<IMessageHandler> mRootRef; // the root when this sender holds it
    bool mEnabled = true;
};

// The key of a message sent by id: id, flags, then the data its class defines.
struct HUXMessageKey
{
    std::uint32_t id;
    std::uint32_t flags;
};

// Makes a message of the key's id with the key's flags OR extraFlags and the data that
// follows the key, sends it with the sender and returns the send result.
HRESULT SendMessageById(HUXMessageSender& sender, IMessageHandler* target, const HUXMessageKey& key,
                        unsigned long extraFlags = 0);
