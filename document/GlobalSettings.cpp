/*
 * Registers the file-wide settings once, at construction, each with its id, the global group, a
 * mask for types 0 to 5 and a default; the numeric ones also carry bounds. Other code then reads
 * them by id, so an id left out here has no entry in this group.
 */
#include "document/GlobalSettings.h"

#include "document/NXSettingIO.h"
#include "document/NXSetting_Bool.h"
#include "document/SettingIds.h"

#include <iterator>
#include <limits>

namespace NX::Doc {

namespace {

// Every global setting applies to every analysis type: the expressions of each read the type,
// the source channel, the region and the formula objects.
constexpr int32_t kGlobalMask = TypeMask({0, 1, 2, 3, 4, 5});
constexpr long kLongMax = std::numeric_limits<long>::max();
// The lower bound is written as -kAnyDouble because numeric_limits<double>::min() is the smallest
// positive normal value, not the most negative one.
constexpr double kAnyDouble = std::numeric_limits<double>::max();

} // namespace

GlobalSettings::GlobalSettings()
{
    using namespace Id;
    AddNew<TSettingInt>(kAnalysisType, kGroupGlobal, kGlobalMask, 0, 0, 6);
    AddNew<TSettingLong>(kSourceChannel, kGroupGlobal, kGlobalMask, 0L, 0L, 32L);
    // -1 is both default and lower bound, so an id that names no object yet still lies within its
    // range.
    for (int32_t id : {kTickSourceObject, kDetectorObject, kCalculationObject})
        AddNew<TSettingLong>(id, kGroupGlobal, kGlobalMask, -1L, -1L, kLongMax);
    AddNew<NXSetting_Bool>(kShowSummary, kGroupGlobal, kGlobalMask, true);
    AddNew<TSettingInt>(kDialogPage, kGroupGlobal, kGlobalMask, 0, 0, 4);
    AddNew<NXSetting_Bool>(kAnalyseSelection, kGroupGlobal, kGlobalMask, false);
    for (int32_t id : {kRegionStartRecord, kRegionStartTick, kRegionEndRecord, kRegionEndTick})
        AddNew<TSettingLong>(id, kGroupGlobal, kGlobalMask, -1L, -1L, kLongMax);
    AddNew<NXSetting_Bool>(kOnline, kGroupGlobal, kGlobalMask, false);
    AddNew<NXSetting_Bool>(kShowPeakMarkers, kGroupGlobal, kGlobalMask, true);
    // This flag and the next start as opposites, the same state that clearing the results leaves.
    AddNew<NXSetting_Bool>(kRegionAnalysed, kGroupGlobal, kGlobalMask, false);
    AddNew<NXSetting_Bool>(kNoAnalysis, kGroupGlobal, kGlobalMask, true);
    // Switch ids follow the array order: entry 0 gets kFirstMarker, entry 2 gets kFirstMarker + 2.
    // MarkerSet::SettingOf repeats this sum.
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(kMarkerParams)); ++i)
        AddNew<NXSetting_Bool>(kFirstMarker + i, kGroupGlobal, kGlobalMask, true);
    AddNew<NXSetting_Bool>(kShowLatestRow, kGroupGlobal, kGlobalMask, false);
    for (int32_t id : {kPlotDomainLow, kPlotDomainHigh, kPlotRangeLow, kPlotRangeHigh})
        AddNew<TSettingDouble>(id, kGroupGlobal, kGlobalMask, 0.0, -kAnyDouble, kAnyDouble);
}

} // namespace NX::Doc
