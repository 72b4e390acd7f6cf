// The host's formula source: an enumerator made by the formula-source class for a data file,
// whose argument text is an expression. A formula gives samples (IEnumFloatEx); a call of a
// module function gives that function's events (IEnumEventEx), its chain made through the
// functions' class objects.
#pragma once

#include "host/calc/EventChain.h"
#include "host/com/ComObject.h"

#include <memory>
#include <string>
#include <vector>

namespace Host::Calc {

class FormulaSource : public ComObject<ICalcEnum, IEnumFloatEx, IEnumEventEx>
{
public:
    FormulaSource(IHostDataFile* dataFile, std::shared_ptr<const FunctionTable> functions,
                  unsigned long classId);
    ~FormulaSource() override;

    // Every formula source of the process answers E_OUTOFMEMORY from its reads-th event read on,
    // as a host that runs out of memory part way does; -1: never.
    static void FailEventReadsAfter(long reads) { sFailAfterReads = reads; }
    // Argument texts compiled into programs by the formula sources of the process: a reader
    // that makes its enumerator again for every record compiles its chain for each of them.
    static unsigned long long CompiledTexts() { return sCompiledTexts; }

    // The class object that made the source, which GetClassObject answers; copies share it.
    void SetClassObject(IHUXClassObject* classObject) { mClassObject = ComRef<IHUXClassObject>(classObject); }

    // The fault of the last argument text, empty when it compiled.
    const std::wstring& GetError() const { return mError; }
    // The text is a call of a module function (events), not a formula (samples).
    bool GivesEvents() const { return mChain != nullptr; }
    // The recorded channels (0-based) that text reads as this source would compile it now,
    // through the objects and calculated channels it names; none when it does not compile.
    std::vector<int> ChannelsRead(const std::wstring& text) const;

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
    // ICalcEnum and IEnumEventEx
    HRESULT STDMETHODCALLTYPE GetEventTypeInfo(HostSampleTiming* info) override;
    // IEnumFloatEx and IEnumEventEx
    HRESULT STDMETHODCALLTYPE GetPosition(LONG* tick) override;
    // IEnumFloatEx
    HRESULT STDMETHODCALLTYPE Skip(LONG count) override;
    HRESULT STDMETHODCALLTYPE Reset() override;
    HRESULT STDMETHODCALLTYPE Clone(IEnumFloatEx** copy) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(HostSampleTiming* info) override;
    HRESULT STDMETHODCALLTYPE Read(LONG count, float* buffer, LONG* read) override;
    // IEnumEventEx
    HRESULT STDMETHODCALLTYPE Next(ULONG bufferBytes, long endTick, void* buffer, ULONG* count,
                                   long* nextTick) override;
    HRESULT STDMETHODCALLTYPE Find(long direction, long from, long lower, long upper) override;
    HRESULT STDMETHODCALLTYPE Reserved6(long a, long b, long* out) override;
    HRESULT STDMETHODCALLTYPE CloneEnum(IEnumEventEx** copy) override;
    HRESULT STDMETHODCALLTYPE GetEventSize(long* bytes) override;
    HRESULT STDMETHODCALLTYPE GetEventDrawType(long* typeId) override;
    HRESULT STDMETHODCALLTYPE Reserved10(long* out) override;

private:
    void Start(long tick);
    // A new source over the same text and data, initialised as this one is and standing
    // where it stands: samples are read again from the data at the position; events are
    // walked again from the last positioning up to the ones already handed out.
    HRESULT Copy(ComRef<FormulaSource>& copy) const;

    ComRef<IHostDataFile> mDataFile;
    std::shared_ptr<const FunctionTable> mFunctions;
    unsigned long mClassId;
    ComRef<IHUXClassObject> mClassObject;
    std::wstring mText;
    std::wstring mError;
    std::shared_ptr<const Program> mProgram;
    std::unique_ptr<EventChain> mChain;
    std::vector<ComRef<IUnknown>> mGivenSources;
    ComRef<IEnumFloatEx> mSamples;
    long mRecord = -1;
    double mSecondsPerTick = 0.0;
    bool mOpen = false;
    bool mInitialised = false;
    // The last positioning of the event stream and what was read since, for copies.
    long mStartTick = 0;
    // The chain stands where Start put it: nothing has been read or found since.
    bool mChainFresh = false;
    bool mChainHeld = false; // the chain's stages hold sources: started and not let go since
    bool mFound = false;
    long mFind[4] = {};
    unsigned long long mEventsRead = 0;
    long mReadCalls = 0;
    static inline long sFailAfterReads = -1;
    static inline unsigned long long sCompiledTexts = 0;
};

} // namespace Host::Calc
