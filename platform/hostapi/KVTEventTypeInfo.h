// The type information that event and sample sources report about their events: two 64-bit
// integers and a double, {1, 1, 0.0} from a source that has none of its own.
#pragma once

struct KVTEventTypeInfo
{
    long long mPart1;
    long long mPart2;
    double mValue;
};
static_assert(sizeof(KVTEventTypeInfo) == 24);
