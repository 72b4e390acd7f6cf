// Expression functions of our own for the calculation tests, registered as the module
// registers its own: a class object with ICalcEnumClass2 and ICalcNumericParamsFuncClass,
// whose enumerators answer ICalcEnum and IEnumEventEx.
//
//   "TestPeaks" (alias "TPeak"), template form: (channel, level, limits): an event at every
//       tick where the channel rises above level; value = the sample.
//   "TestShift" (alias "TShift"), plain form: (events, offset): the inner events, ticks
//       moved by offset.
#pragma once

#include "base/String.h"
#include "host/com/ComObject.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/ICalcEnum.h"
#include "platform/hostapi/ICalcEnumClass2.h"
#include "platform/hostapi/ICalcNumericParamsFuncClass.h"
#include "platform/hostapi/IEnumEventEx.h"
#include "platform/hostapi/IEnumFloatEx.h"

#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace CalcTest {

#pragma pack(push, 4)
// Layout of one event in the buffers passed to Next: 4 bytes of tick, 4 of fraction and 8 of
// value. The packing lowers the alignment to 4 without adding or removing bytes.
struct TestEvent
{
    long tick;
    float fraction;
    double value;
};
#pragma pack(pop)
// Next divides the caller's byte count by this size and ReadTicks passes its buffer's size in
// bytes, so a changed size would shift every record after the first.
static_assert(sizeof(TestEvent) == 16);

// The ticks of a stream's events before endTick, read a few at a time.
inline std::vector<long> ReadTicks(IEnumEventEx* events, long endTick = 0x7FFFFFFF)
{
    std::vector<long> ticks;
    // The guard ends a stream that never reports its end: 100 calls of 2 events cap the result at
    // 200 ticks. A null stream gives an empty list.
    for (int guard = 0; events && guard < 100; ++guard) {
        TestEvent buffer[2];
        ULONG count = 0;
        long next = 0;
        const HRESULT hr = events->Next(sizeof buffer, endTick, buffer, &count, &next);
        // Copied before the result is looked at, because the last events may arrive together with
        // S_FALSE.
        for (ULONG i = 0; i < count; ++i)
            ticks.push_back(buffer[i].tick);
        // S_OK with no events means that nothing more is there yet, so asking again at once would
        // only spin.
        if (hr != S_OK || count == 0)
            break;
    }
    return ticks;
}

// The event-draw type id that test enumerators report (0: none).
inline long& TestEventDrawType()
{
    // Shared by all enumerators and kept between tests: a value set by one test stays until it is
    // set back to 0.
    static long type = 0;
    return type;
}

// What every enumerator was told, for the tests to read.
struct CallLog
{
    std::vector<std::wstring> argumentTexts;
    std::vector<std::wstring> initialised; // "name record sources start"
};

inline CallLog& Log()
{
    // Entries pile up in call order for the life of the process, so a test that counts them must
    // start from a cleared log.
    static CallLog log;
    return log;
}

// The slots of a test enumerator that answer alike for every test function.
class TestEnumBase : public Host::ComObject<ICalcEnum, IEnumEventEx>
{
public:
    HRESULT STDMETHODCALLTYPE GetClassId(long* id) override
    {
        *id = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetClassObject(IHUXClassObject** c) override
    {
        *c = nullptr;
        // Slots that are not offered still null their output first, so that a caller who ignores
        // the result finds no stray pointer.
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetArgumentText(IAutoKVTString** t) override
    {
        *t = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Clone(IUnknown*, IUnknown** c) override
    {
        *c = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetArgumentFlags(long, long, long* f) override
    {
        *f = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reserved12() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Reserved13() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetTickInterval(double* d, IAutoKVTString** u) override
    {
        *d = 0;
        *u = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCapabilities(long* c) override
    {
        *c = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetEnumTypeId(long* t) override
    {
        *t = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetEventTypeInfo(HostSampleTiming* info) override
    {
        *info = {1, 1, 0.0};
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reserved6(long, long, long* o) override
    {
        *o = 0;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CloneEnum(IEnumEventEx** c) override
    {
        *c = nullptr;
        return E_NOTIMPL;
    }
    // Reads the shared value at the time of the call, so a change also reaches enumerators that
    // already exist.
    HRESULT STDMETHODCALLTYPE GetEventDrawType(long* t) override
    {
        *t = TestEventDrawType();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reserved10(long* o) override
    {
        *o = 0;
        return E_NOTIMPL;
    }
};

// One enumerator for both functions: mShift decides how the argument text is parsed, which
// interface is taken from the source and which half of Next runs. The calls come in the order
// SetArgumentText, Initialise, SetStartPosition, Next; Next then carries on from the state the
// previous call left.
class TestEnum : public TestEnumBase
{
public:
    TestEnum(bool shift, std::wstring name) : mShift(shift), mName(std::move(name)) {}

    // ICalcEnum
    HRESULT STDMETHODCALLTYPE SetArgumentText(IAutoKVTString* text, long* flags) override
    {
        KVT::String t(text);
        // Logged as received, before parsing, so tests see the exact text even when no number can
        // be read from it.
        Log().argumentTexts.push_back(t.ToWString());
        std::wistringstream in(t.ToWString());
        // The peak form has a word and an integer before its level, which are skipped: from "abc 1
        // 2.5" mValue becomes 2.5. The shift form starts with its number. Whatever follows is left
        // unread.
        if (!mShift) {
            std::wstring word;
            int integer = 0;
            in >> word >> integer;
        }
        in >> mValue;
        if (flags)
            *flags = kEnumArgumentFlags;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Initialise(long record, long count, IUnknown** sources, void*, double,
                                         long) override
    {
        // Sources of an earlier record are dropped first; otherwise a call without sources would
        // go on reading the old ones.
        mSamples.Reset();
        mInner.Reset();
        if (count > 0 && sources && sources[0]) {
            // Only one of the two references is ever filled. If the source lacks the wanted
            // interface it stays empty, and Next then reports the end at once.
            if (mShift)
                sources[0]->QueryInterface(IID_IEnumEventEx, mInner.OutVoid());
            else
                sources[0]->QueryInterface(IID_IEnumFloatEx, mSamples.OutVoid());
        }
        mRecord = record;
        mCount = count;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetStartPosition(long tick) override
    {
        // Logged here and not in Initialise because only now is the start tick known: record 0
        // with one source from tick 500 gives "TestPeaks 0 1 500".
        Log().initialised.push_back(mName + L" " + std::to_wstring(mRecord) + L" " + std::to_wstring(mCount) +
                                    L" " + std::to_wstring(tick));
        // Only the tick count is set; the source is not moved, so its next sample must be the one
        // at this tick. With the previous sample forgotten, the first sample read can never be an
        // event, even above the level.
        mPosition = tick;
        mPrevious = 0.0f;
        mHavePrevious = false;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ReleaseSources() override
    {
        mSamples.Reset();
        mInner.Reset();
        return S_OK;
    }

    // IEnumEventEx: reads all it needs at once, or all there is yet of a record being
    // sampled; enough for these tests.
    HRESULT STDMETHODCALLTYPE Next(ULONG bytes, long endTick, void* buffer, ULONG* count, long* next) override
    {
        *count = 0;
        // Whole events only: 40 bytes have room for 2.
        const ULONG capacity = bytes / sizeof(TestEvent);
        auto* out = static_cast<TestEvent*>(buffer);
        if (mShift) {
            if (!mInner)
                return Finish(next);
            TestEvent e{};
            ULONG n = 0;
            long innerNext = 0;
            while (*count < capacity) {
                // The inner stream is asked for one event at a time, so no more are taken from it
                // than fit the caller's buffer.
                const HRESULT hr = mInner->Next(sizeof e, kRecordEndOffset, &e, &n, &innerNext);
                if (n == 1) {
                    // The offset loses its fraction toward zero: with 10.7, an event at tick 100
                    // moves to 110.
                    e.tick += static_cast<long>(mValue);
                    out[(*count)++] = e;
                }
                // Tested after the event is stored, since the inner stream may deliver its last
                // event with S_FALSE.
                if (hr != S_OK)
                    return Finish(next);
                if (n == 0) { // a record still being sampled: the rest is to come
                    *next = innerNext;
                    return S_OK;
                }
            }
            *next = out[*count - 1].tick + 1;
            // The buffer is full and more may follow: after a last event at tick 110 the caller is
            // told to go on from 111.
            return S_OK;
        }
        if (!mSamples)
            return Finish(next);
        // endTick is exclusive and a negative one sets no limit. The sample at endTick stays
        // unread for the next call.
        while (*count < capacity && (endTick < 0 || mPosition < endTick)) {
            float sample = 0.0f;
            LONG got = 0;
            const HRESULT hr = mSamples->Read(1, &sample, &got);
            if (got == 1) {
                // A crossing needs a sample at or below the level followed by one above it. With
                // level 2, the samples 1, 2, 3, 4 give one event, at the 3; the signal must come
                // back to 2 or lower before another.
                if (mHavePrevious && mPrevious <= mValue && sample > mValue)
                    out[(*count)++] = TestEvent{mPosition, 0.0f, sample};
                // Kept in the object and not in the call, so a rise that falls between two calls
                // to Next is still found.
                mPrevious = sample;
                mHavePrevious = true;
                ++mPosition;
            }
            if (hr != S_OK)
                return Finish(next);
            if (got == 0)
                break; // a record still being sampled: the rest is to come
        }
        *next = mPosition;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Find(long, long, long, long) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPosition(long* t) override
    {
        *t = mPosition;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetEventSize(long* b) override
    {
        *b = sizeof(TestEvent);
        return S_OK;
    }

private:
    // Leaves the event count alone, so events already placed in the buffer are delivered along
    // with S_FALSE.
    HRESULT Finish(long* next)
    {
        mPosition = kRecordEndOffset;
        *next = kRecordEndOffset;
        return S_FALSE;
    }

    bool mShift;
    std::wstring mName;
    // The level for the peak form, the offset in ticks for the shift form.
    double mValue = 0.0;
    long mRecord = -1;
    long mCount = 0;
    long mPosition = 0;
    float mPrevious = 0.0f;
    bool mHavePrevious = false;
    ComRef<IEnumFloatEx> mSamples;
    ComRef<IEnumEventEx> mInner;
};

// The class object of a test function: its name, alias, class id and parameters (the first
// a channel or an event source, the rest numbers); the derived class makes the enumerators.
class TestFunctionClassBase : public Host::ComObject<ICalcEnumClass2, ICalcNumericParamsFuncClass>
{
public:
    TestFunctionClassBase(const wchar_t* name, const wchar_t* alias, unsigned long classId, bool templateForm,
                          bool eventSource, std::vector<const wchar_t*> params)
        : mName(name), mAlias(alias), mClassId(classId), mTemplateForm(templateForm),
          mEventSource(eventSource), mParams(std::move(params))
    {
    }

    // IHUXClassObject
    HRESULT STDMETHODCALLTYPE GetClassId(unsigned long* id) override
    {
        *id = mClassId;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCategory(const GUID** c) override
    {
        *c = &kCalcEnumCategory;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetName(BSTR* name) override
    {
        // The caller's old string is freed, so the variable must hold null or a valid BSTR on
        // entry, never an uninitialised value.
        SysFreeString(*name);
        *name = SysAllocString(mName);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsCategory(const GUID* c) override
    {
        // S_FALSE is a success code too: callers must compare with S_OK, not use SUCCEEDED.
        return *c == kCalcEnumCategory ? S_OK : S_FALSE;
    }
    // ICalcEnumClass2
    HRESULT STDMETHODCALLTYPE GetFunctionName(IAutoKVTString** name) override
    {
        *name = KVT::String(mName).GetInterfaceAddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDescription(IAutoKVTString** d) override
    {
        *d = KVT::String(L"test function").GetInterfaceAddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetReserved(long* v) override
    {
        *v = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reserved10(void*, void*, void*, void*, void*, void*, void** out) override
    {
        *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateEnumAggregated(IUnknown*, IHostDataFile*, IUnknown** o) override
    {
        *o = nullptr;
        return E_NOTIMPL;
    }
    // ICalcNumericParamsFuncClass
    HRESULT STDMETHODCALLTYPE GetParamsKind(long* k) override
    {
        *k = 1;
        return S_OK;
    }
    // Index 0 gives the one alias; every other index gets the text ALEND, not an error.
    HRESULT STDMETHODCALLTYPE GetAlias(long index, IAutoKVTString** alias) override
    {
        *alias = KVT::String(index == 0 ? mAlias : L"ALEND").GetInterfaceAddRef();
        return S_OK;
    }
    // The parameter count includes the source: 2 for TestShift, 6 for TestPeaks, of which one is a
    // source.
    HRESULT STDMETHODCALLTYPE GetFunctionInfo(IAutoKVTString** name, long* typeId, long* params,
                                              long* sources, long* functionFlags, long* resultFlags) override
    {
        *name = KVT::String(mName).GetInterfaceAddRef();
        *typeId = 0;
        *params = static_cast<long>(mParams.size());
        *sources = 1;
        *functionFlags = mTemplateForm ? kCalcTemplateFunction : 0;
        *resultFlags = kCalcEventSource;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetParamInfo(long index, double* upper, double* lower, long* flags,
                                           IAutoKVTString** name) override
    {
        // The cast turns a negative index into a huge one, so a single comparison refuses both
        // ends.
        if (static_cast<unsigned long>(index) >= mParams.size())
            return E_INVALIDARG;
        if (upper)
            *upper = 1e300;
        if (lower)
            *lower = -1;
        if (flags)
            *flags = index == 0 ? SourceKind() : kCalcEventSource;
        if (name)
            *name = KVT::String(mParams[static_cast<size_t>(index)]).GetInterfaceAddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE AcceptsSource(long index, long flags) override
    {
        if (index != 0)
            return E_INVALIDARG;
        // Every bit of the wanted kind must be set; further bits do no harm.
        return (flags & SourceKind()) == SourceKind() ? S_OK : S_FALSE;
    }

protected:
    // IHUXClassObject is not in the list given to ComObject, so its id is answered here. The cast
    // matters: the result is a void pointer, and with two interface bases it must point at the
    // right one.
    void* FindInterface(REFIID iid) override
    {
        if (iid == IID_IHUXClassObject)
            return static_cast<ICalcEnumClass2*>(this);
        return ComObject::FindInterface(iid);
    }

private:
    long SourceKind() const { return mEventSource ? kCalcEventSource : kCalcChannelSource; }

    // Names, alias and parameter names are held as bare pointers, not copied, so they must outlive
    // the object, as string literals do.
    const wchar_t* mName;
    const wchar_t* mAlias;
    unsigned long mClassId;
    bool mTemplateForm;
    bool mEventSource;
    std::vector<const wchar_t*> mParams;
};

class TestFunctionClass : public TestFunctionClassBase
{
public:
    // The one flag settles everything: shift means plain form with an event source, otherwise
    // template form with a channel. The base is built before mShift, so the parameter is used here
    // and Params is static.
    explicit TestFunctionClass(bool shift)
        : TestFunctionClassBase(shift ? L"TestShift" : L"TestPeaks", shift ? L"TShift" : L"TPeak",
                                shift ? 0x7FF10000 : 0x7FF20000, !shift, shift, Params(shift)),
          mShift(shift)
    {
    }

    // The new enumerator is handed over without being kept here; the caller owns it.
    HRESULT STDMETHODCALLTYPE CreateEnum(IHostDataFile*, ICalcEnum** e) override
    {
        *e = new TestEnum(mShift, mShift ? L"TestShift" : L"TestPeaks");
        return S_OK;
    }

private:
    // The source must come first, as GetParamInfo and AcceptsSource treat index 0 as the source.
    // The list's length is the count that GetFunctionInfo reports.
    static std::vector<const wchar_t*> Params(bool shift)
    {
        if (shift)
            return {L"Event Source", L"Offset"};
        return {L"Tick Source",     L"Level",           L"LimitStart Record",
                L"LimitStart Tick", L"LimitEnd Record", L"LimitEnd Tick"};
    }

    bool mShift;
};

} // namespace CalcTest
