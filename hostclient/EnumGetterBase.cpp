/*
 * Feeds a calculation enumerator with the channel data of one record at a time. CreateEnumerator
 * makes the enumerator from an expression and notes the channels it names; GetEventDataToTime then
 * opens one source per channel at a start position and initialises the enumerator with them. The
 * sources stay set until the record ends, the mode changes or another start is asked for, and
 * mSourcesSet guards against setting them twice. In mode 0 the object is also registered with the
 * host as a sink and passes the end of a record on to its owner's callback.
 */
#include "hostclient/EnumGetterBase.h"

#include "hostclient/HostAccessors.h"
#include "hostclient/PrefixedUnitObject.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/ICalcEnumClass2.h"
#include "platform/hostapi/IEnumFloatEx.h"
#include "platform/hostapi/IHostDataFile.h"
#include "platform/hostapi/IHostRecordData.h"
#include "platform/hostapi/IHostSourceOpener.h"

#include <cwctype>

namespace ExtLib {

namespace {

// What a channel reference asks of its source, by its prefix.
LONG ChannelKindFlags(const ParsedChannelReference& ref)
{
    // The "v" form wins if both marks are set.
    return ref.v ? kReadVChannel : ref.r ? kReadRChannel : kReadChannel;
}

} // namespace

EnumGetterBase::EnumGetterBase(IUnknown* hostObject) : mHostObject(hostObject) {}

EnumGetterBase::~EnumGetterBase()
{
    // The registration goes first, so that the host is told to stop calling before the sources and
    // the enumerator are taken down.
    Unadvise();
    ReleaseEnumerator();
}

void EnumGetterBase::Unadvise()
{
    if (!mAdvised)
        return;
    // Cleared before the call out, so a repeated or nested call finds nothing left to do.
    mAdvised = false;
    ComRef<IOnlineDataSource> source;
    if (mHostObject && SUCCEEDED(mHostObject->QueryInterface(IID_IOnlineDataSource, source.OutVoid())) &&
        source)
        source->Unadvise(this);
}

void EnumGetterBase::DropSources()
{
    // The enumerator is told to let go only if SetSources completed. Calling this again is
    // harmless, since the flag is then false and the list empty.
    if (mSourcesSet && mEnum)
        mEnum->ReleaseSources();
    mSources.RemoveAll();
    mSourcesSet = false;
}

void EnumGetterBase::ReleaseEnumerator()
{
    // Must come before the reset, because the sources are released through mEnum.
    DropSources();
    mEnum.Reset();
    mChannels.clear();
}

double EnumGetterBase::RecordTickInterval(int32_t record) const
{
    double seconds = -1.0;
    ComRef<IHostRecordData> data;
    // A failing call may have written to seconds, so -1 is put back; it means that no interval is
    // known.
    if (mHostObject && SUCCEEDED(mHostObject->QueryInterface(IID_IHostRecordData, data.OutVoid())) && data &&
        FAILED(data->GetSecondsPerTick(0, record, &seconds)))
        seconds = -1.0;
    return seconds;
}

void EnumGetterBase::SetOnline(int32_t mode)
{
    // The old registration and sources go first: clearing the flags alone would leave the
    // host calling a sink that no longer knows it is advised, and the sources held.
    Unadvise();
    DropSources();
    // Each change of mode silences the callback, and whoever wants it must enable it again
    // afterwards.
    mCallbackEnabled = false;
    mOnlineMode = mode;
    // Only mode 0 registers. A host without an online source, or one that refuses, is passed over
    // silently and mAdvised stays false.
    if (mode == 0 && mHostObject) {
        ComRef<IOnlineDataSource> source;
        if (SUCCEEDED(mHostObject->QueryInterface(IID_IOnlineDataSource, source.OutVoid())) && source &&
            SUCCEEDED(source->Advise(this)))
            mAdvised = true;
    }
}

bool EnumGetterBase::CreateEnumerator(unsigned long typeId, const KVT::String& text)
{
    try {
        // Lowered only for finding the channels, as ParseChannelReferences expects; the enumerator
        // gets the text as it was written.
        std::wstring lower = text.ToWString();
        for (wchar_t& c : lower)
            c = static_cast<wchar_t>(std::towlower(c));
        ParseChannelReferences(KVT::String(lower), mChannels);

        IObjectFactory* factory = ObjectFactoryAccessor::Get();
        if (!factory)
            return false;
        ComRef<ICalcEnumClass2> calcClass;
        if (FAILED(factory->GetObject(typeId, IID_ICalcEnumClass2, calcClass.OutVoid())) || !calcClass)
            return false;
        ComRef<IHostDataFile> file;
        if (mHostObject)
            mHostObject->QueryInterface(IID_IHostDataFile, file.OutVoid());
        // The previous enumerator must release its sources while mEnum still points to it, since
        // the next line replaces it.
        DropSources();
        if (FAILED(calcClass->CreateEnum(file.Get(), mEnum.Out())) || !mEnum) {
            mEnum.Reset();
            return false;
        }
        long flags = 0;
        // Only S_OK counts as accepted; S_FALSE is a refusal too.
        return mEnum->SetArgumentText(text.GetInterface(), &flags) == S_OK;
    } catch (...) {
        return false;
    }
}

bool EnumGetterBase::SetSources(HostPosition position, bool online, double tickInterval)
{
    // Refuses while sources are set, so callers drop the old ones first, and needs the enumerator
    // made before.
    if (mSourcesSet || !mHostObject || !mEnum)
        return false;
    try {
        ComRef<IHostRecordData> data;
        mHostObject->QueryInterface(IID_IHostRecordData, data.OutVoid());
        if (!data)
            return false;
        const LONG record = position.record;
        const LONG tick = position.tick;
        // -1 asks for the record's own interval; any other value is taken as the caller's.
        if (tickInterval == -1.0)
            data->GetSecondsPerTick(0, record, &tickInterval);

        // Built aside and handed over only when complete, so that a failure part way
        // leaves nothing held; the lists keep their room for the next record.
        struct ClearedOnExit
        {
            EnumGetterBase& getter;
            ~ClearedOnExit()
            {
                getter.mStartSources.clear();
                getter.mStartRaw.clear();
                getter.mStartUnitFaces.clear();
            }
        } cleared{*this};
        std::vector<ComRef<IUnknown>>& sources = mStartSources;
        for (const auto& ref : mChannels) {
            LONG flags = kReaderFlags | ChannelKindFlags(ref);
            if (!online)
                flags |= kReadOffline;
            ComRef<IUnknown> source;
            ComRef<IUnknown> factory;
            // The factory path is tried first. If it yields no source, whether for want of a
            // factory, an opener or a successful open, the sample reader below takes its place.
            if (SUCCEEDED(data->GetSourceFactory(flags, record, ref.channel, factory.Out())) && factory) {
                ComRef<IHostSourceOpener> opener;
                factory->QueryInterface(IID_IHostSourceOpener, opener.OutVoid());
                if (opener)
                    opener->Open(flags, tick, 2147483647, 0, source.Out());
            }
            if (!source) {
                ComRef<IEnumFloatEx> reader;
                data->OpenSampleReader(flags, ref.channel, MakeHostPosition(record, tick), 2147483647, 0,
                                       reader.Out());
                // Asked for as IUnknown, the type in which the list holds the sources of both
                // paths.
                if (reader)
                    reader->QueryInterface(IID_IUnknown, source.OutVoid());
            }
            // One channel without a source fails the whole start, because the enumerator is handed
            // its sources by index.
            if (!source)
                return false;
            if (ComRef<IEnumFloatEx> samples;
                SUCCEEDED(source->QueryInterface(IID_IEnumFloatEx, samples.OutVoid())) && samples) {
                LONG at = 0;
                samples->GetPosition(&at);
            }
            sources.push_back(std::move(source));
        }

        // With channels present, the interval passed in can be replaced: online by the first
        // channel's, offline by the record's. If the first of two channels answers 0.0001 and the
        // second 0.001, the enumerator gets 0.0001. Without channels it stays as it is.
        if (!mChannels.empty()) {
            if (online) {
                bool first = true;
                for (const auto& ref : mChannels) {
                    double seconds = tickInterval;
                    const LONG flag = first ? ChannelKindFlags(ref) : 0;
                    const bool given =
                        SUCCEEDED(data->GetChannelSecondsPerTick(flag, record, ref.channel, &seconds));
                    if (first && given)
                        tickInterval = seconds;
                    first = false;
                }
            } else {
                data->GetSecondsPerTick(0, record, &tickInterval);
            }
        }

        // The channels' units are made once: a run starts its getter on thousands of records.
        std::vector<ComRef<IUnknown>>& units = mUnits;
        // The list grows and is not cut back. After an expression with three channels, one with
        // two uses the first two units.
        while (units.size() < mChannels.size()) {
            ComRef<IUnknown> unit;
            KVT::CreateUnitObject(KVT::PrefixedUnit(L"V", 1), unit.Out());
            units.push_back(std::move(unit));
        }

        // Taken from the mode, not from the online argument, which decides how the sources are
        // read.
        const long flags = (mOnlineMode == 0 || mOnlineMode == 2) ? kInitialiseOnline : 0;
        const long count = static_cast<long>(sources.size());
        std::vector<IUnknown*>& raw = mStartRaw;
        // Borrowed pointers in channel order; sources keeps the objects alive until this method
        // returns.
        for (const auto& source : sources)
            raw.push_back(source.Get());
        std::vector<IUnknown*>& unitFaces = mStartUnitFaces;
        for (size_t i = 0; i < mChannels.size(); ++i)
            unitFaces.push_back(units[i].Get());
        if (FAILED(mEnum->Initialise(record, count, raw.empty() ? nullptr : raw.data(),
                                     unitFaces.empty() ? nullptr : unitFaces.data(), tickInterval, flags))) {
            // Called directly, because mSourcesSet is still false and DropSources would leave the
            // enumerator holding them.
            mEnum->ReleaseSources();
            return false;
        }
        if (FAILED(mEnum->SetStartPosition(tick))) {
            mEnum->ReleaseSources();
            return false;
        }
        for (IUnknown* source : raw)
            mSources.Append(source);
        mSourcesSet = true;
        return true;
    } catch (...) {
        return false;
    }
}

// Only the start position matters here. Every mode except 1 reads online, and -1 has the interval
// taken from the data.
bool EnumGetterBase::GetEventDataToTime(HostPosition start, int32_t, double)
{
    DropSources();
    return SetSources(start, mOnlineMode != 1, -1.0);
}

HRESULT EnumGetterBase::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    // No reference is counted for the pointer, so it is good only as long as this object exists.
    if (iid == IID_IUnknown || iid == IID_IOnlineDataSink) {
        *object = static_cast<IOnlineDataSink*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT EnumGetterBase::GetOnlineInfo(LONGLONG* info, short* flag)
{
    if (info)
        *info = 0;
    if (flag)
        *flag = -1;
    return S_OK;
}

HRESULT EnumGetterBase::OnRecordEnded(LONG a, LONG b, LONG c)
{
    HRESULT hr = S_OK;
    // The callback runs while the record's sources are still set. They are dropped afterwards even
    // if it throws, so the next record needs a new start.
    if (mCallbackEnabled) {
        // The host calls this: nothing the owner throws may reach it.
        try {
            mCallback(a, b, c);
        } catch (...) {
            hr = E_FAIL;
        }
    }
    DropSources();
    return hr;
}

HRESULT EnumGetterBase::GetOnlineInterval(LONG* ms)
{
    if (ms)
        *ms = 0;
    return S_OK;
}

HRESULT EnumGetterBase::GetOnlineIntervalFor(LONG, LONG, LONG, LONG* ms)
{
    if (ms)
        *ms = 100;
    return S_OK;
}

EventEnumDataGetter::EventEnumDataGetter(IUnknown* hostObject, Callback callback) : EnumGetterBase(hostObject)
{
    mCallback = std::move(callback);
    SetOnline(0);
    // Must follow SetOnline, which switches the callback off. A record that ends in between is
    // answered without calling the owner.
    mCallbackEnabled = true;
}

} // namespace ExtLib
