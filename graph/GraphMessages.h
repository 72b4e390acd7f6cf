// The messages a graph engine sends to its receivers; id is the engine window's control id,
// 0 without a window.
#pragma once

#include "graph/PlotData.h"

#include "base/Message.h"

#include <windows.h>

#include <vector>

namespace MGraph1 {

struct RedrawInfo
{
    int width = 0;
    int height = 0;
    RECT plot{0, 0, 0, 0};
    double domainLower = 0.0;
    double domainUpper = 0.0;
    double rangeLower = 0.0;
    double rangeUpper = 0.0;
};

// Carries the id for the messages below, which differ by type alone unless they add fields.
class GraphIdMessage : public MessSys::Message
{
public:
    explicit GraphIdMessage(int id) : mId(id) {}
    int mId;
};

class MsgGraph2DDrawerNotifyBeginRedraw : public GraphIdMessage
{
public:
    MsgGraph2DDrawerNotifyBeginRedraw(int id, const RedrawInfo* info) : GraphIdMessage(id), mInfo(info) {}
    // Not owned: the record must stay alive until the message has been delivered.
    const RedrawInfo* mInfo;
};

// The using declaration sits in the private part, but inherited constructors keep the base's
// public access, so this message can be built from an id.
class MsgGraph2DDrawerNotifyEndRedraw : public GraphIdMessage
{
    using GraphIdMessage::GraphIdMessage;
};

class MsgGraph2DDrawerOnDomainChanged : public GraphIdMessage
{
    using GraphIdMessage::GraphIdMessage;
};

class MsgGraph2DDrawerOnRangeChanged : public GraphIdMessage
{
    using GraphIdMessage::GraphIdMessage;
};

class MouseTrackHintMsg : public GraphIdMessage
{
public:
    MouseTrackHintMsg(int id, const std::vector<MouseTrackHint>* hints) : GraphIdMessage(id), mHints(hints) {}
    // Borrowed as well: the vector must outlive the message.
    const std::vector<MouseTrackHint>* mHints;
    // Not a constructor argument: it stays -1 until someone assigns it after construction.
    int mValue = -1;
};

class MouseLeaveMsg : public GraphIdMessage
{
    using GraphIdMessage::GraphIdMessage;
};

} // namespace MGraph1
