#include "document/ShowComment2Msg.h"

#include "base/XKVT.h"

namespace {

// The message answers the framework with these.
constexpr unsigned long kMessageFlags = 1;

} // namespace

ShowComment2Msg::ShowComment2Msg(IDrevikComment* comment, LONG flags, void* sender)
    : mComment(comment), mFlags(flags), mSender(sender)
{
    if (mComment)
        mComment->AddRef();
}

ShowComment2Msg::~ShowComment2Msg()
{
    if (mComment)
        mComment->Release();
}

ShowComment2Msg* ShowComment2Msg::Create(IDrevikComment* comment, LONG flags)
{
    auto* made = new ShowComment2Msg(comment, flags, nullptr);
    made->AddRef();
    return made;
}

HRESULT ShowComment2Msg::GetClassId(long* classId)
{
    if (!classId)
        return E_POINTER;
    *classId = static_cast<long>(kShowComment2MessageId);
    return S_OK;
}

HRESULT ShowComment2Msg::GetMessageId(unsigned long* id)
{
    if (!id)
        return E_POINTER;
    *id = kShowComment2MessageId;
    return S_OK;
}

HRESULT ShowComment2Msg::GetFlags(unsigned long* flags)
{
    if (!flags)
        return E_POINTER;
    *flags = kMessageFlags;
    return S_OK;
}

HRESULT ShowComment2Msg::Clone(IMessage** copy)
{
    return KVT::CallAtBoundary([&] {
        auto* made = new ShowComment2Msg(mComment, mFlags, mSender);
        made->AddRef();
        if (copy)
            *copy = made;
        else
            made->Release();
    });
}

HRESULT ShowComment2Msg::SetSender(void* sender)
{
    mSender = sender;
    return S_OK;
}

HRESULT ShowComment2Msg::IsSender(void* sender, VARIANT_BOOL* is)
{
    if (!is)
        return E_POINTER;
    *is = sender == mSender ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT ShowComment2Msg::GetComment(IDrevikComment** comment)
{
    if (!comment)
        return S_OK;
    *comment = mComment;
    if (mComment)
        mComment->AddRef();
    return S_OK;
}

HRESULT ShowComment2Msg::GetFlags(LONG* flags)
{
    if (!flags)
        return E_POINTER;
    *flags = mFlags;
    return S_OK;
}
