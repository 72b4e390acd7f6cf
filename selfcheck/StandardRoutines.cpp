/*
 * Reads records of test data through the enumerator under test and fails a TestCheck when an
 * answer of Next breaks the contract. In both routines an adder fills a new data object,
 * calculated channels are installed, and a TestGetter supplies the stream that a loop then reads.
 * The offline routine reads a finished record up to a tick near its end and then to the end
 * itself; the online one adds ticks whenever an answer leaves room in the buffer. NextProgress
 * watches these loops, so that an enumerator standing still ends in a failure.
 */
#include "selfcheck/StandardRoutines.h"

#include "document/FormulaCalcTypeId.h"
#include "hostclient/DocumentHelpers.h"
#include "hostclient/SourceDataObject.h"
#include "platform/hostapi/IEnumEventEx.h"
#include "platform/hostapi/IHostDataFile.h"
#include "platform/hostapi/IHostDocumentInfo.h"
#include "selfcheck/FormulaDataAdder.h"
#include "selfcheck/TestCheck.h"
#include "selfcheck/TestGetter.h"

#include <algorithm>

namespace {

// Whole event records of the size the enumerator under test delivers.
std::vector<char> EventBuffer(int32_t records, int32_t eventSize)
{
    // A size of 0 or less gives an empty buffer; a negative one converted to size_t would ask for
    // a huge one.
    return std::vector<char>(static_cast<size_t>(records) *
                             static_cast<size_t>(eventSize > 0 ? eventSize : 0));
}

// Answers of Next in a row that may bring nothing new before a routine gives up: an
// enumerator that neither delivers its events nor moves on would keep it looping for ever.
constexpr int kMaxStalledAnswers = 100;

// The answers in a row that left the next unexamined tick where it had been before and
// were given no new data; the check fails once there were too many.
class NextProgress
{
public:
    // Falling back and catching up again is no progress, since nut must pass the furthest tick so
    // far. The 100th stalled answer in a row fails: 99 < 100 still holds, 100 < 100 does not.
    void Note(long nut, bool fed)
    {
        mStalled = fed || nut > mFurthest ? 0 : mStalled + 1;
        mFurthest = std::max(mFurthest, nut);
        // The failure text quotes this local's name, and the tests match it.
        const int stalled = mStalled;
        // clang-format off
        TestCheck(stalled<kMaxStalledAnswers,
                  ComposeMessage(L"Next answered ", kMaxStalledAnswers, L" times in a row without moving on."));
        // clang-format on
    }

private:
    // Below tick 0, so that a first answer of 0 counts as progress.
    long mFurthest = -1;
    int mStalled = 0;
};

} // namespace

// The failure texts quote the conditions as they are written here.
// clang-format off

void stdtests::NewDataObject(IHostRecordData** data)
{
    *data = nullptr;
    GetSourceDataObject(data);
}

ComRef<IHostRecordData> stdtests::NewDataObject()
{
    IHostRecordData* raw = nullptr;
    NewDataObject(&raw);
    ComRef<IHostRecordData> data = ComRef<IHostRecordData>::Adopt(raw);
    TestCheck(data, L"The host made no data object.");
    return data;
}

void stdtests::AddCalcChannels(const std::vector<std::wstring>& expressions, IUnknown* data)
{
    if (expressions.empty())
        return;
    ComRef<IHostDataFile> file;
    ComRef<IHostDocumentInfo> info;
    data->QueryInterface(IID_IHostDataFile, file.OutVoid());
    data->QueryInterface(IID_IHostDocumentInfo, info.OutVoid());
    // Each call is given the reference the previous one made.
    LONGLONG channel = kUnsetReference;
    for (const std::wstring& expression : expressions) {
        KVT::String name;
        // Stays in force when the data object has no document-info interface, so the check below
        // fails at the first expression.
        HRESULT hr = E_NOINTERFACE;
        if (info) {
            KVT::StringOutParam out(name);
            hr = info->CreateObject(0, 0, 0, out.Out(), &channel);
        }
        TestCheck(hr==S_OK);
        InstallChannelCalc(file.Get(), GetFormulaCalcTypeId(), KVT::String(expression), KVT::String(),
                           channel);
    }
}

int32_t stdtests::MapStartTick(int32_t record, int32_t tick, IHostRecordData* data)
{
    LONGLONG key = 0;
    data->GetPositionKey(MakeHostPosition(record, tick), &key);
    // Starts as the unmapped position: if the host leaves it untouched, the tick comes back as it
    // was.
    LONGLONG position = MakeHostPosition(record, tick);
    // The key's low half is the tick to map.
    data->PositionFromKey(HostPosition{static_cast<LONG>(static_cast<ULONG>(key)), 0}, &position);
    return HostPositionTick(position);
}


void stdtests::TestNextOffline(const EnumTestConfig& config, int32_t eventSize)
{
    const int32_t numsamples = config.mNumSamplesToTest;
    TestCheck(config.mNumSamplesToTest > 200);

    // Small on purpose, so that a reading takes many full answers. The start is a third of the way
    // in, rounded down: 26123 ticks give 8707.
    const ULONG numbufelems = 5;
    std::vector<char> buffer = EventBuffer(numbufelems, eventSize);
    TickPosition start(0, numsamples / 3);

    const ComRef<IHostRecordData> data = NewDataObject();
    const auto adder = ComRef<FormulaDataAdder>::Adopt(new FormulaDataAdder(data.Get()));
    adder->AddRecord(config.mChannelExpressions, numsamples, 1000.0, 0.0);
    AddCalcChannels(config.mCalcExpressions, data.Get());

    TestGetter edg(data.Get());
    // The results of CreateEnum and SetSources are not tested here: after a failure of either,
    // Stream gives null and the check on theenum reports it.
    edg.CreateEnum(config.mEnumID, config.mArithString);
    if (config.mMapPositions)
        start.mTick = MapStartTick(0, start.mTick, data.Get());
    edg.SetSources(start);
    const ComRef<IEnumEventEx> theenum = edg.Stream();
    TestCheck(theenum, kNoStreamMessage);

    // Keeps the last ten ticks back for the second loop, which reads on to the record's end.
    const long endTick = numsamples - 10;
    const ULONG bytes = static_cast<ULONG>(buffer.size());
    HRESULT hr = S_OK;
    ULONG nRetd = 0;
    long nut = 0;
    NextProgress progress;
    for (;;) {
        hr = theenum->Next(bytes, endTick, buffer.data(), &nRetd, &nut);
        TestCheck(hr==S_OK || hr==S_FALSE, L"Bad HResult from Next.");
        // S_FALSE is allowed only together with kRecordEndOffset. The reverse, S_OK at the
        // record's end, passes here and is caught after the loops.
        TestCheck(nut==kRecordEndOffset || hr==S_OK, L"Bad HResult from Next.");
        TestCheck(nut<=endTick || nut==kRecordEndOffset, L"Bad nextUnexaminedTick from Next.");
        progress.Note(nut, false);
        // An answer with fewer than five events must have a reason: the end tick or the end of the
        // record was reached. Three events at a tick in between fail.
        if (nRetd != numbufelems) {
            if (nut == endTick)
                break;
            TestCheck(nRetd == numbufelems || nut == endTick || nut == kRecordEndOffset,
                      L"nRetd and nextUnexaminedTick inconsistent in Next.");
        }
        if (nut >= endTick)
            break;
    }

    if (nut != kRecordEndOffset) {
        TestCheck(nut == kRecordEndOffset || nut == endTick,
                  L"Enumerators must be positioned either at endTick or at kRecordEndOffset following a "
                  L"completed call to next.");
        int preventinfiniteloop = 0;
        while (nut != kRecordEndOffset && nut <= numsamples) {
            hr = theenum->Next(bytes, kRecordEndOffset, buffer.data(), &nRetd, &nut);
            TestCheck(hr==S_OK || hr==S_FALSE, L"Bad HResult from Next.");
            TestCheck(nut==kRecordEndOffset || hr==S_OK, L"Bad HResult from Next.");
            // Standing at the record's last position without reporting its end is tolerated three
            // times; the fourth such answer fails.
            if (nut == numsamples) {
                ++preventinfiniteloop;
                TestCheck(preventinfiniteloop<4,
                          L"Enumerator isn't returning kRecordEndOffset at end of record");
            }
            progress.Note(nut, false);
        }
    }

    // With mapped positions the closing answer is left unchecked, so an enumerator may then end
    // with S_OK.
    if (!config.mMapPositions) {
        TestCheck(hr == S_FALSE, L"Enumerators should return S_FALSE when out of data and not filling.");
        TestCheck(nut==kRecordEndOffset,
                  L"When no more events are going to be available Enumerators are supposed to return "
                  L"kRecordEndOffset as their position. See IEventEnums.");
    }
}

void stdtests::TestNextOnline(const EnumTestConfig& config, int32_t eventSize)
{
    const int32_t numsamples = config.mNumSamplesToTest;
    TestCheck(config.mNumSamplesToTest > 200);

    const ULONG numbufelems = 50;
    std::vector<char> buffer = EventBuffer(numbufelems, eventSize);
    long nut = 0;

    const ComRef<IHostRecordData> data = NewDataObject();
    const auto adder = ComRef<FormulaDataAdder>::Adopt(new FormulaDataAdder(data.Get()));
    AddCalcChannels(config.mCalcExpressions, data.Get());
    adder->StartRecord(config.mChannelExpressions, numsamples, 1000.0, 0.0);
    adder->AddTicks(100);
    int32_t itot = 100;

    // Registered with the data object, without a callback.
    TestGetter edg(data.Get());
    edg.SetOnline(0);
    edg.CreateEnum(config.mEnumID, config.mArithString);
    edg.SetSources(TickPosition(0, 0));
    const ComRef<IEnumEventEx> theenum = edg.Stream();
    TestCheck(theenum, kNoStreamMessage);

    const ULONG bytes = static_cast<ULONG>(buffer.size());
    // Counts as a full buffer, so the first pass reads the 100 ticks already there before more are
    // added.
    ULONG nRetd = numbufelems;
    NextProgress progress;
    while (itot < numsamples || nRetd != 0) {
        // Answers that wait for ticks still to come are progress while ticks do come.
        bool fed = false;
        if (nRetd < numbufelems) {
            // Taken before itot moves on. Once numsamples is reached, further calls of AddTicks no
            // longer excuse an answer that stands still.
            fed = itot < numsamples;
            adder->AddTicks(100);
            itot += 100;
        }
        const HRESULT hr =
            theenum->Next(bytes, config.mMapPositions ? itot : kRecordEndOffset, buffer.data(), &nRetd, &nut);
        if (hr != S_OK) {
            TestCheck(hr==S_OK || hr==S_FALSE, L"Unexpected HResult from Next");
            TestCheck(hr==S_OK || nut==kRecordEndOffset,
                      L"S_FALSE and kRecordEndOffset must go together.");
        }
        if (hr == S_OK)
            TestCheck(nut==kRecordEndOffset || nut <= itot, L"NextUnusedTick returned by Next is bad.");
        progress.Note(nut, fed);
    }
    // Stricter than the check in the loop, because itot grows by hundreds and can overshoot: for
    // 32599 ticks it reaches 32600, a position the loop accepts and this check refuses.
    TestCheck(nut<=numsamples || nut==kRecordEndOffset);

    edg.ReleaseSources();
    adder->FinishRecord();
}

// clang-format on
