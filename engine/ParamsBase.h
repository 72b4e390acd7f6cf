// Parameters that every template enumerator shares: the limits of the analysed stretch, the
// record and its tick interval, and the source cursors; a function's Params add its values.
#pragma once

#include "base/CIArray.h"
#include "engine/EventBCalcBase2.h"
#include "engine/EventPkStm.h"
#include "engine/EventWrapper.h"
#include "engine/FloatExWrapper.h"
#include "engine/ParamHelper.h"
#include "engine/eeh_SourceEnum.h"

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <type_traits>

struct IHostDataFile;

namespace EEH3 {

// Gives the Params their copy: everything but the source cursors, which belong to one
// enumerator (a copy starts without sources).
class ParamsBaseAutoCopy
{
protected:
    ParamsBaseAutoCopy() = default;
    ParamsBaseAutoCopy(const ParamsBaseAutoCopy&) = default;
    ParamsBaseAutoCopy& operator=(const ParamsBaseAutoCopy&) = delete;
    ~ParamsBaseAutoCopy() = default;
};

// The limits of the analysed stretch: from (start record, start tick) to the end tick
// (exclusive) of the end record.
struct Limits
{
    int32_t mLimitStartTick = -1;
    int32_t mLimitStartRecord = -1;
    int32_t mLimitEndTick = -1;
    int32_t mLimitEndRecord = -1;
};

class ParamsBase : public ParamsBaseAutoCopy
{
public:
    using SourceArray = CIArray<eeh_SourceEnum>;

    // Reads the function's values, then the limits (ReadRegion).
    virtual void Read(std::wistream& in) = 0;
    // Writes the function's values, then the limits and a NUL.
    virtual void Write(std::wostream& out) = 0;
    // Appends the function's cursors over the host's sources and derives its tick counts.
    virtual void SetSources(int32_t count, IUnknown** sources, void* extra) = 0;

    // Reads LimitStart record, LimitStart tick, LimitEnd record and LimitEnd tick; what the
    // text does not give is 0, 0, kRecordEndOffset and kRecordEndOffset. Values saturate to
    // i32, round half away from zero, and negative ones select the open bound.
    static void ReadRegion(std::wistream& in, Limits& limits);

    Limits mLimits;
    int32_t mArgumentInteger = 0;
    int32_t mSourceCount = 0;
    double mTickInterval = 0.0;
    int32_t mRecord = 0;
    IHostDataFile* mDataFile = nullptr; // not counted: the enumerator's data file
    SourceArray mSources;

    // Lets every source go. The cursors are kept, without input, for the next SetSources: a
    // stage that reads record after record does not make new ones for each.
    void ReleaseSources()
    {
        for (uint32_t i = 0; i < mSources.GetCount(); ++i) {
            eeh_SourceEnum* source = mSources.GetAt(i);
            // AppendSources makes the sample cursor first and the event cursor second.
            if (i == 0 && source && !mSpareSamples) {
                mSpareSamples.reset(static_cast<FloatExWrapper*>(source));
                mSpareSamples->Detach();
            } else if (i == 1 && source && !mSpareEvents) {
                mSpareEvents.reset(static_cast<EventWrapper*>(source));
                mSpareEvents->Detach();
            } else {
                delete source;
            }
        }
        mSources.RemoveAll(false);
    }
    // The source cursors made so far: a few, however many records the stage has read.
    size_t GetCursorsMade() const { return mCursorsMade; }

protected:
    explicit ParamsBase(IHostDataFile* dataFile = nullptr) : mDataFile(dataFile) {}
    ParamsBase(const ParamsBase& other);
    ParamsBase& operator=(const ParamsBase&) = delete;
    ~ParamsBase() = default;

    // The Read, Write and SetSources of a Params over a parameter set.
    void ReadValuesAndRegion(std::wistream& in, NX::ParamHelper& values);
    void WriteValuesAndLimits(std::wostream& out, NX::ParamHelper& values);
    void WriteLimits(std::wostream& out);
    // Source 0 as a sample cursor and, for a function with an event source (T not void),
    // source 1 as its typed event cursor. Missing host sources give cursors without input; an
    // event source whose records the function cannot read is refused (an XKVT).
    template <class T = void> void AppendSources(int32_t count, IUnknown** sources)
    {
        auto source = [&](int32_t i) -> IUnknown* { return sources && i < count ? sources[i] : nullptr; };
        if constexpr (!std::is_void_v<T>)
            CheckEventSource(source(1), sizeof(T), RecordsOf(static_cast<const T*>(nullptr)));
        FloatExWrapper* samples = mSpareSamples.release();
        if (samples)
            samples->Attach(source(0));
        else
            samples = MadeCursor(new FloatExWrapper(source(0)));
        mSources.Append(samples);
        if constexpr (!std::is_void_v<T>) {
            // A Params always reads its event source as the same T: the kept cursor is one.
            auto* events = static_cast<EventWrapperEx<T>*>(mSpareEvents.release());
            if (events)
                events->Attach(source(1));
            else
                events = MadeCursor(new EventWrapperEx<T>(source(1)));
            mSources.Append(events);
        }
    }

public:
    // Throws an XKVT unless source (when there is one) is an event stream whose records hold
    // at least recordBytes bytes: what the function reads of each of them, `records`.
    static void CheckEventSource(IUnknown* source, size_t recordBytes, const wchar_t* records);

private:
    template <class W> W* MadeCursor(W* cursor)
    {
        ++mCursorsMade;
        return cursor;
    }

    // The cursors of the last sources let go, to be attached to the next ones.
    std::unique_ptr<FloatExWrapper> mSpareSamples;
    std::unique_ptr<EventWrapper> mSpareEvents;
    size_t mCursorsMade = 0;

    static const wchar_t* RecordsOf(const KVTEventBase*) { return L"events"; }
    static const wchar_t* RecordsOf(const NX::Enum::EventPkStm*)
    {
        return L"the peaks or stimuli of a detector";
    }
    static const wchar_t* RecordsOf(const NX::Enum::EventBCalcBase*) { return L"the baselines of CalcBase"; }
    static const wchar_t* RecordsOf(const NX::Enum::EventBCalcMax*) { return L"the maxima of CalcAMax"; }
    static const wchar_t* RecordsOf(const NX::Enum::EventBCalcBase2*)
    {
        return L"the plateau and Tau windows of CalcBase2";
    }
};

} // namespace EEH3
