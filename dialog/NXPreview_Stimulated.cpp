#include "dialog/NXPreview_Stimulated.h"

#include "base/PrefixedUnit.h"
#include "document/AnalysisType.h"
#include "document/ExpressionBuilder.h"
#include "document/SettingsCollection.h"

#include <string>

namespace NX {

HRESULT NXPreview_Stimulated::UpdatePreview()
{
    PreviewSourceDescription next = ReadSource();
    next.functionText = KVT::String(L"Ch" + std::to_wstring(static_cast<long long>(next.channel) + 1));
    // Only evoked responses are searched around stimuli; the other types show the trace alone.
    if (mSettings && mSettings->GetAnalysisType() == Doc::kEvokedResponse) {
        KVT::String text;
        ExpressionBuilder builder(*mSettings, mDataObject, text, ExpressionBuilder::kBuildDetector);
        if (!builder.mFailed) {
            builder.BuildStimulusDetector(text);
            next.detectorText = text;
        }
    }
    if (!TakeDescription(std::move(next)))
        return S_FALSE;
    Rebuild();
    if (mSourceValid)
        AddEventDrawers();
    SetAxisUnits(true, false);
    if (DrevikDraw::PreviewDataWinWButtons* window = GetPreviewWindow())
        window->RefreshPanes();
    return S_OK;
}

void NXPreview_Stimulated::InstallExpressions(IUnknown* dataFile)
{
    const KVT::String unit = mDescription.PrefixedUnitText();
    Install(dataFile, mDescription.functionText, unit, mFunctionObject);
    Install(dataFile, mDescription.detectorText, unit, mEventObject);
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
