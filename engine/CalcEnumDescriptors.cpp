// The descriptors of the fifteen expression functions and their parameter, range and alias
// lists. The texts are the ones the host shows.
#include "engine/CalcEnumDescriptor.h"
#include "platform/hostapi/ICalcNumericParamsFuncClass.h"

#include <limits>

namespace CalcEnums {

namespace {

// The largest finite double, used as the upper end where a range has no practical limit. An open
// lower end is written -kMax, because numeric_limits<double>::min() is the smallest positive
// normal value and not the most negative one.
constexpr double kMax = std::numeric_limits<double>::max();
// These flags serve twice in a row: as the parameter flag words and as the masks that
// AcceptsSource tests. A row's first parameter flags equal its first mask, and the two have to be
// changed together.
constexpr long kChannel = kCalcChannelSource;
constexpr long kEvent = kCalcEventSource;
// Set in the rows whose lists close with kParamNameEnd and NX_END_RANGE. The two cache selectors,
// PeakVantConvert, ERStimSOB and Selector have 0 here and lists without those terminators.
constexpr long kFunctionFlags = kCalcTemplateFunction;
// The same host flag as kEvent, here describing what a function returns and not what it takes. All
// fifteen rows use it.
constexpr long kResultFlags = kCalcEventSource;

// The descriptors hold pointers to these constants, so they need static storage. Every row has
// sub-id 0, which leaves the class GUID alone to tell type ids apart: a type index of 5 gives 5 <<
// 16 = 327680. Two functions with the same GUID would share a type id.
constexpr GUID kCacheSelectorGuid = {
    0x3A4B829E, 0x07AC, 0x4818, {0xA8, 0xAB, 0xD6, 0xC6, 0x68, 0x8B, 0x73, 0x24}};
constexpr GUID kPSCacheSelectorGuid = {
    0xA6B0FED0, 0x2D36, 0x49C7, {0xBB, 0xB1, 0xE4, 0x04, 0xA7, 0x39, 0x9B, 0xCC}};
constexpr GUID kCalcAMaxGuid = {0xDE96C42E, 0xCA64, 0x45C8, {0xBC, 0x7C, 0x03, 0x83, 0x95, 0xB3, 0x9D, 0xB5}};
constexpr GUID kCalcBaseGuid = {0x384CD1DC, 0x2EE1, 0x4C13, {0x9A, 0xE7, 0x81, 0x62, 0xEE, 0x9C, 0x2E, 0xF8}};
constexpr GUID kCalcBase2Guid = {
    0x122609AA, 0x26A4, 0x4EB0, {0x98, 0xD2, 0xDC, 0xFB, 0x1D, 0x72, 0x49, 0xB0}};
constexpr GUID kCalcBulkGuid = {0x97A28B01, 0xD097, 0x4010, {0xAE, 0xAD, 0x0C, 0xA4, 0xF0, 0xAE, 0x18, 0xF3}};
constexpr GUID kCAPPeakDetGuid = {
    0x9D373C5E, 0x089C, 0x4513, {0x8B, 0xD7, 0xC9, 0x4D, 0x08, 0x52, 0xE9, 0xE5}};
constexpr GUID kCAPPWFGuid = {0xC65EE18B, 0x359A, 0x4E56, {0xB2, 0x46, 0x03, 0x2F, 0x61, 0xF2, 0x3E, 0x00}};
constexpr GUID kPeakVantConvertGuid = {
    0x7C02C924, 0x1B03, 0x4F05, {0xB7, 0x9A, 0xF0, 0x11, 0x67, 0x0C, 0xF8, 0x10}};
constexpr GUID kERPeakDetGuid = {
    0x04F08CE1, 0x28BF, 0x4CB1, {0xA0, 0x15, 0x11, 0x18, 0x51, 0x39, 0xF4, 0xD0}};
constexpr GUID kERStimDetGuid = {
    0x212E239E, 0x1CEF, 0x4218, {0xA8, 0x5F, 0x8C, 0xB1, 0xAF, 0x48, 0x5F, 0x94}};
constexpr GUID kERStimSOBGuid = {
    0x77CB83B6, 0x2672, 0x493A, {0xB9, 0xEB, 0x74, 0x48, 0x52, 0xE3, 0x69, 0x25}};
constexpr GUID kPSCalcBaseGuid = {
    0x6C832EF0, 0x0BE7, 0x4246, {0x9E, 0x67, 0xB5, 0x54, 0x3E, 0x73, 0xED, 0x96}};
constexpr GUID kPSPeakDetGuid = {
    0x6102AB5B, 0x8A4B, 0x469C, {0x97, 0x2C, 0xD9, 0x52, 0x4E, 0x06, 0x03, 0x31}};
constexpr GUID kSelectorGuid = {0xCBED28E7, 0x3216, 0x4248, {0xB2, 0x5D, 0xA0, 0xA5, 0x9F, 0x00, 0xAD, 0x73}};

// Each use adds four entries that mParamCount has to include: CalcAMax has five names of its own,
// so its count is 5 + 4 = 9. NX_LIMIT_RANGES must stand at the same position in the matching range
// list, because names and ranges are paired by index.
#define NX_LIMIT_NAMES L"LimitStart Record", L"LimitStart Tick", L"LimitEnd Record", L"LimitEnd Tick"
// Lists of braced rows, which the formatter would take for blocks.
// clang-format off
#define NX_LIMIT_RANGES {-1.0, kMax}, {-1.0, kMax}, {-1.0, kMax}, {-1.0, kMax}
// The partner of kParamNameEnd. It lies at index mParamCount, which GetParamInfo refuses, so the
// host does not get it as a parameter.
#define NX_END_RANGE {-1.0, -1.0}
// clang-format on

// "CacheSelector" and "PSCacheSelector"
constexpr const wchar_t* kCacheSelectorParams[] = {L"Analysis Type", L"Calc Index", L"Convert factor"};
// Both cache selector rows use this list, so a changed limit reaches both. No entry is (0, 0), in
// keeping with their source count of 0.
constexpr ParamRange kCacheSelectorRanges[] = {{0.0, 6.0}, {0.0, 59.0}, {0.0, kMax}};
// GetAlias treats the terminator as a readable entry: index 0 gives the alias, index 1 gives
// "ALEND" itself and index 2 is E_INVALIDARG.
constexpr const wchar_t* kCacheSelectorAliases[] = {L"NXCacheSelector", kAliasEnd};
// The CacheSelector alias appears here too, so that text alone does not tell the two functions
// apart. With two aliases the terminator is at index 2, and index 3 is the first one refused.
constexpr const wchar_t* kPSCacheSelectorAliases[] = {L"NXPSCacheSelector", L"NXCacheSelector", kAliasEnd};

// Index 0 is reported with mFirstParamFlags and each later one with mOtherParamFlags, so moving a
// name to or from the front changes the flags it carries.
constexpr const wchar_t* kCalcAMaxParams[] = {
    L"Tick Source",      L"Event BaseCalc Source", L"Start Height Percent",
    L"Reposition Event", L"End Height Percent",    NX_LIMIT_NAMES,
    kParamNameEnd};
// The leading (0, 0) entries stand at the source arguments, and their number agrees with
// mSourceCount, here 2. The two height percentages reach down to -1, just below the percentage
// scale, while Reposition Event stays within 0 to 1.
constexpr ParamRange kCalcAMaxRanges[] = {{0.0, 0.0},    {0.0, 0.0},      {-1.0, 100.0}, {0.0, 1.0},
                                          {-1.0, 100.0}, NX_LIMIT_RANGES, NX_END_RANGE};
constexpr const wchar_t* kCalcAMaxAliases[] = {L"NXCalcAMax", kAliasEnd};

// Eight names and the four limits give the row's count of 12. A name inserted here needs a range
// at the same index and a higher count; otherwise later names are reported with a neighbour's
// range and the last one is cut off.
constexpr const wchar_t* kCalcBaseParams[] = {L"Tick Source",
                                              L"Event Source",
                                              L"Max Baseline Length (ms)",
                                              L"Noise Tolerance (percentage of height)",
                                              L"Search Start ms after Stimulus",
                                              L"Search End ms after Stimulus",
                                              L"Baseline Mode",
                                              L"Baseline Value",
                                              NX_LIMIT_NAMES,
                                              kParamNameEnd};
// Baseline Mode, at index 6, starts at 0 and not at -1. Baseline Value, at index 7, spans all
// finite doubles, so -70.0 is in range, where a lower end of -1 would exclude it.
constexpr ParamRange kCalcBaseRanges[] = {{0.0, 0.0},      {0.0, 0.0},   {-1.0, kMax}, {-1.0, 100.0},
                                          {-1.0, kMax},    {-1.0, kMax}, {0.0, 2.0},   {-kMax, kMax},
                                          NX_LIMIT_RANGES, NX_END_RANGE};
constexpr const wchar_t* kCalcBaseAliases[] = {L"NXBaseCalc", kAliasEnd};

// The text names BaseCalc as the event source, but the row's mask asks only for kEvent, so
// AcceptsSource does not check which function produced the events.
constexpr const wchar_t* kCalcBase2Params[] = {
    L"Tick Source", L"Event BaseCalc Source",  L"Mid PLT Percent", L"Tau Start",
    L"Tau End",     L"Plateau Center Percent", NX_LIMIT_NAMES,     kParamNameEnd};
// The four entries between the sources and the limits all run from -1 to 100, including the two
// Tau ones, whose names carry no unit.
constexpr ParamRange kCalcBase2Ranges[] = {{0.0, 0.0},    {0.0, 0.0},    {-1.0, 100.0},   {-1.0, 100.0},
                                           {-1.0, 100.0}, {-1.0, 100.0}, NX_LIMIT_RANGES, NX_END_RANGE};
constexpr const wchar_t* kCalcBase2Aliases[] = {L"NXBaseCalc2", kAliasEnd};

// The longest list: 18 names and the four limits make 22, so kParamNameEnd is at index 22. Keep it
// in step with kCalcBulkRanges entry by entry, since nothing compares the two lengths.
constexpr const wchar_t* kCalcBulkParams[] = {L"Tick Source",
                                              L"Calc Base Event Source",
                                              L"Analysis Type",
                                              L"Area Start ms",
                                              L"Area End ms",
                                              L"Tau Mode",
                                              L"Tau Fixed Value",
                                              L"Rise start percent",
                                              L"Rise end percent",
                                              L"Triangulation Start percent",
                                              L"Triangulation End percent",
                                              L"Plateau Width ms",
                                              L"PLT Width ms",
                                              L"Slope Start ms",
                                              L"Slope End ms",
                                              L"Value ms",
                                              L"MaxNegSlope Start ms",
                                              L"MaxNegSlope Smooth ms",
                                              NX_LIMIT_NAMES,
                                              kParamNameEnd};
// The MaxNegSlope entries, at indexes 16 and 17, have finite upper ends. The start is held as an
// integer, and 1000000 fits one where kMax would not. CalcMaxNegSlope clamps the window it derives
// from the smoothing time to 3 to 1000 ticks, whatever value arrives.
constexpr ParamRange kCalcBulkRanges[] = {{0.0, 0.0},        {0.0, 0.0},    {-1.0, 10.0},    {-1.0, kMax},
                                          {-1.0, kMax},      {0.0, 2.0},    {-kMax, kMax},   {-1.0, 100.0},
                                          {-1.0, 100.0},     {-1.0, 100.0}, {-1.0, 100.0},   {-1.0, kMax},
                                          {-1.0, kMax},      {-1.0, kMax},  {-1.0, kMax},    {-1.0, kMax},
                                          {-1.0, 1000000.0}, {-1.0, 100.0}, NX_LIMIT_RANGES, NX_END_RANGE};
constexpr const wchar_t* kCalcBulkAliases[] = {L"NXBulkCalc", kAliasEnd};

// There is one source, so the settings begin at index 1. The count is 3 + 4 = 7.
constexpr const wchar_t* kCAPPeakDetParams[] = {L"Tick Source", L"Min Height", L"Min Width", NX_LIMIT_NAMES,
                                                kParamNameEnd};
constexpr ParamRange kCAPPeakDetRanges[] = {
    {0.0, 0.0}, {-1.0, kMax}, {-1.0, kMax}, NX_LIMIT_RANGES, NX_END_RANGE};
constexpr const wchar_t* kCAPPeakDetAliases[] = {L"CAPPeak", kAliasEnd};

// The count is 7 as for CAPPeakDet, but made of two sources and one setting instead of one source
// and two settings.
constexpr const wchar_t* kCAPPWFParams[] = {L"Tick Source", L"Event Source", L"Min Width at Half Height",
                                            NX_LIMIT_NAMES, kParamNameEnd};
constexpr ParamRange kCAPPWFRanges[] = {{0.0, 0.0}, {0.0, 0.0}, {-1.0, kMax}, NX_LIMIT_RANGES, NX_END_RANGE};
constexpr const wchar_t* kCAPPWFAliases[] = {L"NXCAPPWF", kAliasEnd};

// No kParamNameEnd follows, in keeping with the row's function flags of 0. The count of 6 alone
// bounds this list and its ranges, so it must not exceed their length.
constexpr const wchar_t* kPeakVantConvertParams[] = {L"Tick Source for max", L"Event Source", NX_LIMIT_NAMES};
constexpr ParamRange kPeakVantConvertRanges[] = {{0.0, 0.0}, {0.0, 0.0}, NX_LIMIT_RANGES};
constexpr const wchar_t* kPeakVantConvertAliases[] = {L"VYConvert", L"PVC", kAliasEnd};

// Two sources, three settings and the four limits make 9.
constexpr const wchar_t* kERPeakDetParams[] = {L"Tick Source",
                                               L"Stimulus Event Source",
                                               L"Height",
                                               L"Search Start ms after Stimulus",
                                               L"Search End ms after Stimulus",
                                               NX_LIMIT_NAMES,
                                               kParamNameEnd};
// Height starts at 0 here, so -1 is out of range, unlike for the Height of ERStimDet.
constexpr ParamRange kERPeakDetRanges[] = {{0.0, 0.0},   {0.0, 0.0},      {0.0, kMax}, {-1.0, kMax},
                                           {-1.0, kMax}, NX_LIMIT_RANGES, NX_END_RANGE};
constexpr const wchar_t* kERPeakDetAliases[] = {L"ERPeak", kAliasEnd};

// One source, five settings and the four limits make 10. AcceptsSource refuses source index 1 with
// E_INVALIDARG, as the row accepts a single source.
constexpr const wchar_t* kERStimDetParams[] = {L"Source",      L"Height",     L"Width ms",
                                               L"Skip ms",     L"Min Gap ms", L"OneStimPerBlock_0_or_1",
                                               NX_LIMIT_NAMES, kParamNameEnd};
// The last entry before the limits runs from -1 to 1, which is wider than the two values in the
// parameter's name.
constexpr ParamRange kERStimDetRanges[] = {{0.0, 0.0},   {-1.0, kMax}, {-1.0, kMax},    {-1.0, kMax},
                                           {-1.0, kMax}, {-1.0, 1.0},  NX_LIMIT_RANGES, NX_END_RANGE};
constexpr const wchar_t* kERStimDetAliases[] = {L"ERStimulated", kAliasEnd};

// Index 0 is a plain number and not a source, so the row's source counts, parameter flags and
// masks are all 0. AcceptsSource then answers E_INVALIDARG for every index.
constexpr const wchar_t* kERStimSOBParams[] = {L"Position_ms", NX_LIMIT_NAMES};
constexpr ParamRange kERStimSOBRanges[] = {{0.0, kMax}, NX_LIMIT_RANGES};
constexpr const wchar_t* kERStimSOBAliases[] = {L"NXSOB", kAliasEnd};

// Two sources, three settings and the four limits make 9.
constexpr const wchar_t* kPSCalcBaseParams[] = {L"Tick Source",  L"Stimulus Event Source", L"Slope Start ms",
                                                L"Slope End ms", L"Value At ms",           NX_LIMIT_NAMES,
                                                kParamNameEnd};
constexpr ParamRange kPSCalcBaseRanges[] = {{0.0, 0.0},   {0.0, 0.0},      {-1.0, kMax}, {-1.0, kMax},
                                            {-1.0, kMax}, NX_LIMIT_RANGES, NX_END_RANGE};
constexpr const wchar_t* kPSCalcBaseAliases[] = {L"PSCalc", kAliasEnd};

// Two sources, two settings and the four limits make 8.
constexpr const wchar_t* kPSPeakDetParams[] = {L"Tick Source",   L"Stimulus Event Source", L"Search Start ms",
                                               L"Search End ms", NX_LIMIT_NAMES,           kParamNameEnd};
constexpr ParamRange kPSPeakDetRanges[] = {{0.0, 0.0},   {0.0, 0.0},      {-1.0, kMax},
                                           {-1.0, kMax}, NX_LIMIT_RANGES, NX_END_RANGE};
constexpr const wchar_t* kPSPeakDetAliases[] = {L"PSPeak", kAliasEnd};

// Index 0 is an event source, so the row gives kEvent as its first parameter flags, where the
// other functions with sources give kChannel.
constexpr const wchar_t* kSelectorParams[] = {L"Event Source", L"Calc Index"};
// Calc Index has the same 0 to 59 as in kCacheSelectorRanges, but as a separate copy, so a change
// to one does not reach the other.
constexpr ParamRange kSelectorRanges[] = {{0.0, 0.0}, {0.0, 59.0}};
// A null entry ends this list in place of kAliasEnd. Index 1 therefore reads as the empty text and
// not as "ALEND", and index 2 is still refused.
constexpr const wchar_t* kSelectorAliases[] = {L"NXSelector", nullptr};

#undef NX_LIMIT_NAMES
#undef NX_LIMIT_RANGES
#undef NX_END_RANGE

// Five rows share this text: CalcAMax, CalcBase, CalcBase2, CalcBulk and ERPeakDet. A change here
// alters what the host shows for all of them.
constexpr const wchar_t* kDetectsEvokedPeaks = L"Detects Evoked Response Peaks";

// Name, description, class GUID, lists, parameter and source counts, function flags, the
// two parameter flag words, accepted sources with their masks, parameters kind, record size
// and event-draw kind.
constinit CalcEnumDescriptor gDescriptors[kCalcEnumFunctionCount] = {
    {L"CacheSelector",
     L"Select which NX calc to output",
     0,
     &kCacheSelectorGuid,
     0,
     0,
     kCacheSelectorParams,
     kCacheSelectorRanges,
     kCacheSelectorAliases,
     3,
     0,
     0,
     kResultFlags,
     0,
     0,
     0,
     {0, 0},
     1,
     16,
     kDrawKindNotImplemented},
    {L"PSCacheSelector",
     L"Select which NX calc to output, Population Spike version",
     0,
     &kPSCacheSelectorGuid,
     0,
     0,
     kCacheSelectorParams,
     kCacheSelectorRanges,
     kPSCacheSelectorAliases,
     3,
     0,
     0,
     kResultFlags,
     0,
     0,
     0,
     {0, 0},
     1,
     16,
     kDrawKindNotImplemented},
    {L"CalcAMax",
     kDetectsEvokedPeaks,
     0,
     &kCalcAMaxGuid,
     0,
     0,
     kCalcAMaxParams,
     kCalcAMaxRanges,
     kCalcAMaxAliases,
     9,
     2,
     kFunctionFlags,
     kResultFlags,
     kChannel,
     kEvent,
     2,
     {kChannel, kEvent},
     1,
     72,
     4},
    {L"CalcBase",
     kDetectsEvokedPeaks,
     0,
     &kCalcBaseGuid,
     0,
     0,
     kCalcBaseParams,
     kCalcBaseRanges,
     kCalcBaseAliases,
     12,
     2,
     kFunctionFlags,
     kResultFlags,
     kChannel,
     kEvent,
     2,
     {kChannel, kEvent},
     1,
     48,
     4},
    {L"CalcBase2",
     kDetectsEvokedPeaks,
     0,
     &kCalcBase2Guid,
     0,
     0,
     kCalcBase2Params,
     kCalcBase2Ranges,
     kCalcBase2Aliases,
     10,
     2,
     kFunctionFlags,
     kResultFlags,
     kChannel,
     kEvent,
     2,
     {kChannel, kEvent},
     1,
     112,
     4},
    {L"CalcBulk",
     kDetectsEvokedPeaks,
     0,
     &kCalcBulkGuid,
     0,
     0,
     kCalcBulkParams,
     kCalcBulkRanges,
     kCalcBulkAliases,
     22,
     2,
     kFunctionFlags,
     kResultFlags,
     kChannel,
     kEvent,
     2,
     {kChannel, kEvent},
     1,
     344,
     1},
    {L"CAPPeakDet",
     L"Detects Cardiac Action Potential Peaks",
     0,
     &kCAPPeakDetGuid,
     0,
     0,
     kCAPPeakDetParams,
     kCAPPeakDetRanges,
     kCAPPeakDetAliases,
     7,
     1,
     kFunctionFlags,
     kResultFlags,
     kChannel,
     kEvent,
     1,
     {kChannel, 0},
     1,
     24,
     0},
    {L"CAPPWF",
     L"Filters Cardiac Action Potential peaks by FWHH",
     0,
     &kCAPPWFGuid,
     0,
     0,
     kCAPPWFParams,
     kCAPPWFRanges,
     kCAPPWFAliases,
     7,
     2,
     kFunctionFlags,
     kResultFlags,
     kChannel,
     kEvent,
     2,
     {kChannel, kEvent},
     1,
     24,
     0},
    {L"PeakVantConvert",
     L"VY to NX Event Conversion",
     0,
     &kPeakVantConvertGuid,
     0,
     0,
     kPeakVantConvertParams,
     kPeakVantConvertRanges,
     kPeakVantConvertAliases,
     6,
     2,
     0,
     kResultFlags,
     kChannel,
     kEvent,
     2,
     {kChannel, kEvent},
     2,
     24,
     3},
    {L"ERPeakDet",
     kDetectsEvokedPeaks,
     0,
     &kERPeakDetGuid,
     0,
     0,
     kERPeakDetParams,
     kERPeakDetRanges,
     kERPeakDetAliases,
     9,
     2,
     kFunctionFlags,
     kResultFlags,
     kChannel,
     kEvent,
     2,
     {kChannel, kEvent},
     1,
     24,
     0},
    {L"ERStimDet",
     L"Detects Evoked Response Stimuli",
     0,
     &kERStimDetGuid,
     0,
     0,
     kERStimDetParams,
     kERStimDetRanges,
     kERStimDetAliases,
     10,
     1,
     kFunctionFlags,
     kResultFlags,
     kChannel,
     kEvent,
     1,
     {kChannel, 0},
     1,
     24,
     0},
    {L"ERStimSOB",
     L"Detects Evoked Response Stimuli",
     0,
     &kERStimSOBGuid,
     0,
     0,
     kERStimSOBParams,
     kERStimSOBRanges,
     kERStimSOBAliases,
     5,
     0,
     0,
     kResultFlags,
     0,
     0,
     0,
     {0, 0},
     1,
     24,
     0},
    {L"PSCalcBase",
     L"Calculates Baseline etc for Population Spike mode",
     0,
     &kPSCalcBaseGuid,
     0,
     0,
     kPSCalcBaseParams,
     kPSCalcBaseRanges,
     kPSCalcBaseAliases,
     9,
     2,
     kFunctionFlags,
     kResultFlags,
     kChannel,
     kEvent,
     2,
     {kChannel, kEvent},
     1,
     344,
     4},
    {L"PSPeakDet",
     L"Detects Population Spike Responses",
     0,
     &kPSPeakDetGuid,
     0,
     0,
     kPSPeakDetParams,
     kPSPeakDetRanges,
     kPSPeakDetAliases,
     8,
     2,
     kFunctionFlags,
     kResultFlags,
     kChannel,
     kEvent,
     2,
     {kChannel, kEvent},
     1,
     24,
     2},
    {L"Selector",
     L"Select which NX calc to output",
     0,
     &kSelectorGuid,
     0,
     0,
     kSelectorParams,
     kSelectorRanges,
     kSelectorAliases,
     2,
     1,
     0,
     kResultFlags,
     kEvent,
     kEvent,
     1,
     {kEvent, 0},
     1,
     16,
     kDrawKindNone},
};

} // namespace

// The result is not const because the type id is cached in the descriptor when first asked for.
// The table is constinit, so it is ready before any dynamic initialiser runs, and static class
// objects can take their descriptors at start-up whatever the order of the source files.
CalcEnumDescriptor& GetCalcEnumDescriptor(CalcEnumFunction function)
{
    // The enumerator value is the row index, so the table must keep the order of CalcEnumFunction:
    // Selector, the last of fifteen, is row 14. There is no range check, so the argument must be a
    // named value.
    return gDescriptors[static_cast<int>(function)];
}

} // namespace CalcEnums
