// "VYDetect" (Source, Threshold, SD Mode): the sibling extension's detector as a function of
// the host's expression language. Its events are 16-byte KVTEventBase records (tick,
// fraction, value), one per peak of Source that reaches the threshold and stands out from the
// signal on both sides by kProminence noise S.D.s (CycleScanner); the threshold is the value
// itself, or with SD Mode 1 the mean plus Threshold times the standard deviation of Source over
// the whole record. A record is read whole before its peaks are judged, so that its threshold
// (S.D. mode) and its noise are the whole record's; a record still being sampled (absolute mode)
// is judged as it grows, window by window (RecordNoise), with the same events. A record too short
// to measure its noise is judged by its differences pooled with those of the records around it,
// which the source's IHostSampleRecords face reads.
#pragma once

#include "host/calc/IHostSampleRecords.h"
#include "host/com/ComObject.h"
#include "host/data/Recording.h"
#include "host/vy/CycleScanner.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/ICalcEnum.h"
#include "platform/hostapi/ICalcEnumClass2.h"
#include "platform/hostapi/ICalcNumericParamsFuncClass.h"
#include "platform/hostapi/IEnumEventEx.h"
#include "platform/hostapi/IEnumFloatEx.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Host::VY {

#pragma pack(push, 4)
struct VYEventRecord
{
    int32_t tick;
    float fraction;
    double value;
};
#pragma pack(pop)
static_assert(sizeof(VYEventRecord) == 16);

// The argument text: "k m" (Threshold, SD Mode), each optional; defaults 3 and 1.
struct CycleDetectArguments
{
    double threshold = 3.0;
    bool sdMode = true;
};
std::optional<CycleDetectArguments> ReadCycleDetectArguments(const std::wstring& text);

class CycleDetectClass;

class CycleDetectEnum : public ComObject<ICalcEnum, IEnumEventEx>
{
public:
    CycleDetectEnum(CycleDetectClass* classObject, const CycleDetectArguments& arguments);

    // ICalcEnum
    HRESULT STDMETHODCALLTYPE GetClassId(long* classId) override;
    HRESULT STDMETHODCALLTYPE GetClassObject(IHUXClassObject** classObject) override;
    HRESULT STDMETHODCALLTYPE SetArgumentText(IAutoKVTString* text, long* flags) override;
    HRESULT STDMETHODCALLTYPE GetArgumentText(IAutoKVTString** text) override;
    HRESULT STDMETHODCALLTYPE Clone(IUnknown* outer, IUnknown** copy) override;
    HRESULT STDMETHODCALLTYPE Initialise(long record, long sourceCount, IUnknown** sources, void* extra,
                                         double tickInterval, long flags) override;
    HRESULT STDMETHODCALLTYPE SetStartPosition(long tick) override;
    HRESULT STDMETHODCALLTYPE ReleaseSources() override;
    HRESULT STDMETHODCALLTYPE GetArgumentFlags(long ignored, long index, long* flags) override;
    HRESULT STDMETHODCALLTYPE Reserved12() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Reserved13() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetTickInterval(double* interval, IAutoKVTString** units) override;
    HRESULT STDMETHODCALLTYPE GetCapabilities(long* capabilities) override;
    HRESULT STDMETHODCALLTYPE GetEnumTypeId(long* typeId) override;
    HRESULT STDMETHODCALLTYPE GetEventTypeInfo(HostSampleTiming* info) override;

    // IEnumEventEx
    HRESULT STDMETHODCALLTYPE Next(ULONG bufferBytes, long endTick, void* buffer, ULONG* count,
                                   long* nextTick) override;
    HRESULT STDMETHODCALLTYPE Find(long direction, long from, long lower, long upper) override;
    HRESULT STDMETHODCALLTYPE GetPosition(long* tick) override;
    HRESULT STDMETHODCALLTYPE Reserved6(long a, long b, long* out) override;
    HRESULT STDMETHODCALLTYPE CloneEnum(IEnumEventEx** copy) override;
    HRESULT STDMETHODCALLTYPE GetEventSize(long* bytes) override;
    HRESULT STDMETHODCALLTYPE GetEventDrawType(long* typeId) override;
    HRESULT STDMETHODCALLTYPE Reserved10(long* out) override;

private:
    // What is known of the record the enumerator was initialised for. The events stay when
    // the same record is initialised again (it may have grown), so that it goes on from there.
    struct RecordState
    {
        int32_t record = -1;
        int64_t readAt = 0; // where the reader stands: samples read so far in this pass
        size_t width = 1;   // the moving average's, for the record's tick interval
        size_t reach = kDefaultReach;
        RecordStatistics statistics;
        bool statisticsDone = false;
        // Absolute mode on a record still being sampled: judged as it grows, the scanner
        // measuring its noise.
        bool growing = false;
        CycleScanner scanner;
        bool scanning = false; // the scanner has been started on this record
        // Too short to measure its noise alone: how the records around it judged it.
        std::optional<PooledJudgement> pooled;
        std::vector<CycleEvent> events;
        bool complete = false; // read to the record's end: every event is known

        // Nothing known of record yet; the storage of the last record's estimates is kept,
        // so that a detector reading thousands of short records does not make it for each.
        void Restart(int32_t record, double tickInterval);
    };

    // Reads until every event before tick until is known, or the samples there are not in yet.
    void ReadUntil(int64_t until);
    // The record has been read to its end: tells the class what the run's notes say of it.
    void NoteRecordEnd();
    // How a record too short to measure its own noise is judged with the records around it
    // (RecordNoise::Pool); none without any.
    std::optional<PooledJudgement> PooledNoise(int32_t record, const RecordEnds& own);
    // The ends of another record of the source: as read before, else read now (its first
    // differences, or all of it when its last are asked for); null when it cannot be read.
    const RecordEnds* EndsOf(int32_t record, bool last);
    // Keeps the ends of a record read whole, and lets go of those of records far from it.
    void KeepEnds(int32_t record, RecordEnds ends);
    // Every event before this tick is known.
    int64_t Settled() const;
    bool MoveReaderTo(int64_t tick);

    ComRef<CycleDetectClass> mClass;
    CycleDetectArguments mArguments;
    ComRef<IEnumFloatEx> mReader;
    ComRef<IHostSampleRecords> mRecords; // the source in the other records, where it can tell
    RecordState mState;
    // The ends of the records read, for the short records around them.
    std::map<int32_t, RecordEnds> mEnds;
    RecordStatistics mNeighbour; // what reads another record's ends
    std::vector<float> mNeighbourBlock;
    DifferenceHistogram mPool; // a short record's differences with those around it
    DifferenceHistogram mPoolScratch;
    std::vector<float> mBlock; // the samples of one read
    long mPosition = 0;
    double mTickInterval = 0.0;
};

// What a run read of a record: the level it was judged at, the noise that judged it, and what
// the run's notes tell of it.
struct RecordNote
{
    int32_t record = 0;
    double threshold = 0.0; // the level of the detection function
    bool sdMode = false;
    double k = 0.0;             // S.D. mode: the threshold in S.D.s of the record
    double share = 0.0;         // of the smoothed samples at or past the level
    double noise = 0.0;         // the noise S.D. that judged its peaks (the middle of its blocks')
    double margin = 0.0;        // half the step of its smoothed samples, which a peak stands out by more
    bool measured = true;       // long enough to measure its noise alone, and to tell where its baseline lies
    bool ownNoise = true;       // judged by its own noise, not pooled with the records around it
    bool unlike = false;        // too short, and its noise plainly unlike theirs: judged by its own
    double around = 0.0;        // too short: the noise of the records around it
    bool holdsSamples = true;   // some sample is a number
    bool varies = true;         // some sample differs from the one before
    double step = 0.0;          // the samples' step, where its rounding is the noise that judged it
    bool floatRounding = false; // where the rounding of a float's values is
    double tickInterval = 0.0;
    std::vector<NoiseStretch> stretches; // judged by a noise more than a fifth from its middle
    double mean = 0.0;                   // S.D. mode: the record's mean and S.D.
    double deviation = 0.0;
    int64_t events = 0;
};

// What a run's notes say, each a sentence (or two) that begins in lower case and ends with a
// period (none without notes), values in the detection channel's unit: the noise and the bound
// an event must stand out by (and the records whose noise differs much from the others', where
// a record's noise changes, the records too short to measure their own);
// records whose baseline lies past the level; records in S.D. mode that gave no row because
// their S.D. put the level further past their mean than an event must stand out. The main job
// prints them on the error stream, the main window in its status bar.
std::vector<std::wstring> RunNoteTexts(const std::vector<RecordNote>& notes, const UnitText& unit);

class CycleDetectClass : public ComObject<ICalcEnumClass2, ICalcNumericParamsFuncClass>
{
public:
    explicit CycleDetectClass(unsigned long classId) : mClassId(classId) {}

    unsigned long ClassId() const { return mClassId; }

    // Told by the enumerators as they finish a record; one note per record and threshold,
    // however many enumerators read it.
    void NoteRecord(const RecordNote& note);
    // The notes so far, by record, and none kept.
    std::vector<RecordNote> TakeRecordNotes();

    // IHUXClassObject
    HRESULT STDMETHODCALLTYPE GetClassId(unsigned long* classId) override;
    HRESULT STDMETHODCALLTYPE GetCategory(const GUID** category) override;
    HRESULT STDMETHODCALLTYPE GetName(BSTR* name) override;
    HRESULT STDMETHODCALLTYPE IsCategory(const GUID* category) override;
    // ICalcEnumClass2
    HRESULT STDMETHODCALLTYPE GetFunctionName(IAutoKVTString** name) override;
    HRESULT STDMETHODCALLTYPE GetDescription(IAutoKVTString** description) override;
    HRESULT STDMETHODCALLTYPE GetReserved(long* value) override;
    HRESULT STDMETHODCALLTYPE Reserved10(void*, void*, void*, void*, void*, void*, void** out) override;
    HRESULT STDMETHODCALLTYPE CreateEnum(IHostDataFile* dataFile, ICalcEnum** calcEnum) override;
    HRESULT STDMETHODCALLTYPE CreateEnumAggregated(IUnknown* outer, IHostDataFile* dataFile,
                                                   IUnknown** object) override;
    // ICalcNumericParamsFuncClass
    HRESULT STDMETHODCALLTYPE GetParamsKind(long* kind) override;
    HRESULT STDMETHODCALLTYPE GetAlias(long index, IAutoKVTString** alias) override;
    HRESULT STDMETHODCALLTYPE GetFunctionInfo(IAutoKVTString** name, long* typeId, long* paramCount,
                                              long* sourceCount, long* functionFlags,
                                              long* resultFlags) override;
    HRESULT STDMETHODCALLTYPE GetParamInfo(long index, double* upper, double* lower, long* flags,
                                           IAutoKVTString** name) override;
    HRESULT STDMETHODCALLTYPE AcceptsSource(long sourceIndex, long sourceFlags) override;

protected:
    void* FindInterface(REFIID iid) override;

private:
    unsigned long mClassId;
    std::mutex mNotesLock;
    std::vector<RecordNote> mNotes;
};

} // namespace Host::VY
