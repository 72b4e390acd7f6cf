// The framework's message object, as the message service makes it.
#pragma once

#include "host/com/ComObject.h"
#include "platform/hostapi/IMessage.h"

namespace Host {

class Message : public ComObject<IMessage>
{
public:
    // data is kept as given: the sender's record outlives the message's delivery.
    Message(unsigned long id, unsigned long flags, ULONG_PTR value, void* data)
        : mId(id), mFlags(flags), mValue(value), mData(data)
    {
    }

    ULONG_PTR Value() const { return mValue; }

    HRESULT STDMETHODCALLTYPE Load(IBinInStream*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Save(IBinOutStream*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetClassId(long* classId) override;
    HRESULT STDMETHODCALLTYPE GetMessageId(unsigned long* id) override;
    HRESULT STDMETHODCALLTYPE GetFlags(unsigned long* flags) override;
    HRESULT STDMETHODCALLTYPE Clone(IMessage** copy) override;
    HRESULT STDMETHODCALLTYPE GetData(void** data) override;
    HRESULT STDMETHODCALLTYPE SetSender(void* sender) override;
    HRESULT STDMETHODCALLTYPE IsSender(void* sender, VARIANT_BOOL* is) override;

protected:
    void* FindInterface(REFIID iid) override;

private:
    unsigned long mId;
    unsigned long mFlags;
    ULONG_PTR mValue;
    void* mData;
    void* mSender = nullptr;
};

} // namespace Host
