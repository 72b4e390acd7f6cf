// The events of a host object's expression as the host evaluates them: its key text through
// the host's formula source, record by record.
#pragma once

#include "engine/EventFCalc.h"
#include "host/data/DataFile.h"
#include "hostclient/EnumGetterBase.h"
#include "hostclient/TypeIds.h"
#include "platform/hostapi/IEnumEventEx.h"

#include <gtest/gtest.h>

#include <vector>

namespace ChainTests {

struct ObjectEvent
{
    int32_t record;
    NX::Enum::EventFCalc event;
};

inline std::vector<ObjectEvent> ReadObjectEvents(Host::DataFile& file, const KVT::String& key)
{
    std::vector<ObjectEvent> events;
    LONG records = 0;
    EXPECT_EQ(S_OK, file.GetRecordCount(0, &records));
    for (LONG record = 0; record < records; ++record) {
        ExtLib::EnumGetterBase getter(static_cast<IHostDataFile*>(&file));
        EXPECT_TRUE(getter.CreateEnumerator(GetFormulaSourceTypeId(), key)) << key.ToWString();
        EXPECT_TRUE(getter.SetSources({0, record}, false, -1.0));
        ComRef<IEnumEventEx> stream;
        if (!getter.GetEnumerator() ||
            FAILED(getter.GetEnumerator()->QueryInterface(IID_IEnumEventEx, stream.OutVoid())))
            return events;
        long size = 0;
        EXPECT_EQ(S_OK, stream->GetEventSize(&size));
        EXPECT_EQ(static_cast<long>(sizeof(NX::Enum::EventFCalc)), size);
        for (;;) {
            NX::Enum::EventFCalc buffer[8];
            ULONG count = 0;
            long next = 0;
            const HRESULT hr = stream->Next(sizeof buffer, kRecordEndOffset, buffer, &count, &next);
            for (ULONG i = 0; i < count; ++i)
                events.push_back({record, buffer[i]});
            if (hr != S_OK || count == 0)
                break;
        }
    }
    return events;
}

} // namespace ChainTests
