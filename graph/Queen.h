// A draggable cursor: a drawer whose own receivers hear about it. The cursor kinds derive
// from it; the controller reads and writes its positions and calls the operations below.
#pragma once

#include "graph/GraphDrawer.h"

#include "base/MessageSender.h"

#include <cfloat>
#include <vector>

namespace MGraph1 {

class Queen;

// Constraint flags of a cursor's records.
enum QueenConstraint : int {
    kQueenMinX = 0x1,        // candidate x >= value
    kQueenMinY = 0x2,        // candidate y >= value
    kQueenMaxX = 0x4,        // candidate x <= value
    kQueenMaxY = 0x8,        // candidate y <= value
    kQueenLowerX = 0x10,     // current x may move to a smaller candidate x
    kQueenLowerY = 0x20,     // current y may move to a smaller candidate y
    kQueenRaiseX = 0x40,     // current x may move to a larger candidate x
    kQueenRaiseY = 0x80,     // current y may move to a larger candidate y
    kQueenXFromY = 0x100,    // follow: current x takes the leader's y
    kQueenYFromX = 0x200,    // follow: current y takes the leader's x (when 0x100 changed nothing)
    kQueenXFromX = 0x400,    // follow: current x takes the leader's x
    kQueenYFromY = 0x800,    // follow: current y takes the leader's y
    kQueenXAtLeast = 0x1000, // current x >= the other cursor's current x
    kQueenXAtMost = 0x2000,  // current x <= the other cursor's current x
    kQueenYAtLeast = 0x4000, // current y >= the other cursor's current y
    kQueenYAtMost = 0x8000,  // current y <= the other cursor's current y
};

struct QueenConstraintRecord
{
    Queen* other = nullptr;
    double value = 0.0;
    int flags = 0;
};

struct QueenPoint
{
    double x = 0.0;
    double y = 0.0;
    bool operator==(const QueenPoint&) const = default;
};

class Queen : public GraphDrawer, public MessSys::MessageSender
{
public:
    explicit Queen(int id = 0) : mId(id) {}

    // Pixel distance of a point (from the plot origin) to the cursor; DBL_MAX out of reach.
    virtual double Distance(int, int) { return DBL_MAX; }
    virtual void PrepareDraw(OWL::TDC&, OWL::TDC*, const OWL::TRect&, const OWL::TRect&) {}
    virtual void OnTrackBegin() {}
    virtual void OnTrackMove() {}
    virtual void OnTrackEnd(double, double) {}
    virtual void ApplyOption(int) {}

    int GetId() const { return mId; }
    // Where the cursor rests, and where it is shown (the same outside a drag).
    void SetPosition(double x, double y)
    {
        mCommitted = {x, y};
        mCurrent = mCommitted;
    }
    void AddConstraint(Queen* other, double value, int flags)
    {
        mConstraints.push_back({other, value, flags});
    }
    const std::vector<QueenConstraintRecord>& GetConstraints() const { return mConstraints; }
    bool IsPickable() const { return mPickable; }
    void SetPickable(bool pickable) { mPickable = pickable; }
    int GetPickTolerance() const { return mPickTolerance; }
    void SetPickTolerance(int tolerance) { mPickTolerance = tolerance; }

    QueenPoint mCommitted;
    QueenPoint mCurrent;
    QueenPoint mGrabOffset;
    // Moved by a link during the current drag.
    bool mMoved = false;
    bool mDragging = false;

private:
    int mId;
    std::vector<QueenConstraintRecord> mConstraints;
    int mPickTolerance = 8;
    bool mPickable = true;
};

} // namespace MGraph1
