// The data file's members for every interface it answers (the data file, record data, timing,
// sampling, child data and the formula objects). Longer than most files on purpose: each
// interface's operations read the one record model kept here, and split apart they would each
// need it exposed; the record lookups share one reader (ReadRecord).
#include "host/data/DataFile.h"

#include "base/String.h"
#include "host/com/ComGuard.h"
#include "host/chancalc/HostCalculation.h"
#include "host/com/HostBitset.h"
#include "host/data/SampleEnumerator.h"
#include "host/data/SourceFactory.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <stdexcept>

namespace Host {

namespace {

// The getters that read one record: E_POINTER without a place for the answer, E_INVALIDARG
// without the record, else what read takes from it.
template <class T, class Read> HRESULT ReadRecord(const Record* record, T* out, Read read)
{
    if (!out)
        return E_POINTER;
    if (!record)
        return E_INVALIDARG;
    *out = read(*record);
    return S_OK;
}

BSTR MakeBstr(const std::wstring& text)
{
    return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

class UnitTextObject : public ComObject<IHostUnitText>
{
public:
    UnitTextObject(std::wstring text, LONG prefixCode) : mText(std::move(text)), mPrefixCode(prefixCode) {}
    HRESULT STDMETHODCALLTYPE GetPrefixCode(LONG* code) override
    {
        if (!code)
            return E_POINTER;
        *code = mPrefixCode;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetText(BSTR* text) override
    {
        if (!text)
            return E_POINTER;
        *text = MakeBstr(mText);
        return *text ? S_OK : E_OUTOFMEMORY;
    }

private:
    std::wstring mText;
    LONG mPrefixCode;
};

class TextSource : public ComObject<IHostTextSource>
{
public:
    explicit TextSource(ChannelInfo info) : mInfo(std::move(info)) {}
    HRESULT STDMETHODCALLTYPE GetText(LONG flags, IHostUnitText** text) override
    {
        if (!text)
            return E_POINTER;
        if (flags == kHostTextTitle)
            *text = new UnitTextObject(mInfo.title, 1);
        else
            *text = new UnitTextObject(mInfo.unit.unit, mInfo.unit.GetPrefixCode());
        return S_OK;
    }

private:
    ChannelInfo mInfo;
};

class Channel : public ComObject<IHostChannel>
{
public:
    Channel(LONG index, ChannelInfo info) : mIndex(index), mInfo(std::move(info)) {}
    HRESULT STDMETHODCALLTYPE GetIndex(LONG* index) override
    {
        if (!index)
            return E_POINTER;
        *index = mIndex;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTitle(BSTR* title) override
    {
        if (!title)
            return E_POINTER;
        *title = MakeBstr(mInfo.title);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetUnit(LONG* prefixCode, BSTR* unit) override
    {
        if (!prefixCode || !unit)
            return E_POINTER;
        *prefixCode = mInfo.unit.GetPrefixCode();
        *unit = MakeBstr(mInfo.unit.unit);
        return S_OK;
    }

private:
    LONG mIndex;
    ChannelInfo mInfo;
};

std::vector<ComRef<IOnlineDataSink>>::iterator FindSink(std::vector<ComRef<IOnlineDataSink>>& sinks,
                                                        IOnlineDataSink* sink)
{
    return std::find_if(sinks.begin(), sinks.end(),
                        [sink](const ComRef<IOnlineDataSink>& held) { return held.Get() == sink; });
}

// Every COM operation catches what it may throw: nothing crosses the boundary.
} // namespace

DataFile::DataFile(Recording recording)
    : mRecording(std::move(recording)), mChildData(ComRef<ChildDataList>::Adopt(new ChildDataList)),
      // A data object made empty, for a source to sample into, learns its channels when the
      // first record starts: until then expressions may name the channels to come (-1).
      mObjects(*static_cast<IHostDataFile*>(this), [this] {
          return mRecording.channels.empty() && mRecording.records.empty()
                     ? -1
                     : static_cast<int>(mRecording.channels.size());
      })
{
    for (const RecordPtr& record : mRecording.records)
        if (!record || record->samples.size() != mRecording.channels.size())
            throw std::invalid_argument("every record needs one sample array per channel");
    // What an object computes is data as a channel's is: the child data hear of it.
    mObjects.SetValuesChangedHandler([this](LONGLONG object) {
        if (mChildData && !mRecording.records.empty())
            mChildData->NotifyChannelChanged(object, 0, static_cast<LONG>(mRecording.records.size()));
    });
}

DataFile::~DataFile()
{
    ClearChannelCalculations();
    ReleaseSamplingSource();
    // The sinks and the children go before the recording and objects that they may read.
    mSinks.clear();
    mChildData.Reset();
}

const Record* DataFile::FindRecord(LONG record) const
{
    if (record < 0 || static_cast<size_t>(record) >= mRecording.records.size())
        return nullptr;
    return mRecording.records[static_cast<size_t>(record)].get();
}

Record* DataFile::OpenRecord()
{
    if (mRecording.records.empty() || !mRecording.records.back()->open)
        return nullptr;
    return mRecording.records.back().get();
}

template <class Call> void DataFile::NotifySinks(Call call)
{
    // A sink may advise or unadvise while it is called: work on a referenced copy.
    std::vector<ComRef<IOnlineDataSink>> sinks = mSinks;
    for (ComRef<IOnlineDataSink>& sink : sinks) {
        call(sink.Get());
        sink.Reset();
    }
}

void DataFile::BeginSampling()
{
    if (mSampling)
        throw std::logic_error("sampling is already running");
    mSampling = true;
    NotifySinks([](IOnlineDataSink* s) { s->OnSamplingStarted(0, 0, 0); });
}

int32_t DataFile::BeginRecord(double secondsPerTick, double startTime, bool analyse)
{
    if (!mSampling)
        throw std::logic_error("a record can start only while sampling");
    if (OpenRecord())
        throw std::logic_error("a record is already open");
    if (!(secondsPerTick > 0.0) || !std::isfinite(secondsPerTick))
        throw std::invalid_argument("the tick interval must be positive");
    Record& record = mRecording.AddRecord(secondsPerTick, startTime);
    record.open = true;
    const LONG index = static_cast<LONG>(mRecording.records.size() - 1);
    const LONGLONG reference = MakeHostPosition(index, 0);
    NotifySinks([&](IOnlineDataSink* s) {
        s->OnRecordStarted(static_cast<ULONG>(index), reference, startTime, reference, 0, 0,
                           analyse ? short(-1) : short(0));
    });
    return index;
}

void DataFile::AppendSamples(const std::vector<std::vector<float>>& chunk)
{
    Record* record = OpenRecord();
    if (!record)
        throw std::logic_error("no record is open");
    if (chunk.size() != record->samples.size())
        throw std::invalid_argument("a chunk needs samples for every channel");
    const size_t n = chunk.empty() ? 0 : chunk[0].size();
    for (const auto& c : chunk)
        if (c.size() != n)
            throw std::invalid_argument("every channel of a chunk needs the same number of samples");
    if (static_cast<int64_t>(record->LengthTicks()) + static_cast<int64_t>(n) > INT32_MAX)
        throw std::length_error("the record would be too long");
    for (size_t c = 0; c < chunk.size(); ++c)
        record->samples[c].insert(record->samples[c].end(), chunk[c].begin(), chunk[c].end());
    NotifySinks([&](IOnlineDataSink* s) { s->OnDataAdded(static_cast<LONG>(n)); });
}

void DataFile::EndRecord()
{
    Record* record = OpenRecord();
    if (!record)
        throw std::logic_error("no record is open");
    record->open = false;
    const LONG index = static_cast<LONG>(mRecording.records.size() - 1);
    const LONG ticks = record->LengthTicks();
    NotifySinks([&](IOnlineDataSink* s) { s->OnRecordEnded(index, ticks, 0); });
}

void DataFile::EndSampling()
{
    if (!mSampling)
        return;
    if (OpenRecord())
        EndRecord();
    mSampling = false;
    NotifySinks([](IOnlineDataSink* s) { s->OnSamplingStopped(0, 0, 0); });
}

// IHostDataFile

HRESULT DataFile::GetRecordInfo(LONG record, HostRecordInfo* info)
{
    return ReadRecord(FindRecord(record), info, [record](const Record& r) {
        return HostRecordInfo{record, r.LengthTicks(), r.secondsPerTick, r.startTime};
    });
}

HRESULT DataFile::GetSampleCount(LONG, const HostRecordInfo* info, LONG channel, LONG* count)
{
    if (!info || !count)
        return E_POINTER;
    const Record* r = FindRecord(info->record);
    if (!r || channel < 0 || static_cast<size_t>(channel) >= r->samples.size())
        return E_INVALIDARG;
    *count = r->SampleCount(static_cast<size_t>(channel));
    return S_OK;
}

HRESULT DataFile::GetTimeOfPosition(LONGLONG position, double* seconds)
{
    return ReadRecord(FindRecord(HostPositionRecord(position)), seconds, [position](const Record& r) {
        return r.startTime + HostPositionTick(position) * r.secondsPerTick;
    });
}

HRESULT DataFile::FormatTime(double seconds, LONG flags, LONG, BSTR* text)
{
    if (!text)
        return E_POINTER;
    *text = nullptr;
    if (!std::isfinite(seconds) || seconds < 0.0 || seconds > 253402300799.0) // up to 9999-12-31
        return E_INVALIDARG;
    return Guard([&] {
        // Seconds since 1970 into FILETIME units (100 ns since 1601).
        const ULONGLONG ticks = static_cast<ULONGLONG>(seconds * 1e7 + 0.5) + 116444736000000000ull;
        ULARGE_INTEGER split{};
        split.QuadPart = ticks;
        FILETIME ft{split.LowPart, split.HighPart};
        SYSTEMTIME st{};
        if (!FileTimeToSystemTime(&ft, &st))
            return E_FAIL;
        wchar_t buffer[64];
        if ((flags & kFormatTimeDate) == kFormatTimeDate)
            swprintf(buffer, 64, L"%04u-%02u-%02u", st.wYear, st.wMonth, st.wDay);
        else
            swprintf(buffer, 64, L"%02u:%02u:%02u.%03u", st.wHour, st.wMinute, st.wSecond, st.wMilliseconds);
        *text = SysAllocString(buffer);
        return *text ? S_OK : E_OUTOFMEMORY;
    });
}

HRESULT DataFile::ResolveRecord(LONGLONG* key, LONGLONG reference, double startTime)
{
    if (!key)
        return E_POINTER;
    const Record* r = FindRecord(HostPositionRecord(reference));
    if (!r || HostPositionTick(reference) != 0 || r->startTime != startTime)
        return E_INVALIDARG;
    *key = reference;
    return S_OK;
}

HRESULT DataFile::GetRecordIndex(LONGLONG key, LONG* record)
{
    return ReadRecord(FindRecord(HostPositionRecord(key)), record,
                      [key](const Record&) { return HostPositionRecord(key); });
}

HRESULT DataFile::GetChildDataList(IHostChildDataList** list)
{
    if (!list)
        return E_POINTER;
    return mChildData.CopyTo(list);
}

// IHostRecordData

HRESULT DataFile::GetRecordCount(LONG, LONG* count)
{
    if (!count)
        return E_POINTER;
    *count = static_cast<LONG>(mRecording.records.size());
    return S_OK;
}

HRESULT DataFile::GetRecordLength(LONG, LONG record, LONG* ticks)
{
    return ReadRecord(FindRecord(record), ticks, [](const Record& r) { return r.LengthTicks(); });
}

HRESULT DataFile::GetChannelCount(LONG* count)
{
    if (!count)
        return E_POINTER;
    *count = static_cast<LONG>(mRecording.channels.size());
    return S_OK;
}

HRESULT DataFile::GetRecordStartTime(LONG record, double* seconds)
{
    return ReadRecord(FindRecord(record), seconds, [](const Record& r) { return r.startTime; });
}

HRESULT DataFile::IsValidPosition(LONGLONG position)
{
    const Record* r = FindRecord(HostPositionRecord(position));
    const LONG tick = HostPositionTick(position);
    return r && tick >= 0 && tick <= r->LengthTicks() ? S_OK : S_FALSE;
}

HRESULT DataFile::MapPosition(LONGLONG position, LONGLONG* mapped)
{
    if (!mapped)
        return E_POINTER;
    if (mRecording.records.empty())
        return E_FAIL;
    LONG record = HostPositionRecord(position);
    int64_t tick = HostPositionTick(position);
    if (record < 0) {
        *mapped = MakeHostPosition(0, 0);
        return S_FALSE;
    }
    const LONG last = static_cast<LONG>(mRecording.records.size() - 1);
    if (record > last) {
        *mapped = MakeHostPosition(last, mRecording.records.back()->LengthTicks());
        return S_FALSE;
    }
    tick = std::max<int64_t>(tick, 0);
    while (record < last && tick > FindRecord(record)->LengthTicks()) {
        tick -= FindRecord(record)->LengthTicks();
        ++record;
    }
    tick = std::min<int64_t>(tick, FindRecord(record)->LengthTicks());
    *mapped = MakeHostPosition(record, static_cast<LONG>(tick));
    return *mapped == position ? S_OK : S_FALSE;
}

HRESULT DataFile::GetLatestPosition(LONG, HostPosition* end)
{
    if (!end)
        return E_POINTER;
    if (mRecording.records.empty())
        return S_FALSE;
    end->record = static_cast<LONG>(mRecording.records.size() - 1);
    end->tick = mRecording.records.back()->LengthTicks();
    return S_OK;
}

HRESULT DataFile::GetCommentPosition(LONGLONG eventPosition, LONGLONG* hostPosition)
{
    if (!hostPosition)
        return E_POINTER;
    *hostPosition = eventPosition;
    return S_OK;
}

HRESULT DataFile::GetChannelScale(LONG, LONG record, LONG channel, double* factor, double* offset)
{
    if (!factor || !offset)
        return E_POINTER;
    if ((record != kHostAllRecordsUnits && !FindRecord(record)) || channel < 0 ||
        static_cast<size_t>(channel) >= mRecording.channels.size())
        return E_INVALIDARG;
    const ChannelInfo& info = mRecording.channels[static_cast<size_t>(channel)];
    *factor = info.scale;
    *offset = info.offset;
    return S_OK;
}

HRESULT DataFile::GetReferenceText(LONG kind, LONG index, LONG, IAutoKVTString** text)
{
    if (!text)
        return E_POINTER;
    *text = nullptr;
    // A host object is shown by its title, or by its key text while it has none.
    if ((static_cast<ULONG>(kind) & 0xFF) == kRefKindObject) {
        const ComRef<Calc::HostObject> object = mObjects.Find(index);
        if (!object)
            return E_INVALIDARG;
        return Guard([&] {
            KVT::String title;
            {
                KVT::StringOutParam out(title);
                object->GetTitle(out);
            }
            if (title.Length() == 0)
                return object->GetKeyText(text);
            *text = title.GetInterfaceAddRef();
            return S_OK;
        });
    }
    if (static_cast<ULONG>(kind) != kRefKindChannel || index < 0 ||
        static_cast<size_t>(index) >= mRecording.channels.size())
        return E_INVALIDARG;
    return Guard([&] {
        *text = KVT::String(mRecording.channels[static_cast<size_t>(index)].title).GetInterfaceAddRef();
        return S_OK;
    });
}

HRESULT DataFile::GetChannelText(LONG, LONG record, LONG channel, IHostTextSource** source)
{
    if (!source)
        return E_POINTER;
    *source = nullptr;
    // Titles are the same in every record; a record may have a channel's unit of its own.
    const bool everyRecord = record == kHostAllRecordsTitle || record == kHostAllRecordsUnits;
    const Record* inRecord = everyRecord ? nullptr : FindRecord(record);
    if ((!everyRecord && !inRecord) || channel < 0 ||
        static_cast<size_t>(channel) >= mRecording.channels.size())
        return E_INVALIDARG;
    return Guard([&] {
        ChannelInfo info = mRecording.channels[static_cast<size_t>(channel)];
        info.unit = mRecording.ChannelUnit(static_cast<size_t>(channel), inRecord);
        *source = new TextSource(std::move(info));
        return S_OK;
    });
}

HRESULT DataFile::GetSecondsPerTick(LONG, LONG record, double* seconds)
{
    return ReadRecord(FindRecord(record), seconds, [](const Record& r) { return r.secondsPerTick; });
}

HRESULT DataFile::GetChannelSecondsPerTick(LONG, LONG record, LONG channel, double* seconds)
{
    if (!seconds)
        return E_POINTER;
    if (channel < 0 || static_cast<size_t>(channel) >= mRecording.channels.size())
        return E_INVALIDARG;
    return GetSecondsPerTick(0, record, seconds);
}

HRESULT DataFile::GetChannelTiming(LONG, LONG record, LONG channel, HostSampleTiming* timing)
{
    if (!timing)
        return E_POINTER;
    if (!FindRecord(record) || channel < 0 || static_cast<size_t>(channel) >= mRecording.channels.size())
        return E_INVALIDARG;
    *timing = {1, 1, 0.0};
    return S_OK;
}

HRESULT DataFile::OpenSampleReader(LONG flags, LONG channel, LONGLONG position, LONG maxCount, LONG,
                                   IEnumFloatEx** reader)
{
    if (!reader)
        return E_POINTER;
    *reader = nullptr;
    const LONG recordIndex = HostPositionRecord(position);
    const LONG tick = HostPositionTick(position);
    // A calculated channel (vchN) is read as its formula.
    if ((flags & kReadVChannel) && !(flags & kReadChannel)) {
        return Guard([&] {
            ComRef<IEnumFloatEx> calculated =
                mObjects.OpenCalculatedChannel(channel, this, recordIndex, tick, maxCount);
            *reader = calculated.Detach();
            return *reader ? S_OK : S_FALSE;
        });
    }
    // A channel with an extension's calculation reads the calculation's values.
    if (HostCalculation* calculation = FindChannelCalculation(channel);
        calculation && calculation->IsAttached())
        return calculation->OpenSamples(recordIndex, tick, maxCount, reader);
    if (!PlainlyReadable(recordIndex, channel, tick, maxCount))
        return S_FALSE;
    return Guard([&] {
        *reader = new SampleEnumerator(mRecording.records[static_cast<size_t>(recordIndex)],
                                       static_cast<size_t>(channel), tick, maxCount);
        return S_OK;
    });
}

bool DataFile::PlainlyReadable(LONG recordIndex, LONG channel, LONG tick, LONG maxCount) const
{
    const Record* r = FindRecord(recordIndex);
    return r && channel >= 0 && static_cast<size_t>(channel) < r->samples.size() && tick >= 0 &&
           maxCount > 0 && (r->open || tick < r->LengthTicks());
}

HRESULT DataFile::ReseatSampleReader(IEnumFloatEx* reader, LONG flags, LONG channel, LONGLONG position,
                                     LONG maxCount)
{
    auto* kept = dynamic_cast<SampleEnumerator*>(reader);
    if (!kept || ((flags & kReadVChannel) && !(flags & kReadChannel)))
        return S_FALSE;
    if (HostCalculation* calculation = FindChannelCalculation(channel);
        calculation && calculation->IsAttached())
        return S_FALSE;
    const LONG recordIndex = HostPositionRecord(position);
    const LONG tick = HostPositionTick(position);
    if (!PlainlyReadable(recordIndex, channel, tick, maxCount))
        return S_FALSE;
    return kept->Reseat(mRecording.records[static_cast<size_t>(recordIndex)], static_cast<size_t>(channel),
                        tick, maxCount)
               ? S_OK
               : S_FALSE;
}

bool DataFile::IsRecordOpen(LONG record) const
{
    const Record* r = FindRecord(record);
    return r && r->open;
}

HRESULT DataFile::GetSourceFactory(LONG kind, LONG record, LONG index, IUnknown** factory)
{
    if (!factory)
        return E_POINTER;
    *factory = nullptr;
    if (!FindRecord(record))
        return E_INVALIDARG;
    if (SourceFactory::IsObjectKind(kind)) {
        if (!mObjects.Find(index))
            return E_INVALIDARG;
    } else if (!((kind & kReadVChannel) && !(kind & kReadChannel)) &&
               (index < 0 || static_cast<size_t>(index) >= mRecording.channels.size())) {
        // A recorded channel must exist; a calculated one (flag 4) is looked up on opening.
        return E_INVALIDARG;
    }
    return Guard([&] {
        *factory = static_cast<IHostSourceOpener*>(new SourceFactory(*this, kind, record, index));
        return S_OK;
    });
}

// IHostChannelList

HRESULT DataFile::GetCount(LONG* count)
{
    return GetChannelCount(count);
}

LONG DataFile::AddChannel(const std::wstring& title)
{
    if (mSampling)
        return -1;
    mRecording.channels.push_back({title, UnitText{}});
    for (const RecordPtr& record : mRecording.records)
        if (!record->generator)
            record->samples.emplace_back();
    return static_cast<LONG>(mRecording.channels.size()) - 1;
}

bool DataFile::RemoveLastChannel(LONG channel)
{
    if (mSampling || channel < 0 || static_cast<size_t>(channel) + 1 != mRecording.channels.size())
        return false;
    TurnOffChannelCalculation(channel);
    mRecording.channels.pop_back();
    for (const RecordPtr& record : mRecording.records)
        if (record->samples.size() > static_cast<size_t>(channel))
            record->samples.resize(static_cast<size_t>(channel));
    if (mChannelObjects.size() > static_cast<size_t>(channel))
        mChannelObjects.resize(static_cast<size_t>(channel));
    mDependents.erase(channel);
    return true;
}

bool DataFile::RemoveChannel(LONG channel)
{
    if (mSampling || channel < 0 || static_cast<size_t>(channel) >= mRecording.channels.size())
        return false;
    // Calculations know their channel by its number: none may sit where numbers move.
    for (const auto& entry : mCalculations)
        if (entry.first > channel)
            return false;
    TurnOffChannelCalculation(channel);
    const auto at = static_cast<std::ptrdiff_t>(channel);
    mRecording.channels.erase(mRecording.channels.begin() + at);
    for (const RecordPtr& record : mRecording.records)
        if (record->samples.size() > static_cast<size_t>(channel))
            record->samples.erase(record->samples.begin() + at);
    // Channel objects know their number: those from here on are made again when asked for.
    if (mChannelObjects.size() > static_cast<size_t>(channel))
        mChannelObjects.resize(static_cast<size_t>(channel));
    mDependents.erase(channel);
    return true;
}

void DataFile::SetChannelCalculation(LONG channel, const ComRef<HostCalculation>& calculation)
{
    // The one that goes lets go of its calculation outside the map.
    ComRef<HostCalculation> previous;
    if (auto found = mCalculations.find(channel); found != mCalculations.end())
        previous = found->second;
    mCalculations[channel] = calculation;
    if (previous && previous.Get() != calculation.Get())
        previous->TurnOff();
}

HostCalculation* DataFile::FindChannelCalculation(LONG channel) const
{
    const auto found = mCalculations.find(channel);
    return found == mCalculations.end() ? nullptr : found->second.Get();
}

bool DataFile::TurnOffChannelCalculation(LONG channel)
{
    const auto found = mCalculations.find(channel);
    if (found == mCalculations.end())
        return false;
    const ComRef<HostCalculation> calculation = found->second;
    mCalculations.erase(found);
    calculation->TurnOff();
    // The events it read go with it, unless a channel still computing reads the same.
    std::vector<ComputedEvents::Source> used;
    for (const auto& entry : mCalculations)
        if (ComputedEvents::Source source; entry.second->ReadSource(source))
            used.push_back(std::move(source));
    mComputed.Retain(used);
    return true;
}

void DataFile::ClearChannelCalculations()
{
    std::map<LONG, ComRef<HostCalculation>> calculations;
    calculations.swap(mCalculations);
    for (auto& entry : calculations)
        entry.second->TurnOff();
    mComputed.Retain({});
}

void DataFile::SetChannelDependents(LONG channel, std::vector<LONG> dependents)
{
    mDependents[channel] = std::move(dependents);
}

HRESULT DataFile::GetDependents(LONG, LONG channel, LONG, IKVTBitset** all, IKVTBitset** direct)
{
    if (!direct || !all)
        return E_POINTER;
    *direct = nullptr;
    *all = nullptr;
    return Guard([&] {
        // Those given, and the channels each calculation on a channel reads as it stands now:
        // a calculation that goes takes its dependence with it.
        std::map<LONG, std::vector<LONG>> dependents = mDependents;
        for (const auto& [computed, calculation] : mCalculations)
            for (LONG read : calculation->ChannelsRead())
                dependents[read].push_back(computed);
        *all = Reached(dependents, channel, false).Detach();
        *direct = Reached(dependents, channel, true).Detach();
        return S_OK;
    });
}

ComRef<IKVTBitset> DataFile::Reached(const std::map<LONG, std::vector<LONG>>& dependents, LONG channel,
                                     bool directOnly)
{
    auto reached = ComRef<HostBitset>::Adopt(new HostBitset);
    // A channel reached again through a loop is among its own dependents.
    std::vector<LONG> pending{channel};
    std::vector<LONG> seen;
    while (!pending.empty()) {
        const LONG from = pending.back();
        pending.pop_back();
        const auto found = dependents.find(from);
        if (found == dependents.end())
            continue;
        for (LONG to : found->second) {
            if (to < 0 || std::find(seen.begin(), seen.end(), to) != seen.end())
                continue;
            seen.push_back(to);
            reached->Set(static_cast<uint32_t>(to));
            if (!directOnly)
                pending.push_back(to);
        }
    }
    return ComRef<IKVTBitset>(static_cast<IKVTBitset*>(reached.Get()));
}

void* DataFile::FindInterface(REFIID iid)
{
    if (iid == IID_IHostDocumentInfo)
        return static_cast<IHostDocumentInfo*>(&mObjects);
    return ComObject::FindInterface(iid);
}

HRESULT DataFile::GetChannel(LONGLONG reference, IUnknown** channel)
{
    if (!channel)
        return E_POINTER;
    *channel = nullptr;
    if (IsObjectReference(reference)) {
        const ComRef<Calc::HostObject> object = mObjects.Find(ReferenceIndex(reference));
        if (!object)
            return E_INVALIDARG;
        *channel = static_cast<IHostCalcObject*>(ComRef<Calc::HostObject>(object).Detach());
        return S_OK;
    }
    const LONG index = ReferenceIndex(reference);
    const ULONG kind = ReferenceKind(reference);
    if ((kind != kRefKindChannel && kind != kRefKindChannelIndex) || index < 0 ||
        static_cast<size_t>(index) >= mRecording.channels.size())
        return E_INVALIDARG;
    // A channel that computes is its calculation.
    if (HostCalculation* calculation = FindChannelCalculation(index))
        if (IUnknown* computed = calculation->Calculation())
            return computed->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(channel));
    return Guard([&] {
        const size_t at = static_cast<size_t>(index);
        if (mChannelObjects.size() < mRecording.channels.size())
            mChannelObjects.resize(mRecording.channels.size());
        if (!mChannelObjects[at])
            mChannelObjects[at] = ComRef<IUnknown>::Adopt(
                static_cast<IHostChannel*>(new Channel(index, mRecording.channels[at])));
        *channel = mChannelObjects[at].Get();
        (*channel)->AddRef();
        return S_OK;
    });
}

// IOnlineDataSource

HRESULT DataFile::Advise(IOnlineDataSink* sink)
{
    if (!sink)
        return E_POINTER;
    if (FindSink(mSinks, sink) != mSinks.end())
        return S_FALSE;
    return Guard([&] {
        mSinks.push_back(ComRef<IOnlineDataSink>(sink));
        return S_OK;
    });
}

HRESULT DataFile::Unadvise(IOnlineDataSink* sink)
{
    const auto it = FindSink(mSinks, sink);
    if (it == mSinks.end())
        return S_FALSE;
    // The sink goes once the list no longer holds it: its last release may call back.
    ComRef<IOnlineDataSink> held = std::move(*it);
    mSinks.erase(it);
    held.Reset();
    return S_OK;
}

// IHostDataSourceDoc

void DataFile::ReleaseSamplingSource()
{
    mReaders.clear();
    mSource.Reset();
}

HRESULT DataFile::CanStartSampling(BSTR* reason, short* canSample)
{
    if (!reason || !canSample)
        return E_POINTER;
    *reason = nullptr;
    *canSample = mSampling ? 0 : -1;
    if (mSampling)
        *reason = SysAllocString(L"Sampling is already running.");
    return S_OK;
}

HRESULT DataFile::PrepareSampling(LONG)
{
    return S_OK;
}

HRESULT DataFile::DescribeChannel(LONGLONG channelKey, short selected, IUnknown* settings,
                                  HostRational channelInterval, HostRational tickInterval, HRESULT, IUnknown*)
{
    const LONG channel = SourceChannelIndex(channelKey);
    if (channel < 0 || channel >= 1024)
        return E_INVALIDARG;
    // Intervals are seconds: a sample or a tick takes some time.
    for (const HostRational& interval : {channelInterval, tickInterval})
        if (interval.numerator <= 0 || interval.denominator <= 0)
            return E_INVALIDARG;
    if (OpenRecord())
        return E_UNEXPECTED;
    return Guard([&] {
        // A new channel of a data file that has records gets empty sample arrays there.
        while (mRecording.channels.size() <= static_cast<size_t>(channel)) {
            mRecording.channels.push_back(
                {L"ch" + std::to_wstring(mRecording.channels.size() + 1), SplitUnit(L"V")});
            for (const RecordPtr& r : mRecording.records) {
                // A computed record knows only its own channels.
                if (r->generator)
                    throw std::logic_error("a channel cannot be added to a computed record");
                r->samples.emplace_back(static_cast<size_t>(r->LengthTicks()), 0.0f);
            }
        }
        if (mDescriptions.size() <= static_cast<size_t>(channel))
            mDescriptions.resize(static_cast<size_t>(channel) + 1);
        mDescriptions[static_cast<size_t>(channel)] = {selected != 0, ComRef<IUnknown>(settings),
                                                       channelInterval, tickInterval};
        return S_OK;
    });
}

const DataFile::ChannelDescription* DataFile::GetChannelDescription(LONG channel) const
{
    if (channel < 0 || static_cast<size_t>(channel) >= mDescriptions.size())
        return nullptr;
    return &mDescriptions[static_cast<size_t>(channel)];
}

HRESULT DataFile::StartRecord(LONG, IUnknown* source, double secondsPerTick, const double* startTime, LONG,
                              LONG, short flag)
{
    if (!source || !startTime)
        return E_POINTER;
    if (OpenRecord() || mSource)
        return E_UNEXPECTED;
    if (mRecording.channels.empty())
        return E_UNEXPECTED; // no channel was described
    return Guard([&] {
        ComRef<IDrevikDataSource> data;
        if (FAILED(source->QueryInterface(IID_IDrevikDataSource, data.OutVoid())) || !data)
            return E_NOINTERFACE;
        mSource = std::move(data);
        mReaders.assign(mRecording.channels.size(), ComRef<IEnumFloatEx>());
        for (size_t c = 0; c < mReaders.size(); ++c) {
            if (c >= mDescriptions.size() || !mDescriptions[c].selected)
                continue;
            ComRef<IUnknown> samples;
            if (SUCCEEDED(mSource->GetChannelData(0, static_cast<LONG>(c), samples.Out())) && samples)
                samples->QueryInterface(IID_IEnumFloatEx, mReaders[c].OutVoid());
        }
        if (!mSampling)
            BeginSampling();
        BeginRecord(secondsPerTick, startTime[0], flag != 0);
        return S_OK;
    });
}

HRESULT DataFile::TicksAdded(LONG count, LONG)
{
    if (count < 0)
        return E_INVALIDARG;
    Record* record = OpenRecord();
    if (!record || !mSource)
        return E_UNEXPECTED;
    return Guard([&] {
        // Channels that are not sampled, or whose source runs dry, read as 0.
        std::vector<std::vector<float>> chunk(mRecording.channels.size(),
                                              std::vector<float>(static_cast<size_t>(count), 0.0f));
        for (size_t c = 0; c < chunk.size(); ++c) {
            LONG got = 0;
            if (c < mReaders.size() && mReaders[c] && count > 0)
                mReaders[c]->Read(count, chunk[c].data(), &got);
        }
        AppendSamples(chunk);
        return S_OK;
    });
}

HRESULT DataFile::StopSampling(LONG, LONG* result)
{
    if (result)
        *result = 0;
    return Guard([&] {
        if (OpenRecord())
            EndRecord();
        ReleaseSamplingSource();
        return S_OK;
    });
}

HRESULT DataFile::SamplingStopped(short)
{
    return Guard([&] {
        EndSampling();
        return S_OK;
    });
}

} // namespace Host
