// Names of the setting numbers. Per-channel settings lie below 2000 (the display switch of
// parameter n has number n), global ones from 2000 to 2999.
#pragma once

#include <cstdint>

namespace NX::Doc::Id {

// Stimulus detection
inline constexpr int32_t kStimulusMethod = 1000; // 2 fixed time, 3 every artefact, 4 first per block
// Serves analysis type 3, while type 4 has kStimulusHeightPopSpike. Separate numbers let the two
// keep separate defaults, 1.0 against 0.0005, so code that reads the height must choose the number
// by type.
inline constexpr int32_t kStimulusHeightEvoked = 1002;
inline constexpr int32_t kStimulusMaxWidth = 1003;
inline constexpr int32_t kStimulusSearchStart = 1004;
inline constexpr int32_t kStimulusPosition = 1005;
// Listed here by subject, but Settings1 puts it in the peak group, with the same types 3 and 4 as
// the stimulus settings.
inline constexpr int32_t kStimulusMinInterval = 1027;
inline constexpr int32_t kStimulusHeightPopSpike = 1028;
// Peak detection
inline constexpr int32_t kMinPeakWidth = 1001;
// One number shared by types 1, 3 and 5, so a new default or limit reaches all three.
inline constexpr int32_t kMinPeakHeight = 1006;
inline constexpr int32_t kDetectionStart = 1007;
inline constexpr int32_t kDetectionEnd = 1008;
inline constexpr int32_t kPeakSearchByHeight = 1009;
// Holds a detection settings object instead of a plain number. It applies to types 0 and 2, and
// the object is attached after construction.
inline constexpr int32_t kDetectionSet = 1010;
// The counterpart of kMinPeakWidth for type 5, with a default of 4 ms where type 1 has 50 ms.
inline constexpr int32_t kMinPeakWidthAP = 1035;
inline constexpr int32_t kWidthFilter = 1036;
// Baseline
inline constexpr int32_t kStartHeightPercent = 1033;
// Type 5 starts from 12 percent and the other types that use a start height from 5, hence a second
// number with the same limits of 5 to 99.
inline constexpr int32_t kStartHeightPercentAP = 1034;
inline constexpr int32_t kBaselineMode = 1039;
// Unlike the heights, this may be negative, so its limits span the whole range of a double.
inline constexpr int32_t kBaselineValue = 1040;
inline constexpr int32_t kEndHeightPercent = 1041;
// Calculations
inline constexpr int32_t kTriangulationStart = 1011;
inline constexpr int32_t kTriangulationEnd = 1012;
inline constexpr int32_t kMidPlateauPercent = 1013;
inline constexpr int32_t kPlateauLineWidth = 1014;
inline constexpr int32_t kAreaStart = 1015;
inline constexpr int32_t kAreaEnd = 1016;
inline constexpr int32_t kRiseStartPercent = 1017;
inline constexpr int32_t kRiseEndPercent = 1018;
inline constexpr int32_t kTauModeSwitch = 1019; // the tau mode's earlier form
inline constexpr int32_t kSlopeStart = 1020;
inline constexpr int32_t kSlopeEnd = 1021;
inline constexpr int32_t kValueTime = 1022;
inline constexpr int32_t kPopSpikeStored1 = 1023; // stored, read by no expression
inline constexpr int32_t kPopSpikeStored2 = 1024;
inline constexpr int32_t kPlateauCenterPercent = 1025;
inline constexpr int32_t kPlateauWidth = 1026;
inline constexpr int32_t kTauStartPercent = 1029;
inline constexpr int32_t kTauEndPercent = 1030;
inline constexpr int32_t kMaxNegSlopeStart = 1031;
inline constexpr int32_t kMaxNegSlopeSmooth = 1032;
inline constexpr int32_t kTauMode = 1037;
inline constexpr int32_t kTauFixedValue = 1038;

// Global
inline constexpr int32_t kGlobalFirst = 2000;
inline constexpr int32_t kGlobalLast = 2999;
inline constexpr int32_t kAnalysisType = 2000;
inline constexpr int32_t kSourceChannel = 2001; // 0-based; selects the per-channel group
inline constexpr int32_t kShowSummary = 2002;
inline constexpr int32_t kDialogPage = 2003;
inline constexpr int32_t kAnalyseSelection = 2004;
inline constexpr int32_t kRegionStartRecord = 2005;
inline constexpr int32_t kRegionStartTick = 2006;
inline constexpr int32_t kRegionEndRecord = 2007;
inline constexpr int32_t kRegionEndTick = 2008;
inline constexpr int32_t kOnline = 2009;
inline constexpr int32_t kShowPeakMarkers = 2010;
inline constexpr int32_t kRegionAnalysed = 2011;
inline constexpr int32_t kNoAnalysis = 2012;
// The Analysis View's marker switches 2013 to 2022, of these parameters in turn.
inline constexpr int32_t kFirstMarker = 2013;
// The position in this list gives the switch number: entry i belongs to kFirstMarker + i, so 2013
// switches parameter 0, 2017 parameter 56 and 2022 parameter 50. Reordering changes what a stored
// switch means, and an eleventh entry would land on 2023, which is kTickSourceObject.
inline constexpr int32_t kMarkerParams[] = {0, 2, 3, 4, 56, 27, 33, 48, 57, 50};
inline constexpr int32_t kTickSourceObject = 2023;
inline constexpr int32_t kDetectorObject = 2024;
inline constexpr int32_t kCalculationObject = 2025;
inline constexpr int32_t kShowLatestRow = 2026;
inline constexpr int32_t kPlotDomainLow = 2027;
inline constexpr int32_t kPlotDomainHigh = 2028;
inline constexpr int32_t kPlotRangeLow = 2029;
inline constexpr int32_t kPlotRangeHigh = 2030;

} // namespace NX::Doc::Id
