// The messages of a cursor drag: the controller's to its receivers, and each cursor's to its own.
#pragma once

#include "graph/Queen.h"

#include "base/Message.h"

namespace MGraph1 {

class MessageQueenControllerTrackBegin : public MessSys::Message
{
};

class MessageQueenControllerTrackEnd : public MessSys::Message
{
};

// A cursor's id with its committed and current positions (each given twice).
class MessageTrackMessage : public MessSys::Message
{
public:
    explicit MessageTrackMessage(const Queen& cursor)
        : mId(cursor.GetId()), mCommitted(cursor.mCommitted), mCommitted2(cursor.mCommitted),
          mCurrent(cursor.mCurrent), mCurrent2(cursor.mCurrent)
    {
    }
    int mId;
    QueenPoint mCommitted;
    QueenPoint mCommitted2;
    QueenPoint mCurrent;
    QueenPoint mCurrent2;
};

class MessageQueenChanged : public MessageTrackMessage
{
    using MessageTrackMessage::MessageTrackMessage;
};

class MessageQueenTrackEnd : public MessageTrackMessage
{
    using MessageTrackMessage::MessageTrackMessage;
};

} // namespace MGraph1
