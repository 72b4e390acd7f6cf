// The class objects of the fifteen expression functions, read through the host's
// interfaces: names, aliases, descriptions, type ids, parameters with their ranges, sources;
// and enumerator creation, plain and aggregated.
#include "engine/CalcEnumNumericParamsClass.h"
#include "engine/tests/EnumeratorTestAlgorithm.h"
#include "engine/tests/EnumeratorTestSources.h"

#include "base/String.h"
#include "platform/hostapi/ICalcNumericParamsFuncClass.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace EnumeratorTest {
namespace {

using CalcEnums::CalcEnumDescriptor;
using CalcEnums::CalcEnumFunction;
using TestClass = CalcEnums::CalcEnumNumericParamsClass<PeakEnumerator>;

// Marks a range without an upper bound. The ranges are compared with EXPECT_EQ, so a descriptor
// has to hold this exact double; infinity would not match.
constexpr double kMax = std::numeric_limits<double>::max();
// kCh and kEv serve twice in the rows: as the flags expected for a parameter and as the mask that
// a source index needs.
constexpr long kCh = kCalcChannelSource;
constexpr long kEv = kCalcEventSource;
// Expected in functionFlags. Five rows hold 0 there instead: both cache selectors,
// PeakVantConvert, ERStimSOB and Selector.
constexpr long kFn = kCalcTemplateFunction;

// The lower limit comes first here, while GetParamInfo hands out the upper one first. Both are
// doubles, so a mix-up would compile and show only as a failed comparison.
struct Param
{
    const wchar_t* name;
    double lower, upper;
};

// What one function's class object should report. Rows() fills it by position, so the member order
// here and the value order there must change together; neighbouring longs that trade places still
// compile.
struct Row
{
    CalcEnumFunction function;
    const wchar_t* name;
    std::vector<const wchar_t*> aliases; // the terminator ("ALEND", or the empty text) included
    const wchar_t* description;
    GUID guid;
    // The position in this list is the parameter index passed to GetParamInfo, and the list's size
    // is the expected parameter count.
    std::vector<Param> params; // the limits included
    // firstFlags is expected for parameter 0 and otherFlags for each later one, the appended
    // limits included. For CalcAMax that means kCh at index 0 and kEv at indices 1 to 8.
    long sourceCount, functionFlags, firstFlags, otherFlags;
    // Holds as many entries as sourceCount says. The test loops over this list and checks
    // sourceCount on its own, so a new row needs both to agree.
    std::vector<long> sourceMasks; // what each source index needs
    long paramsKind;
    int recordSize, drawKind;
};

// Works on its own copy of the list and appends the four limits after the function's own
// parameters: CalcAMax's 5 become 9, CalcBulk's 18 become 22. The cache selectors and Selector
// have no limits and skip this call.
std::vector<Param> WithLimits(std::vector<Param> params)
{
    // The order matters, because the limits are checked by index like the other parameters. Their
    // lower bound is -1, not 0.
    for (const wchar_t* name :
         {L"LimitStart Record", L"LimitStart Tick", L"LimitEnd Record", L"LimitEnd Tick"})
        params.push_back({name, -1.0, kMax});
    return params;
}

const wchar_t* const kErPeaks = L"Detects Evoked Response Peaks";

// Each row carries its CalcEnumFunction and the test looks the descriptor up by it, so the order
// of the rows is free. Their number is not: it must equal kCalcEnumFunctionCount, so a new
// function needs a row here.
std::vector<Row> Rows()
{
    // Shared by the two cache selectors, which differ in name, aliases, description and GUID but
    // take the same three parameters and no sources.
    const std::vector<Param> cacheSelector = {
        {L"Analysis Type", 0, 6}, {L"Calc Index", 0, 59}, {L"Convert factor", 0, kMax}};
    // Two rows break the common pattern on purpose: Selector's alias list ends in the empty text
    // instead of "ALEND", and PeakVantConvert is the one row with a paramsKind of 2.
    return {
        {CalcEnumFunction::CacheSelector,
         L"CacheSelector",
         {L"NXCacheSelector", L"ALEND"},
         L"Select which NX calc to output",
         {0x3A4B829E, 0x07AC, 0x4818, {0xA8, 0xAB, 0xD6, 0xC6, 0x68, 0x8B, 0x73, 0x24}},
         cacheSelector,
         0,
         0,
         0,
         0,
         {},
         1,
         16,
         CalcEnums::kDrawKindNotImplemented},
        {CalcEnumFunction::PSCacheSelector,
         L"PSCacheSelector",
         {L"NXPSCacheSelector", L"NXCacheSelector", L"ALEND"},
         L"Select which NX calc to output, Population Spike version",
         {0xA6B0FED0, 0x2D36, 0x49C7, {0xBB, 0xB1, 0xE4, 0x04, 0xA7, 0x39, 0x9B, 0xCC}},
         cacheSelector,
         0,
         0,
         0,
         0,
         {},
         1,
         16,
         CalcEnums::kDrawKindNotImplemented},
        {CalcEnumFunction::CalcAMax,
         L"CalcAMax",
         {L"NXCalcAMax", L"ALEND"},
         kErPeaks,
         {0xDE96C42E, 0xCA64, 0x45C8, {0xBC, 0x7C, 0x03, 0x83, 0x95, 0xB3, 0x9D, 0xB5}},
         WithLimits({{L"Tick Source", 0, 0},
                     {L"Event BaseCalc Source", 0, 0},
                     {L"Start Height Percent", -1, 100},
                     {L"Reposition Event", 0, 1},
                     {L"End Height Percent", -1, 100}}),
         2,
         kFn,
         kCh,
         kEv,
         {kCh, kEv},
         1,
         72,
         4},
        {CalcEnumFunction::CalcBase,
         L"CalcBase",
         {L"NXBaseCalc", L"ALEND"},
         kErPeaks,
         {0x384CD1DC, 0x2EE1, 0x4C13, {0x9A, 0xE7, 0x81, 0x62, 0xEE, 0x9C, 0x2E, 0xF8}},
         WithLimits({{L"Tick Source", 0, 0},
                     {L"Event Source", 0, 0},
                     {L"Max Baseline Length (ms)", -1, kMax},
                     {L"Noise Tolerance (percentage of height)", -1, 100},
                     {L"Search Start ms after Stimulus", -1, kMax},
                     {L"Search End ms after Stimulus", -1, kMax},
                     {L"Baseline Mode", 0, 2},
                     {L"Baseline Value", -kMax, kMax}}),
         2,
         kFn,
         kCh,
         kEv,
         {kCh, kEv},
         1,
         48,
         4},
        {CalcEnumFunction::CalcBase2,
         L"CalcBase2",
         {L"NXBaseCalc2", L"ALEND"},
         kErPeaks,
         {0x122609AA, 0x26A4, 0x4EB0, {0x98, 0xD2, 0xDC, 0xFB, 0x1D, 0x72, 0x49, 0xB0}},
         WithLimits({{L"Tick Source", 0, 0},
                     {L"Event BaseCalc Source", 0, 0},
                     {L"Mid PLT Percent", -1, 100},
                     {L"Tau Start", -1, 100},
                     {L"Tau End", -1, 100},
                     {L"Plateau Center Percent", -1, 100}}),
         2,
         kFn,
         kCh,
         kEv,
         {kCh, kEv},
         1,
         112,
         4},
        {CalcEnumFunction::CalcBulk,
         L"CalcBulk",
         {L"NXBulkCalc", L"ALEND"},
         kErPeaks,
         {0x97A28B01, 0xD097, 0x4010, {0xAE, 0xAD, 0x0C, 0xA4, 0xF0, 0xAE, 0x18, 0xF3}},
         WithLimits({{L"Tick Source", 0, 0},
                     {L"Calc Base Event Source", 0, 0},
                     {L"Analysis Type", -1, 10},
                     {L"Area Start ms", -1, kMax},
                     {L"Area End ms", -1, kMax},
                     {L"Tau Mode", 0, 2},
                     {L"Tau Fixed Value", -kMax, kMax},
                     {L"Rise start percent", -1, 100},
                     {L"Rise end percent", -1, 100},
                     {L"Triangulation Start percent", -1, 100},
                     {L"Triangulation End percent", -1, 100},
                     {L"Plateau Width ms", -1, kMax},
                     {L"PLT Width ms", -1, kMax},
                     {L"Slope Start ms", -1, kMax},
                     {L"Slope End ms", -1, kMax},
                     {L"Value ms", -1, kMax},
                     {L"MaxNegSlope Start ms", -1, 1000000},
                     {L"MaxNegSlope Smooth ms", -1, 100}}),
         2,
         kFn,
         kCh,
         kEv,
         {kCh, kEv},
         1,
         344,
         1},
        {CalcEnumFunction::CAPPeakDet,
         L"CAPPeakDet",
         {L"CAPPeak", L"ALEND"},
         L"Detects Cardiac Action Potential Peaks",
         {0x9D373C5E, 0x089C, 0x4513, {0x8B, 0xD7, 0xC9, 0x4D, 0x08, 0x52, 0xE9, 0xE5}},
         WithLimits({{L"Tick Source", 0, 0}, {L"Min Height", -1, kMax}, {L"Min Width", -1, kMax}}),
         1,
         kFn,
         kCh,
         kEv,
         {kCh},
         1,
         24,
         0},
        {CalcEnumFunction::CAPPWF,
         L"CAPPWF",
         {L"NXCAPPWF", L"ALEND"},
         L"Filters Cardiac Action Potential peaks by FWHH",
         {0xC65EE18B, 0x359A, 0x4E56, {0xB2, 0x46, 0x03, 0x2F, 0x61, 0xF2, 0x3E, 0x00}},
         WithLimits(
             {{L"Tick Source", 0, 0}, {L"Event Source", 0, 0}, {L"Min Width at Half Height", -1, kMax}}),
         2,
         kFn,
         kCh,
         kEv,
         {kCh, kEv},
         1,
         24,
         0},
        {CalcEnumFunction::PeakVantConvert,
         L"PeakVantConvert",
         {L"VYConvert", L"PVC", L"ALEND"},
         L"VY to NX Event Conversion",
         {0x7C02C924, 0x1B03, 0x4F05, {0xB7, 0x9A, 0xF0, 0x11, 0x67, 0x0C, 0xF8, 0x10}},
         WithLimits({{L"Tick Source for max", 0, 0}, {L"Event Source", 0, 0}}),
         2,
         0,
         kCh,
         kEv,
         {kCh, kEv},
         2,
         24,
         3},
        {CalcEnumFunction::ERPeakDet,
         L"ERPeakDet",
         {L"ERPeak", L"ALEND"},
         kErPeaks,
         {0x04F08CE1, 0x28BF, 0x4CB1, {0xA0, 0x15, 0x11, 0x18, 0x51, 0x39, 0xF4, 0xD0}},
         WithLimits({{L"Tick Source", 0, 0},
                     {L"Stimulus Event Source", 0, 0},
                     {L"Height", 0, kMax},
                     {L"Search Start ms after Stimulus", -1, kMax},
                     {L"Search End ms after Stimulus", -1, kMax}}),
         2,
         kFn,
         kCh,
         kEv,
         {kCh, kEv},
         1,
         24,
         0},
        {CalcEnumFunction::ERStimDet,
         L"ERStimDet",
         {L"ERStimulated", L"ALEND"},
         L"Detects Evoked Response Stimuli",
         {0x212E239E, 0x1CEF, 0x4218, {0xA8, 0x5F, 0x8C, 0xB1, 0xAF, 0x48, 0x5F, 0x94}},
         WithLimits({{L"Source", 0, 0},
                     {L"Height", -1, kMax},
                     {L"Width ms", -1, kMax},
                     {L"Skip ms", -1, kMax},
                     {L"Min Gap ms", -1, kMax},
                     {L"OneStimPerBlock_0_or_1", -1, 1}}),
         1,
         kFn,
         kCh,
         kEv,
         {kCh},
         1,
         24,
         0},
        {CalcEnumFunction::ERStimSOB,
         L"ERStimSOB",
         {L"NXSOB", L"ALEND"},
         L"Detects Evoked Response Stimuli",
         {0x77CB83B6, 0x2672, 0x493A, {0xB9, 0xEB, 0x74, 0x48, 0x52, 0xE3, 0x69, 0x25}},
         WithLimits({{L"Position_ms", 0, kMax}}),
         0,
         0,
         0,
         0,
         {},
         1,
         24,
         0},
        {CalcEnumFunction::PSCalcBase,
         L"PSCalcBase",
         {L"PSCalc", L"ALEND"},
         L"Calculates Baseline etc for Population Spike mode",
         {0x6C832EF0, 0x0BE7, 0x4246, {0x9E, 0x67, 0xB5, 0x54, 0x3E, 0x73, 0xED, 0x96}},
         WithLimits({{L"Tick Source", 0, 0},
                     {L"Stimulus Event Source", 0, 0},
                     {L"Slope Start ms", -1, kMax},
                     {L"Slope End ms", -1, kMax},
                     {L"Value At ms", -1, kMax}}),
         2,
         kFn,
         kCh,
         kEv,
         {kCh, kEv},
         1,
         344,
         4},
        {CalcEnumFunction::PSPeakDet,
         L"PSPeakDet",
         {L"PSPeak", L"ALEND"},
         L"Detects Population Spike Responses",
         {0x6102AB5B, 0x8A4B, 0x469C, {0x97, 0x2C, 0xD9, 0x52, 0x4E, 0x06, 0x03, 0x31}},
         WithLimits({{L"Tick Source", 0, 0},
                     {L"Stimulus Event Source", 0, 0},
                     {L"Search Start ms", -1, kMax},
                     {L"Search End ms", -1, kMax}}),
         2,
         kFn,
         kCh,
         kEv,
         {kCh, kEv},
         1,
         24,
         2},
        {CalcEnumFunction::Selector,
         L"Selector",
         {L"NXSelector", L""},
         L"Select which NX calc to output",
         {0xCBED28E7, 0x3216, 0x4248, {0xB2, 0x5D, 0xA0, 0xA5, 0x9F, 0x00, 0xAD, 0x73}},
         {{L"Event Source", 0, 0}, {L"Calc Index", 0, 59}},
         1,
         0,
         kEv,
         kEv,
         {kEv},
         1,
         16,
         CalcEnums::kDrawKindNone},
    };
}

// Puts a text handed out by a getter into a String through Attach, so that it is compared by
// content and the tests need no release of their own. Call it once for each text received.
KVT::String Take(IAutoKVTString* text)
{
    KVT::String s;
    s.Attach(text);
    return s;
}

// Builds a class object for each row and asks it everything a host can ask. A failed ASSERT ends
// the whole test, leaving the later rows unchecked, while a failed EXPECT lets the row go on.
TEST(DescriptorTable, EveryFunctionTellsTheHostWhatItIs)
{
    // Installed before any class object is asked for its id, since the expected ids are worked out
    // from this registry's indices.
    FakeTypeRegistry& registry = InstallFakeTypeRegistry();
    const std::vector<Row> rows = Rows();
    // Catches a function that was added without a row; the loop below would otherwise pass over it
    // in silence.
    ASSERT_EQ(static_cast<size_t>(CalcEnums::kCalcEnumFunctionCount), rows.size());
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << static_cast<const wchar_t*>(row.name));
        CalcEnumDescriptor& descriptor = CalcEnums::GetCalcEnumDescriptor(row.function);
        // Lives on the stack for one pass of the loop. That works because the class object's
        // lifetime does not hang on its reference count, as the next test shows.
        TestClass object(descriptor);
        // The calls go through the two interface pointers, not the object, so they take the same
        // virtual path as a host's calls.
        ICalcEnumClass2* calcClass = &object;
        ICalcNumericParamsFuncClass* params = &object;

        IAutoKVTString* text = nullptr;
        ASSERT_EQ(S_OK, calcClass->GetFunctionName(&text));
        EXPECT_EQ(KVT::String(row.name), Take(text));
        ASSERT_EQ(S_OK, calcClass->GetDescription(&text));
        EXPECT_EQ(KVT::String(row.description), Take(text));
        // Starts at -1 so that the expected 0 can only come from the getter.
        long value = -1;
        EXPECT_EQ(S_OK, calcClass->GetReserved(&value));
        EXPECT_EQ(0, value);

        // The terminator is read like any other alias. PeakVantConvert gives VYConvert, PVC and
        // ALEND at indices 0 to 2, and index 3 is refused below.
        for (size_t i = 0; i < row.aliases.size(); ++i) {
            ASSERT_EQ(S_OK, params->GetAlias(static_cast<long>(i), &text));
            EXPECT_EQ(KVT::String(row.aliases[i]), Take(text)) << "alias " << i;
        }
        // The pointer still holds the last alias, which Take has already taken over. Clearing it
        // lets the check below prove that a refused index leaves the out pointer alone.
        text = nullptr;
        EXPECT_EQ(E_INVALIDARG, params->GetAlias(static_cast<long>(row.aliases.size()), &text));
        EXPECT_EQ(E_INVALIDARG, params->GetAlias(-1, &text));
        EXPECT_EQ(nullptr, text);

        // Type id: type index of the class GUID << 16, computed once and kept.
        unsigned long classId = 0;
        ASSERT_EQ(S_OK, calcClass->GetClassId(&classId));
        // With a type index of 5, for example, the id is 5 << 16 = 0x50000; the low 16 bits stay
        // zero.
        EXPECT_EQ(static_cast<unsigned long>(registry.IndexOf(row.guid)) << 16, classId);
        // The registry counts its calls. An unchanged count after the second GetClassId shows that
        // the id came from the kept value and not from another lookup that happened to agree.
        const int calls = registry.mCalls;
        unsigned long again = 0;
        calcClass->GetClassId(&again);
        EXPECT_EQ(classId, again);
        EXPECT_EQ(calls, registry.mCalls);

        // sourceCount and functionFlags start at -1 because 0 is a valid expected value in several
        // rows and would hide a getter that wrote nothing.
        long typeId = 0, paramCount = 0, sourceCount = -1, functionFlags = -1, resultFlags = 0;
        ASSERT_EQ(S_OK, params->GetFunctionInfo(&text, &typeId, &paramCount, &sourceCount, &functionFlags,
                                                &resultFlags));
        EXPECT_EQ(KVT::String(row.name), Take(text));
        EXPECT_EQ(static_cast<long>(classId), typeId);
        EXPECT_EQ(static_cast<long>(row.params.size()), paramCount);
        EXPECT_EQ(row.sourceCount, sourceCount);
        EXPECT_EQ(row.functionFlags, functionFlags);
        // The same for every function, so it stands here and not in Row.
        EXPECT_EQ(0x40000000, resultFlags);

        for (size_t i = 0; i < row.params.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "parameter " << i);
            double upper = 0, lower = 0;
            long flags = 0;
            ASSERT_EQ(S_OK, params->GetParamInfo(static_cast<long>(i), &upper, &lower, &flags, &text));
            EXPECT_EQ(KVT::String(row.params[i].name), Take(text));
            EXPECT_EQ(row.params[i].lower, lower);
            EXPECT_EQ(row.params[i].upper, upper);
            EXPECT_EQ(i == 0 ? row.firstFlags : row.otherFlags, flags);
        }
        // All out pointers are null, so the index has to be refused before anything is written
        // through them.
        EXPECT_EQ(E_INVALIDARG, params->GetParamInfo(static_cast<long>(row.params.size()), nullptr, nullptr,
                                                     nullptr, nullptr));
        EXPECT_EQ(E_INVALIDARG, params->GetParamInfo(-1, nullptr, nullptr, nullptr, nullptr));

        for (size_t i = 0; i < row.sourceMasks.size(); ++i) {
            const long mask = row.sourceMasks[i];
            // Picks the kind of source that this index must turn down: an event source where a
            // channel is needed, a channel where an event source is needed.
            const long other = mask == kCh ? kEv : kCh;
            EXPECT_EQ(S_OK, params->AcceptsSource(static_cast<long>(i), mask)) << "source " << i;
            // Extra bits beside the needed one must not matter, so the mask is tested for its bit
            // and not for equality.
            EXPECT_EQ(S_OK, params->AcceptsSource(static_cast<long>(i), mask | 0x1234)) << "source " << i;
            // S_FALSE is a success code, so SUCCEEDED would not tell it from S_OK; the exact value
            // has to be compared.
            EXPECT_EQ(S_FALSE, params->AcceptsSource(static_cast<long>(i), other)) << "source " << i;
        }
        // An index past the last source is an error, not a plain "no", even when both kinds are
        // offered. For rows without sources this already holds at index 0.
        EXPECT_EQ(E_INVALIDARG, params->AcceptsSource(static_cast<long>(row.sourceMasks.size()), kCh | kEv));

        // value still holds the 0 from GetReserved, and the rows expect 1 or 2, so a getter that
        // writes nothing fails here.
        EXPECT_EQ(S_OK, params->GetParamsKind(&value));
        EXPECT_EQ(row.paramsKind, value);
        // The record size and the draw kind are read straight from the descriptor, not through an
        // interface.
        EXPECT_EQ(row.recordSize, descriptor.mRecordSize);
        EXPECT_EQ(row.drawKind, descriptor.mEventDrawKind);
    }
}

// Checks pointer identity, the fixed reference count, name ownership and the category on one class
// object, CalcAMax, standing in for the rest.
TEST(DescriptorTable, ClassObjectFacesAndNames)
{
    InstallFakeTypeRegistry();
    TestClass object(CalcEnums::GetCalcEnumDescriptor(CalcEnumFunction::CalcAMax));
    // The cast goes through ICalcEnumClass2 to settle which base's IUnknown is meant; it is the
    // same face that the loop below expects back.
    IUnknown* unknown = static_cast<ICalcEnumClass2*>(&object);
    void* p = nullptr;
    for (const IID* iid : {&IID_IUnknown, &IID_IHUXClassObject, &IID_ICalcEnumClass2}) {
        EXPECT_EQ(S_OK, unknown->QueryInterface(*iid, &p));
        // Both sides are turned into void* after the cast to the base, since each base has its own
        // address within the object. COM also demands that IUnknown give one and the same pointer
        // every time.
        EXPECT_EQ(static_cast<void*>(static_cast<ICalcEnumClass2*>(&object)), p);
    }
    EXPECT_EQ(S_OK, unknown->QueryInterface(IID_ICalcNumericParamsFuncClass, &p));
    EXPECT_EQ(static_cast<void*>(static_cast<ICalcNumericParamsFuncClass*>(&object)), p);
    // A class object is not an enumerator itself; those come from CreateEnum.
    EXPECT_EQ(E_NOINTERFACE, unknown->QueryInterface(IID_ICalcEnum, &p));
    // The count stays at 1 whichever way it is called, so the QueryInterface calls above need no
    // matching Release.
    EXPECT_EQ(1u, unknown->AddRef());
    EXPECT_EQ(1u, unknown->Release());
    EXPECT_EQ(static_cast<IHUXClassObject*>(&object), object.GetClassObject());
    // Expects the object built last to be the head, so no other HUXClassObject may be constructed
    // between the constructor above and this line.
    EXPECT_EQ(static_cast<HUXClassObject*>(&object), HUXClassObject::GetHead());

    // A fresh BSTR every time; one passed in is freed.
    BSTR first = nullptr;
    ASSERT_EQ(S_OK, object.GetName(&first));
    EXPECT_STREQ(L"CalcAMax", first);
    BSTR second = SysAllocString(L"old");
    ASSERT_EQ(S_OK, object.GetName(&second));
    EXPECT_STREQ(L"CalcAMax", second);
    // first must still be allocated here. Were it freed earlier, the allocator could reuse its
    // address for second and the comparison would mean nothing.
    EXPECT_NE(first, second);
    SysFreeString(first);
    SysFreeString(second);

    const GUID* category = nullptr;
    EXPECT_EQ(S_OK, object.GetCategory(&category));
    EXPECT_EQ(kCalcEnumCategory, *category);
    // An equal GUID at another address, so that IsCategory has to compare the contents and not the
    // pointers.
    GUID copy = kCalcEnumCategory;
    EXPECT_EQ(S_OK, object.IsCategory(category));
    EXPECT_EQ(S_OK, object.IsCategory(&copy));
    EXPECT_EQ(S_FALSE, object.IsCategory(&IID_IUnknown));
    EXPECT_EQ(S_FALSE, object.IsCategory(nullptr));
    // Set to something other than null, so that the null found after the call proves that the
    // method clears its last argument even while it returns E_NOTIMPL.
    p = &copy;
    EXPECT_EQ(E_NOTIMPL, object.Reserved10(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &p));
    EXPECT_EQ(nullptr, p);
}

// An outer object that holds an aggregated enumerator and hands out its faces.
class Outer : public IUnknown
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        // The outer object must answer for IUnknown itself. Passed on, the request would reach the
        // inner object's own IUnknown and the pair would have two identities.
        if (iid == IID_IUnknown) {
            *out = this;
            AddRef();
            return S_OK;
        }
        // No AddRef here: the inner object counts the face it hands out, and that count lands on
        // this object.
        return mInner->QueryInterface(iid, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++mRefs; }
    // Never deletes at zero, since the tests keep Outer on the stack and read mRefs afterwards.
    ULONG STDMETHODCALLTYPE Release() override { return --mRefs; }

    // Not released by this class; each test that fills it has to release it.
    IUnknown* mInner = nullptr;
    // The 1 is the test's own reference, so mRefs - 1 is the number of faces handed out and not
    // yet released.
    ULONG mRefs = 1;
};

// Creates an enumerator plainly, through the aggregating call without an outer object, and inside
// an Outer, then clones the last one both ways. The exact counts are the point, so an added or
// dropped reference shifts the numbers that follow.
TEST(DescriptorTable, CreatedEnumeratorsKnowTheirClassAndLiveByTheirCounts)
{
    FakeTypeRegistry& registry = InstallFakeTypeRegistry();
    TestClass object(CalcEnums::GetCalcEnumDescriptor(CalcEnumFunction::CAPPeakDet));

    ICalcEnum* calc = nullptr;
    ASSERT_EQ(S_OK, object.CreateEnum(nullptr, &calc));
    IHUXClassObject* classObject = nullptr;
    EXPECT_EQ(S_OK, calc->GetClassObject(&classObject));
    EXPECT_EQ(static_cast<IHUXClassObject*>(&object), classObject);
    // A null out pointer is accepted with S_OK.
    EXPECT_EQ(S_OK, calc->GetClassObject(nullptr));
    long classId = 0;
    EXPECT_EQ(S_OK, calc->GetClassId(&classId));
    // The GUID repeats the CAPPeakDet row of Rows(); change both together. The enumerator must
    // report the same id as its class.
    EXPECT_EQ(static_cast<long>(registry.IndexOf(
                  {0x9D373C5E, 0x089C, 0x4513, {0x8B, 0xD7, 0xC9, 0x4D, 0x08, 0x52, 0xE9, 0xE5}}))
                  << 16,
              classId);
    // A new enumerator starts with one reference, the caller's, so the counts run 2, 1, 0. calc
    // must not be used after the 0.
    EXPECT_EQ(2u, calc->AddRef());
    EXPECT_EQ(1u, calc->Release());
    EXPECT_EQ(0u, calc->Release());

    IUnknown* plain = nullptr;
    ASSERT_EQ(S_OK, object.CreateEnumAggregated(nullptr, nullptr, &plain));
    EXPECT_EQ(0u, plain->Release());

    // Aggregated: the faces count for the outer object; the inner IUnknown for the enumerator.
    Outer outer;
    // Hands back the enumerator's own IUnknown, the one pointer whose count keeps the enumerator
    // alive.
    ASSERT_EQ(S_OK, object.CreateEnumAggregated(&outer, nullptr, &outer.mInner));
    ICalcEnum* face = nullptr;
    // Goes Outer, then mInner, then the face, whose reference is added to the outer object: mRefs
    // goes from 1 to 2.
    ASSERT_EQ(S_OK, outer.QueryInterface(IID_ICalcEnum, reinterpret_cast<void**>(&face)));
    EXPECT_EQ(2u, outer.mRefs);
    void* p = nullptr;
    // Asked for IUnknown, a face must lead back to the outer object, which adds a reference to
    // itself: 2 becomes 3.
    ASSERT_EQ(S_OK, face->QueryInterface(IID_IUnknown, &p));
    EXPECT_EQ(static_cast<void*>(static_cast<IUnknown*>(&outer)), p);
    EXPECT_EQ(3u, outer.mRefs);
    // Drops the reference just gained through p, before p is overwritten; mRefs is back at 2, so
    // the next face makes it 3 again.
    outer.Release();
    ASSERT_EQ(S_OK, face->QueryInterface(IID_IEnumEventEx, &p));
    EXPECT_EQ(3u, outer.mRefs);
    // Released through the second face to show that this one counts for the outer object too; the
    // check for 1 further down depends on it.
    static_cast<IEnumEventEx*>(p)->Release();

    // The enumerator works through its faces, and a copy without an outer object is plain.
    long flags = 0;
    // The temporary String lives until the end of this statement, so its text is valid for the
    // length of the call.
    EXPECT_EQ(S_OK, face->SetArgumentText(KVT::String(L"CAPPeakDet 0 0.5").GetInterface(), &flags));
    IUnknown* copy = nullptr;
    ASSERT_EQ(S_OK, face->Clone(nullptr, &copy));
    // The copy has a count of its own, running 2, 1, 0, and leaves outer.mRefs alone although its
    // source is aggregated.
    EXPECT_EQ(2u, copy->AddRef());
    EXPECT_EQ(1u, copy->Release());
    EXPECT_EQ(0u, copy->Release());
    Outer second;
    ASSERT_EQ(S_OK, face->Clone(&second, &second.mInner));
    // No face of this copy was handed out, so its inner IUnknown holds the one reference and the
    // first Release reaches 0.
    EXPECT_EQ(0u, second.mInner->Release());

    // The last face goes while mInner is still held, because the face belongs to the enumerator.
    // mRefs falls from 2 to 1.
    face->Release();
    EXPECT_EQ(1u, outer.mRefs);
    // Reaching 0 at the first Release proves that none of the faces' references were counted on
    // the enumerator itself.
    EXPECT_EQ(0u, outer.mInner->Release());
}

} // namespace
} // namespace EnumeratorTest
