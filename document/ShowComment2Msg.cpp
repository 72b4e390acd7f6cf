/*
 * Carries one comment, a flags value and a sender pointer through the framework's message
 * interface. The two GetFlags overloads differ by pointer type: unsigned long* receives the fixed
 * kMessageFlags, LONG* the value given to Create. Clone builds a separate message from the same
 * three fields, so a later SetSender on one does not change the other.
 */
#include "document/ShowComment2Msg.h"

#include "base/XKVT.h"

namespace {

// The message answers the framework with these.
constexpr unsigned long kMessageFlags = 1;

} // namespace

ShowComment2Msg::ShowComment2Msg(IDrevikComment* comment, LONG flags, void* sender)
    : mComment(comment), mFlags(flags), mSender(sender)
{
}

ShowComment2Msg::~ShowComment2Msg() = default;

ShowComment2Msg* ShowComment2Msg::Create(IDrevikComment* comment, LONG flags)
{
    return ComRef<ShowComment2Msg>::Adopt(new ShowComment2Msg(comment, flags, nullptr)).Detach();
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
        const auto made =
            ComRef<ShowComment2Msg>::Adopt(new ShowComment2Msg(mComment.Get(), mFlags, mSender));
        // CopyTo gives the caller a reference of its own, as made drops its reference at the end
        // of the scope; with a null copy the clone is destroyed there.
        if (copy)
            made.CopyTo(copy);
    });
}

HRESULT ShowComment2Msg::SetSender(void* sender)
{
    // Kept without a reference and only compared or handed to a clone, never dereferenced.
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
    // A null target counts as success here, while the other getters answer E_POINTER.
    if (!comment)
        return S_OK;
    return mComment.CopyTo(comment);
}

HRESULT ShowComment2Msg::GetFlags(LONG* flags)
{
    if (!flags)
        return E_POINTER;
    *flags = mFlags;
    return S_OK;
}
