/*
 * Runs the dragging of a graph's cursors. BeginDrag picks one, moves it to the front of mPickOrder
 * and records grab offsets; DragTo moves the shown positions and lets linked cursors follow;
 * EndDrag settles and commits them. While mDragged is null, DragTo and EndDrag do nothing.
 * Positions pass through a cursor's constraint records in the order they were added, so a later
 * record works on what earlier ones left.
 */
#include "graph/QueenController.h"

#include "graph/QueenBox.h"
#include "graph/QueenLine.h"
#include "graph/QueenMessages.h"

#include <algorithm>

namespace MGraph1 {

namespace {

// Solves pixel = (value + offset) * scale + origin for the value: pixel 90 with origin 50, scale 2
// and offset 10 gives 40 / 2 - 10 = 10.
double QueenValueOfPixel(const GraphTransform* map, double pixel, double origin)
{
    return map && map->scale != 0 ? (pixel - origin) / map->scale - map->offset : 0.0;
}

// A record's bounds clamp the candidate.
void ClampQueenCandidate(const QueenConstraintRecord& r, double& x, double& y)
{
    // x and y are references, so a clamp carries over to the records that follow. A record has a
    // single value, so setting both x flags pins x to it.
    if ((r.flags & kQueenMinX) && x < r.value)
        x = r.value;
    if ((r.flags & kQueenMaxX) && x > r.value)
        x = r.value;
    if ((r.flags & kQueenMinY) && y < r.value)
        y = r.value;
    if ((r.flags & kQueenMaxY) && y > r.value)
        y = r.value;
}

// A record's may-move bits take the candidate into the current position.
void MoveQueenTowards(const QueenConstraintRecord& r, QueenPoint& current, double x, double y)
{
    // Only a record with the matching bit moves the position: with current x 5 and candidate 3,
    // kQueenLowerX gives 3 while kQueenRaiseX leaves 5.
    if (((r.flags & kQueenLowerX) && x < current.x) || ((r.flags & kQueenRaiseX) && x > current.x))
        current.x = x;
    if (((r.flags & kQueenLowerY) && y < current.y) || ((r.flags & kQueenRaiseY) && y > current.y))
        current.y = y;
}

// A record's link bounds the current position by another cursor's.
void BoundQueenByOther(const QueenConstraintRecord& r, QueenPoint& current, const Queen& other)
{
    if ((r.flags & kQueenXAtLeast) && current.x < other.mCurrent.x)
        current.x = other.mCurrent.x;
    if ((r.flags & kQueenXAtMost) && current.x > other.mCurrent.x)
        current.x = other.mCurrent.x;
    if ((r.flags & kQueenYAtLeast) && current.y < other.mCurrent.y)
        current.y = other.mCurrent.y;
    if ((r.flags & kQueenYAtMost) && current.y > other.mCurrent.y)
        current.y = other.mCurrent.y;
}

// Applies the cursor's records to a candidate (x, y): bounds clamp the candidate, the
// may-move bits take it into the current position, links to other cursors bound the current
// position. x and y may be the cursor's own current position, which the bounds then clamp.
// True when the current position changed.
bool ApplyQueenConstraints(Queen& cursor, double& x, double& y)
{
    const QueenPoint before = cursor.mCurrent;
    QueenPoint& current = cursor.mCurrent;
    for (const QueenConstraintRecord& r : cursor.GetConstraints()) {
        ClampQueenCandidate(r, x, y);
        MoveQueenTowards(r, current, x, y);
        if (r.other)
            BoundQueenByOther(r, current, *r.other);
    }
    return !(cursor.mCurrent == before);
}

// Moves the cursor by its records that name the leader, with the leader's position as the
// candidate; true when the cursor follows (its current position changed).
bool FollowQueen(Queen& cursor, const Queen& leader, double x, double y)
{
    const QueenPoint before = cursor.mCurrent;
    QueenPoint& current = cursor.mCurrent;
    for (const QueenConstraintRecord& r : cursor.GetConstraints()) {
        // Clamping comes before the leader test, so bounds in records for other cursors, or for
        // none, also limit the candidate that a later matching record uses.
        ClampQueenCandidate(r, x, y);
        if (r.other != &leader)
            continue;
        MoveQueenTowards(r, current, x, y);
        // With both flags set only one axis moves per pass: leader (3, 7) and current (1, 2) give
        // (7, 2), and the next call, finding x already 7, gives (7, 3).
        if ((r.flags & kQueenXFromY) && current.x != y)
            current.x = y;
        else if ((r.flags & kQueenYFromX) && current.y != x)
            current.y = x;
        if (r.flags & kQueenXFromX)
            current.x = x;
        if (r.flags & kQueenYFromY)
            current.y = y;
        BoundQueenByOther(r, current, leader);
    }
    return !(cursor.mCurrent == before);
}

template <class M> void SendAbout(Queen& cursor)
{
    // The message copies the positions when built, so they must be up to date before this call; it
    // is a local, gone once SendAbout returns.
    const M message(cursor);
    cursor.Send(&message);
}

} // namespace

QueenController::~QueenController()
{
    for (const auto& [cursor, owned] : mOwned) {
        if (owned)
            delete cursor;
    }
}

void QueenController::Draw(OWL::TDC& dc, OWL::TDC* attributeDc, const OWL::TRect& plot,
                           const OWL::TRect& client)
{
    // Two passes, so that each visible cursor has prepared before the first one draws; going
    // backwards leaves index 0 on top.
    for (auto it = mPickOrder.rbegin(); it != mPickOrder.rend(); ++it) {
        if ((*it)->IsVisible())
            (*it)->PrepareDraw(dc, attributeDc, plot, client);
    }
    for (auto it = mPickOrder.rbegin(); it != mPickOrder.rend(); ++it) {
        if ((*it)->IsVisible())
            (*it)->DrawWithChain(dc, attributeDc, plot, client);
    }
}

void QueenController::OnDomainChanged()
{
    double lower = 0, upper = 0;
    GetDomain(lower, upper);
    for (Queen* cursor : mPickOrder)
        cursor->SetDomain(lower, upper);
}

void QueenController::OnRangeChanged()
{
    double lower = 0, upper = 0;
    GetRange(lower, upper);
    for (Queen* cursor : mPickOrder)
        cursor->SetRange(lower, upper);
}

bool QueenController::AddCursor(Queen* cursor, bool owned)
{
    if (!cursor)
        return false;
    double lower = 0, upper = 0;
    cursor->SetNext(GetNext());
    GetSecondInterval(lower, upper);
    cursor->SetSecondInterval(lower, upper);
    cursor->SetXMap(GetXMap(), false);
    cursor->SetYMap(GetYMap(), false);
    cursor->SetXConversion(GetXConversion(), false);
    cursor->SetYConversion(GetYConversion(), false);
    cursor->SetPlotSize(GetPlotWidth(), GetPlotHeight());
    GetDomain(lower, upper);
    cursor->SetDomain(lower, upper);
    GetRange(lower, upper);
    cursor->SetRange(lower, upper);
    cursor->SetVisible(true);
    cursor->SetPickTolerance(mPickTolerance);
    mOwned.emplace_back(cursor, owned);
    mPickOrder.insert(mPickOrder.begin(), cursor);
    return true;
}

void QueenController::RemoveCursor(Queen* cursor)
{
    const auto found = std::find(mPickOrder.begin(), mPickOrder.end(), cursor);
    if (found != mPickOrder.end())
        mPickOrder.erase(found);
    if (mDragged == cursor)
        mDragged = nullptr;
}

void QueenController::ApplyOption(int value)
{
    for (Queen* cursor : mPickOrder)
        cursor->ApplyOption(value);
}

Queen* QueenController::HitTest(int x, int y) const
{
    Queen* nearest = nullptr;
    double best = 0;
    for (Queen* cursor : mPickOrder) {
        if (!cursor->IsVisible() || !cursor->IsPickable())
            continue;
        const double distance = cursor->Distance(x, y);
        if (!nearest || distance < best) {
            nearest = cursor;
            best = distance;
        }
    }
    // The loop accepts the first candidate even at DBL_MAX, the answer for out of reach; the
    // strict comparison with mMaxPickDistance, also DBL_MAX, then turns that into null.
    return nearest && best < mMaxPickDistance ? nearest : nullptr;
}

QueenPoint QueenController::ValueAt(const OWL::TPoint& point, const OWL::TRect& plot) const
{
    return QueenPoint{QueenValueOfPixel(GetXMap(), point.x, plot.left),
                      QueenValueOfPixel(GetYMap(), point.y, plot.top)};
}

bool QueenController::BeginDrag(const OWL::TPoint& point, const OWL::TRect& plot)
{
    // Sent before the pick, so receivers hear of a begin even when no cursor is hit and the call
    // returns false.
    const MessageQueenControllerTrackBegin begin;
    Send(&begin);
    Queen* picked = HitTest(point.x - plot.left, point.y - plot.top);
    if (!picked)
        return false;
    mPickOrder.erase(std::find(mPickOrder.begin(), mPickOrder.end(), picked));
    mPickOrder.insert(mPickOrder.begin(), picked);
    mDragged = picked;
    const QueenPoint value = ValueAt(point, plot);
    for (Queen* cursor : std::vector<Queen*>(mPickOrder)) {
        cursor->mMoved = false;
        cursor->mDragging = true;
        // Keeps the cursor from jumping to the pointer: committed x 10 grabbed at 10.5 stores
        // -0.5, and a pointer at 12.5 then shows it at 12.
        cursor->mGrabOffset = {cursor->mCommitted.x - value.x, cursor->mCommitted.y - value.y};
        cursor->mCurrent = cursor->mCommitted;
        cursor->OnTrackBegin();
    }
    return true;
}

bool QueenController::DragTo(const QueenPoint& value)
{
    Queen* dragged = mDragged;
    if (!dragged)
        return false;
    bool changed = false;
    const QueenPoint before = dragged->mCurrent;
    // The shown position follows the pointer; only the may-move bits and links act on it
    // here, its bounds apply when the drag ends.
    dragged->mCurrent = {value.x + dragged->mGrabOffset.x, value.y + dragged->mGrabOffset.y};
    double x = value.x, y = value.y;
    ApplyQueenConstraints(*dragged, x, y);
    if (!(dragged->mCurrent == before)) {
        changed = true;
        SendAbout<MessageQueenChanged>(*dragged);
    }
    dragged->OnTrackMove();
    const std::vector<Queen*> others(mPickOrder);
    // BeginDrag put the dragged cursor at index 0, hence the start at 1; the test below covers an
    // order changed since, as when AddCursor inserts at the front.
    for (size_t i = 1; i < others.size(); ++i) {
        Queen& cursor = *others[i];
        if (&cursor == dragged)
            continue;
        const QueenPoint was = cursor.mCurrent;
        const QueenPoint lead = dragged->mCurrent;
        if (FollowQueen(cursor, *dragged, lead.x, lead.y)) {
            cursor.mMoved = true;
            double fx = lead.x, fy = lead.y;
            // Runs the cursor's whole record list, so links to third cursors count too. They may
            // push it back to where it was; then no message goes out, but mMoved stays set for
            // EndDrag.
            ApplyQueenConstraints(cursor, fx, fy);
            if (!(cursor.mCurrent == was)) {
                cursor.mGrabOffset = {0.0, 0.0};
                changed = true;
                SendAbout<MessageQueenChanged>(cursor);
            }
        }
        cursor.OnTrackMove();
    }
    return changed;
}

void QueenController::EndDrag(const QueenPoint& value)
{
    Queen* dragged = mDragged;
    if (!dragged)
        return;
    // The dragged cursor comes first unless the order changed during the drag, so its final
    // position is settled before the followers read it.
    for (Queen* c : std::vector<Queen*>(mPickOrder)) {
        Queen& cursor = *c;
        const QueenPoint previous = cursor.mCommitted;
        bool notify = false;
        if (&cursor == dragged) {
            cursor.mCurrent = {value.x + cursor.mGrabOffset.x, value.y + cursor.mGrabOffset.y};
            // The position is its own candidate, so clamps write straight into it: dragged to x 7
            // under a kQueenMaxX of 5, it commits 5.
            ApplyQueenConstraints(cursor, cursor.mCurrent.x, cursor.mCurrent.y);
            cursor.mCommitted = cursor.mCurrent;
            notify = true;
        } else {
            const QueenPoint lead = dragged->mCurrent;
            if (FollowQueen(cursor, *dragged, lead.x, lead.y)) {
                double x = lead.x, y = lead.y;
                ApplyQueenConstraints(cursor, x, y);
                cursor.mCurrent = cursor.mCommitted = QueenPoint{x, y};
                notify = true;
            } else if (cursor.mMoved) {
                // FollowQueen reports no change for a cursor DragTo already brought into line, so
                // mMoved is what gets its shown position committed.
                ApplyQueenConstraints(cursor, cursor.mCurrent.x, cursor.mCurrent.y);
                cursor.mCommitted = cursor.mCurrent;
                notify = true;
            }
        }
        cursor.mMoved = false;
        if (notify)
            SendAbout<MessageQueenTrackEnd>(cursor);
        // Cleared after the message, so receivers of the track end still find mDragging true,
        // while mMoved is already false.
        cursor.mDragging = false;
        cursor.OnTrackEnd(previous.x, previous.y);
    }
    mDragged = nullptr;
    const MessageQueenControllerTrackEnd end;
    Send(&end);
}

LPCWSTR QueenHoverShape(const Queen* cursor)
{
    // QueenLineV derives from QueenLine, so it must be tested first or it would get the up-down
    // shape. A null cursor fails each cast and gets the arrow.
    if (dynamic_cast<const QueenLineV*>(cursor))
        return IDC_SIZEWE;
    if (dynamic_cast<const QueenLine*>(cursor))
        return IDC_SIZENS;
    if (dynamic_cast<const QueenBox*>(cursor))
        return IDC_SIZEALL;
    return IDC_ARROW;
}

} // namespace MGraph1
