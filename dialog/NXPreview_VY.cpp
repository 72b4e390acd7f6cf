/*
 * Builds the function and detector texts from the detection settings and shows the source trace,
 * the function's trace if there is one, and the events. UpdatePreview stops with S_FALSE when the
 * description is unchanged. Otherwise Rebuild calls back into InstallExpressions, which reads the
 * texts just stored, and the remaining drawers and axis units follow. The detection settings also
 * map the source's unit and range to those of the function.
 */
#include "dialog/NXPreview_VY.h"

#include "base/PrefixedUnit.h"
#include "dialog/PreviewDrawers.h"
#include "document/ExpressionBuilder.h"
#include "document/SettingsCollection.h"
#include "hostclient/DocumentHelpers.h"
#include "platform/hostapi/IHostDocumentInfo.h"
#include "traceplot/CustomUnitsPolyLineTraceDrawer.h"

#include <limits>

namespace NX {

namespace {

// Null settings, a failed call and a zero flag all count as having no function.
bool HasFunction(IVYDetectionSettings* detection)
{
    short has = 0;
    return detection && SUCCEEDED(detection->HasDetectionFunction(&has)) && has != 0;
}

} // namespace

int NXPreview_VY::SourcePrefixCode() const
{
    return KVT::PrefixedUnit::FromLetter(mDescription.unitText.ToWString(), mDescription.unitPrefix)
        .GetPrefixCode();
}

HRESULT NXPreview_VY::UpdatePreview()
{
    PreviewSourceDescription next = ReadSource();
    IVYDetectionSettings* detection = mSettings ? mSettings->GetDetectionSet() : nullptr;
    // The channel's own value text is the starting point and its label the fallback, so the
    // function object has a text even without a detection function.
    if (!GetValueText(next.functionText, mDataObject, MakeChannelReference(next.channel, kRefKindChannel)))
        next.functionText = ChannelLabel(next.channel);
    if (HasFunction(detection)) {
        KVT::String function;
        HRESULT hr;
        {
            KVT::StringOutParam out(function);
            hr = detection->GetDetectionFunctionText(ChannelLabel(next.channel).GetInterface(), out);
        }
        // Only S_OK with a text replaces the channel's; another success code such as S_FALSE
        // leaves it in place.
        if (hr == S_OK && !function.IsEmpty())
            next.functionText = function;
    }
    if (mSettings) {
        // The builder needs a string to write to, but the text wanted here goes straight into the
        // description.
        KVT::String unused;
        ExpressionBuilder builder(*mSettings, mDataObject, unused, ExpressionBuilder::kDetectorText);
        builder.BuildCycleDetector(detection, next.detectorText);
    }
    // The description is moved away here, so the code below reads mDescription instead of next.
    if (!TakeDescription(std::move(next)))
        return S_FALSE;
    Rebuild();
    DrevikDraw::PreviewDataWinWButtons* window = GetPreviewWindow();
    if (mSourceValid && window) {
        if (HasFunction(detection)) {
            const COLORREF black = kFunctionColour;
            window->AddDrawer(0, 0,
                              DrevikDraw::MakeDrawer<DrevikDraw::CustomUnitsPolyLineTraceDrawer>(
                                  0, mFunctionObject,
                                  new PPPNUN(mDescription.channel, kSourceChannelKind, detection), 2, &black)
                                  .Get());
            window->SetAxisScaleOption(2, static_cast<short>(0xFFFF), static_cast<int>(black));
        }
        AddEventDrawers();
        SetAxisUnits(true, true);
    }
    // Reached for an invalid source too, so that the grid left by Rebuild is shown.
    if (window)
        window->RefreshPanes();
    return S_OK;
}

void NXPreview_VY::InstallExpressions(IUnknown* dataFile)
{
    const KVT::String sourceUnit = mDescription.PrefixedUnitText();
    // The function keeps the source's unit unless the settings map it to another; the detector
    // text is installed in the source's unit either way.
    KVT::String functionUnit = sourceUnit;
    if (IVYDetectionSettings* detection = mSettings ? mSettings->GetDetectionSet() : nullptr) {
        KVT::String unit;
        wchar_t prefix = 0;
        HRESULT hr;
        {
            KVT::StringOutParam out(unit);
            hr = detection->MapUnitsText(mDescription.unitText.GetInterface(), mDescription.unitPrefix, out,
                                         &prefix);
        }
        if (SUCCEEDED(hr))
            functionUnit = KVT::String(KVT::PrefixedUnit::FromLetter(unit.ToWString(), prefix).GetText());
    }
    if (Install(dataFile, mDescription.functionText, functionUnit, mFunctionObject))
        Install(dataFile, mDescription.detectorText, sourceUnit, mEventObject);
}

void NXPreview_VY::GetDefaultAxisRange(bool detection, const double* range, double out[2])
{
    // A given range passes through. Without one the source axis gets the largest double and its
    // negative, not the base's 1 and -1.
    if (range || !detection) {
        if (range) {
            out[0] = range[0];
            out[1] = range[1];
        } else {
            out[0] = std::numeric_limits<double>::max();
            out[1] = -std::numeric_limits<double>::max();
        }
        return;
    }
    // The base adds its margin before the mapping, so the margin is a twentieth of the source's
    // span, not of the function's.
    NXPreviewBase::GetDefaultAxisRange(true, nullptr, out);
    if (IVYDetectionSettings* settings = mSettings ? mSettings->GetDetectionSet() : nullptr)
        settings->MapRangeToDetection(SourcePrefixCode(), &out[0], &out[1]);
}

void NXPreview_VY::SetAxisUnits(bool source, bool detection)
{
    const int code = SourcePrefixCode();
    if (source)
        SetAxisPrefix(1, code);
    if (!detection)
        return;
    // Starts as the source's code, so without detection settings both axes share one prefix.
    LONG detectionCode = code;
    if (IVYDetectionSettings* settings = mSettings ? mSettings->GetDetectionSet() : nullptr) {
        KVT::String unit;
        KVT::StringOutParam out(unit);
        settings->GetDetectionUnits(mDescription.unitText.GetInterface(), code, out, &detectionCode);
    }
    SetAxisPrefix(2, static_cast<int>(detectionCode));
}

} // namespace NX
