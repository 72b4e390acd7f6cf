// Holders of a counted record pixel map: the drawers, panes and grids keep theirs in a ComRef
// and change it through these, so that replacing and dropping follow one rule.
#pragma once

#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IRecordDataPixMap.h"

#include <utility>

namespace DrevikDraw {

// Holds map with a reference of its own and releases the one held before; the same map
// again changes nothing.
inline void AssignRecordDataPixMap(ComRef<IRecordDataPixMap>& holder, IRecordDataPixMap* map) noexcept
{
    const ComRef<IRecordDataPixMap> before = std::exchange(holder, ComRef<IRecordDataPixMap>(map));
}

// Clears the holder first, then releases the map, so that nothing the release sets off can
// reach the map through the holder.
inline void ResetRecordDataPixMap(ComRef<IRecordDataPixMap>& holder) noexcept
{
    const ComRef<IRecordDataPixMap> before = std::move(holder);
}

} // namespace DrevikDraw
