/*
 * Walks records of a data file through the calculation's expression chain and keeps the events
 * found, with their times, heights and durations. For a record, PrepareRecord comes first, then
 * EnumerateTo, then MarkWholeRecord if the record was read to its end, and EndRecord last, since
 * marking needs the getter still in place. KeepGetter(true) lets the records of a run share one
 * getter. Store appends to the event, time, height and duration lists together, so one index fits
 * all four. Marking a record also publishes this detector in the file's child data, and
 * FindWholeRecord then tells readers which events are the record's.
 */
#include "document/CycleDetector.h"

#include "base/PrefixedUnit.h"
#include "base/XKVT.h"
#include "document/DrevikDataChildData.h"
#include "document/ExpressionBuilder.h"
#include "document/NXDoc.h"
#include "document/ParamUnits.h"
#include "document/SettingIds.h"
#include "document/SettingsCollection.h"
#include "hostclient/EnumGetterBase.h"
#include "hostclient/FrameworkServiceAccessor.h"
#include "hostclient/HostAccessors.h"
#include "hostclient/TypeIds.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IEnumEventEx.h"
#include "platform/hostapi/IHostDataFile.h"
#include "platform/hostapi/IHostRecordData.h"
#include "platform/hostapi/IPropertyKeyService.h"
#include "platform/owl/UniqueHandle.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <cstring>
#include <new>

namespace NX::Doc {

namespace {

// The host property that puts the date in front of an event's time.
constexpr unsigned long kShowDateProperty = 0x800C0044u;
// Getter modes: neither follows sampling by itself; the online one reads growing data.
constexpr int32_t kGetterOffline = 1;
constexpr int32_t kGetterOnline = 2;

KVT::String FormatTime(IHostDataFile& file, double time, LONG flags, LONG code)
{
    OWL::TBstrHandle text;
    KVT::String result;
    // A failed call or a null text gives an empty string.
    if (SUCCEEDED(file.FormatTime(time, flags, code, text.Out())) && text)
        result = KVT::String(text.Get());
    return result;
}

// Where record's timing is, or would go, in timings ordered by record.
template <class Timings> auto TimingSlot(Timings& timings, int32_t record)
{
    // The first entry whose record is not below the one asked for. In timings for records 1, 2 and
    // 5, record 3 gives the entry of 5, so callers must still compare the record.
    return std::lower_bound(timings.begin(), timings.end(), record,
                            [](const auto& entry, int32_t r) { return entry.first < r; });
}

} // namespace

CycleDetector::CycleDetector(IHostDrevikDocument* dataDocument, NXDoc* document)
    : mDataDocument(dataDocument), mDocument(document)
{
    // Reads both document pointers, so they have to be set first. It also clears the event maps in
    // the file's child data, which means that creating a detector already drops the event numbers
    // kept there.
    Reset();
}

CycleDetector::~CycleDetector()
{
    // Another detector may have published itself since; its pointer must stay. The reference held
    // in mHoldsValuesOf keeps the child data alive up to this point.
    if (mHoldsValuesOf && mHoldsValuesOf->mRunValues == this)
        mHoldsValuesOf->mRunValues = nullptr;
}

int32_t CycleDetector::AnalysisTypeSetting() const
{
    const NXSetting* type = mDocument ? mDocument->GetSettings().Find(Id::kAnalysisType) : nullptr;
    return type ? static_cast<int32_t>(type->AsDouble()) : 0;
}

IUnknown* CycleDetector::DataFile() const
{
    return mDataDocument ? mDataDocument->GetDataFile() : nullptr;
}

DrevikDataChildData* CycleDetector::ChildData() const
{
    ComRef<IHostDataFile> file;
    if (IUnknown* data = DataFile())
        data->QueryInterface(IID_IHostDataFile, file.OutVoid());
    return DrevikDataChildData::GetOrCreate(file.Get());
}

void CycleDetector::Reset()
{
    mDurations.clear();
    mHeights.clear();
    mTimes.clear();
    mEvents.clear();
    mEventsPerRecord.clear();
    mSecondsPerTick = 0.0;
    mRecord = kNoRecord;
    // The extremes start at the far ends, so that the first event replaces both. The relative
    // bounds below start at 0 instead, so their range takes in the reference tick.
    mMaxValue = -DBL_MAX;
    mMinValue = DBL_MAX;
    mHasRange = false;
    mMaxRelEnd = 0.0;
    mMinRelStart = 0.0;
    mAnalysisType = AnalysisTypeSetting();
    mEventCount = 0;
    mRecordTimings.clear();
    mWholeRecords.clear();
    // The child data may still point to this detector. With the text empty, FindWholeRecord
    // refuses every record until one is marked again.
    mWholeText = KVT::String();
    mWholeEventSize = 0;
    // Event numbers begin at 0 again, so numbers kept from before would lead to the wrong events.
    if (DrevikDataChildData* child = ChildData())
        child->ClearEventMaps();
}

void CycleDetector::MarkWholeRecord(int32_t record, int32_t length)
{
    // The record must be the one prepared last, because its events are taken below to be the last
    // in mEvents.
    if (record < 0 || length < 0 || !mGetter || mRecord != record)
        return;
    const size_t at = static_cast<size_t>(record);
    // A record without events may have no entry here. It is still marked, with a count of 0, so
    // readers learn that it is empty and need not measure it.
    const int32_t count = at < mEventsPerRecord.size() ? mEventsPerRecord[at] : 0;
    if (mWholeText.Length() == 0) {
        // The first record marked after Reset sets the chain text for the rest; records walked by
        // another text are not marked.
        mWholeText = mGetterText;
        mWholeEventSize = mEventSize > 0 && static_cast<size_t>(mEventSize) <= sizeof(NX::Enum::EventFCalc)
                              ? mEventSize
                              : 0;
    } else if (!(mWholeText == mGetterText)) {
        return; // one run walks one chain
    }
    if (mWholeRecords.size() <= at)
        mWholeRecords.resize(at + 1);
    // The record's events stand at the end of the list: with 120 events stored, 20 of them from
    // this record, the first has index 100.
    mWholeRecords[at] = {length, mEvents.size() - static_cast<uint64_t>(count)};
    // The faces kept for the run's walk: a run over thousands of short records asks the file
    // for its child data once.
    DrevikDataChildData* const child = Faces().child.Get();
    if (child && child != mHoldsValuesOf.Get())
        mHoldsValuesOf = ComRef<DrevikDataChildData>(child);
    // The detector that marked a record last is the one readers find.
    if (child)
        child->mRunValues = this;
}

bool CycleDetector::FindWholeRecord(int32_t record, int32_t length, const KVT::String& chainText,
                                    uint64_t& first, uint64_t& count) const
{
    // A false return from the tests below leaves an empty range.
    first = count = 0;
    // The text must match and the data must be unchanged since the run's walk began. Either
    // difference could give other events than those stored.
    if (record < 0 || static_cast<size_t>(record) >= mWholeRecords.size() || mWholeText.Length() == 0 ||
        !(mWholeText == chainText) || !mHoldsValuesOf || mHoldsValuesOf->mDataChanges != mDataChangesAtWalk)
        return false;
    const WholeRecord& whole = mWholeRecords[static_cast<size_t>(record)];
    // The length has to be the one the record was marked with, so a record that has grown since is
    // refused. A negative length stands for a record not marked.
    if (whole.length < 0 || whole.length != length)
        return false;
    first = whole.first;
    const size_t at = static_cast<size_t>(record);
    count = at < mEventsPerRecord.size() ? static_cast<uint64_t>(mEventsPerRecord[at]) : 0;
    return first + count <= mEvents.size();
}

const CycleDetector::FileFaces& CycleDetector::Faces()
{
    IUnknown* const file = DataFile();
    // The interfaces are reused only while a getter is kept and the file is the same; otherwise
    // they are asked for at each call. A pointer taken from the result may therefore be out of
    // date after the next call.
    if (!mKeepGetter || !file || file != mFaces.file) {
        FileFaces faces;
        faces.file = file;
        if (file) {
            file->QueryInterface(IID_IHostRecordData, faces.data.OutVoid());
            file->QueryInterface(IID_IHostDataFile, faces.dataFile.OutVoid());
            faces.child = ComRef<DrevikDataChildData>(DrevikDataChildData::GetOrCreate(faces.dataFile.Get()));
        }
        // The new set is complete before the old one is released, so objects that are in both are
        // not let go in between.
        mFaces = std::move(faces);
    }
    return mFaces;
}

void CycleDetector::DropGetter()
{
    // The stream comes from the getter's enumerator and is released before the getter.
    mStream.Reset();
    mGetter.reset();
    mGetterText = KVT::String();
    mReady = false;
}

void CycleDetector::KeepGetter(bool keep)
{
    // A run's walk begins with its chain's objects in place: a change of the data after this
    // leaves its records to be measured again.
    if (keep && !mKeepGetter) {
        // Taken only on the change from not keeping to keeping. A repeated call with true does not
        // move the mark.
        if (DrevikDataChildData* child = ChildData())
            mDataChangesAtWalk = child->mDataChanges;
    }
    mKeepGetter = keep;
    // Makes the next PrepareRecord build the chain text anew and compare it with the kept
    // getter's.
    mGetterTextChecked = false;
    mFaces = FileFaces(); // asked again for the next run
    if (!keep)
        DropGetter();
}

void CycleDetector::EndRecord()
{
    if (!mKeepGetter || !mGetter) {
        DropGetter();
        return;
    }
    // The getter and its stream stay for the next record, only the sources go. With mReady false,
    // EnumerateTo reads nothing until PrepareRecord has succeeded again.
    mGetter->ReleaseSources();
    mReady = false;
}

bool CycleDetector::PrepareRecord(int32_t record, int32_t startTick, bool online)
{
    // Cleared first, so that each early return below leaves the detector not ready.
    mReady = false;
    mRecord = record;
    mRecordEventIndex = 0;
    const FileFaces& faces = Faces();
    IUnknown* const file = faces.file;
    if (!mDocument || !file)
        return false;
    IHostRecordData* const data = faces.data.Get();
    mSecondsPerTick = 0.0;
    // Without a tick length the durations and relative times come out as 0, and the events are
    // still stored.
    if (!data || FAILED(data->GetSecondsPerTick(kLatestPositionFlags, record, &mSecondsPerTick)))
        mSecondsPerTick = 0.0;
    {
        // Noted before the getter is set up, so the record has a timing even if that fails later.
        // A start time the file cannot give is kept as NaN, to be told from a start at 0.
        RecordTiming timing;
        timing.regionStart = startTick;
        timing.secondsPerTick = mSecondsPerTick;
        IHostDataFile* const dataFile = faces.dataFile.Get();
        if (!dataFile ||
            FAILED(dataFile->GetTimeOfPosition(MakeHostPosition(record, 0), &timing.startSeconds)))
            timing.startSeconds = std::numeric_limits<double>::quiet_NaN();
        SetTiming(record, timing);
    }

    // A kept getter of the same chain is given the record's sources, which start every stage's
    // walk of it afresh; anything else is made anew. Nothing changes the calculation while a
    // run keeps its getter: its text is read for the run's first record only.
    bool reuse = mKeepGetter && mGetter && mGetter->GetEnumerator() && mGetterOnline == online;
    KVT::String text = mGetterText;
    if (!reuse || !mGetterTextChecked) {
        text = KVT::String();
        ExpressionBuilder builder(mDocument->GetSettings(), file, text, ExpressionBuilder::kCalculationText);
        reuse = reuse && mGetterText == text;
    }
    // Without a kept getter this stays false, and the text is built for every record.
    mGetterTextChecked = mKeepGetter;
    if (!reuse) {
        DropGetter();
        mGetter = std::make_unique<ExtLib::EventEnumDataGetter>(mDataDocument->GetDataSource(0));
        ++mGettersMade;
        mGetter->SetOnline(online ? kGetterOnline : kGetterOffline);
        if (!mGetter->CreateEnumerator(GetFormulaSourceTypeId(), text))
            return false;
        // Set only once the enumerator exists, so that text and mode describe a getter that can be
        // used.
        mGetterText = text;
        mGetterOnline = online;
    }
    if (!mGetter->GetEventDataToTime(HostPosition{0, record}, 0, -1.0))
        return false;

    // The same enumerator for every record of a kept getter: its face is asked for once.
    if (!reuse || !mStream) {
        // A new getter has a new enumerator, and the old stream would still read the former one.
        mStream.Reset();
        mGetter->GetEnumerator()->QueryInterface(IID_IEnumEventEx, mStream.OutVoid());
    }
    IEnumEventEx* const stream = mStream.Get();
    long size = 0;
    // The size is the step through the buffer in EnumerateTo; 0 or less would leave no buffer to
    // read into.
    if (!stream || FAILED(stream->GetEventSize(&size)) || size <= 0)
        return false;
    mEventSize = static_cast<int32_t>(size);
    // The stream writes whole events into the buffer, a batch per call.
    const size_t bytes = static_cast<size_t>(mEventSize) * kEventBatch;
    if (mEventBuffer.size() != bytes)
        mEventBuffer.assign(bytes, 0);
    // The upper bound one past the start, in 64 bits: a start at the record's last tick has
    // nothing after it but the end of the record.
    if (startTick > 0)
        stream->Find(0, startTick, 0,
                     static_cast<long>(std::min<int64_t>(int64_t{startTick} + 1, kRecordEndOffset)));
    mAnalysisType = AnalysisTypeSetting();
    mReady = true;
    return true;
}

bool CycleDetector::EnumerateTo(int32_t endTick, int32_t)
{
    if (!mGetter || !mGetter->GetEnumerator())
        return false;
    IEnumEventEx* const stream = mStream.Get();
    const FileFaces& faces = Faces();
    DrevikDataChildData* const child = faces.child.Get();
    if (!stream || !child)
        return false;
    // A record that is not ready has nothing to read, which does not count as a failure.
    if (!mReady)
        return true;
    IHostDataFile* const dataFile = faces.dataFile.Get();
    HRESULT kept = S_OK;
    for (;;) {
        ULONG count = 0;
        long reached = 0;
        // The stream goes on from where the last call left it, so a growing record can be read in
        // several calls with rising end ticks.
        kept = stream->Next(static_cast<ULONG>(mEventBuffer.size()), endTick, mEventBuffer.data(), &count,
                            &reached);
        // The buffer holds kEventBatch events; a larger count must not lead the loop past its end.
        count = std::min<ULONG>(count, kEventBatch);
        if (count == 0)
            break;
        try {
            for (ULONG i = 0; i < count; ++i)
                Store(*child, dataFile, mEventBuffer.data() + static_cast<size_t>(mEventSize) * i);
        } catch (const std::bad_alloc&) {
            kept = E_OUTOFMEMORY;
            break;
        }
        // Reaching the end tick spares one more call. Otherwise the loop goes on until a batch
        // comes back empty.
        if (reached == endTick)
            break;
    }
    // S_FALSE, with which an enumerator reports the end of the record, passes as success.
    return SUCCEEDED(kept);
}

void CycleDetector::Store(DrevikDataChildData& child, IHostDataFile* dataFile, const unsigned char* record)
{
    StoredEvent stored;
    // A record shorter than ours leaves the rest of it zero.
    unsigned char bytes[sizeof stored.mEvent] = {};
    // A longer record is cut to the size of ours. Copying bytes also makes the alignment of the
    // source irrelevant.
    std::memcpy(bytes, record, std::min(static_cast<size_t>(mEventSize), sizeof bytes));
    std::memcpy(&stored.mEvent, bytes, sizeof bytes);
    stored.mRecord = mRecord;
    stored.mIndex = mRecordEventIndex;
    const NX::Enum::EventFCalc& e = stored.mEvent;

    double time = 0.0;
    // An unknown time is stored as 0 rather than left out, so that mTimes keeps one entry for each
    // event.
    if (!dataFile || FAILED(dataFile->GetTimeOfPosition(MakeHostPosition(mRecord, e.mTick), &time)))
        time = 0.0;
    mTimes.push_back(time);
    mHeights.push_back(static_cast<float>(e.mValue - e.mBaseline));

    const int64_t first = FirstNonNegative(e.mStimulusTick, e.mBaselineStartTick);
    const int64_t end = EventEndTick(e, first);
    // Subtracted in 64 bits, then scaled: from tick 200 to tick 700 at 0.001 seconds per tick is
    // 0.5 seconds.
    mDurations.push_back(static_cast<float>(static_cast<double>(end - first) * mSecondsPerTick));

    // Taken before the counter goes up, so the number is the event's index in mEvents. It is
    // stored under the event's own tick and under those of the three other ticks that are not
    // negative, so each of them leads to the same event.
    const auto number = static_cast<long>(mEventCount);
    if (e.mStimulusTick >= 0)
        child.StoreEventNumber({e.mStimulusTick, mRecord}, number);
    if (e.mSpareTick1 >= 0)
        child.StoreEventNumber({e.mSpareTick1, mRecord}, number);
    if (e.mSpareTick2 >= 0)
        child.StoreEventNumber({e.mSpareTick2, mRecord}, number);
    child.StoreEventNumber({e.mTick, mRecord}, number);
    ++mEventCount;

    // Relative times count from the stimulus, or from the event's own tick when the stimulus tick
    // is negative. Without a stimulus, an event at tick 1000 whose baseline ends at 900 starts at
    // -0.1 seconds for 0.001 seconds per tick.
    const int64_t reference = e.mStimulusTick >= 0 ? e.mStimulusTick : e.mTick;
    const double relStart =
        static_cast<double>(FirstNonNegative(e.mStimulusTick, e.mBaselineEndTick) - reference) *
        mSecondsPerTick;
    const double relEnd = static_cast<double>(end - reference) * mSecondsPerTick;
    mMinRelStart = std::min(mMinRelStart, relStart);
    mMaxRelEnd = std::max(mMaxRelEnd, relEnd);
    mMaxValue = std::max(mMaxValue, static_cast<double>(e.mWindowMax));
    mMinValue = std::min(mMinValue, static_cast<double>(e.mWindowMin));
    mHasRange = true;

    mEvents.push_back(stored);
    // Records passed over get a count of 0: one event each in records 0 and 3 gives 1, 0, 0, 1.
    // mRecord must not be negative here.
    if (mEventsPerRecord.size() < static_cast<size_t>(mRecord) + 1)
        mEventsPerRecord.resize(static_cast<size_t>(mRecord) + 1, 0);
    ++mEventsPerRecord[static_cast<size_t>(mRecord)];
    ++mRecordEventIndex;
}

int32_t CycleDetector::CollectDisplayedParams()
{
    mAnalysisType = AnalysisTypeSetting();
    mDisplayedParams.clear();
    if (!mDocument)
        return 0;
    const SettingsCollection& settings = mDocument->GetSettings();
    const ParamTable& table = mDocument->GetParams();
    const int32_t rows = table.GetCount(mAnalysisType);
    for (int32_t row = 0; row < rows; ++row) {
        const int32_t id = table.GetDescriptor(mAnalysisType, row).mParamId;
        // Find comes first, so that an id without a setting is skipped before its value is asked
        // for. The list keeps the order of the table's rows.
        if (id >= 0 && settings.Find(id) && settings.GetBool(id))
            mDisplayedParams.push_back(id);
    }
    return static_cast<int32_t>(mDisplayedParams.size());
}

void CycleDetector::GetEventValue(KVT::String& text, int32_t paramId, uint64_t n, double* value) const
{
    text = KVT::String();
    const StoredEvent& stored = GetEvent(n);
    // The time is answered as text only, and value is left as it was. For other parameters it is
    // the reverse: text stays empty and value is set.
    if (paramId == kParamTimeDate) {
        ComRef<IHostDataFile> file;
        if (IUnknown* data = DataFile())
            data->QueryInterface(IID_IHostDataFile, file.OutVoid());
        if (!file)
            return;
        const double time = n < mTimes.size() ? mTimes[n] : 0.0;
        LONG code = 1;
        if (mDataDocument)
            mDataDocument->GetTimeFormat(&code);
        // The date is shown only when the property could be read and is on. Any failure on the way
        // gives the time alone.
        bool withDate = false;
        if (mDocument) {
            ComRef<IHostDocumentProperties> properties;
            if (IUnknown* object = mDocument->GetPropertyObject())
                object->QueryInterface(IID_IHostDocumentProperties, properties.OutVoid());
            ComRef<IHostPropertyKey> key;
            IPropertyKeyService* keys = PropertyKeyServiceAccessor::Get();
            short on = VARIANT_FALSE;
            if (properties && keys && SUCCEEDED(keys->CreateKey(kShowDateProperty, 0, 0, key.Out())) && key &&
                SUCCEEDED(properties->GetBool(key.Get(), &on)))
                withDate = on != VARIANT_FALSE;
        }
        const KVT::String timeText = FormatTime(*file.Get(), time, kFormatTimeOfDay, code);
        if (!withDate) {
            text = timeText;
            return;
        }
        std::wstring joined = FormatTime(*file.Get(), time, kFormatTimeDate, code).ToWString();
        joined += L' ';
        joined += timeText.ToWString();
        text = KVT::String(joined.c_str());
        return;
    }
    if (!value)
        return;
    // Values are kept without a prefix and divided into the display unit: 0.025 with a prefix of
    // exponent -3 is divided by 0.001 and gives 25.
    double divisor = 1.0;
    if (mDocument) {
        const KVT::PrefixedUnit shown = GetParamUnits(SourceUnit(), paramId);
        if (shown.GetPrefix())
            divisor = std::pow(10.0, KVT::PrefixExponent(shown.GetPrefix()));
    }
    const float kept = stored.mEvent.GetValue(paramId);
    *value = static_cast<double>(kept) / divisor;
    // TStart is kept as a float, which late in a long record cannot tell one tick from the
    // next: the tick it was made from gives it exactly, when that tick and the analysed part's
    // start give the float kept.
    const RecordTiming* timing = FindTiming(stored.mRecord);
    if (paramId == kParamTStart && std::isfinite(kept) && timing && timing->secondsPerTick > 0.0 &&
        stored.mEvent.mStartPercentTick >= 0) {
        // The kept value may count from the analysed part's start or from the record's start, so
        // both are tried. At 1000 seconds neighbouring floats are about 0.00006 apart, more than a
        // tick of 0.00002. If neither start gives the kept float, the value set above stands.
        for (const int32_t from : {timing->regionStart, 0}) {
            const double exact =
                (static_cast<double>(stored.mEvent.mStartPercentTick) - from) * timing->secondsPerTick;
            if (static_cast<float>(exact) == kept) {
                *value = exact / divisor;
                break;
            }
        }
    }
}

double CycleDetector::GetRecordStartSeconds(int32_t record) const
{
    const RecordTiming* timing = FindTiming(record);
    // NaN means either that the record was never prepared or that the file gave no time for it.
    return timing ? timing->startSeconds : std::numeric_limits<double>::quiet_NaN();
}

const CycleDetector::RecordTiming* CycleDetector::FindTiming(int32_t record) const
{
    const auto at = TimingSlot(mRecordTimings, record);
    // The pointer leads into the vector, so it must not be used after SetTiming, which may move
    // the entries.
    return at != mRecordTimings.end() && at->first == record ? &at->second : nullptr;
}

void CycleDetector::SetTiming(int32_t record, const RecordTiming& timing)
{
    // Records usually come in rising order and are appended. Otherwise the entry is replaced or
    // put in its place, because TimingSlot needs the order: with 1, 2 and 5 held, 3 goes in before
    // 5, while 5 replaces its own entry.
    if (mRecordTimings.empty() || mRecordTimings.back().first < record) {
        mRecordTimings.emplace_back(record, timing);
        return;
    }
    const auto at = TimingSlot(mRecordTimings, record);
    if (at != mRecordTimings.end() && at->first == record)
        at->second = timing;
    else
        mRecordTimings.emplace(at, record, timing);
}

KVT::PrefixedUnit CycleDetector::SourceUnit() const
{
    // While a hold is on, the unit read at its start is used, even if the document's unit changes
    // meanwhile.
    if (mHeldUnit)
        return *mHeldUnit;
    KVT::String unit;
    int32_t prefix = 0;
    if (mDocument)
        mDocument->GetSourceUnits(unit, prefix);
    return KVT::PrefixedUnit(unit.ToWString(), prefix);
}

// After two holds the first release keeps the unit and the second drops it. A release without a
// hold does nothing, so the count cannot fall below 0.
void CycleDetector::HoldSourceUnits(bool hold)
{
    // Holds nest: the unit goes with the last of them.
    if (hold && mHolds++ == 0)
        mHeldUnit = SourceUnit();
    else if (!hold && mHolds > 0 && --mHolds == 0)
        mHeldUnit.reset();
}

double CycleDetector::GetParamSecondsPerUnit(int32_t paramId) const
{
    if (!mDocument)
        return 0.0;
    const KVT::PrefixedUnit shown = GetParamUnits(SourceUnit(), paramId);
    // A unit of seconds with a prefix of exponent -3 gives 0.001. The result 0 says that the
    // parameter is not a time, so callers must test for it before dividing.
    return shown.GetUnit() == L"s" ? std::pow(10.0, KVT::PrefixExponent(shown.GetPrefix())) : 0.0;
}

void CycleDetector::GetParamHeading(KVT::String& text, int32_t paramId) const
{
    if (!mDocument) {
        text = KVT::String();
        return;
    }
    // Uses the analysis type noted by the last Reset, CollectDisplayedParams or successful
    // PrepareRecord, not the setting as it stands now.
    std::wstring heading = mDocument->GetParams().GetShortName(mAnalysisType, paramId).ToWString();
    const KVT::PrefixedUnit shown = GetParamUnits(SourceUnit(), paramId);
    // A parameter without a unit gets its name alone, with no empty brackets.
    if (!shown.GetUnit().empty())
        heading += L" (" + shown.GetText() + L")";
    text = KVT::String(heading.c_str());
}

} // namespace NX::Doc
