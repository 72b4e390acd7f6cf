// The framework message that hands one comment to the host's trace view, which shows it.
#pragma once

#include "platform/hostapi/IDrevikComment.h"
#include "platform/hostapi/IMessage.h"

// The message's id and class id.
inline constexpr unsigned long kShowComment2MessageId = 0x800C005A;
// Flags word of a comment shown for the current event; the host adds its meaning.
inline constexpr LONG kShowCommentFlags = 0x60000000;
inline constexpr LONG kShowCommentFlagExtra = static_cast<LONG>(0x80000000);

struct IShowComment2Message : public IUnknown
{
    // Slot 3: the comment with a reference; a null out pointer is accepted.
    virtual HRESULT STDMETHODCALLTYPE GetComment(IDrevikComment** comment) = 0;
    // Slot 4
    virtual HRESULT STDMETHODCALLTYPE GetFlags(LONG* flags) = 0;
};
NORVEX_HOSTAPI_IID(IShowComment2Message, 0x2B40A0E1, 0xF45B, 0x45EB, 0xA1, 0xFE, 0xE2, 0xBD, 0xFC, 0x00, 0xCE,
                   0xE6)
