// Makes framework messages (service 0x80000007).
#pragma once

#include "host/com/ComObject.h"
#include "platform/hostapi/IMessageService.h"

namespace Host {

class MessageService : public ComObject<IMessageService>
{
public:
    // The data pointer goes into the message as it is, so the record must stay valid while the
    // message is used.
    HRESULT STDMETHODCALLTYPE CreateMessage(unsigned long id, unsigned long flags, ULONG_PTR value,
                                            unsigned long reserved, void* data, IMessage** message) override;
};

} // namespace Host
