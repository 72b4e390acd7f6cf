// Event cursor of the enumerators over the event stream of the function nested inside them:
// reads 8 records at a time and moves to any tick.
#pragma once

#include "engine/eeh_SourceEnum.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/ICalcEnum.h"
#include "platform/hostapi/IEnumEventEx.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace EEH3 {

// Gives the ICalcEnum face (no reference added) of a stream that is one of this module's own
// enumerators, or null. The enumerator framework installs it; without it every stream counts
// as foreign. Setting one gives the one it replaces.
using ModuleCalcEnumLookup = ICalcEnum* (*)(IEnumEventEx* stream);
ModuleCalcEnumLookup SetModuleCalcEnumLookup(ModuleCalcEnumLookup lookup);
ICalcEnum* FindModuleCalcEnum(IEnumEventEx* stream);

class EventWrapper : public eeh_SourceEnum
{
public:
    static constexpr int32_t kBufferRecords = 8;
    // Larger records than any the engine knows are taken as a broken stream.
    static constexpr int32_t kMaxRecordSize = 64 * 1024;

    explicit EventWrapper(IUnknown* hostObject);
    ~EventWrapper() override;

    // Starts again as a new cursor over hostObject, keeping the buffer's memory.
    void Attach(IUnknown* hostObject);
    // Lets the stream go; the cursor has no input until it is attached again.
    void Detach() { Attach(nullptr); }

    int32_t GetPosition() override;
    bool Advance() override;
    void Seek(int32_t tick) override;
    void SetStartPosition(int32_t tick) override;
    void GetEventTypeInfo(HostSampleTiming* info) override;

    int32_t GetRecordSize() const { return mRecordSize; }
    IEnumEventEx* GetStream() const { return mStream.Get(); }
    // The bytes of the current record (GetRecordSize() of them); only while HasData() is true.
    const uint8_t* GetRecordBytes() const
    {
        return mBufferStart + static_cast<size_t>(mBufferIndex) * mRecordSize;
    }

protected:
    int32_t RecordTick(int32_t index) const
    {
        int32_t tick;
        std::memcpy(&tick, mBufferStart + static_cast<size_t>(index) * mRecordSize, sizeof tick);
        return tick;
    }

    int32_t mBufferBytes = 0;
    int32_t mRecordSizeCopy = 0;
    int32_t mCapacity = kBufferRecords;
    std::vector<uint8_t> mBytes;
    uint8_t* mBufferStart = nullptr;
    int32_t mRecordSize = 0;
    ComRef<IEnumEventEx> mStream;
    // The stream as one of this module's enumerators (null when it is not), looked up once
    // per stream: the stages of a chain start the one inside them record after record.
    ICalcEnum* mModuleCalc = nullptr;
    bool mModuleCalcKnown = false;
};

// The event cursor as the algorithm reads it: the current record as a T. The cursor steps by
// the stream's record size, which may be larger than T (a later stage's record read as an
// earlier one).
template <class T> class EventWrapperEx : public EventWrapper
{
public:
    using RecordType = T;
    using EventWrapper::EventWrapper;

    // A copy of the current record; a stream record shorter than T fills only its own bytes.
    T GetEvent() const
    {
        T event{};
        std::memcpy(static_cast<void*>(&event), GetRecordBytes(),
                    std::min(sizeof(T), static_cast<size_t>(mRecordSize)));
        return event;
    }
};

} // namespace EEH3
