/*
 * Fills each parameter set from the document's settings, so that WriteArgumentList can print the
 * slots in index order as an expression's arguments. Every constructor sets the defaults first,
 * stops there when the settings are null, and then overwrites slots through SettingNumber. That
 * function looks in the collection, then in the shared defaults, and ends at 0. Several sets
 * choose their source setting by analysis type, so the same slot can come from different settings.
 */
#include "document/BuilderParams.h"

#include "document/NXSetting_Bool.h"
#include "document/SettingIds.h"
#include "document/Settings1.h"
#include "document/SettingsCollection.h"

#include <charconv>

namespace NX {

namespace {

int32_t AnalysisTypeOf(const Doc::SettingsCollection& settings)
{
    return static_cast<int32_t>(SettingNumber(settings, Doc::Id::kAnalysisType));
}

// The setting, or the catalogue's default of a per-channel one.
const Doc::NXSetting* FindOrDefault(const Doc::SettingsCollection& settings, int32_t id)
{
    if (const Doc::NXSetting* setting = settings.Find(id))
        return setting;
    // Ids from kGlobalFirst up get no fallback here, so a missing one reads as 0 in SettingNumber.
    if (id >= Doc::Id::kGlobalFirst)
        return nullptr;
    // Built once, on the first miss, and kept, so the returned pointer stays valid after the call.
    static const Doc::Settings1 defaults(Doc::ParamTable::Shared());
    return defaults.Find(id);
}

} // namespace

std::wstring ExpressionNumber(double value)
{
    char text[40];
    // to_chars ignores the locale, so the decimal mark is always a point, and it writes no
    // terminator; the string must therefore end at result.ptr.
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    return std::wstring(text, result.ptr);
}

double SettingNumber(const Doc::SettingsCollection& settings, int32_t id)
{
    const Doc::NXSetting* setting = FindOrDefault(settings, id);
    if (!setting)
        return 0.0;
    // On/off settings are caught before AsDouble so that they give exactly 1 or 0.
    if (const auto* flag = dynamic_cast<const Doc::NXSetting_Bool*>(setting))
        return flag->Get() ? 1.0 : 0.0;
    return setting->AsDouble();
}

bool SettingFlag(const Doc::SettingsCollection& settings, int32_t id)
{
    return SettingNumber(settings, id) != 0.0;
}

EStimDetParams::EStimDetParams(const Doc::SettingsCollection* settings)
{
    SetDefaults();
    if (!settings)
        return;
    using namespace Doc::Id;
    const Doc::SettingsCollection& s = *settings;
    // Method 4 takes the first stimulus of each block only, after the skipped stretch.
    const bool firstPerBlock = SettingNumber(s, kStimulusMethod) == 4.0;
    // Only type 3 uses the evoked height; every other type takes the population spike one.
    SetValue(0, SettingNumber(s, AnalysisTypeOf(s) == 3 ? kStimulusHeightEvoked : kStimulusHeightPopSpike));
    SetValue(1, SettingNumber(s, kStimulusMaxWidth));
    // The search start counts only with method 4; otherwise the slot is 0, whatever the setting
    // holds.
    SetValue(2, firstPerBlock ? SettingNumber(s, kStimulusSearchStart) : 0.0);
    SetValue(3, SettingNumber(s, kStimulusMinInterval));
    SetValue(4, firstPerBlock ? 1.0 : 0.0);
}

EBaseParams::EBaseParams(const Doc::SettingsCollection* settings)
{
    SetDefaults();
    if (!settings)
        return;
    using namespace Doc::Id;
    const Doc::SettingsCollection& s = *settings;
    const bool evoked = AnalysisTypeOf(s) == 3;
    SetValue(0, 1000.0);
    SetValue(1, 5.0);
    // Only type 3 passes its detection window; the others write -1, the value of an unset slot.
    SetValue(2, evoked ? SettingNumber(s, kDetectionStart) : -1.0);
    SetValue(3, evoked ? SettingNumber(s, kDetectionEnd) : -1.0);
    SetValue(4, SettingNumber(s, kBaselineMode));
    SetValue(5, SettingNumber(s, kBaselineValue));
}

EAMaxParams::EAMaxParams(const Doc::SettingsCollection* settings)
{
    SetDefaults();
    if (!settings)
        return;
    using namespace Doc::Id;
    const Doc::SettingsCollection& s = *settings;
    const int32_t type = AnalysisTypeOf(s);
    // Type 5 has its own start height, while the end height below is shared by all types.
    SetValue(0, SettingNumber(s, type == 5 ? kStartHeightPercentAP : kStartHeightPercent));
    // The sibling extension's events need not lie on the peak's maximum.
    SetValue(1, type == 0 || type == 2 ? 1.0 : 0.0);
    SetValue(2, SettingNumber(s, kEndHeightPercent));
}

EBase2Params::EBase2Params(const Doc::SettingsCollection* settings)
{
    SetDefaults();
    if (!settings)
        return;
    using namespace Doc::Id;
    const Doc::SettingsCollection& s = *settings;
    SetValue(0, SettingNumber(s, kMidPlateauPercent));
    SetValue(1, SettingNumber(s, kTauStartPercent));
    SetValue(2, SettingNumber(s, kTauEndPercent));
    SetValue(3, SettingNumber(s, kPlateauCenterPercent));
}

EBulkParams::EBulkParams(const Doc::SettingsCollection* settings)
{
    SetDefaults();
    if (!settings)
        return;
    using namespace Doc::Id;
    const Doc::SettingsCollection& s = *settings;
    // The order here is the argument order: kSources[i] fills slot i. An entry left out would be
    // zero-filled and silently read setting id 0.
    constexpr int32_t kSources[kCount] = {
        kAnalysisType,     kAreaStart,        kAreaEnd,          kTauMode,
        kTauFixedValue,    kRiseStartPercent, kRiseEndPercent,   kTriangulationStart,
        kTriangulationEnd, kPlateauWidth,     kPlateauLineWidth, kSlopeStart,
        kSlopeEnd,         kValueTime,        kMaxNegSlopeStart, kMaxNegSlopeSmooth};
    for (int i = 0; i < kCount; ++i)
        SetValue(i, SettingNumber(s, kSources[i]));
}

EPSCalcParams::EPSCalcParams(const Doc::SettingsCollection* settings)
{
    SetDefaults();
    if (!settings)
        return;
    using namespace Doc::Id;
    const Doc::SettingsCollection& s = *settings;
    // The same three settings also fill slots 11 to 13 of EBulkParams.
    SetValue(0, SettingNumber(s, kSlopeStart));
    SetValue(1, SettingNumber(s, kSlopeEnd));
    SetValue(2, SettingNumber(s, kValueTime));
}

ECAPPeakWidthFilterParams::ECAPPeakWidthFilterParams(const Doc::SettingsCollection* settings)
{
    SetDefaults();
    if (!settings)
        return;
    using namespace Doc::Id;
    // Type 5 keeps a separate minimum width, so changing one setting leaves the other types'
    // filter alone.
    SetValue(0, SettingNumber(*settings, AnalysisTypeOf(*settings) == 5 ? kMinPeakWidthAP : kMinPeakWidth));
}

} // namespace NX
