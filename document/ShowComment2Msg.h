// The framework message that hands one event comment to the host, whose trace view then
// shows it. The message, and every copy of it, holds a reference on its comment: the host may
// keep a message, or its clone, past the sender's delivery.
#pragma once

#include "engine/SimpleUnknownImp2.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IShowComment2Message.h"

class ShowComment2Msg : public SimpleUnknownImp2<IMessage, IShowComment2Message, 1>
{
public:
    // A new message with one reference for the caller.
    static ShowComment2Msg* Create(IDrevikComment* comment, LONG flags);

    // IPersistObject
    HRESULT STDMETHODCALLTYPE Load(IBinInStream*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Save(IBinOutStream*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetClassId(long* classId) override;
    // IMessage
    HRESULT STDMETHODCALLTYPE GetMessageId(unsigned long* id) override;
    HRESULT STDMETHODCALLTYPE GetFlags(unsigned long* flags) override;
    HRESULT STDMETHODCALLTYPE Clone(IMessage** copy) override;
    HRESULT STDMETHODCALLTYPE GetData(void**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetSender(void* sender) override;
    HRESULT STDMETHODCALLTYPE IsSender(void* sender, VARIANT_BOOL* is) override;
    // IShowComment2Message
    HRESULT STDMETHODCALLTYPE GetComment(IDrevikComment** comment) override;
    HRESULT STDMETHODCALLTYPE GetFlags(LONG* flags) override;

    ~ShowComment2Msg() override;

private:
    ShowComment2Msg(IDrevikComment* comment, LONG flags, void* sender);

    ComRef<IDrevikComment> mComment;
    LONG mFlags;
    void* mSender; // set only while the message is delivered
};
