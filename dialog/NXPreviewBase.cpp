/*
 * Turns the current channel and its unit into a description, and that description into drawers and
 * host expressions. A derived UpdatePreview calls ReadSource, fills in the texts and goes on to
 * Rebuild when TakeDescription answers true. ReadSource also sets mSourceValid, which decides
 * whether Rebuild goes beyond the grid. Rebuild installs through InstallOnData, which calls the
 * derived InstallExpressions with sampling stopped, so the new description must be stored by then.
 * The axis methods work on ranges with the top first.
 */
#include "dialog/NXPreviewBase.h"

#include "base/PrefixedUnit.h"
#include "dialog/PreviewDrawers.h"
#include "document/FormulaCalcTypeId.h"
#include "document/SettingIds.h"
#include "document/SettingsCollection.h"
#include "hostclient/DocumentHelpers.h"
#include "platform/hostapi/IHostDocumentInfo.h"
#include "platform/hostapi/IPreviewSampler.h"
#include "traceplot/CustomUnitsPolyLineTraceDrawer.h"
#include "traceplot/GraticuleDrawer.h"
#include "traceplot/NullTraceDrawer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace NX {

// A new prefix alone makes a difference: the installed unit text is built from it, so the objects
// need their expressions again.
bool PreviewSourceDescription::operator==(const PreviewSourceDescription& other) const
{
    return kind == other.kind && channel == other.channel && functionText == other.functionText &&
           detectorText == other.detectorText && unitText == other.unitText && unitPrefix == other.unitPrefix;
}

KVT::String PreviewSourceDescription::PrefixedUnitText() const
{
    return KVT::String(KVT::PrefixedUnit::FromLetter(unitText.ToWString(), unitPrefix).GetText());
}

NXPreviewBase::NXPreviewBase(IHostDrevikDocument* hostDocument, IUnknown* dataObject, OWL::TWindow* parent,
                             Doc::SettingsCollection* settings)
    : mHostDocument(hostDocument), mDataObject(dataObject), mSettings(settings),
      mFunctionObject(kUnsetReference), mEventObject(kUnsetReference)
{
    Init(hostDocument, dataObject, parent);
    ComRef<IHostDocumentInfo> info;
    if (dataObject)
        dataObject->QueryInterface(IID_IHostDocumentInfo, info.OutVoid());
    // Both references stay kUnsetReference unless there are settings and the data object answers
    // as a document info.
    if (info && settings) {
        mFunctionObject =
            MakeChannelReference(settings->GetLongValue(Doc::Id::kTickSourceObject), kRefKindObject);
        mEventObject = MakeChannelReference(settings->GetLongValue(Doc::Id::kDetectorObject), kRefKindObject);
    }
}

NXPreviewBase::~NXPreviewBase() = default;

LONGLONG NXPreviewBase::SourceReference() const
{
    return MakeChannelReference(mDescription.channel, static_cast<ULONG>(kSourceChannelKind));
}

PreviewSourceDescription NXPreviewBase::ReadSource()
{
    PreviewSourceDescription next;
    next.kind = 1;
    next.channel = mSettings ? mSettings->GetCurrentChannel() : 0;
    KVT::PrefixedUnit unit;
    // Without a data object the lookup is skipped: unit stays as constructed and the flag turns
    // false.
    mSourceValid =
        mDataObject && GetChannelUnitsText(mDataObject, next.channel, GetCurrentRecord(), unit, false);
    next.unitText = KVT::String(unit.GetUnit());
    next.unitPrefix = unit.GetPrefix();
    return next;
}

bool NXPreviewBase::TakeDescription(PreviewSourceDescription next)
{
    if (next == mDescription)
        return false;
    mDescription = std::move(next);
    return true;
}

bool NXPreviewBase::StopSampling()
{
    DrevikDraw::PreviewDataWinWButtons* window = GetPreviewWindow();
    if (!window || !window->GetSampledData() || !window->GetSampler())
        return false;
    ComRef<IHostPreviewSampler> sampler;
    window->GetSampler()->QueryInterface(__uuidof(IHostPreviewSampler), sampler.OutVoid());
    short sampling = 0;
    // A failed query or call counts as not sampling, so InstallOnData does not restart what was
    // never running.
    if (!sampler || FAILED(sampler->IsSampling(0, &sampling)) || !sampling)
        return false;
    window->UpdateWhileSampling();
    return true;
}

void NXPreviewBase::RestartSampling()
{
    if (DrevikDraw::PreviewDataWinWButtons* window = GetPreviewWindow())
        window->UpdateWhenStopped();
}

bool NXPreviewBase::Install(IUnknown* dataFile, const KVT::String& text, const KVT::String& unit,
                            LONGLONG object)
{
    // A negative index names no object to install on. NXPreview_VY takes the false as its reason
    // to leave the detector text out.
    if (!dataFile || ReferenceIndex(object) < 0)
        return false;
    return InstallChannelCalc(dataFile, GetFormulaCalcTypeId(), text, unit, object);
}

void NXPreviewBase::InstallOnData()
{
    DrevikDraw::PreviewDataWinWButtons* window = GetPreviewWindow();
    if (!window)
        return;
    // The host evaluates while it samples: the new texts go in while it does not.
    const bool wasSampling = StopSampling();
    InstallExpressions(mDataObject);
    if (IUnknown* live = window->GetSampledData())
        InstallExpressions(live);
    if (wasSampling)
        RestartSampling();
}

void NXPreviewBase::Rebuild()
{
    DrevikDraw::PreviewDataWinWButtons* window = GetPreviewWindow();
    if (!window)
        return;
    // The first build has no drawers to remove. The count rises only when there is a window.
    if (mRebuilds > 0)
        window->RemoveAllDrawers();
    ++mRebuilds;
    const LONGLONG source = SourceReference();
    window->AddDrawer(0, 0,
                      DrevikDraw::MakeDrawer<DrevikDraw::GraticuleDrawer>(0, source, 0, 0u, nullptr).Get());
    // The grid stands alone without a valid source, and the formula objects keep what they hold.
    if (!mSourceValid)
        return;

    // The expressions go in before the drawers, including those a derived class adds after
    // Rebuild, which draw the objects these expressions define.
    InstallOnData();

    mSourceColour = kSourceColour;
    COLORREF colour = 0;
    if (mHostDocument && SUCCEEDED(mHostDocument->GetChannelColour(mDescription.channel, &colour)))
        mSourceColour = colour;
    window->AddDrawer(
        0, 0,
        DrevikDraw::MakeDrawer<DrevikDraw::CustomUnitsPolyLineTraceDrawer>(
            0, source, new SourceMapper(mDescription.channel, kSourceChannelKind), 1, &mSourceColour)
            .Get());
    window->SetAxisScaleOption(1, static_cast<short>(0xFFFF), static_cast<int>(mSourceColour));
}

void NXPreviewBase::AddEventDrawers()
{
    DrevikDraw::PreviewDataWinWButtons* window = GetPreviewWindow();
    if (!window)
        return;
    // These come after Rebuild, whose RemoveAllDrawers would otherwise take them away again.
    window->AddDrawer(0, 0, DrevikDraw::MakeDrawer<EventDrawer>(mEventObject).Get());
    window->AddDrawer(0, 0, DrevikDraw::MakeDrawer<DrevikDraw::NullTraceDrawer>(0, mEventObject).Get());
}

void NXPreviewBase::SetAxisPrefix(int axis, int code)
{
    DrevikDraw::PreviewDataWinWButtons* window = GetPreviewWindow();
    if (!window || !window->GetDataSource())
        return;
    window->SetAxisUnitPrefix(axis, code);
}

void NXPreviewBase::GetDefaultAxisRange(bool detection, const double* range, double out[2])
{
    if (range) {
        out[0] = range[0];
        out[1] = range[1];
        return;
    }
    if (!detection) {
        out[0] = 1.0;
        out[1] = -1.0;
        return;
    }
    // The widest range stands if there is no window to ask; AddAxisMargin then leaves it alone, as
    // both ends lie beyond its limit.
    out[0] = std::numeric_limits<double>::max();
    out[1] = -std::numeric_limits<double>::max();
    if (DrevikDraw::PreviewDataWinWButtons* window = GetPreviewWindow())
        window->GetDataExtent(1, &out[1], &out[0]);
    AddAxisMargin(out);
}

void NXPreviewBase::AddAxisMargin(double range[2])
{
    constexpr double kLargest = std::numeric_limits<double>::max() / 4;
    const double top = range[0], bottom = range[1];
    // The negated comparison also turns away NaN, for which every ordering test is false. Ends
    // within a quarter of the largest double keep both the span and the widened ends finite.
    if (!(top >= bottom) || std::abs(top) > kLargest || std::abs(bottom) > kLargest)
        return;
    // From 10 down to -10 the span is 20 and the margin 1, giving 11 and -11. A flat line at 4 has
    // no span, takes 0.2 and gives 4.2 and 3.8.
    double margin = (top - bottom) / 20;
    // A flat line: a twentieth of its value, whatever its unit (a current is about 1e-11); a
    // line at 0 has no size to go by, and any margin shows it in the middle.
    if (margin == 0.0)
        margin = top != 0.0 ? std::abs(top) / 20 : 1e-9;
    range[0] = top + margin;
    range[1] = bottom - margin;
}

HRESULT NXPreviewBase::ApplyAxisRange(int axis, const double* range)
{
    double wanted[2] = {};
    // The call is virtual, so a derived preview's default range reaches the base class without its
    // overriding this method. Any axis but 0 counts as the detection's.
    GetDefaultAxisRange(axis != 0, range, wanted);
    return PreviewPaneBase::ApplyAxisRange(axis, wanted);
}

} // namespace NX
