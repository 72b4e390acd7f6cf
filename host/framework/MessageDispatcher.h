// Delivers framework messages to the target handler, which walks its own tree.
#pragma once

#include "host/com/ComObject.h"
#include "platform/hostapi/IMessageDispatcher.h"

namespace Host {

class MessageDispatcher : public ComPart<IMessageDispatcher>
{
public:
    explicit MessageDispatcher(IUnknown& owner) : ComPart(owner) {}

    HRESULT STDMETHODCALLTYPE SendMessage(IMessage* message, IMessageHandler* target) override;
};

} // namespace Host
