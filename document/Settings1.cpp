/*
 * Builds the settings of one channel and completes them once stored values and a host document are
 * there. The constructor creates each setting with its group, the mask of analysis types it
 * applies to, its default and its limits, then adds one display switch per table column. AfterLoad
 * carries the older tau switch over into the tau mode, so it belongs after the stored values are
 * read. AttachDetectionSet comes when a host document can supply the detection service; until then
 * the detection setting keeps its stored text.
 */
#include "document/Settings1.h"

#include "document/NXSettingIO.h"
#include "document/NXSetting_Bool.h"
#include "document/NXSetting_Int10.h"
#include "document/NXSetting_VYDetSet.h"
#include "document/ParamTable.h"
#include "document/SettingIds.h"
#include "hostclient/DocumentHelpers.h"

#include <algorithm>
#include <limits>

namespace NX::Doc {

namespace {

// Stands for "no upper limit". Signed settings use -kMaxDouble as their lower limit, because
// numeric_limits<double>::min() is the smallest positive normal value, not the most negative one.
constexpr double kMaxDouble = std::numeric_limits<double>::max();
// The upper limit for most times and widths in ms; the balloon texts in SettingMessage.cpp quote
// the same 99999.
constexpr double kMaxMs = 99999.0;

// Parameters with a display switch, in the group's order; 6, 7, 8, 22 and 51 have none.
constexpr int32_t kDisplaySwitchParams[] = {0,  1,  2,  3,  4,  5,  9,  10, 11, 12, 13, 14, 15, 16,
                                            17, 18, 19, 20, 21, 23, 24, 25, 26, 27, 28, 29, 30, 31,
                                            32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45,
                                            52, 46, 47, 48, 49, 50, 53, 54, 55, 56, 57, 58};
// Columns hidden until the user asks for them.
constexpr int32_t kHiddenColumns[] = {1,  10, 23, 24, 26, 28, 29, 30, 32, 34,
                                      35, 36, 38, 39, 40, 41, 46, 48, 58};

// Sets bit n when the table has a row for the parameter under type n. A parameter found under
// types 1 and 5 gives 2 + 32 = 34, and one found under no type gives 0.
int32_t ColumnTypeMask(const ParamTable& table, int32_t param)
{
    int32_t mask = 0;
    for (int32_t type = 0; type < kAnalysisTypeCount; ++type)
        if (table.FindRow(type, param) >= 0)
            mask |= 1 << type;
    return mask;
}

} // namespace

Settings1::Settings1(const ParamTable& table)
{
    using namespace Id;
    constexpr int32_t kAllTypes = TypeMask({0, 1, 2, 3, 4, 5});
    constexpr int32_t kEvokedAndPopSpike = TypeMask({3, 4});
    // The measurement chain (calcbase inside calcamax, calcbase2 and calcbulk) of every type but
    // Population Spike reads the baseline, plateau, area, rise, tau, slope, value and
    // triangulation settings: each is checked for every type whose chain reads it.
    constexpr int32_t kChainTypes = TypeMask({0, 1, 2, 3, 5});
    // Type 5 is left out because it has a start height setting of its own, kStartHeightPercentAP.
    constexpr int32_t kChainTypesButAP = TypeMask({0, 1, 2, 3});
    constexpr int32_t kCardiacAndAP = TypeMask({1, 5});
    constexpr int32_t kCardiac = TypeMask({1});

    // Stimulus detection
    AddNew<TSettingDouble>(kStimulusPosition, kGroupStimulus, kEvokedAndPopSpike, 50.0, 0.0, 2e9);
    AddNew<TSettingDouble>(kStimulusMaxWidth, kGroupStimulus, kEvokedAndPopSpike, 1.0, 0.0, kMaxMs);
    AddNew<TSettingDouble>(kStimulusHeightEvoked, kGroupStimulus, TypeMask({3}), 1.0, 0.0, kMaxDouble);
    AddNew<TSettingDouble>(kStimulusHeightPopSpike, kGroupStimulus, TypeMask({4}), 0.0005, 0.0, kMaxDouble);
    // The default 4 is the first artefact per block; the accepted numbers begin at 2, not at 0.
    AddNew<TSettingInt>(kStimulusMethod, kGroupStimulus, kEvokedAndPopSpike, 4, 2, 5);
    AddNew<TSettingDouble>(kStimulusSearchStart, kGroupStimulus, kEvokedAndPopSpike, 10.0, 0.0, kMaxMs);
    // Peak detection: the height of "cappeakdet" (Action Potential too) and "erpeakdet"; the
    // window of "erpeakdet" and of "pspeakdet".
    AddNew<TSettingDouble>(kMinPeakHeight, kGroupPeak, TypeMask({1, 3, 5}), 0.03, 0.0, kMaxDouble);
    AddNew<TSettingDouble>(kDetectionStart, kGroupPeak, kEvokedAndPopSpike, 0.0, 0.0, kMaxMs);
    AddNew<TSettingDouble>(kDetectionEnd, kGroupPeak, kEvokedAndPopSpike, 100.0, 0.0, kMaxMs);
    AddNew<NXSetting_Bool>(kPeakSearchByHeight, kGroupPeak, TypeMask({1, 3}), true);
    // Takes no default or limits here, since its content is an object that AttachDetectionSet
    // creates later.
    AddNew<NXSetting_VYDetSet>(kDetectionSet, kGroupPeak, TypeMask({0, 2}));
    AddNew<TSettingDouble>(kMinPeakWidth, kGroupPeak, kCardiac, 50.0, 0.0, kMaxMs);
    AddNew<TSettingDouble>(kMinPeakWidthAP, kGroupPeak, TypeMask({5}), 4.0, 0.0, kMaxMs);
    AddNew<TSettingDouble>(kStimulusMinInterval, kGroupPeak, kEvokedAndPopSpike, 10.0, 0.0, kMaxMs);
    AddNew<NXSetting_Bool>(kWidthFilter, kGroupPeak, kCardiacAndAP, true);
    // Baseline
    AddNew<TSettingInt>(kBaselineMode, kGroupBaseline, kChainTypes, 0, 0, 3);
    AddNew<TSettingDouble>(kBaselineValue, kGroupBaseline, kChainTypes, 0.0, -kMaxDouble, kMaxDouble);
    AddNew<TSettingInt>(kStartHeightPercent, kGroupBaseline, kChainTypesButAP, 5, 5, 99);
    AddNew<TSettingInt>(kStartHeightPercentAP, kGroupBaseline, TypeMask({5}), 12, 5, 99);
    AddNew<TSettingInt>(kEndHeightPercent, kGroupBaseline, kChainTypes, 0, 0, 99);
    // Calculations
    AddNew<NXSetting_Int10>(kTriangulationStart, kGroupCalculation, kChainTypes, 40, 0, 100);
    // Both triangulation bounds take multiples of 10, so a new default must be one as well, like
    // 40 and 90.
    AddNew<NXSetting_Int10>(kTriangulationEnd, kGroupCalculation, kChainTypes, 90, 0, 100);
    AddNew<TSettingInt>(kMidPlateauPercent, kGroupCalculation, kChainTypes, 50, 0, 100);
    AddNew<TSettingDouble>(kPlateauLineWidth, kGroupCalculation, kChainTypes, 5.0, 0.0, kMaxMs);
    AddNew<TSettingDouble>(kAreaStart, kGroupCalculation, kChainTypes, 5.0, 0.0, kMaxMs);
    AddNew<TSettingDouble>(kAreaEnd, kGroupCalculation, kChainTypes, 10.0, 0.0, kMaxMs);
    AddNew<TSettingInt>(kRiseStartPercent, kGroupCalculation, kChainTypes, 10, 0, 100);
    AddNew<TSettingInt>(kRiseEndPercent, kGroupCalculation, kChainTypes, 90, 0, 100);
    // The mask 0 ties it to no analysis type, yet it must exist so that AfterLoad can find it.
    AddNew<NXSetting_Bool>(kTauModeSwitch, kGroupCalculation, 0, true);
    // The default 1 agrees with the switch above, whose default true also becomes 1 in AfterLoad.
    AddNew<TSettingInt>(kTauMode, kGroupCalculation, kChainTypes, 1, 0, 3);
    AddNew<TSettingDouble>(kTauFixedValue, kGroupCalculation, kChainTypes, 0.0, -kMaxDouble, kMaxDouble);
    // The slope and value times also go to "pscalc".
    AddNew<TSettingDouble>(kSlopeStart, kGroupCalculation, kAllTypes, 10.0, 0.0, kMaxMs);
    AddNew<TSettingDouble>(kSlopeEnd, kGroupCalculation, kAllTypes, 11.0, 0.0, kMaxMs);
    AddNew<TSettingDouble>(kValueTime, kGroupCalculation, kAllTypes, 10.0, 0.0, kMaxMs);
    AddNew<TSettingDouble>(kPopSpikeStored1, kGroupCalculation, TypeMask({4}), 10.0, 0.0, kMaxMs);
    AddNew<TSettingDouble>(kPopSpikeStored2, kGroupCalculation, TypeMask({4}), 20.0, 0.0, kMaxMs);
    AddNew<TSettingInt>(kPlateauCenterPercent, kGroupCalculation, kChainTypes, 30, 0, 100);
    AddNew<TSettingDouble>(kPlateauWidth, kGroupCalculation, kChainTypes, 5.0, 0.0, kMaxMs);
    AddNew<TSettingInt>(kTauStartPercent, kGroupCalculation, kChainTypes, 50, 0, 100);
    AddNew<TSettingInt>(kTauEndPercent, kGroupCalculation, kChainTypes, 0, 0, 100);
    AddNew<TSettingInt>(kMaxNegSlopeStart, kGroupCalculation, kChainTypes, 5, 0, 99999);
    // The lower limit is 0.1 and not 0, so a smoothing window of zero width lies outside the
    // range.
    AddNew<TSettingDouble>(kMaxNegSlopeSmooth, kGroupCalculation, kChainTypes, 4.0, 0.1, 100.0);

    for (int32_t param : kDisplaySwitchParams) {
        // A search that ends at the end of the list means the column isn't hidden: parameter 0
        // starts shown, parameter 10 starts hidden.
        const bool shown = std::find(std::begin(kHiddenColumns), std::end(kHiddenColumns), param) ==
                           std::end(kHiddenColumns);
        // The parameter number itself becomes the setting number. These run from 0 to 58 and so
        // stay clear of the settings from 1000 on.
        AddNew<NXSetting_Bool>(param, kGroupTable, ColumnTypeMask(table, param), shown);
    }
}

void Settings1::AfterLoad()
{
    const auto* tauSwitch = FindAs<NXSetting_Bool>(Id::kTauModeSwitch);
    auto* tauMode = FindAs<TSettingInt>(Id::kTauMode);
    // If either lookup gives null, the mode stays as it is.
    if (tauSwitch && tauMode)
        tauMode->mValue = tauSwitch->Get() ? 1 : 0;
}

// Though const, this hands out a pointer through which the setting can be changed, and
// AttachDetectionSet relies on that. The result can be null and must be tested.
NXSetting_VYDetSet* Settings1::GetDetectionSetting() const
{
    return FindAs<NXSetting_VYDetSet>(Id::kDetectionSet);
}

// Can be called again: an existing detection set is kept, and a null document skips the creation
// but still passes the channel on.
void Settings1::AttachDetectionSet(IUnknown* hostDocument)
{
    NXSetting_VYDetSet* setting = GetDetectionSetting();
    if (!setting)
        return;
    if (!setting->mDetectionSet && hostDocument) {
        ComRef<IVYDetectionService> service =
            ComRef<IVYDetectionService>::Adopt(GetDocumentAttachedService(hostDocument));
        // The creation happens inside the condition, so the order of the tests matters. The set is
        // created even when there is no stored text; the last test decides only whether text is
        // applied to it.
        if (service && SUCCEEDED(service->CreateSettings(setting->mDetectionSet.Out())) &&
            setting->mDetectionSet && !setting->mStoredText.IsEmpty()) {
            // The text can be applied only now that the set exists. It is cleared afterwards, not
            // before, because it is the argument of this call.
            setting->FromText(setting->mStoredText, true);
            setting->mStoredText = KVT::String();
        }
    }
    // Runs whether or not a set was created, so the setting learns its channel even without a host
    // or service.
    setting->SetSourceChannel(mChannel);
}

} // namespace NX::Doc
