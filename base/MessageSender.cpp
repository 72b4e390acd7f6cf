/*
 * Delivers messages synchronously to a list of receiver pointers guarded by one lock. Send holds
 * the lock throughout, so other threads wait for it to finish, while a receiver may call back in
 * on the same thread because a Windows critical section is recursive. Nested sends are counted,
 * and Compact runs when the outermost one ends.
 */
#include "base/MessageSender.h"

#include "base/CriticalSectionGuard.h"

#include <algorithm>

namespace MessSys {

void MessageSender::Send(const Message* message)
{
    CriticalSectionGuard guard(mLock.Get());
    // Restores the depth and tidies the list even when a receiver throws.
    struct Depth
    {
        MessageSender& sender;
        explicit Depth(MessageSender& s) : sender(s) { ++sender.mSendDepth; }
        // Declared after guard and so destroyed before it: Compact still runs under the lock.
        ~Depth()
        {
            if (--sender.mSendDepth == 0 && sender.mHasGaps)
                sender.Compact();
        }
    } depth(*this);

    // Receivers added meanwhile are beyond this count and wait for the next message.
    const size_t count = mReceivers.size();
    for (size_t i = 0; i < count; ++i) {
        // Read by index each time, since a receiver that adds another may make the vector
        // reallocate.
        if (MessageReceiver* receiver = mReceivers[i])
            receiver->Receive(message);
    }
}

void MessageSender::AddReceiver(MessageReceiver* receiver)
{
    if (!receiver)
        return;
    CriticalSectionGuard guard(mLock.Get());
    mReceivers.push_back(receiver);
}

void MessageSender::RemoveReceiver(MessageReceiver* receiver)
{
    if (!receiver)
        return;
    CriticalSectionGuard guard(mLock.Get());
    auto it = std::find(mReceivers.begin(), mReceivers.end(), receiver);
    if (it == mReceivers.end())
        return;
    if (mSendDepth > 0) {
        *it = nullptr;
        mHasGaps = true;
    } else {
        mReceivers.erase(it);
    }
}

size_t MessageSender::GetReceiverCount()
{
    CriticalSectionGuard guard(mLock.Get());
    // Gaps left by removals during a send are not counted.
    return static_cast<size_t>(
        std::count_if(mReceivers.begin(), mReceivers.end(), [](MessageReceiver* r) { return r != nullptr; }));
}

void MessageSender::Compact()
{
    mReceivers.erase(std::remove(mReceivers.begin(), mReceivers.end(), nullptr), mReceivers.end());
    mHasGaps = false;
}

} // namespace MessSys
