#include "dialog/NXPreview_Stimulated.h"

#include "base/PrefixedUnit.h"
#include "document/AnalysisType.h"
#include "document/ExpressionBuilder.h"
#include "document/SettingIds.h"
#include "document/SettingsCollection.h"

#include <string>

namespace NX {

HRESULT NXPreview_Stimulated::UpdatePreview()
{
    PreviewSourceDescription next = ReadSource();
    next.functionText = KVT::String(L"Ch" + std::to_wstring(static_cast<long long>(next.channel) + 1));
    // Only evoked responses are searched around stimuli; the other types show the trace alone,
    // while the detector object holds their detector as a run would put it.
    KVT::String detector;
    if (mSettings) {
        ExpressionBuilder builder(*mSettings, mDataObject, detector, ExpressionBuilder::kBuildDetector);
        if (builder.mFailed)
            detector = KVT::String();
        else if (EvokedResponse())
            builder.BuildStimulusDetector(detector);
    }
    if (EvokedResponse())
        next.detectorText = detector;
    if (!TakeDescription(std::move(next))) {
        // The picture stays; the objects follow the settings.
        if (!EvokedResponse() && mSourceValid && !(detector == mObjectDetector)) {
            mObjectDetector = detector;
            InstallOnData();
        }
        return S_FALSE;
    }
    mObjectDetector = EvokedResponse() ? KVT::String() : detector;
    Rebuild();
    if (mSourceValid && EvokedResponse())
        AddEventDrawers();
    SetAxisUnits(true, false);
    if (DrevikDraw::PreviewDataWinWButtons* window = GetPreviewWindow())
        window->RefreshPanes();
    return S_OK;
}

bool NXPreview_Stimulated::EvokedResponse() const
{
    return mSettings && mSettings->GetAnalysisType() == Doc::kEvokedResponse;
}

void NXPreview_Stimulated::InstallExpressions(IUnknown* dataFile)
{
    const KVT::String unit = mDescription.PrefixedUnitText();
    Install(dataFile, mDescription.functionText, unit, mFunctionObject);
    Install(dataFile, EvokedResponse() ? mDescription.detectorText : mObjectDetector, unit, mEventObject);
    // The run's measurement chain puts the response detector around the detector object's
    // stimuli; the object holds the responses now, and the chain measures them as they are.
    if (!EvokedResponse() || mDescription.detectorText.IsEmpty())
        return;
    KVT::String chain;
    ExpressionBuilder builder(*mSettings, dataFile, chain, ExpressionBuilder::kDetectorText);
    if (chain.IsEmpty())
        return;
    builder.BuildCalculation(chain);
    Install(dataFile, chain, KVT::String(),
            MakeChannelReference(mSettings->GetLongValue(Doc::Id::kCalculationObject), kRefKindObject));
}

void NXPreview_Stimulated::SetAxisUnits(bool source, bool detection)
{
    const int code = KVT::PrefixedUnit::FromLetter(mDescription.unitText.ToWString(), mDescription.unitPrefix)
                         .GetPrefixCode();
    if (source)
        SetAxisPrefix(1, code);
    if (detection)
        SetAxisPrefix(2, code);
}

} // namespace NX
