/*
 * Makes a message from the caller's values, ignoring the fourth one; when memory runs out the
 * result is null.
 */
#include "host/framework/MessageService.h"

#include "host/framework/Message.h"

#include <new>

namespace Host {

HRESULT MessageService::CreateMessage(unsigned long id, unsigned long flags, ULONG_PTR value, unsigned long,
                                      void* data, IMessage** message)
{
    if (!message)
        return E_POINTER;
    *message = new (std::nothrow) Message(id, flags, value, data);
    return *message ? S_OK : E_OUTOFMEMORY;
}

} // namespace Host
