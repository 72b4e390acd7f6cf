// The base of the eight enumerator self-checks: the configuration of the next run, rebuilt
// by Configure before every sub-test, the byte size of the tested records, and the two
// standard routines, which read any record type.
#pragma once

#include "selfcheck/EnumTestConfig.h"
#include "selfcheck/UnitTestBase.h"

#include <cstdint>

class ETB : public UnitTestBase
{
public:
    const EnumTestConfig& GetConfig() const { return mConfig; }
    int32_t GetEventSize() const { return mEventSize; }

protected:
    // The default configuration; mEventSize 0 until the first Configure.
    ETB() = default;

    void SetOwner() override;

    void EventEnumTestNextOffline();
    void EventEnumTestNextOnline();

    EnumTestConfig mConfig;
    int32_t mEventSize = 0;
};
