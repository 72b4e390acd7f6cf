// The enumerator contract checks. The deterministic variants run the same bounce and find
// with a fixed seed, one rate for every channel and no calculated channels.
#include "selfcheck/GenericHelper.h"

#include "engine/EventBCalcBase.h"
#include "engine/EventBCalcBase2.h"
#include "engine/EventBCalcMax.h"
#include "engine/EventFCalc.h"
#include "engine/EventPkStm.h"
#include "selfcheck/DeterministicChecks.h"
#include "selfcheck/EndOfRecordCallback.h"
#include "selfcheck/EventHelper.h"
#include "selfcheck/FormulaDataAdder.h"
#include "selfcheck/RandomState.h"
#include "selfcheck/StandardRoutines.h"
#include "selfcheck/TestCheck.h"
#include "selfcheck/TestGetter.h"

#include <boost/bind/bind.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using stdtests::NewDataObject;
using stdtests::Pick;
using stdtests::RandomState;
using stdtests::TestGetter;
using stdtests::TickPosition;

// How a check makes its data: the generic checks with each channel's own rate and the
// configuration's calculated channels, the deterministic ones with 1000 per second for
// every channel and none.
struct ContractData
{
    // Also chooses the failure text in RunFinds, where the two kinds differ only in wording.
    bool deterministic;

    void AddRecord(FormulaDataAdder& adder, const EnumTestConfig& config, int32_t ticks) const
    {
        // The type of the third argument picks the overload: a single rate for all channels, or a
        // list with one rate each.
        if (deterministic)
            adder.AddRecord(config.mChannelExpressions, ticks, 1000.0, 0.0);
        else
            adder.AddRecord(config.mChannelExpressions, ticks, config.mChannelRates, 0.0);
    }
    void AddCalcChannels(const EnumTestConfig& config, IUnknown* data) const
    {
        if (!deterministic)
            stdtests::AddCalcChannels(config.mCalcExpressions, data);
    }
};

// The failure texts quote the conditions as they are written here.
// clang-format off

template <class E> void RunBounces(const EnumTestConfig& config, bool reuse, RandomState rs, ContractData how)
{
    using TBufType = E;
    // Reads every record whole first, then makes 50 jumps: each picks a record and an event j in
    // it, starts at a tick after the event before j and not past j, and expects the first event
    // read from there to be j. The whole-record reading is thus the reference, and a jump must not
    // depend on what was read before it.
    const int32_t records = config.mNumRecords;
    const int32_t numsamples = config.mNumSamplesToTest;

    const ComRef<IHostRecordData> data = NewDataObject();
    const auto adder = ComRef<FormulaDataAdder>::Adopt(new FormulaDataAdder(data.Get()));
    for (int32_t i = 0; i < records; ++i)
        how.AddRecord(*adder.Get(), config, numsamples);
    how.AddCalcChannels(config, data.Get());

    // All records are kept, since each bounce may pick any of them. An empty one fails here, as a
    // bounce needs an event to aim at.
    std::vector<std::vector<E>> results(static_cast<size_t>(std::max(records, 0)));
    {
        TestGetter edg(data.Get());
        TestCheck(edg.CreateEnum(config.mEnumID, config.mArithString));
        for (int32_t i = 0; i < records; ++i) {
            TestCheck(edg.GetRecordData<TBufType>(i,results[i]));
            const size_t nn = results[i].size();
            TestCheck(nn>0);
        }
    }

    TestGetter bouncer(data.Get());
    // With reuse this one enumerator serves all 50 bounces, so state left over from an earlier
    // position would show up as a wrong event.
    if (reuse)
        bouncer.CreateEnum(config.mEnumID, config.mArithString);
    std::vector<E> buffer(10);
    for (int bounce = 0; bounce < 50; ++bounce) {
        const int32_t record = Pick(rs, records);
        const std::vector<E>& events = results[static_cast<size_t>(record)];
        const int32_t count = static_cast<int32_t>(events.size());
        if (count == 0)
            continue;
        int32_t j = Pick(rs, count);
        // The first tick after the event before j; for the first event, the start of the record.
        const int32_t lower = j > 0 ? events[j - 1].mTick + 1 : 0;
        // A negative fraction puts the event before its tick, so a start on that tick would
        // already be past it. With events at 100 and at 250 with fraction -0.3 (249.7), lower is
        // 101 and upper 249.
        const int32_t upper = events[j].mTick - (events[j].mTickFraction < 0 ? 1 : 0);
        int32_t start = upper;
        // Pick(rs, m) gives 0 to m - 1, so both ends can be drawn: 101 to 249 gives Pick(rs, 149),
        // 0 to 148. When no more than one tick is left, start stays at upper.
        if (lower < upper)
            start = lower + Pick(rs, upper - lower + 1);
        if (config.mMapPositions) {
            // The mapped start may lie before earlier events, and then the first event read is one
            // of those. Step j back past each neighbour that lies after start: with events at 100,
            // 200 and 300, j = 2 and a start mapped to 150, j becomes 1, the event at 200.
            start = stdtests::MapStartTick(record, start, data.Get());
            while (j > 0 && events[j - 1].mTick > start)
                --j;
        }
        // Without reuse every bounce reads with a new enumerator.
        if (!reuse) {
            if (!bouncer.AreSourcesSet())
                bouncer.ReleaseEnumerator();
            bouncer.CreateEnum(config.mEnumID, config.mArithString);
        }
        bouncer.SetSources(TickPosition(record, start));
        ULONG n = 0;
        long nut = 0;
        {
            // Held in a block of its own, so this reference to the stream is gone before
            // ReleaseSources below.
            const ComRef<IEnumEventEx> theenum = bouncer.Stream();
            TestCheck(theenum, stdtests::kNoStreamMessage);
            // The buffer size is given in bytes, but n comes back as a number of events. The
            // result code is not looked at: n decides.
            theenum->Next(static_cast<ULONG>(buffer.size() * sizeof(E)), kRecordEndOffset, buffer.data(), &n,
                          &nut);
        }
        // The buffer still holds the events of the bounce before, so without a new one the
        // comparison below would judge old data.
        TestCheck(n>0);
        bouncer.ReleaseSources();

        const int32_t tp1 = buffer[0].mTick;
        const int32_t tp2 = events[j].mTick;
        // The whole ticks must agree exactly, the fractions to within 0.01. Only the first event
        // read is compared.
        TestCheck(tp1 == tp2, ComposeMessage(L"Bounce gave different result! Peak was at ", tp2,
                                             L", but bouncing put it at ", tp1, L"."));
        const float to1 = buffer[0].mTickFraction;
        const float to2 = events[j].mTickFraction;
        TestCheck(fabs( to1 - to2 ) < 0.01);
    }
}

template <class E> void RunFinds(const EnumTestConfig& config, RandomState rs, ContractData how)
{
    using TBufType = E;
    // Takes the events of one record from a plain reading and then asks Find about the gaps
    // between neighbours, where the right answer is known. The queries together pin down the
    // bounds: the lower one belongs to the range, the upper one doesn't. A final search runs
    // backwards from the record's last tick.
    const int32_t numsamples = config.mNumSamplesToTest;

    const ComRef<IHostRecordData> data = NewDataObject();
    const auto adder = ComRef<FormulaDataAdder>::Adopt(new FormulaDataAdder(data.Get()));
    how.AddRecord(*adder.Get(), config, numsamples);
    how.AddCalcChannels(config, data.Get());

    std::vector<E> vec;
    {
        TestGetter edg(data.Get());
        TestCheck(edg.CreateEnum(config.mEnumID, config.mArithString));
        TestCheck(edg.GetRecordData<TBufType>(0,vec));
        // A random pair of neighbours is drawn below, so at least three events leave two or more
        // pairs to choose from.
        if (how.deterministic)
            TestCheck(vec.size()>2, L"EventEnumTestFind Comparison needs some events to work with.");
        else
            TestCheck(vec.size() > 2, L"EventEnumTestFind Comparison needs > 2 events to work with.");
    }
    const int32_t n = static_cast<int32_t>(vec.size());

    {
        TestGetter edg(data.Get());
        edg.CreateEnum(config.mEnumID, config.mArithString);
        // The starting tick is random and the same stream answers all 100 queries, so a Find that
        // relied on where the last one stopped would be caught.
        edg.SetSources(TickPosition(0, Pick(rs, numsamples)));
        const ComRef<IEnumEventEx> theenum = edg.Stream();
        TestCheck(theenum, stdtests::kNoStreamMessage);
        for (int iteration = 0; iteration < 100; ++iteration) {
            // At most n - 2, so that k + 1 is still an event.
            const int32_t k = Pick(rs, n - 1);
            const long pos0 = vec[k].mTick;
            const long pos1 = vec[k + 1].mTick;
            // A tick strictly between the two events when there is room: for 100 and 110, Pick(rs,
            // 9) gives 0 to 8 and mid is 101 to 109.
            const long mid = pos0 + 1 + Pick(rs, pos1 - pos0 - 1);
            // The cast cuts towards zero, so the draw falls into four equal parts, 0 to -3: a draw
            // of 0.6 gives -2.4 and so -2. The factor stays just short of 4 so that -4 can't come
            // out.
            const int c = static_cast<int>(static_cast<double>(stdtests::RandomUniform(rs)) * -3.999999999);
            HRESULT hr = S_OK;
            long nPos = 0;
            if (c == 0) {
                // Forwards to a known event, without and with an upper bound.
                for (const long upper : {kRecordEndOffset, pos1 + 1}) {
                    // The second bound, pos1 + 1, is the tightest that still includes pos1, as the
                    // upper bound is exclusive.
                    hr = theenum->Find(0, mid, pos0 + 1, upper);
                    TestCheck(hr==S_OK);
                    theenum->GetPosition(&nPos);
                    TestCheck(nPos == pos1, L"Find fails to find known event going forwards.");
                }
            } else if (c == -1) {
                // From just after one event up to, but not including, the next: nothing to find,
                // so S_FALSE. The position must still stay in the gap, where pos1 itself is
                // allowed.
                hr = theenum->Find(0, pos0 + 1, pos0 + 1, pos1);
                TestCheck(hr==S_FALSE);
                theenum->GetPosition(&nPos);
                TestCheck(nPos>pos0 && nPos<=pos1);
            } else {
                if (c == -2) {
                    // Backwards to a known event, without and with a lower bound; then on
                    // as for -3.
                    for (const long lower : {0L, pos0}) {
                        // The second lower bound is pos0 itself and the event must still be found,
                        // as the lower bound is inclusive.
                        hr = theenum->Find(1, mid, lower, pos1);
                        TestCheck(hr==S_OK);
                        theenum->GetPosition(&nPos);
                        TestCheck(nPos == pos0, L"Find fails to find known event going backwards.");
                    }
                }
                // The empty gap again, searched backwards from its last tick.
                hr = theenum->Find(1, pos1 - 1, pos0 + 1, pos1);
                TestCheck(hr==S_FALSE);
                theenum->GetPosition(&nPos);
                TestCheck(nPos>pos0 && nPos<=pos1,
                          L"Bad position returned by Find when going backwards and no event found.");
            }
        }
    }

    // A new enumerator, placed on the last tick: it must report that very tick, and a backward
    // search from there must reach the record's last event.
    TestGetter edg(data.Get());
    edg.CreateEnum(config.mEnumID, config.mArithString);
    edg.SetSources(TickPosition(0, numsamples - 1));
    const ComRef<IEnumEventEx> theenum = edg.Stream();
    TestCheck(theenum, stdtests::kNoStreamMessage);
    long startpos = 0;
    TestCheck(theenum->GetPosition(&startpos)==S_OK);
    TestCheck(startpos==numsamples-1);
    // The range covers the whole record: with 1000 ticks the search starts at 999 and the bounds
    // are 0 and 1000.
    const HRESULT hr = theenum->Find(1, startpos, 0, numsamples);
    TestCheck(hr==S_OK);
    long pos = 0;
    TestCheck(theenum->GetPosition(&pos)==S_OK);
    TestCheck(pos==vec[vec.size()-1].GetPosition());
}

} // namespace

template <class E> void stdtests::GenericHelper<E>::BounceTest(const EnumTestConfig& config, bool reuse)
{
    // Seeded from the clock, so runs differ; a number of seconds in the environment variable
    // kSelfCheckSeedVariable replaces the clock and repeats a run's picks.
    RunBounces<E>(config, reuse, RandomStateFromCalendarTime(), ContractData{false});
}

template <class E> void stdtests::GenericHelper<E>::TestFind(const EnumTestConfig& config)
{
    // The seed comes from the same place as in BounceTest, and the generator starts afresh from
    // it.
    RunFinds<E>(config, RandomStateFromCalendarTime(), ContractData{false});
}

// A check of our own beside the online one: read one event per call, the record gives the
// events read 100 at a time. An enumerator that loses or repeats an event whenever the
// caller's buffer fills passes the other checks, whose buffers seldom fill.
template <class E>
void CompareOneAtATime(const EnumTestConfig& config, IHostRecordData* data, const std::vector<E>& vec)
{
    TestGetter edg(data);
    edg.CreateEnum(config.mEnumID, config.mArithString);
    edg.SetSources(TickPosition(0, 0));
    const ComRef<IEnumEventEx> theenum = edg.Stream();
    TestCheck(theenum, stdtests::kNoStreamMessage);
    std::vector<E> one(1);
    size_t ndx = 0;
    ULONG n = 0;
    long nut = 0;
    // Every answer with an event moves ndx on, so the reading ends within vec.size() + 1 calls.
    do {
        // Cleared before each call, so a Next that fails without writing n ends the loop instead
        // of having the old event counted again.
        n = 0;
        theenum->Next(sizeof(E), kRecordEndOffset, one.data(), &n, &nut);
        TestCheck(n<=1, L"Next reported more events than its buffer holds.");
        if (n == 1) {
            // Checked before vec[ndx] is read: an enumerator that repeats events would otherwise
            // run past the end.
            TestCheck(ndx<vec.size(), ComposeMessage(L"Read one at a time, the record gave more than the ",
                                                     vec.size(), L" events read 100 at a time."));
            TestCheck(EventHelper::same(one[0],vec[ndx]),
                      ComposeMessage(L"Event #", ndx, L" differs when read one at a time (",
                                     EventHelper::Text(one[0]), L" vs ", EventHelper::Text(vec[ndx]), L")."));
            ++ndx;
        }
    } while (n != 0);
    // Catches a reading that stops early; the checks in the loop only see events that did arrive.
    TestCheck(ndx==vec.size(), ComposeMessage(L"Read 100 at a time, the record gave ", vec.size(),
                                              L" events, read one at a time ", ndx, L" events!"));
}

// Reads a finished record for reference, then builds the same record again in steps of ten ticks
// while an enumerator reads along. What the open record can't give yet is collected by the
// callback when FinishRecord closes it. The events from both sources must match the reference in
// order and number.
template <class E> void stdtests::GenericHelper<E>::OnlineOfflineComparison(const EnumTestConfig& config)
{
    using TBufType = E;
    const int32_t numsamples = config.mNumSamplesToTest;

    std::vector<E> vec;
    {
        const ComRef<IHostRecordData> offline = NewDataObject();
        const auto adder = ComRef<FormulaDataAdder>::Adopt(new FormulaDataAdder(offline.Get()));
        adder->AddRecord(config.mChannelExpressions, numsamples, config.mChannelRates, 0.0);
        AddCalcChannels(config.mCalcExpressions, offline.Get());
        TestGetter edg(offline.Get());
        TestCheck(edg.CreateEnum(config.mEnumID, config.mArithString));
        TestCheck(edg.GetRecordData<TBufType>(0,vec));
        TestCheck(vec.size()>0, L"OnlineOffline Comparison needs some events to work with.");
        CompareOneAtATime(config, offline.Get(), vec);
    }
    const size_t count = vec.size();

    const ULONG bufferElements = 20;
    std::vector<E> chunk(bufferElements);
    ULONG nRetd = 0;
    long nut = 0;
    HRESULT hr = S_OK;
    // Declared before getter, which keeps a pointer to it, so it is destroyed after getter.
    tEndOfRecordCallback callback{static_cast<int32_t>(sizeof(E)), bufferElements};

    const ComRef<IHostRecordData> data = NewDataObject();
    const auto adder = ComRef<FormulaDataAdder>::Adopt(new FormulaDataAdder(data.Get()));
    AddCalcChannels(config.mCalcExpressions, data.Get());
    // Told of the end of the record inside FinishRecord; it then lets go of the sources.
    TestGetter getter(data.Get(), boost::bind(&tEndOfRecordCallback::OnEndOfRecord, &callback));
    adder->StartRecord(config.mChannelExpressions, numsamples, config.mChannelRates, 0.0);
    adder->AddTicks(10);
    int32_t added = 10;
    getter.CreateEnum(config.mEnumID, config.mArithString);
    getter.SetSources(TickPosition(0, 0));
    const ComRef<IEnumEventEx> theenum = getter.Stream();
    TestCheck(theenum, kNoStreamMessage);
    // A plain pointer is handed over; theenum holds its reference past FinishRecord, where the
    // callback needs the stream.
    callback.mStream = theenum.Get();

    size_t ndx = 0;
    // The events read (shown of the reported count) against the offline ones from ndx on.
    const auto compare = [&](const E* buf, size_t shown, size_t reported) {
        for (size_t i = 0; i < shown; ++i) {
            TestCheck(vec.size() > ndx+i);
            TestCheck(EventHelper::same(buf[i],vec[ndx+i]),
                      ComposeMessage(L"Event #", ndx + i, L" differs between online and offline (",
                                     EventHelper::Text(buf[i]), L" vs ", EventHelper::Text(vec[ndx + i]),
                                     L")."));
        }
        ndx += reported;
    };
    bool finished = false;
    while (!finished) {
        // Up to 20 events per call, with no upper bound short of the record's end.
        hr = theenum->Next(bufferElements * sizeof(E), kRecordEndOffset, chunk.data(), &nRetd, &nut);
        if (added >= numsamples) {
            // Every tick is in and the record still open: what the enumerator gives once it
            // has ended arrives through the callback.
            compare(chunk.data(), std::min(nRetd, bufferElements), nRetd);
            adder->FinishRecord();
            finished = true;
            hr = callback.mResult;
            nut = callback.mNext;
            std::vector<E> atEnd(callback.mCount);
            // An empty vector's data() may be null, which memcpy must not be given even for zero
            // bytes. The events arrive as raw bytes, so E has to be trivially copyable.
            if (!atEnd.empty())
                std::memcpy(atEnd.data(), callback.mEvents.data(), atEnd.size() * sizeof(E));
            TestCheck(hr==S_OK || nut==kRecordEndOffset);
            compare(atEnd.data(), atEnd.size(), atEnd.size());
            continue;
        }
        // Any result but S_OK is accepted only when nut equals the upper bound that was passed in.
        TestCheck(hr==S_OK || nut==kRecordEndOffset);
        // A full buffer may mean that more events are waiting, so read again before adding ticks:
        // 20 events add none, 7 add ten more.
        if (nRetd < bufferElements) {
            adder->AddTicks(10);
            added += 10;
        }
        compare(chunk.data(), std::min(nRetd, bufferElements), nRetd);
    }
    // Events that the online reading missed at the end show only here.
    TestCheck(ndx==vec.size(),
              ComposeMessage(L"Offline found ", count, L" events, but online found ", ndx, L" events!"));
}

template <class E> void stdtests::GenericHelper<E>::TestSetSourcesEdulane(const EnumTestConfig& config)
{
    using TBufType = E;
    // With mapped positions the tick reported need not be the one asked for, so the check has
    // nothing firm to compare.
    if (config.mMapPositions)
        return;
    const int32_t recordTicks = 17000;

    const ComRef<IHostRecordData> data = NewDataObject();
    const auto adder = ComRef<FormulaDataAdder>::Adopt(new FormulaDataAdder(data.Get()));
    adder->AddRecord(config.mChannelExpressions, recordTicks, config.mChannelRates, 0.0);
    AddCalcChannels(config.mCalcExpressions, data.Get());

    std::vector<E> vec;
    TestGetter edg1(data.Get());
    TestCheck(edg1.CreateEnum(config.mEnumID, config.mArithString));
    TestCheck(edg1.GetRecordData<TBufType>(0,vec));

    TestGetter edg2(data.Get());
    TestCheck(edg2.CreateEnum(config.mEnumID, config.mArithString));
    const int32_t ticknum = recordTicks - 1;
    TestCheck(edg2.SetSources(TickPosition(0,ticknum)));
    // Zero can't pass for the expected 16999, so a GetPosition that writes nothing fails the check
    // below.
    long pos = 0;
    {
        const ComRef<IEnumEventEx> theenum = edg2.Stream();
        TestCheck(theenum, kNoStreamMessage);
        theenum->GetPosition(&pos);
    }
    const bool posok = pos == ticknum;
    TestCheck(posok, ComposeMessage(L"Incorrect position after SetSources (", pos, L" instead of ", ticknum,
                                    L" in record with ", recordTicks, L" ticks)."));
    edg2.ReleaseSources();
}

template <class E> void Norvex::Enum::DeterministicBounceTest(ETB&, const EnumTestConfig& config)
{
    // A default RandomState makes the same picks in every run, and one enumerator serves all the
    // bounces.
    RunBounces<E>(config, true, stdtests::RandomState{}, ContractData{true});
}

template <class E> void Norvex::Enum::DeterministicFindTest(ETB&, const EnumTestConfig& config)
{
    RunFinds<E>(config, stdtests::RandomState{}, ContractData{true});
}

// clang-format on

template class stdtests::GenericHelper<NX::Enum::EventPkStm>;
// The member bodies are in this source file, so other sources can link only the record types
// instantiated here; a new type needs its own line.
template class stdtests::GenericHelper<NX::Enum::EventBCalcBase>;
template class stdtests::GenericHelper<NX::Enum::EventBCalcMax>;
template class stdtests::GenericHelper<NX::Enum::EventBCalcBase2>;
template class stdtests::GenericHelper<NX::Enum::EventFCalc>;
// The selectors' records, for checks of the functions the nine self-checks leave out.
template class stdtests::GenericHelper<SelectorEvent>;

// Only these pairs of check and record type exist for callers elsewhere.
template void Norvex::Enum::DeterministicBounceTest<NX::Enum::EventPkStm>(ETB&, const EnumTestConfig&);
template void Norvex::Enum::DeterministicFindTest<NX::Enum::EventPkStm>(ETB&, const EnumTestConfig&);
template void Norvex::Enum::DeterministicFindTest<NX::Enum::EventBCalcBase>(ETB&, const EnumTestConfig&);
