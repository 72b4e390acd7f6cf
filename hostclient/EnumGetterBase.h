// Reads the events of one expression of the host's expression language without a host
// channel: an enumerator made by a calculation class, given the expression and sample
// sources for the channels the expression names, positioned in a record. As an online sink
// it drops those sources when a record grows complete, so that the next SetSources reads
// the grown data.
#pragma once

#include "base/InterfaceArray.h"
#include "base/String.h"
#include "hostclient/DocumentHelpers.h"
#include "platform/hostapi/HostDataTypes.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/ICalcEnum.h"
#include "platform/hostapi/IEnumEventEx.h"
#include "platform/hostapi/IOnlineDataSource.h"

#include <boost/function.hpp>

#include <algorithm>
#include <vector>

namespace ExtLib {

class EnumGetterBase : public IOnlineDataSink
{
public:
    using Callback = boost::function<void(LONG, LONG, LONG)>;

    // hostObject: the data file the expression is evaluated on; no reference is kept, the
    // owner keeps it alive longer than the getter.
    explicit EnumGetterBase(IUnknown* hostObject);
    virtual ~EnumGetterBase();
    EnumGetterBase(const EnumGetterBase&) = delete;
    EnumGetterBase& operator=(const EnumGetterBase&) = delete;

    // Mode 0 follows sampling (advises the host object's online source); other modes do not.
    void SetOnline(int32_t mode);
    // Makes the enumerator of the class registered under typeId and gives it the text.
    bool CreateEnumerator(unsigned long typeId, const KVT::String& text);
    // Sources of every channel the text names, at position; tickInterval -1.0: the record's.
    bool SetSources(HostPosition position, bool online, double tickInterval);
    // Readies the enumerator to give the events of start's record from start on, up to the
    // sources' own end (endTime -1.0; no other end is read); sources set before are dropped.
    // The online getter (mode 2) reads data that is still growing. False on failure.
    bool GetEventDataToTime(HostPosition start, int32_t reserved, double endTime);

    // Every event of one record, read from its start in chunks of 100 records. True when
    // the enumerator could be started there and every event it reported arrived in events;
    // the sources are then released again (they stay set otherwise). False too when the
    // enumerator keeps giving events for 100 calls without moving on.
    template <class E> bool GetRecordData(int32_t record, std::vector<E>& events);
    // Releases the enumerator's sources, so that the next SetSources can give it new ones.
    void ReleaseSources() { DropSources(); }
    // Lets go of the enumerator and of the channel references of its expression.
    void ReleaseEnumerator();
    // Seconds per tick that the host object gives for a record; -1.0 when it gives none.
    double RecordTickInterval(int32_t record) const;

    ICalcEnum* GetEnumerator() const { return mEnum.Get(); }
    bool AreSourcesSet() const { return mSourcesSet; }
    bool IsAdvised() const { return mAdvised; }
    int32_t GetOnlineMode() const { return mOnlineMode; }
    const std::vector<ParsedChannelReference>& GetChannelReferences() const { return mChannels; }

    // IUnknown: the owner's object; counting does nothing.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    // IOnlineDataSink
    HRESULT STDMETHODCALLTYPE GetOnlineInfo(LONGLONG* info, short* flag) override;
    HRESULT STDMETHODCALLTYPE OnSamplingStarted(LONG, LONG, LONG) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnRecordStarted(ULONG, LONGLONG, double, LONGLONG, LONGLONG, LONG,
                                              short) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnDataAdded(LONG) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnRecordEnded(LONG a, LONG b, LONG c) override;
    HRESULT STDMETHODCALLTYPE OnSamplingStopped(short, LONG, LONG) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnRecordUpdated(LONG, LONG, LONG) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Reserved10() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved11() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved12() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetOnlineInterval(LONG* ms) override;
    HRESULT STDMETHODCALLTYPE GetOnlineIntervalFor(LONG, LONG, LONG, LONG* ms) override;

protected:
    void Unadvise();
    void DropSources();

    ComRef<ICalcEnum> mEnum;
    IUnknown* mHostObject; // no reference
    std::vector<ParsedChannelReference> mChannels;
    bool mAdvised = false;
    int32_t mOnlineMode = 0;
    bool mSourcesSet = false;
    InterfaceArray<IUnknown> mSources;
    // SetSources' lists, empty between calls; kept so that a start allocates no new ones.
    std::vector<ComRef<IUnknown>> mStartSources;
    std::vector<IUnknown*> mStartRaw;
    std::vector<IUnknown*> mStartUnitFaces;
    std::vector<ComRef<IUnknown>> mUnits; // of the channels, made at the first start
    bool mCallbackEnabled = false;
    Callback mCallback;
};

// A getter whose owner hears of new data through its callback; without one it is not
// registered with the host object and reads what is there.
class EventEnumDataGetter : public EnumGetterBase
{
public:
    EventEnumDataGetter(IUnknown* hostObject, Callback callback);
    explicit EventEnumDataGetter(IUnknown* hostObject) : EnumGetterBase(hostObject) {}
};

template <class E> bool EnumGetterBase::GetRecordData(int32_t record, std::vector<E>& events)
{
    constexpr ULONG kChunk = 100;
    std::vector<E> buffer(kChunk);
    events.clear();
    if (!SetSources(HostPosition{0, record}, true, RecordTickInterval(record)))
        return false;
    ComRef<IEnumEventEx> stream;
    mEnum->QueryInterface(IID_IEnumEventEx, stream.OutVoid());
    if (!stream)
        return false;
    if (events.capacity() < kChunk)
        events.reserve(kChunk);
    size_t reported = 0;
    ULONG n = 0;
    long next = 0;
    stream->Next(kChunk * sizeof(E), kRecordEndOffset, buffer.data(), &n, &next);
    // Calls in a row that give events without moving on: an enumerator that keeps giving
    // the same ones would fill memory for ever.
    constexpr int kMaxStalledCalls = 100;
    int stalled = 0;
    long furthest = next;
    while (n != 0) {
        // A count beyond the buffer is reported, never read past it: the sum then differs.
        events.insert(events.end(), buffer.begin(), buffer.begin() + std::min(n, kChunk));
        reported += n;
        n = 0;
        stream->Next(kChunk * sizeof(E), kRecordEndOffset, buffer.data(), &n, &next);
        stalled = next > furthest ? 0 : stalled + 1;
        furthest = std::max(furthest, next);
        if (n != 0 && stalled >= kMaxStalledCalls)
            return false;
    }
    if (events.size() != reported)
        return false;
    DropSources();
    return true;
}

} // namespace ExtLib
