/*
 * Carries the state and text form that function parameters share. Reading takes the function's
 * values first and the four limits after them from the same stream, and writing keeps that order.
 * CheckEventSource stands apart from the text: AppendSources calls it before any cursor is taken
 * or made, so a refused source leaves the cursors as they were.
 */
#include "engine/ParamsBase.h"

#include "engine/MsTicks.h"

#include "base/XKVT.h"
#include "platform/hostapi/ComRef.h"

#include <sstream>

namespace EEH3 {

// ReleaseSources deletes or reuses the cursors through raw pointers, so two objects must not hold
// the same ones.
ParamsBase::ParamsBase(const ParamsBase& other)
    : ParamsBaseAutoCopy(other), mLimits(other.mLimits), mArgumentInteger(other.mArgumentInteger),
      mSourceCount(other.mSourceCount), mTickInterval(other.mTickInterval), mRecord(other.mRecord),
      mDataFile(other.mDataFile)
{
}

void ParamsBase::ReadRegion(std::wistream& in, Limits& limits)
{
    double v[4] = {0.0, 0.0, 2147483647.0, 2147483647.0};
    for (double& x : v) {
        double read = 0.0;
        // The first unreadable number ends the reading: "3 50" starts at record 3, tick 50, and
        // leaves both ends open.
        if (!(in >> read))
            break;
        x = read;
    }
    limits.mLimitStartRecord = NX::Enum::RoundHalfAway(v[0]);
    limits.mLimitStartTick = NX::Enum::RoundHalfAway(v[1]);
    limits.mLimitEndRecord = NX::Enum::RoundHalfAway(v[2]);
    limits.mLimitEndTick = NX::Enum::RoundHalfAway(v[3]);
    // The sign is tested after rounding: an end of -0.5 becomes -1 and opens the bound, but -0.4
    // becomes 0 and stays.
    if (limits.mLimitStartRecord < 0)
        limits.mLimitStartRecord = 0;
    if (limits.mLimitStartTick < 0)
        limits.mLimitStartTick = 0;
    if (limits.mLimitEndRecord < 0)
        limits.mLimitEndRecord = kRecordEndOffset;
    if (limits.mLimitEndTick < 0)
        limits.mLimitEndTick = kRecordEndOffset;
}

void ParamsBase::CheckEventSource(IUnknown* source, size_t recordBytes, const wchar_t* records)
{
    if (!source)
        return;
    ComRef<IEnumEventEx> stream;
    if (FAILED(source->QueryInterface(IID_IEnumEventEx, stream.OutVoid())) || !stream)
        throw XKVT(KVT::String(L"The event source is not the event stream of a function."), E_INVALIDARG);
    // If the call leaves size untouched, 0 fails the minimum below and the source is refused.
    long size = 0;
    stream->GetEventSize(&size);
    if (size >= static_cast<long>(recordBytes) && size <= EventWrapper::kMaxRecordSize)
        return;
    // Reading longer records into shorter ones would take one record's bytes for another's.
    std::wostringstream text;
    text << L"The event source gives records of " << size << L" bytes, which do not hold " << records << L" ("
         << recordBytes << L" bytes).";
    throw XKVT(KVT::String(text.str().c_str()), E_INVALIDARG);
}

void ParamsBase::ReadValuesAndRegion(std::wistream& in, NX::ParamHelper& values)
{
    values.ReadValues(in);
    // A value that failed to parse leaves the stream failed, so the limits then all take their
    // open bounds.
    ReadRegion(in, mLimits);
}

void ParamsBase::WriteValuesAndLimits(std::wostream& out, NX::ParamHelper& values)
{
    for (int i = 0, n = values.GetCount(); i < n; ++i) {
        double v = 0.0;
        values.AccessParam(i, &v, false);
        NX::ParamHelper::WriteNumber(out, v);
        // Unlike WriteValues, a space follows the last value too, separating it from the first
        // limit.
        out << L' ';
    }
    WriteLimits(out);
}

void ParamsBase::WriteLimits(std::wostream& out)
{
    // Record before tick, as ReadRegion expects; the struct declares them the other way round.
    const int32_t limits[] = {mLimits.mLimitStartRecord, mLimits.mLimitStartTick, mLimits.mLimitEndRecord,
                              mLimits.mLimitEndTick};
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            out << L' ';
        NX::ParamHelper::WriteNumber(out, static_cast<double>(limits[i]));
    }
    out << L'\0';
}

} // namespace EEH3
