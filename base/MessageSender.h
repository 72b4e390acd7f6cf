#pragma once
// Hands each message to every registered receiver in turn. Receivers are not owned: each must
// remove itself before it is destroyed.
#include "base/Message.h"
#include "base/MessageReceiver.h"
#include "platform/atl/CComCriticalSection.h"

#include <cstddef>
#include <vector>

namespace MessSys {

class MessageSender
{
public:
    MessageSender() = default;
    virtual ~MessageSender() = default;

    MessageSender(const MessageSender&) = delete;
    MessageSender& operator=(const MessageSender&) = delete;

    // Calls Receive on every receiver in list order; the answers are ignored. Receivers may
    // add or remove receivers meanwhile: one added is first sent the next message, one removed
    // is not called any more.
    void Send(const Message* message);
    // Appends the receiver (null is ignored; the same receiver may be listed twice).
    void AddReceiver(MessageReceiver* receiver);
    // Removes the first entry of the receiver, if any.
    void RemoveReceiver(MessageReceiver* receiver);

    size_t GetReceiverCount();

private:
    void Compact();

    // Entries removed during a send are nulled and dropped once the outermost send ends, so
    // that the indices a running send walks stay valid.
    std::vector<MessageReceiver*> mReceivers;
    ATL::CComAutoCriticalSection mLock;
    int mSendDepth = 0;
    bool mHasGaps = false;
};

} // namespace MessSys
