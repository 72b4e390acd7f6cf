#include "graph/QueenController.h"

#include <algorithm>

namespace MGraph1 {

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
    return nearest && best < mMaxPickDistance ? nearest : nullptr;
}

} // namespace MGraph1
