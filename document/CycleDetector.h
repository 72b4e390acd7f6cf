// The analysis document's runner and event store: for one record at a time it reads the
// events of the measurement chain (the host calculation object of setting 2025) up to a tick,
// and keeps every event with what the views derive from it: its record, the host's time
// stamp, its height above the baseline, its duration and its number for the comment texts;
// and the time and value ranges of all events for the Analysis View's axes.
#pragma once

#include "base/PrefixedUnit.h"
#include "base/String.h"
#include "document/EventSpan.h"
#include "engine/EventFCalc.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IEnumEventEx.h"
#include "platform/hostapi/IHostDataFile.h"
#include "platform/hostapi/IHostDocument.h"
#include "platform/hostapi/IHostRecordData.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace ExtLib {
class EventEnumDataGetter;
}

namespace NX::Doc {

class NXDoc;
class DrevikDataChildData;

// One detected event as the runner keeps it.
struct StoredEvent
{
    NX::Enum::EventFCalc mEvent;
    int32_t mRecord = 2147483647; // the empty record's: no record
    int32_t mIndex = 0;           // within its record
};

class CycleDetector
{
public:
    static constexpr int32_t kNoRecord = 2147483647;

    // document: the analysis document on dataDocument, whose settings the runner reads.
    CycleDetector(IHostDrevikDocument* dataDocument, NXDoc* document);
    virtual ~CycleDetector();
    CycleDetector(const CycleDetector&) = delete;
    CycleDetector& operator=(const CycleDetector&) = delete;

    // Empties the store and the child data's event maps.
    void Reset();
    // Makes the event getter of a record, its stream positioned at startTick; false when the
    // chain's text gives no enumerator, the record cannot be read, or there is no stream.
    bool PrepareRecord(int32_t record, int32_t startTick, bool online);
    // Reads and stores the events of the prepared record before endTick. True when the last
    // stream call succeeded; true without reading when no record is prepared.
    bool EnumerateTo(int32_t endTick, int32_t unused = 0);
    // Lets go of the record's getter (the run does after each record).
    void DropGetter();
    // While kept, the getter and its enumerator outlive the record: the next PrepareRecord of
    // the same chain only gives it that record's sources, which start its walk afresh, instead
    // of making and compiling the chain again (which costs more than a short record's samples).
    // EndRecord then lets go of the record's sources alone. Ending the keep drops the getter.
    void KeepGetter(bool keep);
    // The end of a record's walk: its sources go, and the getter too unless it is kept.
    void EndRecord();
    // How many getters PrepareRecord has made since the runner was built: one per run while
    // the getter is kept, one per record otherwise.
    uint64_t GetGettersMade() const { return mGettersMade; }
    // The parameters on show for the current analysis type, in table order; their number.
    int32_t CollectDisplayedParams();
    const std::vector<int32_t>& GetDisplayedParams() const { return mDisplayedParams; }

    // Parameter 58: the event's date and time as text (value not written); any other: an
    // empty text and the value in the parameter's display unit.
    void GetEventValue(KVT::String& text, int32_t paramId, uint64_t n, double* value) const;
    // While held (holds nest), the source channel's unit is asked of the host once, not for
    // every value: an export of a long table would otherwise spend half its time asking.
    void HoldSourceUnits(bool hold);
    // Seconds per unit in which a parameter's values are shown (1 for s, 0.001 for ms); 0 for
    // a parameter that is not a time.
    double GetParamSecondsPerUnit(int32_t paramId) const;
    // The parameter's short name, with " (unit)" when it has a unit.
    void GetParamHeading(KVT::String& text, int32_t paramId) const;

    // Where record starts in the file's time base (seconds, as the host's time of its tick 0);
    // NaN for a record not analysed.
    double GetRecordStartSeconds(int32_t record) const;

    uint64_t GetEventCount() const { return mEvents.size(); }
    // Event n, or the empty record when n is not below the count.
    const StoredEvent& GetEvent(uint64_t n) const { return n < mEvents.size() ? mEvents[n] : mEmptyEvent; }
    const std::vector<float>& GetDurations() const { return mDurations; }
    const std::vector<float>& GetHeights() const { return mHeights; }
    const std::vector<double>& GetTimes() const { return mTimes; }
    const std::vector<int32_t>& GetEventsPerRecord() const { return mEventsPerRecord; }
    bool HasRange() const { return mHasRange; }
    double GetMinRelStart() const { return mMinRelStart; }
    double GetMaxRelEnd() const { return mMaxRelEnd; }
    double GetMinValue() const { return mMinValue; }
    double GetMaxValue() const { return mMaxValue; }
    int32_t GetAnalysisType() const { return mAnalysisType; }
    bool IsReady() const { return mReady; }
    bool HasGetter() const { return mGetter != nullptr; }

    // A record the run walked whole, from tick 0 to its end at length ticks, through the chain
    // of the kept getter: its events are all that chain gives for the record, and a reader of
    // the chain's values (a computed channel) takes them from here, not measured again. The
    // data file's child data then knows the runner as the one that holds them.
    void MarkWholeRecord(int32_t record, int32_t length);
    // The events [first, first + count) of a record walked whole at length ticks through a
    // chain of chainText, while the file's data has not changed since the run's walk began; false
    // for any other record.
    bool FindWholeRecord(int32_t record, int32_t length, const KVT::String& chainText, uint64_t& first,
                         uint64_t& count) const;
    // The size of one event as the walked chain gave it (its first bytes are what the store
    // keeps of it); 0 when the chain's events were larger than the store keeps.
    int32_t GetWholeEventSize() const { return mWholeEventSize; }
    // The length a record was walked whole at; -1 for a record not walked whole.
    int32_t WholeRecordLength(int32_t record) const
    {
        return record >= 0 && static_cast<size_t>(record) < mWholeRecords.size()
                   ? mWholeRecords[static_cast<size_t>(record)].length
                   : -1;
    }

private:
    // The source channel's unit: the held one, or the host's now.
    KVT::PrefixedUnit SourceUnit() const;
    int32_t AnalysisTypeSetting() const;
    DrevikDataChildData* ChildData() const;
    IUnknown* DataFile() const;
    // The data file's faces and child data that each record's walk uses: while a getter is
    // kept, asked of the file once for the run (and again should the document's file change),
    // not for each of thousands of short records.
    struct FileFaces
    {
        IUnknown* file = nullptr; // the file they were asked of
        ComRef<IHostRecordData> data;
        ComRef<IHostDataFile> dataFile;
        ComRef<DrevikDataChildData> child;
    };
    const FileFaces& Faces();
    // Stores the event of the stream's record (mEventSize bytes); throws std::bad_alloc when
    // memory runs out.
    void Store(DrevikDataChildData& child, IHostDataFile* dataFile, const unsigned char* record);
    // Events read from the stream per call.
    static constexpr unsigned long kEventBatch = 64;

    std::vector<int32_t> mDisplayedParams;
    int32_t mRecord = kNoRecord;
    int32_t mRecordEventIndex = 0;
    std::vector<int32_t> mEventsPerRecord;
    std::unique_ptr<ExtLib::EventEnumDataGetter> mGetter;
    ComRef<IEnumEventEx> mStream; // the getter's enumerator's event face
    FileFaces mFaces;
    // The chain's text and mode the getter's enumerator was made for.
    KVT::String mGetterText;
    bool mGetterOnline = false;
    bool mKeepGetter = false;
    bool mGetterTextChecked = false; // the kept getter's text was read again in this run
    uint64_t mGettersMade = 0;
    int32_t mEventSize = 0;
    std::vector<unsigned char> mEventBuffer;
    double mSecondsPerTick = 0.0;
    // What each analysed record's ticks mean: the tick its analysed part starts at, the seconds
    // of a tick and the record's start time; TStart is exact from them, not from its float.
    struct RecordTiming
    {
        int32_t regionStart = 0;
        double secondsPerTick = 0.0;
        double startSeconds = 0.0;
    };
    // By record, in order: a run adds each record's at the end, without a block of its own.
    std::vector<std::pair<int32_t, RecordTiming>> mRecordTimings;
    const RecordTiming* FindTiming(int32_t record) const;
    void SetTiming(int32_t record, const RecordTiming& timing);
    // The source channel's unit while it is held (HoldSourceUnits).
    std::optional<KVT::PrefixedUnit> mHeldUnit;
    int mHolds = 0;
    std::vector<float> mDurations;
    std::vector<float> mHeights;
    // The host's time stamps (seconds, as IHostDataFile::GetTimeOfPosition gives them).
    std::vector<double> mTimes;
    std::deque<StoredEvent> mEvents;
    StoredEvent mEmptyEvent;
    // By record: its length when walked whole and where its events start; -1: not whole.
    struct WholeRecord
    {
        int32_t length = -1;
        uint64_t first = 0;
    };
    std::vector<WholeRecord> mWholeRecords;
    KVT::String mWholeText;          // the chain the whole records were walked through
    int32_t mWholeEventSize = 0;     // its events' size
    uint64_t mDataChangesAtWalk = 0; // the child data's count of data changes as the run's walk began
    ComRef<DrevikDataChildData> mHoldsValuesOf; // the child data that names this runner
    int32_t mAnalysisType = 0;
    double mMinRelStart = 0.0;
    double mMaxRelEnd = 0.0;
    double mMinValue = 0.0;
    double mMaxValue = 0.0;
    bool mHasRange = false;
    bool mReady = false;
    int32_t mEventCount = 0;
    IHostDrevikDocument* mDataDocument; // the document's, which outlives the runner
    NXDoc* mDocument;
};

} // namespace NX::Doc
