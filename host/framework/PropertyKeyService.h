// Makes the key objects of host property ids (service 0x8000000A).
#pragma once

#include "host/com/ComObject.h"
#include "platform/hostapi/IPropertyKeyService.h"

namespace Host {

// The three values are set once by the constructor and GetKey only reads them, so a key does not
// change during its life.
class PropertyKey : public ComObject<IHostPropertyKey>
{
public:
    PropertyKey(unsigned long id, long channel, long index) : mId(id), mChannel(channel), mIndex(index) {}

    HRESULT STDMETHODCALLTYPE GetKey(unsigned long* id, long* channel, long* index) override;

private:
    unsigned long mId;
    long mChannel;
    // -1 when the key was made by CreateKey, which takes no index.
    long mIndex;
};

class PropertyKeyService : public ComObject<IPropertyKeyService>
{
public:
    HRESULT STDMETHODCALLTYPE CreateKey(unsigned long id, long channel, long reserved,
                                        IHostPropertyKey** key) override;
    // Both create methods ignore reserved; CreateKey passes 0 for it here.
    HRESULT STDMETHODCALLTYPE CreateIndexedKey(unsigned long id, long channel, long index, long reserved,
                                               IHostPropertyKey** key) override;
};

} // namespace Host
