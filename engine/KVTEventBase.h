// The host's generic event record: every event record of the engine begins with it.
#pragma once

#include <cstddef>
#include <cstdint>

struct KVTEventBase
{
    int32_t mTick;       // tick of the event in its record
    float mTickFraction; // the event lies at tick + fraction
    double mValue;

    // The tick the event lies at, as the host's event positions give it.
    int32_t GetPosition() const { return mTick; }
};

// Output of the selectors: the selected parameter value of an event.
struct SelectorEvent : KVTEventBase
{
};

static_assert(sizeof(KVTEventBase) == 16);
static_assert(offsetof(KVTEventBase, mTick) == 0);
static_assert(offsetof(KVTEventBase, mTickFraction) == 4);
static_assert(offsetof(KVTEventBase, mValue) == 8);
static_assert(sizeof(SelectorEvent) == 16);
