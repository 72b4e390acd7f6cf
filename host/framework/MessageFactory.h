// The framework's registry of message classes, kept in order of registration.
#pragma once

#include "host/com/ComObject.h"
#include "platform/hostapi/IMessageFactory.h"

#include "platform/hostapi/ComRef.h"

#include <mutex>
#include <vector>

namespace Host {

class MessageFactory : public ComPart<IMessageFactory>
{
public:
    explicit MessageFactory(IUnknown& owner) : ComPart(owner) {}

    // Empties the list; indexes and counts obtained earlier no longer hold.
    void Clear();

    // The flags are ignored, null is refused, and a class registered twice is listed twice.
    HRESULT STDMETHODCALLTYPE RegisterMessageClass(long flags, IUnknown* messageClass) override;
    HRESULT STDMETHODCALLTYPE GetMessageClassCount(long* count) override;
    HRESULT STDMETHODCALLTYPE GetMessageClass(long index, IUnknown** messageClass) override;

private:
    // Guards mClasses in Clear and in the three interface methods.
    std::mutex mLock;
    std::vector<ComRef<IUnknown>> mClasses;
};

} // namespace Host
