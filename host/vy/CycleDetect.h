// "VYDetect" (Source, Threshold, SD Mode): the sibling extension's detector as a function of
// the host's expression language. Its events are 16-byte KVTEventBase records (tick,
// fraction, value), one per peak of Source that reaches the threshold and stands out from the
// signal on both sides by kProminence noise S.D.s (CycleScanner); the threshold is the value
// itself, or with SD Mode 1 the mean plus Threshold times the standard deviation of Source over
// the whole record.
#pragma once

#include "host/com/ComObject.h"
#include "host/vy/CycleScanner.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/ICalcEnum.h"
#include "platform/hostapi/ICalcEnumClass2.h"
#include "platform/hostapi/ICalcNumericParamsFuncClass.h"
#include "platform/hostapi/IEnumEventEx.h"
#include "platform/hostapi/IEnumFloatEx.h"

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
        CycleScanner scanner;
        bool scanning = false; // the scanner has been started on this record
        std::vector<CycleEvent> events;
        bool complete = false; // read to the record's end: every event is known

        // Nothing known of record yet; the storage of the last record's estimates is kept,
        // so that a detector reading thousands of short records does not make it for each.
        void Restart(int32_t record, double tickInterval);
    };

    // Reads until every event before tick until is known, or the samples there are not in yet.
    void ReadUntil(int64_t until);
    // The record has been read to its end: tells the class when its baseline lay past an
    // absolute threshold.
    void NoteRecordEnd();
    // Every event before this tick is known.
    int64_t Settled() const;
    bool MoveReaderTo(int64_t tick);

    ComRef<CycleDetectClass> mClass;
    CycleDetectArguments mArguments;
    ComRef<IEnumFloatEx> mReader;
    RecordState mState;
    std::vector<float> mBlock; // the samples of one read
    long mPosition = 0;
    double mTickInterval = 0.0;
};

// A record whose detection function lay at or past an absolute threshold for most of its
// samples: its baseline itself is past the level.
struct PastLevelNote
{
    int32_t record;
    double threshold;
    double share; // of the record's samples at or past it
};

// What a run's notes say, in one sentence that begins in lower case (empty without notes): the
// main job prints it on the error stream, the main window in its status bar.
std::wstring PastLevelText(const std::vector<PastLevelNote>& notes);

class CycleDetectClass : public ComObject<ICalcEnumClass2, ICalcNumericParamsFuncClass>
{
public:
    explicit CycleDetectClass(unsigned long classId) : mClassId(classId) {}

    unsigned long ClassId() const { return mClassId; }

    // Told by the enumerators as they finish a record in absolute mode; one note per record and
    // threshold, however many enumerators read it.
    void NotePastLevel(const PastLevelNote& note);
    // The notes so far, and none kept.
    std::vector<PastLevelNote> TakePastLevelNotes();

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
    std::vector<PastLevelNote> mNotes;
};

} // namespace Host::VY
