// The event getter as the enumerator checks use it: the enumerator of an expression over a
// data object of their own, given its sources at a position with the record's own timing.
#pragma once

#include "hostclient/EnumGetterBase.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IEnumEventEx.h"

#include <cstdint>
#include <string>
#include <utility>

namespace stdtests {

// A position in the data: record and tick.
struct TickPosition
{
    TickPosition(int32_t record, int32_t tick) : mRecord(record), mTick(tick) {}
    int32_t mRecord;
    int32_t mTick;
};

// What a check says when it has no stream to read: the enumerator could not be made, or
// not be given its sources, or gave no IEnumEventEx. Nothing is called through null.
inline const wchar_t* const kNoStreamMessage =
    L"The enumerator under test gave no event stream to read (not made, no sources or no IEnumEventEx).";

class TestGetter : public ExtLib::EventEnumDataGetter
{
public:
    // Not registered with the data object, no callback: it reads what the object holds.
    explicit TestGetter(IUnknown* dataObject) : EventEnumDataGetter(dataObject) {}
    // Registered with the data object, which calls back when a record has ended.
    TestGetter(IUnknown* dataObject, Callback callback) : EventEnumDataGetter(dataObject, std::move(callback))
    {
    }

    bool CreateEnum(int32_t typeId, const std::wstring& text)
    {
        mCreated = CreateEnumerator(static_cast<unsigned long>(typeId), KVT::String(text));
        return mCreated;
    }

    using EnumGetterBase::SetSources;
    // Following sampling, with the seconds per tick the data object gives for the record
    // (-1.0 without a data object: the record's own).
    bool SetSources(TickPosition at)
    {
        return SetSources(HostPosition{at.mTick, at.mRecord}, true, RecordTickInterval(at.mRecord));
    }

    // The event stream of an enumerator that was made and given its sources; null otherwise
    // or when it has none.
    ComRef<IEnumEventEx> Stream() const
    {
        ComRef<IEnumEventEx> stream;
        if (mCreated && mEnum && mSourcesSet)
            mEnum->QueryInterface(IID_IEnumEventEx, stream.OutVoid());
        return stream;
    }

private:
    bool mCreated = false;
};

} // namespace stdtests
