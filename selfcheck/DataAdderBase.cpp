/*
 * Plays a recording into a host data object tick by tick and checks that the host keeps up.
 * StartSampling has to come first: it fetches the sink, describes the channels and opens the
 * record. AddTicks may then run repeatedly, with mTicksAdded as the running total, until
 * FinishRecord drops the sink. The setters only store choices that the next StartSampling passes
 * on. A failure kept during a host call is thrown from StartSampling or AddTicks once the sink has
 * returned.
 */
#include "selfcheck/DataAdderBase.h"

#include "base/Rational.h"
#include "base/XKVT.h"
#include "hostclient/CalcServiceAccessor.h"
#include "hostclient/SourceDataObject.h"
#include "platform/owl/UniqueHandle.h"
#include "selfcheck/TestCheck.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <ctime>
#include <limits>
#include <stdexcept>

namespace {

// The whole part of a sample rate: the denominator of its interval. Below 1 it is 0, which
// the rational refuses ("bad rational: zero denominator").
int64_t WholeRate(double rate)
{
    // 2^63 is about 9.22e18, so the bound keeps the cast within int64_t; casting NaN, an infinity
    // or a larger value would be undefined.
    if (!std::isfinite(rate) || std::fabs(rate) >= 9.2e18)
        throw std::out_of_range("sample rate out of range");
    return static_cast<int64_t>(rate);
}

HostRational IntervalOfRate(double rate)
{
    // The fraction of the rate is dropped: 1000.0 gives 1/1000, and 2.5 gives 1/2.
    const KVTRationalImp::rational interval(1, WholeRate(rate));
    return {interval.GetNumerator(), interval.GetDenominator()};
}

// The sink's channel key: the channel in the low half, selected (1) or not in the high.
LONGLONG ChannelKey(TChanIndex channel, bool selected)
{
    // Channel 3 gives 0x100000003 when selected and 3 when not. The cast to ULONG keeps a sign
    // from spreading into the high half.
    return static_cast<LONGLONG>((static_cast<ULONGLONG>(selected ? 1u : 0u) << 32) |
                                 static_cast<ULONG>(channel));
}

// The end of the data as the host reports it: the tick offset comes first.
struct EndPosition
{
    LONG mRecordOffset;
    LONG mRecord;
};

} // namespace

DataAdderBase::DataAdderBase(IUnknown* dataObject) : mDataObject(dataObject)
{
    if (!mDataObject) {
        MakeSourceDataObject(mOwnedDataObject);
        mDataObject = mOwnedDataObject.Get();
    }
}

void DataAdderBase::StartSampling(double startTime)
{
    {
        // mSink takes a plain pointer without a reference of its own, so it relies on the data
        // object outliving the sampling. If either interface is not found, mSink becomes null and
        // the first check below fails.
        ComRef<IHostSampleTarget> target;
        ComRef<IHostDataSourceDoc> sink;
        if (mDataObject)
            mDataObject->QueryInterface(IID_IHostSampleTarget, target.OutVoid());
        if (target)
            target->QueryInterface(IID_IHostDataSourceDoc, sink.OutVoid());
        mSink.Set(sink.Get());
    }
    const double start[2] = {startTime == 0.0 ? static_cast<double>(std::time(nullptr)) : startTime, 0.0};

    // The conditions are part of the failure texts, as written here.
    // clang-format off
    TestCheck(mSink.IsValid());
    // The defaults, -1 ticks and rate 0.0, fail here, so a derived class must set both before
    // sampling. The rate is also a divisor further down.
    TestCheck(mTicks!=-1);
    TestCheck(mTickRate>0);
    // clang-format on

    // With no channel chosen, channel 0 is sampled; the choice itself stays empty.
    KVT::Bitset channels(mChannels);
    if (channels.IsEmpty())
        channels.SetBit(0);

    TestCheck(CalcServiceAccessor::Get());
    ICalcService* const calc = CalcServiceAccessor::Get();
    // The number of sample rates decides how many channels are described; a chosen bit beyond them
    // has no effect here.
    for (size_t i = 0; i < mSampleRates.size(); ++i) {
        HostChannelRange range{
            1.0, 0.0, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 2,
            1,   0};
        // Only a negative entry asks for the limits of 10 either way. A missing, zero or positive
        // entry leaves the range as initialised, so mChannelRanges may be shorter than
        // mSampleRates.
        if (i < mChannelRanges.size() && mChannelRanges[i] < 0) {
            range.upper = 10.0f;
            range.lower = -10.0f;
        }
        const KVT::String unit(L"V");
        ComRef<IUnknown> settings;
        calc->CreateChannelSettings(0, &range, unit.GetInterface(), 0, 0, settings.Out());
        const HostRational tickInterval = IntervalOfRate(mTickRate);
        const HostRational channelInterval = IntervalOfRate(mSampleRates[i]);
        const bool selected = channels.TestBit(static_cast<uint32_t>(i));
        const TChanIndex channel = static_cast<TChanIndex>(i);
        TestCheck(channel < (TChanIndex)(mSampleRates.size()));
        // Channels that are not selected are described too, with 0 in place of -1.
        mSink->DescribeChannel(ChannelKey(channel, selected), selected ? -1 : 0, settings.Get(),
                               channelInterval, tickInterval, DISP_E_MEMBERNOTFOUND,
                               static_cast<IDrevikDataSource*>(this));
    }

    OWL::TBstrHandle reason;
    short canSample = 0;
    mSink->CanStartSampling(reason.Out(), &canSample);
    TestCheck(canSample);
    mSink->PrepareSampling(0);
    // The host takes the time per tick, not the rate: 1000 ticks per second are passed as 0.001.
    mSink->StartRecord(0, static_cast<IDrevikDataSource*>(this), 1.0 / mTickRate, start, 0, mStartParam, -1);
    mTicksAdded = 0;
    RaiseKeptFailure();
}

void DataAdderBase::AddTicks(int n)
{
    TestCheck(mSink);
    // With 1000 ticks in the record and 900 added, a request for 200 becomes 100, and a negative
    // one becomes 0. The lower bound of 0 on what is left keeps the limits of std::clamp in order.
    const int64_t left = std::max<int64_t>(0, int64_t(mTicks) - mTicksAdded);
    n = static_cast<int>(std::clamp<int64_t>(n, 0, left));
    mSink->TicksAdded(n, mTicks);
    mTicksAdded += n;
    // Raised before the position check, so that the first cause is reported and not a position
    // that is wrong because of it.
    RaiseKeptFailure();

    ComRef<IHostRecordData> recdata;
    mDataObject->QueryInterface(IID_IHostRecordData, recdata.OutVoid());
    TestCheck(recdata);
    // The result of the call is not looked at; these start values make the check below fail if the
    // host writes nothing.
    HostPosition end{INT_MAX, INT_MAX};
    recdata->GetLatestPosition(0, &end);
    const EndPosition endpos{end.tick, end.record};
    TestCheck(endpos.mRecordOffset == mTicksAdded);
}

void DataAdderBase::FinishRecord()
{
    TestCheck(mSink);
    LONG stopped = 0;
    // The sink is needed for both calls, so it is cleared last; after that AddTicks fails its
    // first check until a new StartSampling.
    mSink->StopSampling(0, &stopped);
    mSink->SamplingStopped(-1);
    mSink.Set(nullptr);
}

void DataAdderBase::KeepCurrentFailure() noexcept
{
    // The first failure is the one the caller hears of.
    if (mHasKeptFailure)
        return;
    // Set before the text is fetched: if fetching throws, the failure still counts and is raised
    // with an empty text.
    mHasKeptFailure = true;
    try {
        mKeptFailure = CurrentExceptionText();
    } catch (...) {
        mKeptFailure = KVT::String();
    }
}

void DataAdderBase::RaiseKeptFailure()
{
    if (!mHasKeptFailure)
        return;
    // The text is copied and the state cleared before the throw, so a failure is raised once and a
    // later one can be kept.
    const KVT::String text = mKeptFailure;
    mHasKeptFailure = false;
    mKeptFailure = KVT::String();
    throw UnitTestException(text);
}

HRESULT DataAdderBase::GetChannelData(LONG, LONG, IUnknown** samples)
{
    if (samples)
        *samples = nullptr;
    return E_NOTIMPL;
}

HRESULT DataAdderBase::GetRecordLength2(LONGLONG* ticks)
{
    // Goes through the virtual method, so a derived class that overrides GetRecordLength changes
    // both answers.
    return GetRecordLength(ticks);
}

HRESULT DataAdderBase::GetRecordLength(LONGLONG* ticks)
{
    // The answer is the full planned length, not the ticks added so far.
    if (!ticks)
        return E_POINTER;
    *ticks = mTicks;
    return S_OK;
}

HRESULT DataAdderBase::SetChannels(KVT::Bitset channels)
{
    return KVT::CallAtBoundary([&] { mChannels.Assign(channels); });
}

HRESULT DataAdderBase::AddChannels(KVT::Bitset channels)
{
    return KVT::CallAtBoundary([&] { mChannels.OrAssign(channels); });
}

HRESULT DataAdderBase::RemoveChannels(KVT::Bitset channels)
{
    // Set them all, then flip them: exactly these bits end up clear.
    return KVT::CallAtBoundary([&] {
        // From bits 0110, removing 0011 gives 0111 and then 0100; the flip alone would have set
        // bit 0.
        mChannels.OrAssign(channels);
        mChannels.XorAssign(channels);
    });
}

HRESULT DataAdderBase::SetChannelRanges(const std::vector<int>& ranges)
{
    return KVT::CallAtBoundary([&] {
        if (&ranges != &mChannelRanges)
            mChannelRanges = ranges;
    });
}

HRESULT DataAdderBase::SetStartParam(int startParam)
{
    mStartParam = startParam;
    return S_OK;
}
