// What the host is told about each expression function: names, texts, class GUID and type
// id, parameters with their ranges, sources, and the records its enumerator delivers.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

namespace CalcEnums {

struct ParamRange
{
    double mLower;
    double mUpper;
};

// Event-draw kinds beyond the five drawable ones (0 to 4).
inline constexpr int32_t kDrawKindNotImplemented = -1; // GetEventDrawType answers E_NOTIMPL
inline constexpr int32_t kDrawKindNone = -2;           // GetEventDrawType answers type id 0

struct CalcEnumDescriptor
{
    const wchar_t* mName;
    const wchar_t* mDescription;
    int32_t mReserved;
    const GUID* mClassGuid;
    uint16_t mSubId;
    // 0 until first asked; then type index of the class GUID << 16 | sub-id.
    std::atomic<long> mTypeId;

    // Parameter names and ranges in argument order (mParamCount of each; the template
    // functions' lists go on with "PNEND" and (-1, -1)); aliases end with "ALEND", or with a
    // null entry, which reads as the empty text.
    const wchar_t* const* mParamNames;
    const ParamRange* mParamRanges;
    const wchar_t* const* mAliases;
    int32_t mParamCount;
    int32_t mSourceCount;
    long mFunctionFlags;
    long mResultFlags;
    long mFirstParamFlags; // parameter index 0
    long mOtherParamFlags; // every other parameter
    // The flag mask each source index needs; mAcceptedSources of them (0 to 2).
    int32_t mAcceptedSources;
    long mSourceMasks[2];
    long mParamsKind;       // ICalcNumericParamsFuncClass slot 3
    int32_t mRecordSize;    // bytes of one output record
    int32_t mEventDrawKind; // 0 to 4, or one of the kDrawKind constants above
};

// The fifteen functions, in the order their class objects are made at start-up.
enum class CalcEnumFunction {
    CacheSelector,
    PSCacheSelector,
    CalcAMax,
    CalcBase,
    CalcBase2,
    CalcBulk,
    CAPPeakDet,
    CAPPWF,
    PeakVantConvert,
    ERPeakDet,
    ERStimDet,
    ERStimSOB,
    PSCalcBase,
    PSPeakDet,
    Selector,
};
inline constexpr int kCalcEnumFunctionCount = 15;

CalcEnumDescriptor& GetCalcEnumDescriptor(CalcEnumFunction function);

// The alias terminator, and the parameter list terminator of the template functions.
inline constexpr const wchar_t* kAliasEnd = L"ALEND";
inline constexpr const wchar_t* kParamNameEnd = L"PNEND";

} // namespace CalcEnums
