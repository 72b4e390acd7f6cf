// Holds one reference to an event comment, or none, in a ComRef.
#pragma once

#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IDrevikComment.h"

class EventCommentHolder
{
public:
    EventCommentHolder() = default;
    EventCommentHolder(const EventCommentHolder&) = delete;
    EventCommentHolder& operator=(const EventCommentHolder&) = delete;

    // Takes a reference on the new comment before it lets go of the old one, so that
    // assigning the held comment again keeps it alive.
    EventCommentHolder& operator=(IDrevikComment* comment)
    {
        mComment = ComRef<IDrevikComment>(comment);
        return *this;
    }
    // Takes over the caller's reference.
    void Attach(IDrevikComment* comment) { mComment = ComRef<IDrevikComment>::Adopt(comment); }
    void Reset() { mComment.Reset(); }

    IDrevikComment* Get() const { return mComment.Get(); }
    IDrevikComment** Out() { return mComment.Out(); }
    explicit operator bool() const { return static_cast<bool>(mComment); }

private:
    ComRef<IDrevikComment> mComment;
};
