/*
 * Base behaviour of a drawer: it stores the bounds, deletes replaced transforms it owns, and runs
 * the drawing chain. Each bounds setter stores both values before calling its hook, so an override
 * reads the new pair through the getters.
 */
#include "graph/GraphDrawer.h"

#include "platform/owl/SavedDC.h"

namespace MGraph1 {

GraphDrawer::~GraphDrawer()
{
    // Conversions stay: they are never handed over as owned by the engine.
    for (TransformRef* ref : {&mXMap, &mSecondMap, &mYMap})
        Replace(*ref, nullptr, false);
}

void GraphDrawer::Replace(TransformRef& ref, GraphTransform* transform, bool owned)
{
    // Passing the same pointer again only changes the ownership flag; deleting it here would leave
    // ref dangling.
    if (ref.owned && ref.transform != transform)
        delete ref.transform;
    ref.transform = transform;
    ref.owned = owned;
}

void GraphDrawer::SetDomain(double lower, double upper)
{
    mDomainLower = lower;
    mDomainUpper = upper;
    OnDomainChanged();
}

void GraphDrawer::SetSecondInterval(double lower, double upper)
{
    mSecondLower = lower;
    mSecondUpper = upper;
    OnSecondIntervalChanged();
}

void GraphDrawer::SetRange(double lower, double upper)
{
    mRangeLower = lower;
    mRangeUpper = upper;
    OnRangeChanged();
}

void GraphDrawer::Draw(OWL::TDC& dc, OWL::TDC*, const OWL::TRect& plot, const OWL::TRect&)
{
    // A drawer that draws nothing of its own says so on the plot.
    OWL::TSavedDC saved(dc);
    dc.SetTextAlign(TA_CENTER);
    dc.TextOut((plot.left + plot.right) / 2, (plot.top + plot.bottom) / 2, L"You forgot the OnDraw handler");
}

void GraphDrawer::AfterDraw(OWL::TDC&, OWL::TDC*, const OWL::TRect&, const OWL::TRect&) {}

void GraphDrawer::DrawWithChain(OWL::TDC& dc, OWL::TDC* attributeDc, const OWL::TRect& plot,
                                const OWL::TRect& client)
{
    // Calls nest: with A chained to B the order is A.Draw, B.Draw, B.AfterDraw, A.AfterDraw. The
    // chain must end in null, or the recursion never stops.
    Draw(dc, attributeDc, plot, client);
    if (mNext)
        mNext->DrawWithChain(dc, attributeDc, plot, client);
    AfterDraw(dc, attributeDc, plot, client);
}

} // namespace MGraph1
