// Cache entries made by the tests in place of a producer: records whose events are known.
#pragma once

#include "engine/SharedCacheCoordinator.h"

#include <boost/make_shared.hpp>

#include <initializer_list>
#include <utility>

namespace CacheTest {

using Event = NX::Enum::EventFCalc;

inline Event PeakAt(int32_t tick, float height = 1.0f, float fraction = 0.0f)
{
    Event e;
    e.mTick = tick;
    e.mTickFraction = fraction;
    e.mHeight = height;
    return e;
}

// An entry of `records` records; record r holds one event at tick 1000 + r, so that a record
// can be told by its event after records moved.
inline CacheListItemType* MakeEntry(int32_t records,
                                    std::initializer_list<EEH::CacheDependency> dependencies = {})
{
    auto* entry = new CacheListItemType;
    entry->mRecordArray = boost::make_shared<EEH::CachedRecordArray>();
    entry->mDependencies.assign(dependencies.begin(), dependencies.end());
    for (int32_t r = 0; r < records; ++r)
        entry->mRecordArray->GetRecord(r)->AddEvent(PeakAt(1000 + r));
    // GetRecord grew the array past the last record asked for: cut it back to `records`.
    entry->mRecordArray->MoveRecords(records + 8, records);
    return entry;
}

// The tick of the event a cached record holds; -1 for an empty record.
inline int32_t MarkOf(const EEH::CachedRecord* record)
{
    Event e;
    return record && record->FindForward(0, e) ? e.mTick : -1;
}

} // namespace CacheTest
