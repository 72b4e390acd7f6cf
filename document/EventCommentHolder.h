// Holds one reference to an event comment, or none.
#pragma once

#include "platform/hostapi/IDrevikComment.h"

class EventCommentHolder
{
public:
    EventCommentHolder() = default;
    EventCommentHolder(const EventCommentHolder&) = delete;
    EventCommentHolder& operator=(const EventCommentHolder&) = delete;
    ~EventCommentHolder() { Reset(); }

    // Takes a reference on the new comment before it lets go of the old one, so that
    // assigning the held comment again keeps it alive.
    EventCommentHolder& operator=(IDrevikComment* comment)
    {
        if (comment)
            comment->AddRef();
        IDrevikComment* old = mComment;
        mComment = comment;
        if (old)
            old->Release();
        return *this;
    }
    // Takes over the caller's reference.
    void Attach(IDrevikComment* comment)
    {
        Reset();
        mComment = comment;
    }
    void Reset()
    {
        IDrevikComment* old = mComment;
        mComment = nullptr;
        if (old)
            old->Release();
    }

    IDrevikComment* Get() const { return mComment; }
    IDrevikComment** Out()
    {
        Reset();
        return &mComment;
    }
    explicit operator bool() const { return mComment != nullptr; }

private:
    IDrevikComment* mComment = nullptr;
};
