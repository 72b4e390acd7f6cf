#pragma once
#include "base/Message.h"

namespace MessSys {

class MessageReceiver
{
public:
    virtual ~MessageReceiver() = default;
    // True when the receiver handled the message; the base handles nothing.
    virtual bool Receive(const Message*) { return false; }
};

} // namespace MessSys
