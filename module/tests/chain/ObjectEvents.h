// The events of a host object's expression as the host evaluates them: its key text through
// the host's formula source, record by record.
#pragma once

#include "engine/EventFCalc.h"
#include "engine/KVTEventBase.h"
#include "host/data/DataFile.h"
#include "hostclient/EnumGetterBase.h"
#include "hostclient/TypeIds.h"
#include "platform/hostapi/IEnumEventEx.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace ChainTests {

// Pairs a copied event with the record whose enumerator delivered it. The copy stays valid after
// the enumerator and its buffer are gone.
struct ObjectEvent
{
    int32_t record;
    NX::Enum::EventFCalc event;
};

// Every event record of the object, whatever its size, to each(record, bytes, size).
template <class Each> void ForEachObjectEvent(Host::DataFile& file, const KVT::String& key, Each each)
{
    LONG records = 0;
    EXPECT_EQ(S_OK, file.GetRecordCount(0, &records));
    for (LONG record = 0; record < records; ++record) {
        // Each record needs its own getter, as the sources set below name one record.
        ExtLib::EnumGetterBase getter(static_cast<IHostDataFile*>(&file));
        EXPECT_TRUE(getter.CreateEnumerator(GetFormulaSourceTypeId(), key)) << key.ToWString();
        EXPECT_TRUE(getter.SetSources({0, record}, false, -1.0));
        ComRef<IEnumEventEx> stream;
        // Without a stream the whole walk ends, not just this record.
        if (!getter.GetEnumerator() ||
            FAILED(getter.GetEnumerator()->QueryInterface(IID_IEnumEventEx, stream.OutVoid())))
            return;
        long size = 0;
        EXPECT_EQ(S_OK, stream->GetEventSize(&size));
        EXPECT_GE(size, static_cast<long>(sizeof(KVTEventBase)));
        // EXPECT_GE records a failure and carries on, so this return keeps a zero or negative size
        // out of the buffer length and the stride.
        if (size < static_cast<long>(sizeof(KVTEventBase)))
            return;
        // Room for eight events a call; Next is given the capacity in bytes.
        std::vector<uint8_t> buffer(static_cast<size_t>(size) * 8);
        for (;;) {
            ULONG count = 0;
            long next = 0;
            const HRESULT hr = stream->Next(static_cast<ULONG>(buffer.size()), kRecordEndOffset,
                                            buffer.data(), &count, &next);
            for (ULONG i = 0; i < count; ++i)
                each(static_cast<int32_t>(record), buffer.data() + i * static_cast<size_t>(size), size);
            // Tested after the events are handed on, so a partly filled last batch still counts.
            // The count test ends the loop when a call succeeds with nothing.
            if (hr != S_OK || count == 0)
                break;
        }
    }
}

// For keys whose events are exactly EventFCalc. An event of another size fails the test and is
// left out of the result.
inline std::vector<ObjectEvent> ReadObjectEvents(Host::DataFile& file, const KVT::String& key)
{
    std::vector<ObjectEvent> events;
    ForEachObjectEvent(file, key, [&](int32_t record, const uint8_t* bytes, long size) {
        EXPECT_EQ(static_cast<long>(sizeof(NX::Enum::EventFCalc)), size);
        if (size != static_cast<long>(sizeof(NX::Enum::EventFCalc)))
            return;
        ObjectEvent event{record, {}};
        // Copied out because the next batch reuses the buffer.
        std::memcpy(&event.event, bytes, sizeof event.event);
        events.push_back(event);
    });
    return events;
}

} // namespace ChainTests
