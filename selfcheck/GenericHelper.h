// The enumerator contract checks over one event record type E: bounces into the middle of
// a record, finds between neighbouring events, online against offline reading, and the
// position at the last tick of a record. Defined for NX::Enum::EventPkStm, EventBCalcBase,
// EventBCalcMax, EventBCalcBase2 and EventFCalc.
#pragma once

#include "selfcheck/EnumTestConfig.h"

namespace stdtests {

template <class E> class GenericHelper
{
public:
    // reuse: bounce one enumerator to new positions instead of making one per bounce.
    static void BounceTest(const EnumTestConfig& config, bool reuse);
    // Online against offline reading; and, first, the record read one event per call
    // against the same record read 100 events per call.
    static void OnlineOfflineComparison(const EnumTestConfig& config);
    static void TestFind(const EnumTestConfig& config);
    static void TestSetSourcesEdulane(const EnumTestConfig& config);
};

} // namespace stdtests
