// An axis of a graph as its graph window sees it: a sender of the axis's drag and scaling
// messages.
#pragma once

#include "base/Message.h"
#include "base/MessageSender.h"
#include "platform/hostapi/IDragScale.h"

namespace MGraph1 {

class MsgBeginDrag : public MessSys::Message
{
public:
    explicit MsgBeginDrag(int id) : mId(id) {}
    int mId;
};

class MsgEndDrag : public MessSys::Message
{
public:
    explicit MsgEndDrag(int id) : mId(id) {}
    int mId;
};

class MsgAutoScale : public MessSys::Message
{
public:
    explicit MsgAutoScale(int id) : mId(id) {}
    int mId;
};

// map: the control's (scale, offset); conversion: its display units' (factor, offset). Both
// are valid during the call only.
class MsgScalingChanged : public MessSys::Message
{
public:
    MsgScalingChanged(const double* map, const double* conversion, int id)
        : mMap(map), mConversion(conversion), mId(id)
    {
    }
    const double* mMap;
    const double* mConversion;
    int mId;
};

class GraphDragScale : public MessSys::MessageSender
{
public:
    virtual int NotifyBeginDrag(int id);
    virtual int NotifyEndDrag(int id);
    virtual int NotifyScalingChanged(int id, int ignored, const double* map) = 0;
    virtual int NotifyAutoScale(int) { return 0; }
    virtual int Reserved() { return 0; }
    virtual void GetRange(double& lower, double& upper);
    virtual bool DrivesView() { return false; }
    // Borrowed: no reference is added.
    virtual IDragScale* GetControl() { return nullptr; }
};

} // namespace MGraph1
